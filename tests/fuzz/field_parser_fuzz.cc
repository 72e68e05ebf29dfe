// Any line a sysop can type goes through the two field parsers.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/console/field_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  if (auto text = ParseTextField(line)) {
    // A field is never longer than its line and never keeps a leading blank.
    if (text->size() > line.size()) std::abort();
    if (!text->empty() && line.find('"') == std::string_view::npos &&
        ((*text)[0] == ' ' || (*text)[0] == '\t')) {
      std::abort();
    }
  }
  const NumberField number = ParseNumberField(line);
  if (number.status == NumberField::Status::kValue && !std::isfinite(number.value)) std::abort();
  return 0;
}
