#include "common/plain/plain_io.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/captured_output.h"
#include "tests/support/fake_console_io.h"

namespace {

using test_support::CapturedStdout;

// The bell is the same byte in every character set; UTF-8 is there on
// every system.
const Charset& Utf8() {
  static const Charset utf8 = Charset::Utf8();
  return utf8;
}

// A plain display on a terminal (TERM=dumb) rings the bell for a refused
// key, and once for a run of tones played back to back; into a file or a
// pipe nothing rings, and no tone is to be waited for.
TEST(PlainDisplay, RingsTheBellOnATerminalOnlyOnceForARunOfTones) {
  for (const bool bell : {true, false}) {
    SCOPED_TRACE(bell ? "a terminal" : "a file");
    CapturedStdout out;
    {
      PlainDisplay display(STDOUT_FILENO, &Utf8, {.bell = bell});
      EXPECT_EQ(display.PlaysTones(), bell);
      display.Beep();
      for (int frequency : {50, 100, 150, 250}) display.StartTone(frequency, 85'000);
      display.StopTone();
      display.StartTone(440, 85'000);  // a run of its own
      display.StopTone();
    }
    EXPECT_EQ(out.Take(), bell ? "\a\a\a" : "");
  }
}

// The line end of the system's text files, as a log there has it.
#ifdef _WIN32
constexpr const char* kLogLineEnd = "\r\n";
#else
constexpr const char* kLogLineEnd = "\n";
#endif

// The screen's rows, then the lines for the log, each line in the
// system's one line end; into a file (a clock given for the date) the
// first of those, the run's outcome, begins with the local date and time,
// and the lines after it (a dry run's entry) are as they are.
TEST(PlainDisplay, EndsEveryLineAlikeAndDatesTheOutcomeInAFile) {
  FakeClock clock;
  clock.date = "2026-03-14 04:21:37";
  for (Clock* dates : {static_cast<Clock*>(nullptr), static_cast<Clock*>(&clock)}) {
    SCOPED_TRACE(dates ? "a file" : "a pipe");
    CapturedStdout out;
    {
      PlainDisplay display(STDOUT_FILENO, &Utf8, {.datesLog = dates});
      Screen screen;
      for (const auto& [row, text] : {std::pair{1, "KAVRO"}, std::pair{2, "The Random Number was:  1"}}) {
        for (std::size_t i = 0; text[i] != '\0'; ++i) {
          screen.At(row, static_cast<int>(i) + 1) = Cell{static_cast<std::uint8_t>(text[i]), 7};
        }
      }
      display.Present(screen, {.row = 3, .column = 1});
      EXPECT_TRUE(display.WriteLogLine("KAVRO: dry run: would post message A to lognow.txt in ", "/bbs"));
      EXPECT_TRUE(display.WriteLogLine("  Hello", ""));
    }
    const std::string end = kLogLineEnd;
    EXPECT_EQ(out.Take(),
              "KAVRO" + end + "The Random Number was:  1" + end + (dates ? "2026-03-14 04:21:37 " : "") +
                  "KAVRO: dry run: would post message A to lognow.txt in /bbs" + end + "  Hello" + end);
  }
}

#ifndef _WIN32
using namespace std::string_literals;

const Charset& Cp437() {
  static const Charset cp437 = Charset::Cp437();
  return cp437;
}

KeyEvent Ch(char c) { return {Key::kCharacter, static_cast<std::uint8_t>(c)}; }
const KeyEvent kEnter{Key::kEnter, 0};
const KeyEvent kTab{Key::kTab, 0};
const KeyEvent kRefusedKey{Key::kRefused, 0};
KeyEvent Wide(int width) { return {Key::kWideText, static_cast<std::uint8_t>(width)}; }

// The keys PlainKeys makes of the bytes of a pipe, up to the end of the
// input.
std::vector<KeyEvent> KeysOf(const std::string& bytes, bool lineModeTerminal, CharsetOf charset) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const bool written = ::write(fds[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(fds[1]);
  std::vector<KeyEvent> keys;
  if (written) {
    PlainKeys source(fds[0], charset, {.lineModeTerminal = lineModeTerminal});
    for (KeyEvent key = source.NextKey(); key.key != Key::kEndOfInput && keys.size() < 64;
         key = source.NextKey())
      keys.push_back(key);
    // The end stays the end.
    if (source.NextKey().key != Key::kEndOfInput) keys.push_back({Key::kUnknown, 0});
  }
  ::close(fds[0]);
  return keys;
}

// Each line of redirected input is one answer, taken as it stands; UTF-8
// where the character set says so, else the bytes as they are; UTF-16 and
// UTF-32 as such; a terminal in its own line mode passes on only
// characters, Tab and Enter.
TEST(PlainKeys, MakesKeysOfLinesAsTheyStand) {
  const struct {
    const char* what;
    std::string bytes;
    bool lineModeTerminal;
    CharsetOf charset;
    std::vector<KeyEvent> keys;
  } cases[] = {
      {"nothing at all", "", false, &Utf8, {}},
      {"an empty line", "\n", false, &Utf8, {kEnter}},
      {"a line", "ab\n", false, &Utf8, {Ch('a'), Ch('b'), kEnter}},
      {"a last line without its end",
       "a\nlast",
       false,
       &Utf8,
       {Ch('a'), kEnter, Ch('l'), Ch('a'), Ch('s'), Ch('t'), kEnter}},
      {"CR LF line ends", "a\r\nb\r\n", false, &Utf8, {Ch('a'), kEnter, Ch('b'), kEnter}},
      {"a line of only CR is still a line", "\r", false, &Utf8, {kEnter}},
      {"Tab is a key of its own", "\tx\n", false, &Utf8, {kTab, Ch('x'), kEnter}},
      {"a UTF-8 character code page 437 has", "\xC3\xA9\n", false, &Utf8, {Ch('\x82'), kEnter}},
      {"a UTF-8 box line", "\xE2\x94\x80\n", false, &Utf8, {Ch('\xC4'), kEnter}},
      {"a UTF-8 character code page 437 lacks is refused, as typed",
       "\xE2\x82\xAC!\n",
       false,
       &Utf8,
       {kRefusedKey, Ch('!'), kEnter}},
      {"the UTF-8 byte order mark first is left out",
       "\xEF\xBB\xBF"
       "a\n",
       false,
       &Utf8,
       {Ch('a'), kEnter}},
      {"the same character later is one code page 437 lacks",
       "a\xEF\xBB\xBF\n",
       false,
       &Utf8,
       {Ch('a'), kRefusedKey, kEnter}},
      // Text in UTF-16 or UTF-32 is one key, whatever the character set,
      // and nothing of it is taken: its first line would be a NUL's refusal.
      {"UTF-16 with its byte order mark",
       "\xFF\xFE"
       "a\0\n\0x\0\n\0"s,
       false,
       &Utf8,
       {Wide(16)}},
      {"UTF-16 big-endian with its mark", "\xFE\xFF\0a\0\n"s, false, &Utf8, {Wide(16)}},
      {"UTF-16 without a mark", "a\0\n\0"s, false, &Cp437, {Wide(16)}},
      {"UTF-16 that begins with an empty line", "\n\0a\0"s, false, &Utf8, {Wide(16)}},
      {"UTF-16 big-endian without a mark", "\0a\0\n"s, false, &Utf8, {Wide(16)}},
      {"UTF-32 with its mark", "\xFF\xFE\0\0a\0\0\0\n\0\0\0"s, false, &Utf8, {Wide(32)}},
      {"UTF-32 without a mark", "a\0\0\0\n\0\0\0"s, false, &Utf8, {Wide(32)}},
      {"UTF-32 big-endian without a mark", "\0\0\0a"s, false, &Utf8, {Wide(32)}},
      {"a mark that the end cuts short", "\xFF\xFE", false, &Utf8, {Wide(16)}},
      {"a zero byte further on is a control character of its line",
       "ab\0\n"s,
       false,
       &Utf8,
       {Ch('a'), Ch('b'), Ch('\0'), kEnter}},
      {"a code page 437 byte that is no UTF-8", "\x82\n", false, &Utf8, {Ch('\x82'), kEnter}},
      {"a UTF-8 lead cut off by the line end", "\xC3\n", false, &Utf8, {Ch('\xC3'), kEnter}},
      {"a UTF-8 lead cut off by the end", "\xC3", false, &Utf8, {Ch('\xC3'), kEnter}},
      {"an overlong form is no UTF-8",
       "\xE0\x80\x80\n",
       false,
       &Utf8,
       {Ch('\xE0'), Ch('\x80'), Ch('\x80'), kEnter}},
      {"code page 437 input is taken byte for byte",
       "\xC3\xA9\n",
       false,
       &Cp437,
       {Ch('\xC3'), Ch('\xA9'), kEnter}},
      {"a terminal's line mode: a cursor key's sequence is dropped",
       "a\x1b[Ab\n",
       true,
       &Utf8,
       {Ch('a'), Ch('b'), kEnter}},
      {"a terminal's line mode: Tab and UTF-8", "\t\xC3\xA9\n", true, &Utf8, {kTab, Ch('\x82'), kEnter}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<KeyEvent> keys = KeysOf(c.bytes, c.lineModeTerminal, c.charset);
    ASSERT_EQ(keys.size(), c.keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(keys[i].key, c.keys[i].key) << "key " << i;
      EXPECT_EQ(int{keys[i].ch}, int{c.keys[i].ch}) << "key " << i;
    }
  }
}

// A pipe may hand over the first bytes one read at a time: a character
// taken before the text turned out wide is no answer (no Enter follows
// it), and the width waits for the fourth byte.
TEST(PlainKeys, TellsWideTextWhoseFirstBytesComeInPieces) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::thread writer([&] {
    for (const std::string& piece : {"a"s, "\0\0"s, "\0\n\0\0\0"s}) {
      if (::write(fds[1], piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::close(fds[1]);
  });
  PlainKeys source(fds[0], &Utf8);
  std::vector<KeyEvent> keys;
  for (KeyEvent key = source.NextKey(); key.key != Key::kEndOfInput && keys.size() < 8;
       key = source.NextKey())
    keys.push_back(key);
  writer.join();
  ::close(fds[0]);
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.back(), Wide(32));
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) EXPECT_EQ(keys[i], Ch('a')) << "key " << i;
}
#endif

}  // namespace
