#include "common/windows_console/console_session.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;

HANDLE Open(const wchar_t* name) {
  return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

// What a session must give back: the console's state as a program finds it.
struct State {
  DWORD inputMode = 0, outputMode = 0;
  CONSOLE_CURSOR_INFO cursor{};
  WORD attributes = 0;
  UINT inputCodePage = 0, outputCodePage = 0;
  static State Of(HANDLE output, HANDLE input) {
    State state;
    ::GetConsoleMode(input, &state.inputMode);
    ::GetConsoleMode(output, &state.outputMode);
    ::GetConsoleCursorInfo(output, &state.cursor);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(output, &info);
    state.attributes = info.wAttributes;
    state.inputCodePage = ::GetConsoleCP();
    state.outputCodePage = ::GetConsoleOutputCP();
    return state;
  }
  bool operator==(const State& other) const {
    return inputMode == other.inputMode && outputMode == other.outputMode &&
           cursor.dwSize == other.cursor.dwSize && cursor.bVisible == other.cursor.bVisible &&
           attributes == other.attributes && inputCodePage == other.inputCodePage &&
           outputCodePage == other.outputCodePage;
  }
};

class ConsoleSessionTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(output_, INVALID_HANDLE_VALUE) << "the tests run in a console (cmake/wine-launcher.sh)";
    ASSERT_NE(input_, INVALID_HANDLE_VALUE);
  }
  void TearDown() override {
    ::CloseHandle(output_);
    ::CloseHandle(input_);
  }
  HANDLE output_ = Open(L"CONOUT$");
  HANDLE input_ = Open(L"CONIN$");
};

// The program's input mode while it runs: keys one by one, no echo, no
// quick edit; whatever the program (or a failure) changed meanwhile, the
// modes, cursor, colours and code pages are as found afterwards.
TEST_F(ConsoleSessionTest, TheConsoleIsGivenBackAsItWasFound) {
  const CONSOLE_CURSOR_INFO usual{25, TRUE};
  ::SetConsoleCursorInfo(output_, &usual);
  const State before = State::Of(output_, input_);
  {
    ConsoleSession session(output_, input_, ConsoleSession::Input::kKeys);
    DWORD mode = 0;
    ASSERT_TRUE(::GetConsoleMode(input_, &mode));
    EXPECT_EQ(mode, static_cast<DWORD>(ENABLE_EXTENDED_FLAGS | ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT));
    const CONSOLE_CURSOR_INFO block{77, FALSE};
    ::SetConsoleCursorInfo(output_, &block);
    ::SetConsoleTextAttribute(output_, 0x1E);
    ::SetConsoleCP(850);
    ::SetConsoleOutputCP(850);
    session.Leave();
    EXPECT_TRUE(State::Of(output_, input_) == before);
    // Again, through the destructor: nothing more is changed.
    ::SetConsoleTextAttribute(output_, 0x2F);
  }
  EXPECT_EQ(State::Of(output_, input_).attributes, 0x2F);
  ::SetConsoleTextAttribute(output_, before.attributes);
}

// With answers from elsewhere the console's input is left as it is.
TEST_F(ConsoleSessionTest, AnswersFromElsewhereLeaveTheInputAlone) {
  DWORD before = 0;
  ::GetConsoleMode(input_, &before);
  ConsoleSession session(output_, input_, ConsoleSession::Input::kElsewhere);
  DWORD now = 0;
  ::GetConsoleMode(input_, &now);
  EXPECT_EQ(now, before);
}

// Ctrl+C and Ctrl+Break are only signalled: the program's wait sees them.
TEST_F(ConsoleSessionTest, BreakKeysSignalTheBreakEvent) {
  for (const DWORD event : {DWORD{CTRL_C_EVENT}, DWORD{CTRL_BREAK_EVENT}}) {
    SCOPED_TRACE(event);
    ConsoleSession session(output_, input_, ConsoleSession::Input::kKeys);
    EXPECT_EQ(::WaitForSingleObject(session.breakEvent(), 0), WAIT_TIMEOUT);
    EXPECT_TRUE(ConsoleSession::OnControl(event));
    EXPECT_EQ(::WaitForSingleObject(session.breakEvent(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(::WaitForSingleObject(session.hangUpEvent(), 0), WAIT_TIMEOUT);
  }
  ConsoleSession session(output_, input_, ConsoleSession::Input::kKeys);
  EXPECT_FALSE(ConsoleSession::OnControl(99)) << "an event it does not know is left to the next handler";
}

// Closing the window, logging off, shutting down: the handler signals the
// hang-up and holds the process (Windows ends it once the handler returns)
// until the program has gone its way out.
TEST_F(ConsoleSessionTest, TheWaysOutThatEndTheProcessWaitForTheProgram) {
  for (const DWORD event : {DWORD{CTRL_CLOSE_EVENT}, DWORD{CTRL_LOGOFF_EVENT}, DWORD{CTRL_SHUTDOWN_EVENT}}) {
    SCOPED_TRACE(event);
    ConsoleSession session(output_, input_, ConsoleSession::Input::kKeys);
    std::future<BOOL> handler =
        std::async(std::launch::async, [event] { return ConsoleSession::OnControl(event); });
    ASSERT_EQ(::WaitForSingleObject(session.hangUpEvent(), 2000), WAIT_OBJECT_0);
    EXPECT_EQ(handler.wait_for(300ms), std::future_status::timeout) << "the handler let the process go";
    session.Leave();
    ASSERT_EQ(handler.wait_for(2s), std::future_status::ready);
    EXPECT_TRUE(handler.get());
  }
}

// A program that does not get out in time is not waited for beyond what
// Windows gives a handler (5 seconds).
TEST_F(ConsoleSessionTest, TheHoldEndsBeforeWindowsGivesUp) {
  ConsoleSession session(output_, input_, ConsoleSession::Input::kKeys);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(ConsoleSession::OnControl(CTRL_CLOSE_EVENT));
  const auto held = std::chrono::steady_clock::now() - start;
  EXPECT_GE(held, 4s);
  EXPECT_LT(held, 5s);
}

}  // namespace
