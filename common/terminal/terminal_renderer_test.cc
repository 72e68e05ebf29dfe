#include "common/terminal/terminal_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "common/terminal/cursor_query.h"
#include "common/terminal/locale_charset.h"
#include "tests/support/expected_poster.h"
#include "tests/support/terminal_bytes.h"
#include "tests/support/terminal_screen.h"

namespace {

// What an xterm answers of its cursor: a steady block, in a colour of the
// user's.
const FoundCursor kXtermCursor{2, "rgb:1111/2222/3333"};

// A terminal emulator of the given size fed with what the renderer sends,
// which told the renderer its cursor as xterm does.
class RenderedTerminal {
 public:
  explicit RenderedTerminal(int rows = 25, int columns = 80, std::string_view codeset = "UTF-8",
                            TerminalTraits traits = {})
      : term(rows, columns), renderer(CharsetForCodeset(codeset), traits) {
    renderer.SetSize(rows, columns);
    renderer.SetFoundCursor(kXtermCursor);
    Send(renderer.Start());
  }
  // Renders and returns the number of bytes sent.
  std::size_t Show(const Screen& screen, const CursorState& cursor = {}) {
    const std::string out = renderer.Render(screen, cursor);
    Send(out);
    return out.size();
  }
  void Resize(int rows, int columns) {
    term.Resize(rows, columns);
    renderer.SetSize(rows, columns);
  }
  void Send(const std::string& bytes) { term.Feed(bytes); }
  // Written by another, the cursor and the colours put back after it
  // (DECSC, DECRC), as the renderer left them.
  void ShownByAnother(const std::string& bytes) {
    Send(
        "\x1b"
        "7" +
        bytes +
        "\x1b"
        "8");
  }

  TerminalScreen term;
  TerminalRenderer renderer;
};

Screen BlankScreen() {
  Screen screen;
  screen.ClearTextArea();
  return screen;
}

void Write(Screen& screen, int row, int column, std::string_view text, TextColor color) {
  for (char c : text) screen.At(row, column++) = Cell{static_cast<std::uint8_t>(c), color};
}

// Every byte value, each in a colour of its own (blinking ones included),
// on rows 2-5, and a glyph in column 80 of every row.
Screen AllBytesScreen() {
  Screen screen = BlankScreen();
  for (int b = 0; b < 256; ++b) {
    screen.At(2 + b / 80, 1 + b % 80) = Cell{static_cast<std::uint8_t>(b), static_cast<TextColor>(b % 32)};
  }
  for (int r = 1; r <= kTextRows; ++r) screen.At(r, 80) = Cell{static_cast<std::uint8_t>(0xB0 + r), 14};
  return screen;
}

// What the terminal shows where the program must never write.
const std::string kForeign = "\x1b[0;33;44mOTHER\x1b[0m";

// Where the terminal's cursor must stand for the model's while a line is
// typed: on the row's last cell when the model's is past it.
void ExpectCursorAt(const TerminalScreen& term, const CursorState& cursor) {
  EXPECT_EQ(term.cursorRow(), std::min(cursor.row, term.rows()));
  EXPECT_EQ(term.cursorColumn(), std::min({cursor.column, kScreenColumns, term.columns()}));
}

TEST(TerminalRendererTest, ShowsEveryByteAsItsGlyphInItsColour) {
  RenderedTerminal t;
  t.Show(AllBytesScreen());
  EXPECT_EQ(CompareWithModel(t.term, AllBytesScreen()), "");
  EXPECT_EQ(t.term.At(2, 9).fg, 8);  // dark grey as SGR 90, not bold
  EXPECT_FALSE(t.term.At(2, 9).bold);
}

TEST(TerminalRendererTest, StoredEscapeSequenceIsShownNotObeyed) {
  RenderedTerminal t;
  Screen screen = BlankScreen();
  Write(screen, 1, 1, "kept", 7);
  Write(screen, 3, 1,
        "\x1b[2J\x1b[H\a\r\n\x9b"
        "31m",
        10);
  t.Show(screen);
  EXPECT_EQ(CompareWithModel(t.term, screen), "");
  EXPECT_EQ(t.term.RowText(3), "←[2J←[H•♪◙¢31m");
  EXPECT_EQ(t.term.bells(), 0);
}

TEST(TerminalRendererTest, WithoutUtf8NoByteGoesOutAsAControlCharacter) {
  for (std::string_view codeset : {"ANSI_X3.4-1968", "IBM437", "ISO-8859-1", "KOI8-R"}) {
    SCOPED_TRACE(codeset);
    TerminalRenderer renderer(CharsetForCodeset(codeset), {});
    const std::string out = renderer.Render(AllBytesScreen(), {});
    // Outside the renderer's own CSI sequences only printable bytes and the
    // moves CR and LF.
    for (std::size_t i = 0; i < out.size(); ++i) {
      const auto b = static_cast<unsigned char>(out[i]);
      if (b == 0x1b) {
        ASSERT_LT(i + 1, out.size());
        ASSERT_EQ(out[i + 1], '[') << "at " << i;
        for (i += 2; i < out.size() && (out[i] < 0x40 || out[i] > 0x7e); ++i) {
        }
        continue;
      }
      EXPECT_TRUE((b >= 0x20 && b != 0x7f) || b == '\r' || b == '\n') << "byte " << int(b) << " at " << i;
      // C1 controls: a code-page-437 terminal shows all but CSI as letters.
      if (codeset == "IBM437") {
        EXPECT_NE(b, 0x9b) << "at " << i;
      } else {
        EXPECT_FALSE(b >= 0x80 && b <= 0x9f) << "byte " << int(b) << " at " << i;
      }
    }
  }
}

// The Linux console takes SGR 90-97 as bold plus colour, and 30-37 leave
// the bold on: a dark colour after a bright one needs normal intensity.
TEST(TerminalRendererTest, DarkColourAfterABrightOneEndsTheIntensity) {
  struct Case {
    TextColor from, to;
    std::string_view change;
  };
  for (const Case& c : {Case{10, 2, "\x1b[22;32mY"}, Case{15, 23, "\x1b[22;37;5mY"}, Case{2, 10, "\x1b[92mY"},
                        Case{10, 12, "\x1b[91mY"}, Case{8, 24, "\x1b[5mY"}}) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    RenderedTerminal t(25, 80, "UTF-8", {.linuxConsole = true});
    Screen screen = BlankScreen();
    Write(screen, 1, 1, "X", c.from);
    Write(screen, 1, 2, "Y", c.to);
    const std::string out = t.renderer.Render(screen, {});
    EXPECT_NE(out.find(c.change), std::string::npos) << out;
    t.Send(out);
    EXPECT_EQ(CompareWithModel(t.term, screen), "");
  }
}

