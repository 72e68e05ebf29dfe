// The console display and keys on this test's own console: what it shows
// read back with ReadConsoleOutputW, keys written into its input with
// WriteConsoleInputW.

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "common/console/cp437.h"
#include "common/windows_console/console_display.h"
#include "common/windows_console/console_input.h"
#include "common/windows_console/console_session.h"
#include "common/windows_console/tone_player.h"
#include "tests/support/screen_matchers.h"

namespace {

using namespace std::chrono_literals;

class TestClock : public Clock {
 public:
  std::int64_t NowMicros() override {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void SleepUntilMicros(std::int64_t when) override {
    const std::int64_t now = NowMicros();
    if (when > now) std::this_thread::sleep_for(std::chrono::microseconds(when - now));
  }
  std::string LocalDateAndTime() override { return "2026-01-01 12:00:00"; }
};

HANDLE Open(const wchar_t* name) {
  return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

INPUT_RECORD KeyRecord(WORD vk, wchar_t ch, DWORD state = 0, bool down = true) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = vk;
  record.Event.KeyEvent.uChar.UnicodeChar = ch;
  record.Event.KeyEvent.dwControlKeyState = state;
  return record;
}

class ConsoleIoTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(output_, INVALID_HANDLE_VALUE) << "the tests run in a console (cmake/wine-launcher.sh)";
    ::FlushConsoleInputBuffer(input_);
    session_.emplace(output_, input_, ConsoleSession::Input::kKeys);
    display_.emplace(*session_, clock_, tones_);
    keys_.emplace(*session_, *display_);
  }
  void TearDown() override {
    keys_.reset();
    display_.reset();
    session_.reset();
    ::CloseHandle(output_);
    ::CloseHandle(input_);
  }
  void Write(std::vector<INPUT_RECORD> records) {
    DWORD written = 0;
    ASSERT_TRUE(::WriteConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &written));
  }
  // One cell of the screen as the console holds it.
  CHAR_INFO CellAt(int row, int column) {
    CHAR_INFO cell{};
    const COORD origin = session_->origin();
    SMALL_RECT area = {static_cast<SHORT>(origin.X + column - 1), static_cast<SHORT>(origin.Y + row - 1),
                       static_cast<SHORT>(origin.X + column - 1), static_cast<SHORT>(origin.Y + row - 1)};
    ::ReadConsoleOutputW(output_, &cell, {1, 1}, {0, 0}, &area);
    return cell;
  }

  HANDLE output_ = Open(L"CONOUT$");
  HANDLE input_ = Open(L"CONIN$");
  TestClock clock_;
  TonePlayer tones_{[](unsigned, unsigned) {}};
  std::optional<ConsoleSession> session_;
  std::optional<ConsoleDisplay> display_;
  std::optional<ConsoleInput> keys_;
};

// The model's cells land in the window's top-left corner, glyph and colour;
// row 25 keeps what the console had.
// Row 25, which the model leaves to the machine, blank on black at the
// first screen, and never written after.
TEST_F(ConsoleIoTest, TheScreenIsShownCellByCell) {
  const CHAR_INFO marker = {{L'#'}, 0x2F};
  const COORD origin = session_->origin();
  SMALL_RECT row25 = {origin.X, static_cast<SHORT>(origin.Y + 24), origin.X,
                      static_cast<SHORT>(origin.Y + 24)};
  ::WriteConsoleOutputW(output_, &marker, {1, 1}, {0, 0}, &row25);

  Painter p;
  p.Put(1, 1, "KAVRO", 7);
  display_->Present(p.screen, {});
  EXPECT_EQ(CellAt(25, 1).Char.UnicodeChar, L' ');
  EXPECT_EQ(CellAt(25, 1).Attributes & 0xF0, 0) << "on black";
  ::WriteConsoleOutputW(output_, &marker, {1, 1}, {0, 0}, &row25);
  p.Put(1, 1, "KAVRO \x01\xB3\xDB\x82", 7).Put(2, 5, "green", 2).Put(24, 80, "Z", 15);
  display_->Present(p.screen, {});
  const std::wstring glyphs = L"KAVRO \u263A\u2502\u2588\u00E9";
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    EXPECT_EQ(CellAt(1, static_cast<int>(i) + 1).Char.UnicodeChar, glyphs[i]) << i;
    EXPECT_EQ(CellAt(1, static_cast<int>(i) + 1).Attributes, 7);
  }
  EXPECT_EQ(CellAt(2, 5).Char.UnicodeChar, L'g');
  EXPECT_EQ(CellAt(2, 5).Attributes, 2);
  EXPECT_EQ(CellAt(2, 4).Char.UnicodeChar, L' ');
  EXPECT_EQ(CellAt(24, 80).Char.UnicodeChar, L'Z');
  EXPECT_EQ(CellAt(24, 80).Attributes, 15);
  EXPECT_EQ(CellAt(25, 1).Char.UnicodeChar, L'#');
  EXPECT_EQ(CellAt(25, 1).Attributes, 0x2F);
}

