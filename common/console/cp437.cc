#include "common/console/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Unicode to byte, sorted by character, built once.
const std::array<std::pair<char32_t, std::uint8_t>, 255>& ReverseTable() {
  static const auto table = [] {
    std::array<std::pair<char32_t, std::uint8_t>, 255> t{};
    for (int b = 1; b < 256; ++b) t[b - 1] = {kCp437Glyphs[b], static_cast<std::uint8_t>(b)};
    std::sort(t.begin(), t.end());
    return t;
  }();
  return table;
}

}  // namespace

std::optional<std::uint8_t> Cp437ByteOf(char32_t ch) {
  const auto& table = ReverseTable();
  auto it = std::lower_bound(table.begin(), table.end(), std::pair<char32_t, std::uint8_t>{ch, 0});
  if (it == table.end() || it->first != ch) return std::nullopt;
  return it->second;
}