// The menu draws its letters in green and then, once the menu stands, the
// same letters again in yellow: a cell whose glyph stays but whose colour
// (or blink) changes must be painted again.
TEST(TerminalRendererTest, RepaintsACellWhoseGlyphStaysButWhoseColourChanges) {
  struct Case {
    TextColor from, to;
  };
  for (const Case& c : {Case{2, 14}, Case{14, 2}, Case{11, 27}, Case{20, 4}}) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    RenderedTerminal t;
    Screen screen = BlankScreen();
    for (int row = 4; row <= 10; ++row) Write(screen, row, 1, std::string(1, 'A' + (row - 4)) + ")", c.from);
    t.Show(screen);
    for (int row = 4; row <= 10; ++row) Write(screen, row, 1, std::string(1, 'A' + (row - 4)) + ")", c.to);
    EXPECT_GT(t.Show(screen), 0u);
    EXPECT_EQ(CompareWithModel(t.term, screen), "");
    for (int row = 4; row <= 10; ++row) {
      EXPECT_EQ(t.term.At(row, 1).fg, AnsiIndexOfPcColor(c.to)) << "row " << row;
      EXPECT_EQ(t.term.At(row, 2).blink, IsBlinking(c.to)) << "row " << row;
    }
  }
}

TEST(TerminalRendererTest, AsciiTerminalGetsLookalikes) {
  RenderedTerminal t(25, 80, "ANSI_X3.4-1968");
  const Screen screen = AllBytesScreen();
  t.Show(screen);
  const Charset ascii = CharsetForCodeset("ANSI_X3.4-1968");
  for (int r = 1; r <= kTextRows; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) {
      const std::uint8_t b = screen.At(r, c).ch;
      ASSERT_EQ(ascii.Glyph(b).size(), 1u);
      EXPECT_EQ(t.term.At(r, c).ch, static_cast<char32_t>(ascii.Glyph(b)[0])) << "byte " << int(b);
    }
  }
}

// A larger window is the program's: what the terminal showed beyond the
// screen is cleared to black at the first paint and after each loss of the
// screen, and never written otherwise (nor scrolled with the text area);
// row 25 too, which another may write after the first paint. With an erase
// as with spaces.
TEST(TerminalRendererTest, ClearsBeyondTheScreenAtTheFirstPaintAndWritesThereNoMore) {
  for (bool bce : {false, true}) {
    SCOPED_TRACE(bce ? "bce" : "no bce");
    RenderedTerminal t(30, 100, "UTF-8", {.backColorErase = bce});
    auto foreign = [&] {
      t.ShownByAnother("\x1b[1;81H" + kForeign + "\x1b[24;90H" + kForeign + "\x1b[28;3H" + kForeign +
                       "\x1b[30;96H" + kForeign);
    };
    t.Send("\x1b[25;1H" + kForeign);
    foreign();
    Screen screen = AllBytesScreen();
    t.Show(screen);
    EXPECT_EQ(StaleBeyondTheScreen(t.term), "");
    EXPECT_EQ(CompareWithModel(t.term, screen), "");
    EXPECT_EQ(t.term.RowText(25), "");
    EXPECT_EQ(t.term.At(25, 1).bg, 0);
    t.ShownByAnother("\x1b[25;1H" + kForeign);
    EXPECT_EQ(t.term.At(25, 1).fg, 3);
    EXPECT_EQ(t.term.At(25, 1).bg, 4);

    foreign();
    screen.ScrollTextArea();
    Write(screen, 24, 1, "after a scroll", 12);
    const CursorState cursor{24, 15, true, false};
    t.Show(screen, cursor);
    EXPECT_EQ(CompareWithModel(t.term, screen), "");
    ExpectCursorAt(t.term, cursor);
    EXPECT_EQ(t.term.RowText(25), "OTHER");
    EXPECT_EQ(t.term.RowText(28), "  OTHER");
    EXPECT_EQ(t.term.RowText(1).substr(t.term.RowText(1).size() - 5), "OTHER");
    EXPECT_EQ(t.term.At(1, 81).ch, U'O');
    EXPECT_EQ(t.term.At(24, 90).ch, U'O');
    EXPECT_EQ(t.term.At(23, 90).ch, U' ');  // not scrolled up with the text area

    // Ctrl+L, and a resize: cleared again, the screen where it was.
    t.renderer.Invalidate();
    t.Show(screen, cursor);
    EXPECT_EQ(StaleBeyondTheScreen(t.term), "");
    EXPECT_EQ(CompareWithModel(t.term, screen), "");
    ExpectCursorAt(t.term, cursor);
    t.Resize(40, 120);
    t.ShownByAnother("\x1b[35;1H" + kForeign + "\x1b[10;110H" + kForeign);
    t.Show(screen, cursor);
    EXPECT_EQ(StaleBeyondTheScreen(t.term), "");
    EXPECT_EQ(CompareWithModel(t.term, screen), "");
    ExpectCursorAt(t.term, cursor);
    EXPECT_EQ(t.term.RowText(25), "");  // cleared once after the resize, as ever
    // Rows that end in blanks, written over rows that end in glyphs: erased
    // up to column 80 only.
    foreign();
    Screen shorter = BlankScreen();
    for (int r = 1; r <= kTextRows; ++r) Write(shorter, r, 1, "short", 3);
    t.Show(shorter);
    EXPECT_EQ(CompareWithModel(t.term, shorter), "");
    EXPECT_EQ(t.term.At(1, 81).ch, U'O');
    EXPECT_EQ(t.term.At(24, 90).ch, U'O');
  }
}