// The cursor where the model's stands, its shape by the editing mode,
// hidden when the model's is.
TEST_F(ConsoleIoTest, TheCursorFollowsTheModel) {
  const struct {
    CursorState cursor;
    DWORD size;
    COORD place;  // from the origin
  } cases[] = {
      {{18, 3, true, false}, ConsoleDisplay::kOverwriteCursor, {2, 17}},
      {{18, 3, true, true}, ConsoleDisplay::kInsertCursor, {2, 17}},
      {{5, 81, true, false}, ConsoleDisplay::kOverwriteCursor, {79, 4}},  // past the end: on the last cell
  };
  Painter p;
  p.Put(1, 1, "x", 7);
  for (const auto& c : cases) {
    display_->Present(p.screen, c.cursor);
    CONSOLE_CURSOR_INFO info{};
    ASSERT_TRUE(::GetConsoleCursorInfo(output_, &info));
    EXPECT_EQ(info.dwSize, c.size);
    EXPECT_TRUE(info.bVisible);
    CONSOLE_SCREEN_BUFFER_INFO buffer{};
    ASSERT_TRUE(::GetConsoleScreenBufferInfo(output_, &buffer));
    EXPECT_EQ(buffer.dwCursorPosition.X - session_->origin().X, c.place.X);
    EXPECT_EQ(buffer.dwCursorPosition.Y - session_->origin().Y, c.place.Y);
  }
  display_->Present(p.screen, {3, 1, false, false});
  CONSOLE_CURSOR_INFO info{};
  ASSERT_TRUE(::GetConsoleCursorInfo(output_, &info));
  EXPECT_FALSE(info.bVisible);
}

// While the program waits, blinking text is shown and hidden in turn; the
// rest stays.
TEST_F(ConsoleIoTest, BlinkingTextBlinksWhileTheProgramWaits) {
  Painter p;
  p.Put(4, 1, "Number:", 14).Put(4, 9, "7", 27);
  display_->Present(p.screen, {});
  std::atomic<bool> done{false};
  std::set<WORD> blinking, steady;
  std::thread watcher([&] {
    while (!done) {
      blinking.insert(CellAt(4, 9).Attributes);
      steady.insert(CellAt(4, 1).Attributes);
      std::this_thread::sleep_for(20ms);
    }
  });
  EXPECT_FALSE(keys_->Delay(1'200'000).has_value());
  done = true;
  watcher.join();
  EXPECT_EQ(blinking, (std::set<WORD>{0, 11}));
  EXPECT_EQ(steady, std::set<WORD>{14});
  EXPECT_EQ(CellAt(4, 9).Char.UnicodeChar, L'7');
}

TEST_F(ConsoleIoTest, KeyRecordsBecomeTheEditorsKeys) {
  Write({KeyRecord('H', L'h'), KeyRecord('H', L'h', 0, false), KeyRecord(VK_SHIFT, 0, SHIFT_PRESSED),
         KeyRecord(0, 0x00E9), KeyRecord(VK_LEFT, 0, LEFT_CTRL_PRESSED),
         KeyRecord(VK_END, 0, LEFT_CTRL_PRESSED), KeyRecord('K', 0x0B, LEFT_CTRL_PRESSED),
         KeyRecord('B', L'b', LEFT_ALT_PRESSED), KeyRecord(VK_HOME, 0), KeyRecord(VK_RETURN, L'\r')});
  const std::vector<KeyEvent> expected = {
      {Key::kCharacter, 'h'}, {Key::kCharacter, 0x82}, {Key::kCtrlLeft, 0}, {Key::kCtrlEnd, 0},
      {Key::kCtrlEnd, 0},     {Key::kCtrlLeft, 0},     {Key::kHome, 0},     {Key::kEnter, 0}};
  for (const KeyEvent& key : expected) EXPECT_EQ(keys_->NextKey(), key);
}

