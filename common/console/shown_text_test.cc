#include "common/console/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(ShownText, ControlsAndBytesThatAreNoUtf8AreEscaped) {
  const struct {
    const char* what;
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"a plain name", "/srv/bbs/lord", "/srv/bbs/lord"},
      {"colour and title sequences", "\x1b[31mRED\x1b]0;title\a", "\\033[31mRED\\033]0;title\\007"},
      {"a line end and a tab", "one\ntwo\tthree\r", "one\\012two\\011three\\015"},
      {"NUL and DEL", "a\0b\x7f"s, "a\\000b\\177"},
      {"UTF-8 beyond ASCII stays", "C:\\BBS\\\xD0\x94\xD1\x80\xD0\xB0\xD0\xBA\xD0\xBE\xD0\xBD",
       "C:\\BBS\\\xD0\x94\xD1\x80\xD0\xB0\xD0\xBA\xD0\xBE\xD0\xBD"},
      {"a four-byte character stays", "\xF0\x9F\x90\x89", "\xF0\x9F\x90\x89"},
      {"an 8-bit control, alone",
       "a\x9b"
       "2J",
       "a\\2332J"},
      {"an 8-bit control in UTF-8",
       "a\xC2\x9b"
       "2J",
       "a\\302\\2332J"},
      {"a Latin-1 byte", "caf\xE9", "caf\\351"},
      {"a character cut short", "\xE2\x82", "\\342\\202"},
      {"an overlong form", "\xC0\xAF", "\\300\\257"},
      {"a surrogate", "\xED\xA0\x80", "\\355\\240\\200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShownText(c.bytes), c.shown);
  }
}

}  // namespace