TEST(TerminalRendererTest, ScrolledScreenIsScrolledOnTheTerminalKeepingRow25) {
  RenderedTerminal t(25, 80);
  Screen screen = BlankScreen();
  for (int r = 1; r <= kTextRows; ++r) Write(screen, r, 1, "row " + std::to_string(r) + " text", r % 16);
  const std::size_t first = t.Show(screen);
  // Written by another after the first paint, which cleared row 25.
  t.ShownByAnother("\x1b[25;1H" + kForeign);
  screen.ScrollTextArea();
  Write(screen, 24, 1, "new last row", 15);
  // The margins home the cursor; the cursor shows that it was placed again.
  const CursorState cursor{24, 13, true, false};
  const std::size_t scrolled = t.Show(screen, cursor);
  EXPECT_EQ(CompareWithModel(t.term, screen), "");
  ExpectCursorAt(t.term, cursor);
  EXPECT_EQ(t.term.RowText(25), "OTHER");
  EXPECT_LT(scrolled, first / 4);
}

TEST(TerminalRendererTest, ResizeRepaintsWhatFitsAndAllAgainWhenGrown) {
  RenderedTerminal t(25, 80);
  Screen screen = AllBytesScreen();
  t.Show(screen);
  t.Resize(20, 60);
  t.Send("\x1b[H\x1b[2J\x1b[7mgarbage left by a reflow");
  const CursorState cursor{22, 70, true, true};
  t.Show(screen, cursor);
  EXPECT_EQ(CompareWithModel(t.term, screen), "");
  ExpectCursorAt(t.term, cursor);
  Write(screen, 19, 50, "changed while small", 11);
  Write(screen, 23, 1, "changed out of sight", 13);
  t.Show(screen, cursor);
  EXPECT_EQ(CompareWithModel(t.term, screen), "");
  t.Resize(25, 80);
  t.Show(screen, cursor);
  EXPECT_EQ(CompareWithModel(t.term, screen), "");
  ExpectCursorAt(t.term, cursor);
}

TEST(TerminalRendererTest, CharacterAfterColumn80IsPlacedExplicitly) {
  for (int columns : {80, 81}) {
    SCOPED_TRACE(columns);
    RenderedTerminal t(25, columns);
    Screen screen = BlankScreen();
    t.Show(screen);
    screen.At(5, 80) = Cell{'X', 2};
    screen.At(6, 1) = Cell{'Y', 2};
    screen.At(5, 1) = Cell{'Z', 2};
    t.Show(screen);
    EXPECT_EQ(CompareWithModel(t.term, screen), "");
  }
}