// Ctrl+C, signalled by the control handler, ends a delay and is the next
// key; keys typed before it stay until then.
TEST_F(ConsoleIoTest, BreakEndsADelayAndAKeyWait) {
  Write({KeyRecord('X', L'x')});
  std::thread control([] {
    std::this_thread::sleep_for(200ms);
    ConsoleSession::OnControl(CTRL_C_EVENT);
  });
  const auto start = std::chrono::steady_clock::now();
  const std::optional<KeyEvent> ended = keys_->Delay(10'000'000);
  control.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->key, Key::kBreak);
  EXPECT_EQ(keys_->NextKey().key, Key::kBreak);
}

TEST_F(ConsoleIoTest, AHangUpEndsTheWaitForAKey) {
  std::thread control([] {
    std::this_thread::sleep_for(200ms);
    // The handler holds its thread until the session is left.
    ConsoleSession::OnControl(CTRL_CLOSE_EVENT);
  });
  EXPECT_EQ(keys_->NextKey().key, Key::kHangUp);
  session_->Leave();
  control.join();
}

// After a failure report: keys typed ahead are dropped, a Ctrl+C among
// them, and the wait ends at the next key press, whatever key it is.
TEST_F(ConsoleIoTest, TheReportsWaitDropsTypedAheadKeys) {
  Write({KeyRecord('A', L'a'), KeyRecord(VK_RETURN, L'\r')});
  ConsoleSession::OnControl(CTRL_C_EVENT);
  std::atomic<bool> pressed{false};
  std::thread typist([&] {
    std::this_thread::sleep_for(300ms);
    Write({KeyRecord(VK_SHIFT, 0, SHIFT_PRESSED)});  // a modifier alone is no key press
    std::this_thread::sleep_for(200ms);
    pressed = true;
    Write({KeyRecord(VK_F5, 0)});
  });
  keys_->WaitForAnyKey(std::nullopt);
  EXPECT_TRUE(pressed);
  typist.join();
}

// With a bound the wait ends by itself when nobody comes, a key typed
// ahead (dropped) and a modifier alone meanwhile notwithstanding; a key
// press ends it before the bound.
TEST_F(ConsoleIoTest, TheReportsWaitWithABoundEndsByItself) {
  Write({KeyRecord('A', L'a')});
  std::thread typist([&] {
    std::this_thread::sleep_for(100ms);
    Write({KeyRecord(VK_SHIFT, 0, SHIFT_PRESSED)});
  });
  auto start = std::chrono::steady_clock::now();
  keys_->WaitForAnyKey(400'000);
  auto waited = std::chrono::steady_clock::now() - start;
  typist.join();
  EXPECT_GE(waited, 400ms);
  EXPECT_LT(waited, 5s);

  std::thread presser([&] {
    std::this_thread::sleep_for(200ms);
    Write({KeyRecord(VK_F5, 0)});
  });
  start = std::chrono::steady_clock::now();
  keys_->WaitForAnyKey(10'000'000);
  waited = std::chrono::steady_clock::now() - start;
  presser.join();
  EXPECT_GE(waited, 200ms);
  EXPECT_LT(waited, 5s) << "the key, not the bound, ended it";
}

// A resize repaints: what the console shows is the model again.
TEST_F(ConsoleIoTest, AResizeRepaintsTheScreen) {
  Painter p;
  p.Put(2, 2, "kept", 10);
  display_->Present(p.screen, {});
  const CHAR_INFO scribble = {{L'?'}, 0x4F};
  const COORD origin = session_->origin();
  SMALL_RECT cell = {static_cast<SHORT>(origin.X + 1), static_cast<SHORT>(origin.Y + 1),
                     static_cast<SHORT>(origin.X + 1), static_cast<SHORT>(origin.Y + 1)};
  ::WriteConsoleOutputW(output_, &scribble, {1, 1}, {0, 0}, &cell);
  INPUT_RECORD resized{};
  resized.EventType = WINDOW_BUFFER_SIZE_EVENT;
  resized.Event.WindowBufferSizeEvent.dwSize = session_->Size();
  Write({resized, KeyRecord(VK_RETURN, L'\r')});
  EXPECT_EQ(keys_->NextKey().key, Key::kEnter);
  EXPECT_EQ(CellAt(2, 2).Char.UnicodeChar, L'k');
  EXPECT_EQ(CellAt(2, 2).Attributes, 10);
}

}  // namespace
