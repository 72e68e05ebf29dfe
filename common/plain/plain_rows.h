#ifndef KAVRO_COMMON_PLAIN_PLAIN_ROWS_H_
#define KAVRO_COMMON_PLAIN_PLAIN_ROWS_H_

#include <functional>
#include <string>
#include <string_view>

#include "common/console/console_io.h"
#include "common/console/screen.h"

// The screen written out as lines of text, for output that is no screen (a
// file, a pipe, a terminal that cannot place its cursor), so that what goes
// out reads as the screen reads. Whenever the program waits for an answer
// (or waits a while without them), and at the end, the rows of the text area that changed
// since the last time go out in row order, trailing blanks cut; a screen
// cleared and drawn anew changes every row it draws, so each screen comes
// out whole. A row drawn over in place (the menu's letters, drawn twice)
// is one line: what the program draws between two waits is seen only as it
// stands at the second. Rows that became blank are left out, but a run of
// blank rows between two rows that go out is kept as empty lines, as the
// screen shows it (the menu's gap above its prompt). Rows that merely moved
// up when the text area scrolled do not go out again; one that leaves at
// the top unseen goes out first.
//
// At a wait the row of the prompt goes out up to the cursor, its line left
// open, and the typed answer follows on it once it is taken: "? Hello". An
// answer that whoever typed it sees already (a terminal in its own line
// mode echoes it) is not written again.
//
// The text is given out as code page 437 bytes, row by row, and line ends:
// the caller shows the bytes as glyphs.
class PlainRows {
 public:
  using WriteText = std::function<void(std::string_view cp437)>;
  using EndLine = std::function<void()>;
  PlainRows(WriteText writeText, EndLine endLine, bool answersShown);

  // The Display seam's calls, as the console makes them.
  void Present(const Screen& screen, const CursorState& cursor);
  void Notice(Display::Moment moment, const Screen& screen, const CursorState& cursor);
  // At the end, and before a failure report: the last screen presented
  // written out, the open line ended.
  void Finish();

 private:
  void AnswerTaken(const Screen& screen, const CursorState& cursor);
  void TextAreaScrolling(const Screen& before);
  void TextAreaCleared();
  // Before a delay: written out as at a wait.
  void Delaying(const Screen& screen);
  bool Changed(const Screen& screen, int row) const;
  // Writes the rows 1 to `last` that are to go out; at a wait (cursor given)
  // the cursor's row is left open. finishing: an open row is ended even
  // where nothing more of it goes out.
  void Write(const Screen& screen, const CursorState* cursor, int last, bool finishing);
  // The open row's line ended, with whatever the row holds now beyond what
  // went out of it.
  void CompleteOpenRow(const Screen& screen);
  void Take(const Screen& screen, int row);

  WriteText writeText_;
  EndLine endLine_;
  bool answersShown_;
  // What each row held when it last went out (or was seen blank), moved up
  // with the text area.
  Screen shown_;
  // The screen last presented, and whether it may hold rows that have not
  // gone out.
  Screen latest_;
  bool unwritten_ = false;
  // The row that went out last; 0 or less once it has scrolled away.
  int lastRow_ = 0;
  // The row that went out up to the cursor, its line not yet ended (0:
  // none), and the bytes of it that went out.
  int openRow_ = 0;
  std::string openText_;
};

#endif  // KAVRO_COMMON_PLAIN_PLAIN_ROWS_H_
