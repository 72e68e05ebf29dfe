/*
 * Walks a program's output once, keeping a single blink flag that SGR sequences switch, and counts
 * the spaces met while it is on. Escape sequences are skipped whole, so a space inside a window
 * title does not count. A CSI sequence cut off at the end of the output stops the scan.
 */
#include "tests/support/terminal_bytes.h"

#include <cstddef>

namespace {

// Applies the parameters of one SGR sequence to the blink state.
void ApplySgr(std::string_view parameters, bool& blink) {
  // Parameters apply from left to right, so "0;5" ends with blink on and "5;0" with blink off.
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = parameters.find(';', start);
    const std::string_view p = parameters.substr(start, end == std::string_view::npos ? end : end - start);
    if (p.empty() || p == "0" || p == "25") blink = false;
    if (p == "5" || p == "6") blink = true;
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

}  // namespace

int BlanksWrittenBlinking(std::string_view output) {
  bool blink = false;
  int count = 0;
  std::size_t i = 0;
  while (i < output.size()) {
    const char c = output[i];
    if (c != '\x1b') {
      if (c == ' ' && blink) ++count;
      ++i;
      continue;
    }
    if (i + 1 >= output.size()) break;
    const char kind = output[i + 1];
    if (kind == '[') {
      std::size_t end = i + 2;
      while (end < output.size() && (output[end] < 0x40 || output[end] > 0x7E)) ++end;
      if (end >= output.size()) break;
      if (output[end] == 'm') ApplySgr(output.substr(i + 2, end - i - 2), blink);
      i = end + 1;
    } else if (kind == ']') {
      // An operating system command, ended by BEL or ST.
      std::size_t end = i + 2;
      while (end < output.size() && output[end] != '\a' && output[end] != '\x1b') ++end;
      // ST is two bytes (ESC and a backslash), BEL only one.
      i = end + (end < output.size() && output[end] == '\x1b' ? 2 : 1);
    } else {
      i += 2;
    }
  }
  return count;
}
