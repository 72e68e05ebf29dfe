// The real KAVROCFG.EXE and KAVRO.EXE under Wine in a console (the test's
// own, cmake/wine-launcher.sh): the screens read back cell by cell with
// ReadConsoleOutputW, keys written as the console's input records, and
// the console given back on every way out.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "common/files/windows/file_lock.h"
#include "tests/support/expected_menu.h"
#include "tests/support/expected_poster.h"
#include "tests/support/expected_preview.h"
#include "tests/support/file_bytes.h"
#include "tests/support/records.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/screen_matchers.h"
#include "tests/support/windows/console_run.h"
#include "tests/support/windows/program_runs.h"
#include "tests/support/windows/wine.h"

namespace {

using namespace test_support;
using namespace std::string_literals;
using namespace std::chrono_literals;

// The text of record 1, or nothing when the file holds none.
std::optional<std::string> FirstText(const std::string& name) {
  const std::optional<std::string> file = FileBytes(name);
  if (!file || file->size() < 2) return std::nullopt;
  const auto length = static_cast<unsigned char>((*file)[0]) | static_cast<unsigned char>((*file)[1]) << 8;
  return file->substr(2, length);
}

bool AnyRowHas(const Screen& screen, std::string_view text) {
  for (int row = 1; row <= kScreenRows; ++row) {
    if (screen.RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// The screen's rows 1 to 24: the model's; row 25 is the console's own.
Screen TextArea(Screen screen) {
  for (int column = 1; column <= kScreenColumns; ++column) screen.At(kScreenRows, column) = Cell{};
  return screen;
}

class ConsoleProgramTest : public testing::Test {
 protected:
  // A game directory whose guide has been read.
  void Prepare(const config_test::Messages& messages, float chance) {
    SetFileBytes("Kavro2.Dat", TextRecord("JUICY!!"));
    SetFileBytes("KAVRO.DAT", TextRecords(messages, Layout::kLastEndsFile));
    SetFileBytes("Kavro3.dat", ChanceRecord(chance, Layout::kLastEndsFile));
  }
  static bool AtMenu(const Screen& screen) {
    return config_test::IsMainMenu(screen) && screen.RowText(18).starts_with("? ");
  }
  static void ExpectGivenBack(const ConsoleRun& run) {
    EXPECT_EQ(Describe(run.StateNow()), Describe(run.StateBefore())) << "the console as it was found";
  }
  ScratchDir dir_;
};

// The menu in the console: every cell's glyph and colour as the model
// draws it, box lines and accents included; the cursor in the prompt,
// an underline; X ends it with status 0 and gives the console back.
TEST_F(ConsoleProgramTest, TheMenuShowsTheMessagesCellByCellWithTheirColours) {
  const config_test::Messages messages = {"`2Green news", "Caf\x82 \xB3 \xDB\xDB", "", "", "", "", "Last"};
  Prepare(messages, 5);
  ConsoleRun run(KAVROCFG_BINARY, dir_.path());
  // At the prompt: the cells are written before the cursor is placed.
  ASSERT_TRUE(run.WaitFor([&](const Screen& screen) {
    const CursorState cursor = run.Cursor();
    return AtMenu(screen) && cursor.row == 18 && cursor.column == 3 && cursor.visible;
  })) << run.Row(3)
      << " / cursor at row " << run.Cursor().row << ", column " << run.Cursor().column;
  EXPECT_TRUE(SameScreen(TextArea(run.ReadScreen()), config_test::ExpectedMenu(messages, " 5 ")));
  EXPECT_EQ(run.CursorSize(), 15u);
  run.Type("x\r");
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.ExitCode(), 0u);
  ExpectGivenBack(run);
}

// The editing keys as the console's records give them: the line is stored
// as typed, in code page 437; the cursor is a half block while inserting.
TEST_F(ConsoleProgramTest, ALineTypedWithTheEditingKeysIsStoredAsTyped) {
  Prepare({"Old", "Old too"}, 0);
  ConsoleRun run(KAVROCFG_BINARY, dir_.path());
  ASSERT_TRUE(run.WaitFor(AtMenu));
  run.Type("a\r");
  ASSERT_TRUE(run.WaitForText("Enter new Message now!"));
  run.Type("junk");
  ASSERT_TRUE(run.WaitForText("? junk"));
  run.Press(VK_ESCAPE, 0, 0x1B);  // erases the line
  run.Type("Hllo");
  run.Press(VK_HOME, ENHANCED_KEY);
  run.Press(VK_RIGHT, ENHANCED_KEY);
  run.Press(VK_INSERT, ENHANCED_KEY);
  ASSERT_TRUE(run.WaitFor([&](const Screen&) { return run.CursorSize() == 50; }));
  run.Type("e");
  run.Press(VK_END, ENHANCED_KEY);
  ASSERT_TRUE(run.WaitFor([&](const Screen&) { return run.CursorSize() == 15; })) << "End leaves insert mode";
  run.Type(" w\x82rld xyz");
  run.Press('E', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED, 0x20AC);  // the euro sign: refused
  run.Press(VK_LEFT, LEFT_CTRL_PRESSED | ENHANCED_KEY);           // to the start of xyz
  run.Press(VK_LEFT, ENHANCED_KEY);
  run.Press('K', LEFT_CTRL_PRESSED, 0x0B);  // Ctrl+K: the rest goes
  // The line before the cut shows that text too: what counts is xyz gone.
  EXPECT_TRUE(run.WaitFor([](const Screen& screen) {
    return AnyRowHas(screen, "? Hello w\x82rld") && !AnyRowHas(screen, "xyz");
  }));
  run.Press('B', LEFT_ALT_PRESSED, L'b');  // Alt+b: to the start of "rld"
  run.Press(VK_DELETE, ENHANCED_KEY);
  run.Press('F', LEFT_ALT_PRESSED, L'f');  // Alt+f: to the end
  run.Type("!");
  ASSERT_TRUE(run.WaitForText("? Hello w\x82ld!"));
  run.Type("\r");
  ASSERT_TRUE(run.WaitFor(AtMenu));
  EXPECT_EQ(FirstText("KAVRO.DAT"), "Hello w\x82ld!");

  // Ctrl+Right and Ctrl+End, for message B.
  run.Type("b\r");
  ASSERT_TRUE(run.WaitForText("Enter new Message now!"));
  run.Type("Keep this part");
  run.Press(VK_HOME, ENHANCED_KEY);
  run.Press(VK_RIGHT, LEFT_CTRL_PRESSED | ENHANCED_KEY);  // to "this"
  run.Press(VK_END, LEFT_CTRL_PRESSED | ENHANCED_KEY);    // the rest goes
  EXPECT_TRUE(run.WaitFor(
      [](const Screen& screen) { return AnyRowHas(screen, "? Keep ") && !AnyRowHas(screen, "this part"); }));
  run.Type("\r");
  ASSERT_TRUE(run.WaitFor(AtMenu));
  const std::optional<std::string> messages = FileBytes("KAVRO.DAT");
  ASSERT_TRUE(messages.has_value());
  // Stored without the trailing blank, over the old text's first bytes.
  EXPECT_EQ(messages->substr(128, 9), "\x04\x00Keeptoo"s);
  run.Type("x\r");
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.ExitCode(), 0u);
  ExpectGivenBack(run);
}

// Ctrl+C in the middle of a line: "*Break*" after what was typed, nothing
// stored, status 0, the console as it was.
TEST_F(ConsoleProgramTest, CtrlCEndsTheProgramWithBreakAfterTheTypedText) {
  Prepare({"Old"}, 0);
  ConsoleRun run(KAVROCFG_BINARY, dir_.path());
  ASSERT_TRUE(run.WaitFor(AtMenu));
  run.Type("a\r");
  ASSERT_TRUE(run.WaitForText("Enter new Message now!"));
  run.Type("Half a mess");
  ASSERT_TRUE(run.WaitForText("? Half a mess"));
  run.PressCtrlC();
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.ExitCode(), 0u);
  EXPECT_TRUE(run.WaitForText("? Half a mess*Break*", 1s));
  EXPECT_EQ(FirstText("KAVRO.DAT"), "Old");
  ExpectGivenBack(run);
}

// Ctrl+Break as the console sends it: the same end as Ctrl+C.
TEST_F(ConsoleProgramTest, CtrlBreakEndsTheProgramAsCtrlCDoes) {
  SKIP_UNDER_WINE("send Ctrl+Break (GenerateConsoleCtrlEvent fails for it, and a terminal cannot type it)");
  Prepare({"Old"}, 0);
  ConsoleRun run(KAVROCFG_BINARY, dir_.path());
  ASSERT_TRUE(run.WaitFor(AtMenu));
  run.Type("a\r");
  ASSERT_TRUE(run.WaitForText("Enter new Message now!"));
  run.Type("Half");
  ASSERT_TRUE(run.WaitForText("? Half"));
  ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0)) << ::GetLastError();
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.ExitCode(), 0u);
  EXPECT_TRUE(run.WaitForText("? Half*Break*", 1s));
  EXPECT_EQ(FirstText("KAVRO.DAT"), "Old");
  ExpectGivenBack(run);
}

