#ifndef KAVRO_TESTS_SUPPORT_WINDOWS_CONSOLE_RUN_H_
#define KAVRO_TESTS_SUPPORT_WINDOWS_CONSOLE_RUN_H_

// A real Windows program run in the test's own console (the tests run in
// one: cmake/wine-launcher.sh), its standard input and output that
// console: what it shows is read back cell by cell with
// ReadConsoleOutputW, keys go into the console's input as records with
// WriteConsoleInputW, as Windows' console makes them from the keyboard.
//
//   ConsoleRun run(KAVROCFG_BINARY, dir.path());
//   ASSERT_TRUE(run.WaitFor([](const Screen& s) { return IsMainMenu(s); }));
//   EXPECT_TRUE(SameScreen(run.ReadScreen(), expected));
//   run.Type("x\r");
//   ASSERT_TRUE(run.WaitForExit());
//
// Before the program starts the top 25 rows of the window are cleared
// (or, with oldLines, the whole window filled with a shell's old lines)
// and the console's state noted (ConsoleState), for the checks that the
// program gives it back.

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/console/screen.h"

namespace test_support {

// What a program must give back of the console: its modes, cursor, text
// attributes and code pages.
struct ConsoleState {
  DWORD inputMode = 0;
  DWORD outputMode = 0;
  DWORD cursorSize = 0;
  bool cursorVisible = false;
  WORD attributes = 0;
  UINT inputCodePage = 0;
  UINT outputCodePage = 0;
  bool operator==(const ConsoleState&) const = default;
};
std::string Describe(const ConsoleState& state);

class ConsoleRun {
 public:
  // Standard input the console, or a pipe with these answers (that then ends).
  enum class Input { kConsole, kPipe };
  struct Options {
    Input input = Input::kConsole;
    std::string answers;
    std::string argument;  // the arguments, UTF-8; none when empty
    // Standard output into a pipe that is read (Output), not the console.
    bool outputPiped = false;
    // The whole window full of old lines, as a shell leaves a full window
    // (kOldLineAttributes, so that a cell the program never cleared shows),
    // the cursor at the start of its last row.
    bool oldLines = false;
  };
  static constexpr WORD kOldLineAttributes = 0x1E;  // yellow on blue
  // The old line of a row of the window (from 1), as oldLines writes it.
  static std::wstring OldLine(int row);
  ConsoleRun(std::string_view program, const std::string& directory)
      : ConsoleRun(program, directory, Options{}) {}
  ConsoleRun(std::string_view program, const std::string& directory, const Options& options);
  // Ends the program if it still runs.
  ~ConsoleRun();
  ConsoleRun(const ConsoleRun&) = delete;
  ConsoleRun& operator=(const ConsoleRun&) = delete;

  // Rows 1 to 25 from the window's top-left corner as the screen model has
  // them: each glyph as its code page 437 byte (0xFE for one it lacks),
  // each colour and background from the attributes (a blinking glyph while
  // hidden has its background's colour); an attribute with a bright
  // background, or anything beyond, reads as 255.
  Screen ReadScreen() const;
  // The text of a row of ReadScreen, trailing blanks cut.
  std::string Row(int row) const;
  // The window's size, and every cell it shows from its top-left corner
  // (cells[row - 1][column - 1]), as the console holds them.
  COORD WindowSize() const;
  std::vector<std::vector<CHAR_INFO>> ReadWindow() const;
  // Text written straight into the console's cells (row and column of the
  // window, from 1), as another program sharing the console writes there.
  void WriteCells(int row, int column, std::wstring_view text, WORD attributes) const;
  // The console's buffer made this size (its window the same), as a user
  // resizing the window makes it; false when the console refused.
  bool Resize(COORD size) const;
  // Where the console's cursor stands (row and column from 1) and how.
  CursorState Cursor() const;
  DWORD CursorSize() const;

  // Waits until the screen shows what `ready` looks for; false at the time.
  bool WaitFor(const std::function<bool(const Screen&)>& ready,
               std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  bool WaitForText(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  // Each byte typed as its code page 437 character ('\r' is Enter), a key
  // going down and up.
  void Type(std::string_view text);
  // One key, down and up: its key code, the Ctrl, Alt and Shift state held,
  // its character.
  void Press(WORD virtualKey, DWORD state = 0, wchar_t ch = 0);
  // Ctrl+C as the console's keyboard sends it; with the console's
  // processed input it reaches the program's control handler.
  void PressCtrlC();

  // Waits for the program's end; its exit code then, and what it wrote
  // when its output went into a pipe.
  bool WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  const std::string& Output() const { return piped_; }
  bool Exited() const;
  unsigned long ExitCode() const { return exitCode_; }

  // The console's state now, and as it was before the program started.
  ConsoleState StateNow() const;
  const ConsoleState& StateBefore() const { return before_; }

 private:
  void Write(const INPUT_RECORD* records, DWORD count);

  HANDLE output_;
  HANDLE input_;
  COORD origin_{};
  ConsoleState before_;
  PROCESS_INFORMATION process_{};
  unsigned long exitCode_ = ~0ul;
  HANDLE outputRead_ = nullptr;
  std::thread reader_;
  std::string piped_;
};

}  // namespace test_support

#endif  // KAVRO_TESTS_SUPPORT_WINDOWS_CONSOLE_RUN_H_
