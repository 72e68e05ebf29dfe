/*
 * Checks which cells ConsoleRenderer gives out, using screens drawn with Painter and no real
 * console. The renderer carries its state from one Render to the next, so the order of calls
 * within a test matters: a first Render sets the baseline, and later ones show only what changed
 * since.
 */
#include "common/windows_console/console_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/screen_matchers.h"

namespace {

// The runs as "row:column:text", for readable expectations.
std::vector<std::string> Described(const std::vector<ConsoleRenderer::Run>& runs) {
  std::vector<std::string> described;
  for (const auto& run : runs) {
    std::string text;
    // The cast keeps one byte per cell, which is enough for the ASCII text drawn here.
    for (const CHAR_INFO& cell : run.cells) text.push_back(static_cast<char>(cell.Char.UnicodeChar));
    described.push_back(std::to_string(run.row) + ":" + std::to_string(run.column) + ":" + text);
  }
  return described;
}

std::size_t CellCount(const std::vector<ConsoleRenderer::Run>& runs) {
  std::size_t count = 0;
  for (const auto& run : runs) count += run.cells.size();
  return count;
}

// The first render writes rows 1 to 24 whole; row 25 never.
TEST(ConsoleRenderer, TheFirstRenderWritesTheTextAreaAndNothingMore) {
  ConsoleRenderer renderer;
  Painter p;
  p.Put(1, 1, "Title", 7).Put(25, 1, "never", 7);
  const auto runs = renderer.Render(p.screen, true);
  // One run for each row, blank cells included: before the first render nothing counts as known,
  // so no cell is skipped as unchanged.
  ASSERT_EQ(runs.size(), 24u);
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(runs[row - 1].row, row);
    EXPECT_EQ(runs[row - 1].column, 1);
    EXPECT_EQ(runs[row - 1].cells.size(), 80u);
  }
  EXPECT_EQ(runs[0].cells[0].Char.UnicodeChar, L'T');
}

// Afterwards only the cells that differ from what was written: the same
// model writes nothing, each change its own run.
TEST(ConsoleRenderer, OnlyChangedCellsAreWritten) {
  ConsoleRenderer renderer;
  Painter p;
  p.Put(3, 1, "#   Message", 8);
  renderer.Render(p.screen, true);
  EXPECT_TRUE(renderer.Render(p.screen, true).empty());

  p.Put(4, 4, "Hi", 10).Put(4, 10, "x", 10).Put(20, 80, "!", 15);
  // Runs come in row and column order. "Hi" fills columns 4 and 5 and the x stands at 10; the
  // unchanged cells between them split the row into two runs.
  EXPECT_EQ(Described(renderer.Render(p.screen, true)),
            (std::vector<std::string>{"4:4:Hi", "4:10:x", "20:80:!"}));
  // A colour alone is a change too.
  p.Put(3, 1, "#", 7);
  const auto recoloured = renderer.Render(p.screen, true);
  ASSERT_EQ(Described(recoloured), std::vector<std::string>{"3:1:#"});
  // The colour went from 8 to 7 under the same character, and only the first cell was repainted.
  EXPECT_EQ(recoloured[0].cells[0].Attributes, 7);
  // After the console's content became unknown, everything again.
  renderer.Invalidate();
  EXPECT_EQ(CellCount(renderer.Render(p.screen, true)), 24u * 80u);
}

// Hiding and showing blinking text writes its cells and only those.
TEST(ConsoleRenderer, TheBlinkRewritesOnlyBlinkingGlyphs) {
  ConsoleRenderer renderer;
  Painter p;
  p.Put(4, 1, "The Random Number was: ", 14).Put(4, 24, " 1 ", 27).Put(5, 1, "Random", 20);
  renderer.Render(p.screen, true);
  const auto hidden = renderer.Render(p.screen, false);
  // The blanks around the 1 blink as well, but look the same in both phases, so the run starts at
  // column 25, not 24. The steady text before it is not given again.
  EXPECT_EQ(Described(hidden), (std::vector<std::string>{"4:25:1", "5:1:Random"}));
  for (const auto& run : hidden) {
    // Hidden glyphs keep their characters, as the texts above show; attribute 0, black on black,
    // is what hides them.
    for (const CHAR_INFO& cell : run.cells) EXPECT_EQ(cell.Attributes, 0);
  }
  const auto shown = renderer.Render(p.screen, true);
  EXPECT_EQ(Described(shown), (std::vector<std::string>{"4:25:1", "5:1:Random"}));
  // The blinking colours 27 and 20 are shown as 11 and 4, each 16 less.
  EXPECT_EQ(shown[0].cells[0].Attributes, 11);
  EXPECT_EQ(shown[1].cells[0].Attributes, 4);
  EXPECT_TRUE(ConsoleRenderer::HasBlinkingText(p.screen));
}

// Each text here fails one condition: steady, blank, black on black, in row 25 outside the scanned
// rows, or blue on blue.
TEST(ConsoleRenderer, OnlyVisibleBlinkingTextCounts) {
  Painter p;
  p.Put(1, 1, "steady", 7).Put(2, 1, "   ", 27).Put(3, 1, "black", 16).Put(25, 1, "row 25", 20);
  p.Put(4, 1, "blue on blue", WithBackground(17, 1));
  EXPECT_FALSE(ConsoleRenderer::HasBlinkingText(p.screen));
  // Still blinking black, but on blue it can be seen, so the answer turns on the background.
  p.Put(4, 1, "black on blue", WithBackground(16, 1));
  EXPECT_TRUE(ConsoleRenderer::HasBlinkingText(p.screen));
  p.Put(4, 1, "black on blue", 7);
  // Row 4 is steady again, so this single glyph between blinking blanks must be enough.
  p.Put(2, 2, "*", 27);
  EXPECT_TRUE(ConsoleRenderer::HasBlinkingText(p.screen));
}

}  // namespace