// Many small changes of every kind (new glyphs, new colours and
// backgrounds under the same glyphs, scrolls, clears), each rendered onto
// what the previous ones left, on terminals of several sizes.
TEST(TerminalRendererTest, RandomEditsAlwaysLeaveTheModelOnTheTerminal) {
  struct Size {
    int rows, columns;
  };
  for (bool bce : {false, true})
    for (Size size : {Size{25, 80}, Size{24, 80}, Size{30, 100}, Size{20, 60}, Size{25, 79}}) {
      SCOPED_TRACE(std::to_string(size.rows) + "x" + std::to_string(size.columns) + (bce ? " bce" : ""));
      std::mt19937 random(12345);
      auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
      RenderedTerminal t(size.rows, size.columns, "UTF-8", {.backColorErase = bce});
      Screen screen = BlankScreen();
      struct {
        int row = 1, column = 1, length = 0;
      } written;  // the cells of the last glyphs written
      for (int step = 0; step < 300; ++step) {
        const int what = pick(0, 9);
        if (what == 0) {
          screen.ScrollTextArea();
        } else if (what == 1 && step % 7 == 0) {
          screen.ClearTextArea();
        } else if (what == 2 || what == 3) {
          // The cells of the glyphs last written (or what a scroll or a
          // clear left there since) keep their glyphs and take another
          // colour, often one that differs in one bit only: brightness,
          // blink, one of the three colour bits.
          const int bit = 1 << pick(0, 7);
          for (int c = written.column; c < written.column + written.length; ++c) {
            Cell& cell = screen.At(written.row, c);
            cell.color = static_cast<CellColor>(what == 2 ? cell.color ^ bit : pick(0, 255));
          }
        } else {
          const int row = pick(1, kTextRows);
          const int column = pick(1, kScreenColumns);
          const CellColor color = static_cast<CellColor>(pick(0, 255));
          written = {row, column, std::min(kScreenColumns, column + pick(0, 12)) - column + 1};
          for (int c = column; c < column + written.length; ++c) {
            screen.At(row, c) = Cell{static_cast<std::uint8_t>(pick(0, 255)), color};
          }
        }
        const CursorState cursor{pick(1, kScreenRows), pick(1, kScreenColumns + 1), pick(0, 1) == 1,
                                 pick(0, 1) == 1};
        t.Show(screen, cursor);
        ASSERT_EQ(CompareWithModel(t.term, screen), "") << "step " << step;
        ASSERT_EQ(t.term.cursorVisible(), cursor.visible) << "step " << step;
        if (cursor.visible) {
          ASSERT_EQ(t.term.cursorRow(), std::min(cursor.row, size.rows)) << "step " << step;
          ASSERT_EQ(t.term.cursorColumn(), std::min({cursor.column, 80, size.columns})) << "step " << step;
        }
      }
    }
}

TEST(TerminalRendererTest, SendsOnlyWhatChanged) {
  RenderedTerminal t;
  Screen screen = AllBytesScreen();
  const std::size_t first = t.Show(screen);
  EXPECT_EQ(t.Show(screen), 0u);
  // A screen drawn again the same way sends nothing either.
  Screen again = AllBytesScreen();
  EXPECT_EQ(t.Show(again), 0u);

  screen.At(12, 40) = Cell{'x', 7};
  // A move, a colour (after the bright pen of column 80: normal intensity
  // too), the character.
  EXPECT_LE(t.Show(screen), 19u);

  // A character typed at the cursor: the glyph, and the cursor is where the
  // terminal's went by itself.
  Write(screen, 18, 1, "Message? ", 7);
  t.Show(screen, {18, 10, true, false});
  screen.At(18, 10) = Cell{'H', 7};
  EXPECT_LE(t.Show(screen, {18, 11, true, false}), 2u);
  EXPECT_EQ(CompareWithModel(t.term, screen), "");
  EXPECT_GT(first, 1920u);
}

TEST(TerminalRendererTest, CursorHiddenButWhileTypingUnderlineOrBlock) {
  RenderedTerminal t;
  const Screen screen = BlankScreen();
  t.Show(screen, {3, 4, false, false});
  EXPECT_FALSE(t.term.cursorVisible());
  t.Show(screen, {3, 4, true, false});
  EXPECT_TRUE(t.term.cursorVisible());
  EXPECT_EQ(t.term.cursorShape(), CursorShape::kUnderline);
  t.Show(screen, {3, 5, true, true});
  EXPECT_EQ(t.term.cursorShape(), CursorShape::kBlock);
  EXPECT_EQ(t.term.cursorColumn(), 5);
  t.Show(screen, {3, 5, false, false});
  EXPECT_FALSE(t.term.cursorVisible());
}

TEST(TerminalRendererTest, FinishGivesTheTerminalBackBelowTheLastLine) {
  struct Case {
    CursorState cursor;
    int row, column;
  };
  for (const Case& c : {Case{{10, 81}, 11, 1}, Case{{7, 1}, 7, 1}, Case{{24, 30}, 24, 30}}) {
    RenderedTerminal t;
    Screen screen = BlankScreen();
    Write(screen, 10, 1, std::string(80, '='), 29);
    t.Show(screen, {5, 5, true, true});
    t.Show(screen, c.cursor);
    t.Send(t.renderer.Finish());
    EXPECT_TRUE(t.term.cursorVisible());
    EXPECT_EQ(t.term.cursorShape(), CursorShape::kBlock);  // the terminal's own
    EXPECT_EQ(t.term.cursorRow(), c.row);
    EXPECT_EQ(t.term.cursorColumn(), c.column);
    t.Send("$");
    EXPECT_EQ(t.term.At(c.row, c.column), (TerminalCell{U'$', -1, -1}));  // the terminal's own colours
  }
}

TEST(TerminalRendererTest, EmergencyFinishCancelsAHalfSentSequenceAndRestores) {
  RenderedTerminal t;
  Screen screen = BlankScreen();
  Write(screen, 2, 1, "typed", 14);
  t.Show(screen, {2, 81, true, false});
  t.Send("\x1b[1;3");  // cut off by a signal
  t.Send(t.renderer.EmergencyFinish());
  EXPECT_TRUE(t.term.cursorVisible());
  EXPECT_EQ(t.term.cursorRow(), 3);
  EXPECT_EQ(t.term.cursorColumn(), 1);
  EXPECT_EQ(CompareWithModel(t.term, screen), "");
  t.Send("$");
  EXPECT_EQ(t.term.At(3, 1), (TerminalCell{U'$', -1, -1}));
}