// A failure with both streams on the console: the report, then a wait for
// one key; the console given back.
TEST_F(ConsoleProgramTest, AFailureInTheConsoleWaitsForOneKey) {
  SetFileBytes("Kavro2.Dat", TextRecord("JUICY!!"));
  SetFileBytes("KAVRO.DAT", DamagedTextRecord(200));
  ConsoleRun run(KAVROCFG_BINARY, dir_.path());
  ASSERT_TRUE(run.WaitForText("Hit any key to return to system"));
  EXPECT_TRUE(run.WaitForText("Bad record length in module KAVROCFG at address "));
  std::this_thread::sleep_for(700ms);  // past the report's short pause
  EXPECT_FALSE(run.Exited());
  run.Press(VK_SPACE, 0, L' ');
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.ExitCode(), 1u);
  EXPECT_EQ(FileBytes("KAVRO.DAT"), DamagedTextRecord(200));
  ExpectGivenBack(run);
}

// The poster's number and hit line blink while it waits for another
// node's lock; then it gives up with the report and waits for a key.
TEST_F(ConsoleProgramTest, ThePostersBlinkingTextBlinksWhileItWaitsForALock) {
  SetFileBytes("KAVRO.DAT", TextRecords(std::vector<std::string>(7, "Big news"), Layout::kLastEndsFile));
  SetFileBytes("Kavro3.dat", ChanceRecord(1, Layout::kLastEndsFile));
  SetFileBytes("lognow.txt", "Old news\r\n\x1A");
  const HANDLE other = ::CreateFileW(L"lognow.txt", GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  OVERLAPPED range{};
  range.OffsetHigh = static_cast<DWORD>(kLockOffset >> 32);
  const DWORD lengthHigh = static_cast<DWORD>(kLockLength >> 32);
  ASSERT_TRUE(
      ::LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 0, lengthHigh, &range));

  ConsoleRun run(KAVRO_BINARY, dir_.path());
  ASSERT_TRUE(run.WaitForText(poster_test::HitLine()));
  std::set<int> number, hit, label;
  const auto end = std::chrono::steady_clock::now() + 1200ms;
  while (std::chrono::steady_clock::now() < end) {
    const Screen screen = run.ReadScreen();
    number.insert(screen.At(4, 25).color);  // " 1": blinking light cyan
    hit.insert(screen.At(5, 1).color);      // blinking red
    label.insert(screen.At(4, 1).color);    // yellow, steady
    std::this_thread::sleep_for(25ms);
  }
  EXPECT_EQ(number, (std::set<int>{0, 11}));
  EXPECT_EQ(hit, (std::set<int>{0, 4}));
  EXPECT_EQ(label, std::set<int>{14});

  ASSERT_TRUE(run.WaitForText("Hit any key to return to system"));
  EXPECT_TRUE(run.WaitForText("Permission denied in module KAVRO    at address "));
  ::UnlockFileEx(other, 0, 0, lengthHigh, &range);
  ::CloseHandle(other);
  std::this_thread::sleep_for(700ms);
  run.Press(VK_RETURN, 0, L'\r');
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.ExitCode(), 1u);
  EXPECT_EQ(FileBytes("lognow.txt"), "Old news\r\n\x1A");
  ExpectGivenBack(run);
}

