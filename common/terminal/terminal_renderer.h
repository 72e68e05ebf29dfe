#ifndef KAVRO_COMMON_TERMINAL_TERMINAL_RENDERER_H_
#define KAVRO_COMMON_TERMINAL_TERMINAL_RENDERER_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/console/screen.h"
#include "common/plain/charset.h"
#include "common/terminal/shown_screen.h"
#include "common/terminal/terminal_modes.h"

// A control sequence of a few bytes, built without the heap: a paint
// moves the cursor and changes the colours many times. (Longer is cut.)
class ShortSequence {
 public:
  ShortSequence() = default;
  ShortSequence(std::string_view text) { Add(text); }  // NOLINT: a literal is a sequence
  ShortSequence& Add(char c) {
    if (size_ < sizeof text_) text_[size_++] = c;
    return *this;
  }
  ShortSequence& Add(std::string_view text) {
    for (char c : text) Add(c);
    return *this;
  }
  ShortSequence& Number(int n) {
    char digits[12];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n > 0);
    while (count > 0) Add(digits[--count]);
    return *this;
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  char front() const { return text_[0]; }
  std::string_view view() const { return {text_, size_}; }

 private:
  char text_[32];
  std::size_t size_ = 0;
};

// What the renderer may assume of the terminal beyond ECMA-48.
struct TerminalTraits {
  // The Linux console: its own cursor shapes (ESC [ ? n c) and a bell
  // whose pitch and length can be set (ESC [ 10 ; n ] and ESC [ 11 ; n ]).
  bool linuxConsole = false;
  // Output processing is off, so a line feed moves one row down and does
  // nothing else.
  bool lineFeedMoves = true;
  // An erase fills with the background in use (terminfo's bce), so blanks
  // on black can be erased rather than written as spaces.
  bool backColorErase = false;
};

// Brings a terminal up to date with the 80x25 screen model: the diff from
// what the terminal shows (ShownScreen, mosh's framebuffer) to the model,
// sent as the cells that differ with the cheapest cursor moves and colour
// changes it knows; a model that scrolled is scrolled on the terminal too
// where that is cheaper. The terminal's settings that the program changes
// (the cursor's look, the Alt key mode, the bell) are TerminalModes'. The
// screen takes the terminal's top-left 80 columns of rows
// 1-24, and a smaller terminal shows what fits. A larger one is the
// program's all the same: the columns beyond 80 and the rows beyond 25 are
// cleared to black at the first paint and whenever all the terminal shows
// counts as unknown, and never written otherwise. Row 25, which the model
// leaves to the machine, is cleared to black at the first paint (no old line
// of the shell's stands below the menu) and once again after the terminal's
// content became unknown (a resize, a repaint asked for, a stop), since the
// terminal may have put anything there (some refill it from their
// scrollback); otherwise it is never written either.
//
// Colours: PC colours as SGR 30-37 and 90-97 (bright is not bold), blink as
// SGR 5, the background as SGR 40-47 (black but where a program gave
// another); blanks are painted as spaces in their background, with blink
// off (a blinking blank shows nothing on the PC, but a bright background
// on rxvt), or, where the terminal erases in the background in use, the
// black blanks that end a row are erased when that is shorter. What a
// cell needs of the pen is decided in one place (the cell's look).
// Glyphs: the charset's bytes for each code page 437 byte, so no byte of
// the model ever reaches the terminal as a control character.
class TerminalRenderer {
 public:
  TerminalRenderer(Charset charset, TerminalTraits traits);

  // What the terminal answered (before Start); the cursor's style and
  // colour are changed only where they can be given back.
  void SetFoundCursor(const FoundCursor& found) { modes_.SetFoundCursor(found); }

  // Sent at start, and again when the program takes the terminal back after
  // a stop: cursor keys in normal mode, keypad numeric (a shell may have left
  // application mode on), cursor hidden. Except on the Linux console (which
  // would show the text of these): xterm's Meta and Alt keys send ESC before
  // the key (else xterm sends Alt+b as the character with its eighth bit
  // set, a letter such as 'â'), and, where the terminal told its own, the
  // cursor is the PC's light grey, so that it shows on the black screen
  // whatever the terminal's own colours; the terminal's own settings of
  // both are saved and given back by Finish.
  std::string Start();
  // The terminal's size; after a change all it shows counts as unknown, so
  // the next Render paints all that fits.
  void SetSize(int rows, int columns);
  // What the terminal shows is unknown (another program may have drawn on
  // it, or the user asks for a repaint).
  void Invalidate();