// A signal that ends the program in the middle of a typed line: the
// shell's prompt must not land in that line.
TEST(TerminalRendererTest, EndBySignalEndsTheTypedLine) {
  struct Case {
    CursorState cursor;
    int row, column;
  };
  for (const Case& c : {Case{{3, 9, true}, 4, 1}, Case{{3, 81, true}, 4, 1}, Case{{3, 1, true}, 3, 1}}) {
    RenderedTerminal t;
    Screen screen = BlankScreen();
    Write(screen, 3, 1, "? typed", 7);
    t.Show(screen, c.cursor);
    t.Send(t.renderer.EmergencyFinish());
    EXPECT_EQ(t.term.cursorRow(), c.row);
    EXPECT_EQ(t.term.cursorColumn(), c.column);

    RenderedTerminal u;
    u.Show(screen, c.cursor);
    u.Send(u.renderer.Finish(true));
    EXPECT_EQ(u.term.cursorRow(), c.row);
    EXPECT_EQ(u.term.cursorColumn(), c.column);
    EXPECT_EQ(CompareWithModel(u.term, screen), "");
  }
}

// A crash before the first screen: the report comes where the shell left
// its cursor, under its last lines.
TEST(TerminalRendererTest, EmergencyFinishBeforeTheFirstScreenLeavesTheCursor) {
  RenderedTerminal t;
  t.Send("$ KAVRO\r\nwhat came before\r\n");
  t.Send(t.renderer.EmergencyFinish());
  EXPECT_EQ(t.term.cursorRow(), 3);
  EXPECT_EQ(t.term.cursorColumn(), 1);
  EXPECT_TRUE(t.term.cursorVisible());
  EXPECT_EQ(t.term.RowText(2), "what came before");
}

// rxvt shows blink as a bright background, so a blinking blank would be a
// grey bar where the PC shows nothing: blanks go out with blink off, also
// when the renderer moves along a row by writing cells again.
TEST(TerminalRendererTest, BlanksGoOutWithBlinkOff) {
  RenderedTerminal t;
  std::string sent;
  auto show = [&](const Screen& screen) {
    const std::string out = t.renderer.Render(screen, {});
    t.Send(out);
    sent += out;
    EXPECT_EQ(CompareWithModel(t.term, screen), "");
  };
  // The poster's screen: a blinking number with blanks around it, a
  // blinking line, blanks written in a blinking colour.
  Screen screen = BlankScreen();
  Write(screen, 4, 1, "The Random Number was: ", 14);
  Write(screen, 4, 24, " 2 ", 27);
  Write(screen, 5, 1, poster_test::HitLine(), 20);
  Write(screen, 6, 1, "   ", 20);
  Write(screen, 7, 1, "x x", 20);
  show(screen);
  // Blinking glyphs with blanks between them, changed one cell at a time:
  // the cheapest move right writes cells again.
  Write(screen, 8, 1, "a b c", 22);
  show(screen);
  Write(screen, 8, 7, "d", 22);
  show(screen);
  Write(screen, 8, 1, "A", 22);
  Write(screen, 8, 5, "C", 22);
  show(screen);
  EXPECT_EQ(BlanksWrittenBlinking(sent), 0);
  for (int r = 1; r <= kTextRows; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) {
      if (screen.At(r, c).ch == ' ') {
        EXPECT_FALSE(t.term.At(r, c).blink) << r << "," << c;
      }
    }
  }
  EXPECT_TRUE(t.term.At(4, 25).blink);
  EXPECT_TRUE(t.term.At(5, 1).blink);
}

// Row 25 is cleared to black at the first paint, so that no old line of
// the shell's stands below the screen; after a resize (or a repaint asked
// for) the terminal may have put anything there (some refill it from their
// scrollback): it is cleared to black once more, and otherwise never
// written.
TEST(TerminalRendererTest, Row25IsClearedAtTheFirstPaintAndOnceAfterTheScreenWasLost) {
  for (bool bce : {false, true}) {
    SCOPED_TRACE(bce ? "bce" : "no bce");
    RenderedTerminal t(30, 100, "UTF-8", {.backColorErase = bce});
    auto foreign = [&] { t.Send("\x1b[25;1H" + kForeign + std::string(90, '#') + "\x1b[H"); };
    auto cleared = [&] {
      if (!t.term.RowText(25).empty()) return false;
      for (int c = 1; c <= 100; ++c) {
        if (t.term.At(25, c).bg != 0 || t.term.At(25, c).blink) return false;
      }
      return true;
    };
    foreign();
    const Screen screen = AllBytesScreen();
    t.Show(screen);
    EXPECT_TRUE(cleared()) << t.term.RowText(25);  // by the first screen
    foreign();
    t.Show(screen);
    EXPECT_EQ(t.term.RowText(25).substr(0, 5), "OTHER");  // once only
    t.Resize(20, 60);
    t.Show(screen);
    t.Resize(30, 100);
    foreign();
    t.Show(screen);
    EXPECT_TRUE(cleared()) << t.term.RowText(25);
    EXPECT_EQ(CompareWithModel(t.term, screen), "");
    foreign();
    t.Show(screen);
    EXPECT_EQ(t.term.RowText(25).substr(0, 5), "OTHER");  // once only
    t.renderer.Invalidate();                              // Ctrl+L
    t.Show(screen, {18, 3, true, false});
    EXPECT_TRUE(cleared()) << t.term.RowText(25);
    EXPECT_EQ(CompareWithModel(t.term, screen), "");
    ExpectCursorAt(t.term, {18, 3, true, false});

    // On a terminal of exactly 80x25 the last cell is written too, and the
    // wrap it leaves pending moves nothing.
    RenderedTerminal exact(25, 80, "UTF-8", {.backColorErase = bce});
    exact.Show(screen);
    exact.Send("\x1b[25;1H" + std::string(80, '#'));
    exact.renderer.Invalidate();
    exact.Show(screen, {24, 80, true, false});
    EXPECT_EQ(exact.term.RowText(25), "");
    EXPECT_EQ(exact.term.At(25, 80).bg, 0);
    EXPECT_EQ(CompareWithModel(exact.term, screen), "");
    ExpectCursorAt(exact.term, {24, 80, true, false});
  }
}