// The preview in the console: every code of the game's table in its colours
// and backgrounds, cell by cell, from the console's attributes; the
// warnings below the screen; status 0; the console given back.
TEST_F(ConsoleProgramTest, ThePreviewShowsTheGamesColoursInTheConsole) {
  SetFileBytes("KAVRO.DAT", TextRecords(preview_test::EveryCodeMessages(), Layout::kLastEndsFile));
  ConsoleRun::Options options;
  options.argument = "--preview";
  ConsoleRun run(KAVRO_BINARY, dir_.path(), options);
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.ExitCode(), 0u);
  const int last = preview_test::LastPreviewRow();
  Screen shown = run.ReadScreen();
  EXPECT_TRUE(shown.RowText(last + 1).starts_with("KAVRO: message A, column 10: warning:"))
      << shown.RowText(last + 1);
  for (int row = last + 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) shown.At(row, column) = Cell{};
  }
  EXPECT_TRUE(SameScreen(shown, preview_test::ExpectedPreview()));
  ExpectGivenBack(run);
}

// A run in the console says what it did on the row below its screen, in
// the console's own colours, as it does into a log: here the number drawn
// against a chance of 10, or the message posted into lognow.txt.
TEST_F(ConsoleProgramTest, ThePostersOutcomeStandsBelowItsScreen) {
  SetFileBytes("KAVRO.DAT", TextRecords(std::vector<std::string>(7, "Big news"), Layout::kLastEndsFile));
  SetFileBytes("Kavro3.dat", ChanceRecord(10, Layout::kLastEndsFile));
  SetFileBytes("lognow.txt", "");  // there already: the run makes no file to name
  ConsoleRun run(KAVRO_BINARY, dir_.path());
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.ExitCode(), 0u);
  const std::string label = "The Random Number was: ";
  const std::string number = run.Row(4).substr(label.size());  // " 6", or " 10" on a hit
  const bool hit = number == " 10";
  const int below = poster_test::LastPosterRow(hit) + 1;
  if (hit) {
    EXPECT_TRUE(run.Row(below).starts_with("KAVRO: posted message ")) << run.Row(below);
  } else {
    EXPECT_EQ(run.Row(below), "KAVRO: drew" + number + " against a chance of 10: nothing posted");
    EXPECT_EQ(run.Cursor().row, below + 1) << "the line ended";
  }
  ExpectGivenBack(run);
}