  std::string Render(const Screen& screen, const CursorState& cursor);

  // The bell for a refused key.
  std::string Bell();
  // The bell for a tone of the given pitch and length (on the Linux console
  // the bell takes both, the length to the nearest millisecond; elsewhere
  // it is the plain bell, rung once for a run of tones played back to
  // back: four bells in a row would only sound like a fault).
  std::string Tone(int frequency, std::int64_t micros);
  // The tone sounding has ended with none right behind it.
  void ToneStopped() { modes_.ToneStopped(); }

  // Whether a line feed moves one row down and does nothing else (output
  // processing is off), as in TerminalTraits; it changes when the program
  // takes the terminal's modes or gives them back.
  void SetLineFeedMoves(bool moves) { traits_.lineFeedMoves = moves; }
  // The terminal's own colours and a visible cursor for the text that
  // others write next (the shell, while the program runs in the
  // background); the next Render sets its colours and the cursor again.
  // Empty when they are the terminal's already.
  std::string LookForOthers();

  // Gives the terminal back: the cursor where the last rendered model's
  // stands (once anything was rendered, so the shell's prompt comes right
  // below the last line; before that the shell's lines stay as they are), visible, of the
  // terminal's own shape, the terminal's own colours and bell (and its own
  // Alt key mode and cursor colour, where Start set them). An OSC in it is
  // never its last sequence (some terminals read an OSC up to the next ESC,
  // whatever ends it). endLine: the
  // program ends at once, maybe in the middle of a typed line; a cursor not
  // in column 1 goes to the start of the next row, so that the shell's
  // prompt does not land in that line.
  std::string Finish(bool endLine = false);
  // As Finish with the last rendered cursor and endLine, for a signal
  // handler: it begins with CAN, which cancels any sequence cut off
  // half-written. Before the first Render the cursor stays where it is.
  std::string EmergencyFinish() const;

  // Whether anything was rendered yet.
  bool rendered() const { return rendered_; }

 private:
  int VisibleRows() const;
  int VisibleColumns() const;

  // The cell's look, in one place: whether the terminal shows the cell as
  // the model's (a blank's foreground is unseen; of a cell known: callers
  // ask only of a known row), whether the pen in use writes it so, and the
  // pen set for it.
  bool SameLook(const Cell& cell, const Cell& shown) const;
  bool PenWrites(const Cell& cell) const;
  void PenFor(const Cell& cell, std::string& out);
  // Colours for a blank: the colour's background, blink off.
  void BlankPen(CellColor color, std::string& out);
  void SetPen(CellColor color, std::string& out);

  // The row shows the model's row already, every cell of it.
  bool SameRow(const Screen& screen, int row, int shownRow) const;
  int RowCost(const Screen& screen, int row, int shownRow) const;
  int BestScroll(const Screen& screen) const;
  void Scroll(int lines, std::string& out);
  void PaintRow(const Screen& screen, int row, std::string& out);
  // Where the row's blanks that end it are to be erased rather than
  // written, the column before the first of them; else the last column.
  int PaintTo(const Screen& screen, int row) const;
  // Paints the cell, and those right behind it that need no move and no
  // other colours; the column after the last painted.
  int PaintRun(const Screen& screen, int row, int column, int last, std::string& out);
  void EraseRest(const Screen& screen, int row, int column, std::string& out);
  // `count` cells from the column as spaces on black, or erased where that
  // fills with black.
  void BlankCells(int row, int column, int count, std::string& out);
  void ClearLastRow(std::string& out);
  void ClearOutside(std::string& out);
  void MoveTo(int row, int column, const Screen* screen, std::string& out);
  ShortSequence Vertical(int fromRow, int toRow) const;
  ShortSequence Horizontal(int row, int fromColumn, int toColumn, const Screen* screen) const;
  void ShowCursor(const CursorState& cursor, std::string& out);
  // Where the terminal's cursor stands for the model's.
  void CursorPlace(const CursorState& cursor, bool atEnd, int& row, int& column) const;

  Charset charset_;
  TerminalTraits traits_;
  ShownScreen shown_;
  TerminalModes modes_;
  bool rendered_ = false;
  bool clearLastRow_ = true;
  bool clearOutside_ = true;  // the cells beyond the screen are to be cleared
  CursorState lastCursor_;
};

#endif  // KAVRO_COMMON_TERMINAL_TERMINAL_RENDERER_H_