// The poster's screen, a few short coloured lines: where the terminal
// erases in black the blanks that end the rows are erased, not written,
// and the screen is the same either way; elsewhere nothing is erased.
TEST(TerminalRendererTest, ErasesTheBlanksThatEndARowOnlyWhereThatGivesBlack) {
  const Screen screen = poster_test::ExpectedPoster(" 1 ", true);
  for (bool bce : {false, true}) {
    SCOPED_TRACE(bce ? "bce" : "no bce");
    RenderedTerminal t(25, 80, "UTF-8", {.backColorErase = bce});
    // A terminal whose own background is not black, full of old text.
    t.Send("\x1b[47m\x1b[2J\x1b[H" + std::string(24 * 80, 'o') + "\x1b[25;1H" + kForeign + "\x1b[H");
    const std::string out = t.renderer.Render(screen, {});
    t.Send(out);
    EXPECT_EQ(CompareWithModel(t.term, screen), "");
    EXPECT_EQ(t.term.RowText(25), "");
    EXPECT_EQ(t.term.At(25, 1).bg, 0);  // black, not the terminal's own background
    EXPECT_EQ(out.find("\x1b[K") != std::string::npos, bce);
    if (bce) {
      EXPECT_LT(out.size(), 500u);
    } else {
      EXPECT_GT(out.size(), 24u * 80);
    }
    // Blanks that end a row are erased again only where that is shorter:
    // a character taken away is one space.
    Screen less = screen;
    less.At(9, 34) = Cell{' ', 15};
    const std::string one = t.renderer.Render(less, {});
    t.Send(one);
    EXPECT_EQ(CompareWithModel(t.term, less), "");
    EXPECT_EQ(one.find("\x1b[K"), std::string::npos);
    EXPECT_NE(one.find(' '), std::string::npos);
  }
}

// A background goes out as SGR 40-47, changed alone where only it changes;
// blanks show theirs, also those that end a row where the terminal erases
// in the colour in use (only black ones are erased); the columns beyond the
// screen and row 25 are cleared to black whatever the pen last was.
TEST(TerminalRendererTest, BackgroundsAsSgr40To47AndBeyondTheScreenStaysBlack) {
  Screen screen = BlankScreen();
  for (int bg = 0; bg < 8; ++bg)
    screen.At(1, 1 + bg) = Cell{'x', WithBackground(15, static_cast<BackgroundColor>(bg))};
  for (int c = 9; c <= kScreenColumns; ++c) screen.At(1, c) = Cell{' ', WithBackground(7, 4)};
  Write(screen, 2, 1, "steady on blue", WithBackground(14, 1));
  Write(screen, 2, 15, "blinking on grey", WithBackground(20, 7));
  screen.At(24, 80) = Cell{' ', WithBackground(7, 6)};
  for (bool bce : {false, true}) {
    SCOPED_TRACE(bce ? "bce" : "no bce");
    RenderedTerminal t(30, 100, "UTF-8", {.backColorErase = bce});
    const std::string out = t.renderer.Render(screen, {});
    t.Send(out);
    EXPECT_EQ(CompareWithModel(t.term, screen), "");
    EXPECT_EQ(StaleBeyondTheScreen(t.term), "");
    EXPECT_TRUE(out.starts_with("\x1b[H\x1b[0;40;97m")) << out.substr(0, 20);
    for (const char* background :
         {"\x1b[44m", "\x1b[42m", "\x1b[46m", "\x1b[41m", "\x1b[45m", "\x1b[43m", "\x1b[47m"}) {
      EXPECT_NE(out.find(background), std::string::npos) << background;
    }
    EXPECT_TRUE(t.term.At(2, 15).blink);
    EXPECT_FALSE(t.term.At(2, 23).blink);  // the blank behind "blinking"
    t.Send("\x1b[25;1H" + kForeign + "\x1b[H");
    t.renderer.Invalidate();
    t.Send(t.renderer.Render(screen, {}));
    EXPECT_EQ(CompareWithModel(t.term, screen), "");
    EXPECT_EQ(StaleBeyondTheScreen(t.term), "");
    EXPECT_EQ(t.term.RowText(25), "");
    for (int c = 1; c <= 100; ++c) EXPECT_EQ(t.term.At(25, c).bg, 0) << "row 25 column " << c;
  }
}

