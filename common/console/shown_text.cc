#include "common/console/shown_text.h"

#include <cstdint>

#include "common/console/utf8_decoder.h"

namespace {

void AppendEscaped(std::string& shown, std::uint8_t byte) {
  shown += '\\';
  shown += static_cast<char>('0' + (byte >> 6));
  shown += static_cast<char>('0' + ((byte >> 3) & 7));
  shown += static_cast<char>('0' + (byte & 7));
}

// The length of the printable UTF-8 character at the start of `bytes`, or
// 0 where it is none: no UTF-8, or a control of the 8-bit range (U+0080 to
// U+009F).
std::size_t PrintableCharacter(std::string_view bytes) {
  Utf8Decoder decoder;
  if (!decoder.Start(static_cast<std::uint8_t>(bytes[0]))) return 0;
  for (std::size_t at = 1; at < bytes.size(); ++at) {
    const auto byte = static_cast<std::uint8_t>(bytes[at]);
    if (!Utf8Decoder::IsContinuation(byte)) return 0;
    switch (decoder.Continue(byte)) {
      case Utf8Decoder::Step::kMore:
        continue;
      case Utf8Decoder::Step::kCharacter:
        return decoder.character() >= 0xA0 ? at + 1 : 0;
      case Utf8Decoder::Step::kInvalid:
        return 0;
    }
  }
  return 0;
}

}  // namespace

std::string ShownText(std::string_view bytes) {
  // Most names are printable ASCII throughout: taken as they are.
  std::size_t plain = 0;
  while (plain < bytes.size() && bytes[plain] >= 0x20 && bytes[plain] < 0x7F) ++plain;
  if (plain == bytes.size()) return std::string(bytes);
  std::string shown;
  shown.reserve(bytes.size());
  while (!bytes.empty()) {
    const auto byte = static_cast<std::uint8_t>(bytes[0]);
    std::size_t length = 1;
    if (byte >= 0x20 && byte < 0x7F) {
      shown += static_cast<char>(byte);
    } else if (byte >= 0x80 && (length = PrintableCharacter(bytes)) > 0) {
      shown.append(bytes.substr(0, length));
    } else {
      length = 1;
      AppendEscaped(shown, byte);
    }
    bytes.remove_prefix(length);
  }
  return shown;
}
