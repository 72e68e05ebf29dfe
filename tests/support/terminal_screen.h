#ifndef KAVRO_TESTS_SUPPORT_TERMINAL_SCREEN_H_
#define KAVRO_TESTS_SUPPORT_TERMINAL_SCREEN_H_

// A real terminal emulator (libvterm) that tests feed with what a program
// wrote, and then read back cell by cell: the character as the terminal
// shows it, its colours and attributes, the cursor, the bells.
//
//   TerminalScreen term(25, 80);
//   term.Feed(bytes);                       // what the program wrote
//   EXPECT_EQ(term.RowText(1), "Hello");    // UTF-8, trailing blanks cut
//   EXPECT_EQ(term.At(1, 1).fg, 2);         // ANSI palette index, -1 default
//   EXPECT_EQ(CompareWithModel(term, model), "");  // the PC screen, cell by cell
//
// Rows and columns count from 1, as on the PC screen. Most tests get a
// TerminalScreen from a PtySession (tests/pty_session.h) rather than making one.

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "common/console/screen.h"
#include "common/console/text_color.h"

struct TerminalCell {
  char32_t ch = U' ';  // an empty cell reads as a space
  int fg = -1;         // ANSI palette index 0-15; -1 the terminal's default
  int bg = -1;
  bool blink = false;
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool operator==(const TerminalCell&) const = default;
};

enum class CursorShape { kBlock, kUnderline, kBar };

// Which of a program's questions the emulator answers (its answers are
// taken with TakeAnswers): all that xterm answers (the cursor's style by
// DECRQSS, its colour by OSC 12, the device attributes), only the device
// attributes (rxvt-unicode), or nothing at all.
enum class Answering { kLikeXterm, kAttributesOnly, kNothing };

// The cursor as a terminal shows it, for what a program must give back.
struct CursorLook {
  CursorShape shape;
  bool blinking;
  std::string colour;  // as OSC 12 names it
  bool operator==(const CursorLook&) const = default;
};
void PrintTo(const CursorLook& look, std::ostream* os);

class TerminalScreen {
 public:
  // Its cursor: a blinking block in the colour kDefaultCursorColour until a
  // program sets another (OSC 12; OSC 112 puts the default back).
  TerminalScreen(int rows = 25, int columns = 80, Answering answering = Answering::kLikeXterm);
  static constexpr const char* kDefaultCursorColour = "rgb:ffff/ffff/ffff";
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  // Bytes as a program wrote them to its terminal (UTF-8 is decoded).
  void Feed(std::string_view bytes);
  // As when the user resizes the window; the content is cut, not reflowed.
  void Resize(int rows, int columns);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  TerminalCell At(int row, int column) const;
  // The row as UTF-8 with trailing blanks cut.
  std::string RowText(int row) const;
  // Every row, trailing blanks cut, each ended by '\n'.
  std::string Text() const;
  bool Contains(std::string_view utf8) const;

  int cursorRow() const;
  int cursorColumn() const;
  bool cursorVisible() const { return cursorVisible_; }
  CursorShape cursorShape() const { return cursorShape_; }
  bool cursorBlinking() const { return cursorBlink_; }
  const std::string& cursorColour() const { return cursorColour_; }
  CursorLook cursor() const { return {cursorShape_, cursorBlink_, cursorColour_}; }
  int bells() const { return bells_; }
  // What the emulator answered to the program since the last call, to be
  // sent back to it as the terminal's input.
  std::string TakeAnswers();

 private:
  static int OnProp(int prop, void* value, void* self);
  static int OnBell(void* self);
  static int OnOsc(const char* command, std::size_t length, void* self);
  static void OnOutput(const char* bytes, std::size_t length, void* self);

  struct VTermHandle;
  std::unique_ptr<VTermHandle> vt_;
  int rows_;
  int columns_;
  bool cursorVisible_ = true;
  bool cursorBlink_ = true;
  CursorShape cursorShape_ = CursorShape::kBlock;
  int bells_ = 0;
  Answering answering_;
  std::string cursorColour_ = kDefaultCursorColour;
  std::string answers_;
};

// The ANSI palette index (what SGR 30-37 and 90-97 select) that shows the
// PC colour: PC 1 is blue, ANSI 1 is red.
int AnsiIndexOfPcColor(TextColor color);

// Whether the terminal shows the model's text area (rows 1-24, clipped to
// the terminal's size): each cell's code page 437 glyph in its colour,
// blinking as the model says, on its background. A blank cell only has to
// be a blank on its background, since its foreground cannot be seen.
// Returns the empty string when it does, else the first mismatching cells.
// With `rows`, only the rows 1 to that one (what a program wrote below its
// screen once it had left it is in the terminal's own colours).
std::string CompareWithModel(const TerminalScreen& terminal, const Screen& model, int rows = kTextRows);

// Whether the bytes paint every cell of rows 1-24 of an 80x25 terminal,
// written or erased, as a repaint of the whole screen does: fed to a
// terminal whose text area is full of a character that no screen shows,
// they leave none of it.
bool PaintsTheWholeTextArea(std::string_view bytes);

// Whether the terminal's cells beyond the 80x25 screen (the columns right
// of the 80th in rows 1-25, the rows below the 25th) are all blanks on
// black, as the PC shows nothing there. Empty when they are, else the first
// that is not.
std::string StaleBeyondTheScreen(const TerminalScreen& terminal);

// The same for row 25 of the screen, its 80 columns (those the terminal
// has): empty when they are spaces on black (not the terminal's own
// background, nor blinking), else the first that is not.
std::string StaleInRow25(const TerminalScreen& terminal);

#endif  // KAVRO_TESTS_SUPPORT_TERMINAL_SCREEN_H_