// While the program does not hold the terminal (in the background) others
// write to it: after each render the terminal's own colours are back and
// its cursor is visible (the screen's own is hidden but while a line is
// typed), and the next render sets its colours and hides it again.
TEST(TerminalRendererTest, LookForWhatOthersWrite) {
  RenderedTerminal t;
  Screen screen = BlankScreen();
  Write(screen, 1, 1, "yellow", 14);
  t.Show(screen);
  EXPECT_FALSE(t.term.cursorVisible());
  const std::string reset = t.renderer.LookForOthers();
  EXPECT_EQ(reset, "\x1b[0m\x1b[?25h");
  EXPECT_EQ(t.renderer.LookForOthers(), "");  // nothing more to reset
  t.Send(reset + "\x1b[3;1H$ shell");
  EXPECT_EQ(t.term.At(3, 1), (TerminalCell{U'$', -1, -1}));
  EXPECT_TRUE(t.term.cursorVisible());
  Write(screen, 1, 8, "more", 14);
  Write(screen, 2, 1, "blink", 29);
  t.Show(screen);
  EXPECT_EQ(t.term.At(1, 8).fg, AnsiIndexOfPcColor(14));
  EXPECT_EQ(t.term.At(1, 8).bg, 0);
  EXPECT_TRUE(t.term.At(2, 1).blink);
  EXPECT_FALSE(t.term.cursorVisible());
}

// Every OSC in bytes is followed by an ESC (some terminals read an OSC up
// to the next ESC, whatever ends it); the first one that is not, or empty.
std::string OscWithoutEscAfter(std::string_view bytes) {
  for (std::size_t at = bytes.find("\x1b]"); at != std::string_view::npos; at = bytes.find("\x1b]", at + 1)) {
    const std::size_t end = bytes.find('\a', at);
    if (end == std::string_view::npos || end + 1 >= bytes.size() || bytes[end + 1] != '\x1b') {
      return std::string(bytes.substr(at));
    }
  }
  return "";
}

// The cursor in the PC's light grey, so that it shows on the black screen
// whatever the terminal's own colours, and xterm's Meta key sending ESC
// (else Alt+b comes as 'â'): set at the start, given back at every end,
// the emergency one too; the colour only where the terminal told its own,
// and given back as it told it. Not on the Linux console, which would show
// the text of these sequences.
TEST(TerminalRendererTest, CursorColourAndMetaKeyModeAreSetAndGivenBack) {
  const std::string meta = "\x1b[?1036;1039s\x1b[?1036;1039h";
  const std::string colour = "\x1b]12;rgb:aa/aa/aa\a";
  const std::string back = "\x1b]12;rgb:1111/2222/3333\a";
  const std::string metaBack = "\x1b[?1036;1039r";
  TerminalRenderer xterm(CharsetForCodeset("UTF-8"), {});
  xterm.SetFoundCursor(kXtermCursor);
  const std::string start = xterm.Start();
  EXPECT_NE(start.find(meta), std::string::npos) << start;
  EXPECT_NE(start.find(colour), std::string::npos) << start;
  for (const std::string& end :
       {xterm.EmergencyFinish(), (xterm.Render(BlankScreen(), {1, 1, true, false}), xterm.EmergencyFinish()),
        xterm.Finish()}) {
    EXPECT_NE(end.find(back), std::string::npos) << end;
    EXPECT_NE(end.find(metaBack), std::string::npos) << end;
    EXPECT_EQ(end.find("\x1b]112"), std::string::npos) << end;  // ignored by rxvt
    EXPECT_EQ(OscWithoutEscAfter(end), "");
  }
  EXPECT_EQ(OscWithoutEscAfter(start), "");
  EXPECT_EQ(OscWithoutEscAfter(CursorQuery::Questions()), "");
  // Given back once; never set (a program in the background, which leaves
  // the terminal to the shell), nothing to give back.
  EXPECT_EQ(xterm.Finish().find("1036"), std::string::npos);
  TerminalRenderer background(CharsetForCodeset("UTF-8"), {});
  background.SetFoundCursor(kXtermCursor);
  const std::string shown = background.Render(BlankScreen(), {}) + background.LookForOthers();
  const std::string ends = background.EmergencyFinish() + background.Finish();
  EXPECT_EQ(ends.find("\x1b]"), std::string::npos) << ends;
  EXPECT_EQ(ends.find("1036"), std::string::npos) << ends;

  TerminalRenderer linux(CharsetForCodeset("UTF-8"), {.linuxConsole = true});
  linux.SetFoundCursor(kXtermCursor);
  std::string all = linux.Start() + linux.Render(BlankScreen(), {1, 1, true, false}) +
                    linux.EmergencyFinish() + linux.Finish();
  EXPECT_EQ(all.find("\x1b]"), std::string::npos);
  EXPECT_EQ(all.find("1036"), std::string::npos);
}