// Answers piped in while the screen is the console's: the screen shows,
// the answers are stored, no key is waited for.
TEST_F(ConsoleProgramTest, PipedAnswersWithTheScreenInTheConsole) {
  Prepare({"Old"}, 0);
  ConsoleRun run(KAVROCFG_BINARY, dir_.path(), {ConsoleRun::Input::kPipe, "a\r\nHello\r\nx\r\n", "", false});
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.ExitCode(), 0u);
  EXPECT_EQ(FirstText("KAVRO.DAT"), "Hello");
  EXPECT_TRUE(run.WaitForText("KAVRO.DOC", 1s)) << "the exit screen stays in the console";
  ExpectGivenBack(run);
}

// Answers typed into the console's own line mode while the output goes
// elsewhere (KAVROCFG > LOG.TXT at a prompt): each line is one answer, its
// characters in code page 437 (a box line before é is no UTF-8 lead byte
// there), the screens go out as plain text.
TEST_F(ConsoleProgramTest, AnswersTypedIntoTheConsolesLineModeWithTheOutputElsewhere) {
  Prepare({"Old"}, 0);
  ConsoleRun run(KAVROCFG_BINARY, dir_.path(), {ConsoleRun::Input::kConsole, "", "", true});
  run.Type("a\r");
  run.Type("Caf\x82 \xB3\xC4\x82!\r");
  run.Type("x\r");
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.ExitCode(), 0u);
  EXPECT_EQ(FirstText("KAVRO.DAT"), "Caf\x82 \xB3\xC4\x82!");
  EXPECT_NE(run.Output().find(config_test::MenuFile().At(3).text), std::string::npos) << run.Output();
  EXPECT_EQ(run.Output().find('\x1b'), std::string::npos) << "no escape sequence in plain text";
  EXPECT_EQ(run.StateNow().inputCodePage, run.StateBefore().inputCodePage) << "the code page given back";
}

// Ctrl+C in the middle of a line typed into the console's own line mode
// (the output elsewhere): the end at once, "*Break*" in the output, not a
// wait for Enter; nothing stored.
TEST_F(ConsoleProgramTest, CtrlCInTheConsolesLineModeEndsTheProgramAtOnce) {
  Prepare({"Old"}, 0);
  ConsoleRun run(KAVROCFG_BINARY, dir_.path(), {ConsoleRun::Input::kConsole, "", "", true});
  run.Type("a\r");
  run.Type("Half");
  std::this_thread::sleep_for(300ms);  // the line is being typed
  run.PressCtrlC();
  const bool ended = run.WaitForExit(5s);
  if (!ended) run.Type("\r");  // what a wait for Enter would need
  ASSERT_TRUE(ended) << "Ctrl+C waited for Enter";
  EXPECT_EQ(run.ExitCode(), 0u);
  EXPECT_TRUE(run.Output().ends_with("Enter new Message now!\r\n\r\n? *Break*\r\n")) << run.Output();
  EXPECT_EQ(FirstText("KAVRO.DAT"), "Old");
}