// The cursor's style and colour are changed only where they can be given
// back: a terminal that told neither (no answer, or the poster, which asks
// nothing) gets no DECSCUSR and no OSC 12 at all, at any end; one that told
// its style gets it back exactly, not DECSCUSR 0 (a blinking block in
// xterm and mlterm).
TEST(TerminalRendererTest, CursorStyleAndColourChangedOnlyWhereTheyCanBeGivenBack) {
  auto run = [](const FoundCursor& found) {
    TerminalRenderer renderer(CharsetForCodeset("UTF-8"), {});
    renderer.SetFoundCursor(found);
    std::string all = renderer.Start() + renderer.Render(BlankScreen(), {1, 1, true, false}) +
                      renderer.Render(BlankScreen(), {1, 2, true, true}) + renderer.EmergencyFinish();
    return all + renderer.Finish();
  };
  const std::string unknown = run({});
  EXPECT_EQ(unknown.find(" q"), std::string::npos) << unknown;
  EXPECT_EQ(unknown.find("\x1b]"), std::string::npos) << unknown;
  EXPECT_NE(unknown.find("\x1b[?25h"), std::string::npos);  // the cursor is still shown and given back

  const std::string styleOnly = run({4, ""});
  EXPECT_NE(styleOnly.find("\x1b[3 q"), std::string::npos);  // the underline while typing
  EXPECT_NE(styleOnly.find("\x1b[1 q"), std::string::npos);  // the block in insert mode
  EXPECT_TRUE(styleOnly.ends_with("\x1b[4 q\x1b[?25h\x1b[?1036;1039r")) << styleOnly;
  EXPECT_EQ(styleOnly.find("\x1b[0 q"), std::string::npos);
  EXPECT_EQ(styleOnly.find("\x1b]"), std::string::npos);

  const std::string colourOnly = run({std::nullopt, "#00ff00"});
  EXPECT_EQ(colourOnly.find(" q"), std::string::npos);
  EXPECT_TRUE(colourOnly.find("\x1b]12;rgb:aa/aa/aa\a") == 0) << colourOnly;
  EXPECT_NE(colourOnly.find("\x1b]12;#00ff00\a\x1b[0m"), std::string::npos) << colourOnly;

  // Read back by an emulator: the steady block in its colour, as before.
  TerminalScreen term;
  term.Feed("\x1b[2 q\x1b]12;rgb:1111/2222/3333\a");
  const CursorLook before = term.cursor();
  term.Feed(run(kXtermCursor));
  EXPECT_EQ(term.cursor(), before);
  EXPECT_FALSE(term.cursorBlinking());
}

TEST(TerminalRendererTest, TonesAndCursorShapesPerTerminal) {
  TerminalRenderer xterm(CharsetForCodeset("UTF-8"), {});
  TerminalRenderer linux(CharsetForCodeset("UTF-8"), {.linuxConsole = true});
  EXPECT_EQ(xterm.Tone(523, 56642), "\a");
  EXPECT_EQ(xterm.Bell(), "\a");
  // The length to the nearest millisecond: a tone of one tick lasts 56.64 ms.
  EXPECT_EQ(linux.Tone(523, 56642), "\x1b[10;523]\x1b[11;57]\a");
  EXPECT_EQ(linux.Tone(523, 56499), "\x1b[10;523]\x1b[11;56]\a");
  EXPECT_EQ(linux.Tone(523, 1716), "\x1b[10;523]\x1b[11;2]\a");
  EXPECT_EQ(linux.Tone(523, 400), "\x1b[10;523]\x1b[11;1]\a");  // not 0, which would silence it
  // The console takes less than 2 s; a longer one would silence the bell.
  EXPECT_EQ(linux.Tone(523, 112485505), "\x1b[10;523]\x1b[11;1999]\a");
  // A refused key after a tone: the console's own bell again.
  EXPECT_EQ(linux.Bell(), "\x1b[10]\x1b[11]\a");
  EXPECT_EQ(linux.Bell(), "\a");
  linux.Tone(1046, 56642);
  const std::string linuxCursor = linux.Render(BlankScreen(), {1, 1, true, true});
  EXPECT_NE(linuxCursor.find("\x1b[?4c"), std::string::npos);  // the half block
  EXPECT_EQ(linuxCursor.find(" q"), std::string::npos);
  const std::string linuxEnd = linux.Finish(true);
  EXPECT_NE(linuxEnd.find("\x1b[10]\x1b[11]"), std::string::npos);
  EXPECT_NE(linuxEnd.find("\x1b[?0c"), std::string::npos);
  EXPECT_EQ(xterm.Finish(true).find("\x1b[10]"), std::string::npos);
}

// A bell has no pitch: a run of tones back to back rings it once, the next
// run once again; a refused key still rings. The Linux console sounds each.
TEST(TerminalRendererTest, ARunOfTonesRingsTheBellOnce) {
  TerminalRenderer xterm(CharsetForCodeset("UTF-8"), {});
  std::string run;
  for (int pitch : {50, 100, 150, 250}) run += xterm.Tone(pitch, 56642);
  EXPECT_EQ(run, "\a");
  EXPECT_EQ(xterm.Bell(), "\a");
  EXPECT_EQ(xterm.Tone(50, 56642), "") << "a refused key does not end the run";
  xterm.ToneStopped();
  EXPECT_EQ(xterm.Tone(50, 56642) + xterm.Tone(100, 56642), "\a");

  TerminalRenderer linux(CharsetForCodeset("UTF-8"), {.linuxConsole = true});
  int bells = 0;
  for (int pitch : {50, 100, 150, 250}) bells += linux.Tone(pitch, 56642).ends_with("\a");
  EXPECT_EQ(bells, 4);
}

}  // namespace