// The console's text in a row of the window, trailing blanks cut.
std::wstring WindowRow(const ConsoleRun& run, int row) {
  const std::vector<std::vector<CHAR_INFO>> window = run.ReadWindow();
  std::wstring text;
  for (const CHAR_INFO& cell : window[row - 1]) text += cell.Char.UnicodeChar;
  text.erase(text.find_last_not_of(L' ') + 1);
  return text;
}

// What the command line writes goes into the console in its own way
// (WriteConsoleW), whatever its code page: the help for /?, and a folder
// named in Cyrillic as it was typed. Nothing is touched.
TEST_F(ConsoleProgramTest, TheCommandLinesTextShowsInTheConsoleAsItIs) {
  {
    ConsoleRun run(KAVROCFG_BINARY, dir_.path(), {ConsoleRun::Input::kConsole, "", "/?", false});
    ASSERT_TRUE(run.WaitForExit());
    EXPECT_EQ(run.ExitCode(), 0u);
    EXPECT_EQ(WindowRow(run, 1), L"Usage: KAVROCFG [GAME-DIRECTORY]");
    EXPECT_EQ(WindowRow(run, 2), L"       KAVROCFG /? | -h | --help | --version");
    ExpectGivenBack(run);
  }
  const std::wstring missing = L"Z:\\BBS\\\u0414\u0440\u0430\u043a\u043e\u043d";  // Z:\BBS\Дракон
  ConsoleRun run(KAVRO_BINARY, dir_.path(), {ConsoleRun::Input::kConsole, "", Utf8(missing), false});
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.ExitCode(), 2u);
  EXPECT_EQ(WindowRow(run, 1), L"KAVRO: " + missing + L": No such directory");
  EXPECT_EQ(run.Cursor().row, 2) << "the message's line ended";
  EXPECT_EQ(run.Cursor().column, 1) << "the message's line ended";
  ExpectGivenBack(run);
  EXPECT_EQ(DirectoryBytes(), DirectorySnapshot{});
}

// Failing the way no program of ours should still gives the console back:
// an exception nothing handles, a throw nothing catches.
TEST_F(ConsoleProgramTest, ACrashGivesTheConsoleBack) {
  for (const char* how : {"crash", "throw"}) {
    SCOPED_TRACE(how);
    ConsoleRun run(CRASH_PROBE_BINARY, dir_.path(), {ConsoleRun::Input::kConsole, "", how, false});
    ASSERT_TRUE(run.WaitForText("about to fail"));
    EXPECT_NE(Describe(run.StateNow()), Describe(run.StateBefore())) << "the probe took the console";
    ASSERT_TRUE(run.WaitForExit(20s));
    EXPECT_NE(run.ExitCode(), 0u);
    ExpectGivenBack(run);
  }
}

// In the console's own line mode (the output elsewhere) the program reads
// typed answers in code page 437; a crash there still puts back the input
// code page it found.
TEST_F(ConsoleProgramTest, ACrashInTheConsolesLineModeGivesTheCodePageBack) {
  struct CodePageKept {
    UINT found = ::GetConsoleCP();
    ~CodePageKept() { ::SetConsoleCP(found); }
  } kept;
  ASSERT_TRUE(::SetConsoleCP(850));
  for (const char* how : {"crash", "throw"}) {
    SCOPED_TRACE(how);
    ConsoleRun run(CRASH_PROBE_BINARY, dir_.path(), {ConsoleRun::Input::kConsole, "", how, true});
    bool taken = false;
    for (int attempt = 0; attempt < 500 && !taken && !run.Exited(); ++attempt) {
      taken = run.StateNow().inputCodePage == 437;
      if (!taken) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(taken) << "the probe never took code page 437";
    ASSERT_TRUE(run.WaitForExit(20s));
    EXPECT_NE(run.ExitCode(), 0u);
    EXPECT_EQ(run.StateNow().inputCodePage, 850u);
    ExpectGivenBack(run);
  }
}

}  // namespace
