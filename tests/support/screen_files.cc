/*
 * Turns the text of expected screens into rows and slots, and paints them into Screen objects.
 * ScreenFile::Named looks a text up by name, parses it once in the private constructor and keeps
 * the result for later calls. Parsing checks what the painting relies on, above all that a row's
 * text, colours and any backgrounds have one entry for each cell. ToScreen and Fill then write
 * cells, taking their colours through Row::ColorAt. A text that breaks a checked rule aborts the
 * process with a message on stderr.
 */
#include "tests/support/screen_files.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "common/console/cp437.h"
#include "common/console/utf8_decoder.h"

namespace test_support {

// Made at the configure from tests/screens/*.screen.
extern const std::map<std::string_view, std::string_view> kScreenFileContents;

namespace {

// Does not return, so the code after a call can count on the rule just checked.
[[noreturn]] void Refuse(std::string_view file, int line, const std::string& why) {
  std::fprintf(stderr, "tests/screens/%.*s.screen:%d: %s\n", static_cast<int>(file.size()), file.data(), line,
               why.c_str());
  std::abort();
}

// The cells of a UTF-8 text, each a code page 437 byte.
bool Cp437Bytes(std::string_view utf8, std::string& out) {
  Utf8Decoder decoder;
  for (const char c : utf8) {
    const auto b = static_cast<std::uint8_t>(c);
    // A busy decoder is inside a multi-byte character, and a cell comes out only once that is
    // complete: the bytes C3 A9 (é) give the one cell 0x82.
    if (decoder.busy()) {
      const Utf8Decoder::Step step = decoder.Continue(b);
      if (step == Utf8Decoder::Step::kInvalid) return false;
      if (step == Utf8Decoder::Step::kMore) continue;
      const auto byte = Cp437ByteOf(decoder.character());
      if (!byte) return false;
      out += static_cast<char>(*byte);
    } else if (b < 0x80) {
      out += c;
    } else if (!decoder.Start(b)) {
      return false;
    }
  }
  return !decoder.busy();
}

// Letters go on where the digits stop: 'a' is 10 and 'v' is 21 + 10 = 31. On failure color is left
// as it was.
bool ColorOf(char c, TextColor& color) {
  if (c >= '0' && c <= '9')
    color = static_cast<TextColor>(c - '0');
  else if (c >= 'a' && c <= 'v')
    color = static_cast<TextColor>(c - 'a' + 10);
  else
    return false;
  return true;
}

// A line of cells between bars, indented to the row's bar: its colours,
// or its backgrounds.
bool IsCellLine(const std::string& line) {
  const std::size_t open = line.find('|');
  return open != std::string::npos && line.find_first_not_of(' ') == open && line.rfind('|') != open &&
         line.rfind('|') + 1 == line.size();
}

}  // namespace

bool ScreenFile::Row::Tagged(std::string_view tag) const {
  for (const std::string& t : tags)
    if (t == tag) return true;
  return false;
}

ScreenFile::ScreenFile(std::string_view name, std::string_view content) {
  std::vector<std::string> lines;
  {
    std::istringstream in{std::string(content)};
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  // One pass takes a whole entry: a row moves `at` on over its colours and any backgrounds, with
  // lineNumber kept in step for the messages. Comments and empty lines are therefore skipped only
  // between entries, not between a row and its colours.
  for (std::size_t at = 0; at < lines.size(); ++at) {
    const std::string& line = lines[at];
    int lineNumber = static_cast<int>(at) + 1;
    if (line.empty() || line[0] == '#') continue;
    if (line.starts_with("slot ")) {
      std::istringstream words(line.substr(5));
      Slot slot;
      char color = 0;
      if (!(words >> slot.name >> slot.row >> slot.column))
        Refuse(name, lineNumber, "a slot is: slot NAME ROW COLUMN, and COLOUR where no sample stands");
      if (words >> color) {
        slot.color.emplace();
        if (!ColorOf(color, *slot.color)) Refuse(name, lineNumber, "a colour is 0-9 or a-v");
      }
      slots_.push_back(slot);
      continue;
    }
    // The outermost bars bound the text, so the text may hold bars but the tags may not. In "12
    // |Hi| title" the bars are at 3 and 6, and the text is the 6 - 3 - 1 = 2 bytes from 4.
    const std::size_t open = line.find('|');
    const std::size_t close = line.rfind('|');
    Row row;
    if (open == std::string::npos || close == open || std::sscanf(line.c_str(), "%d", &row.number) != 1 ||
        row.number < 1)
      Refuse(name, lineNumber, "a row begins with its number and holds its text between bars");
    if (!Cp437Bytes(std::string_view(line).substr(open + 1, close - open - 1), row.text))
      Refuse(name, lineNumber, "a character that code page 437 has no glyph for");
    std::istringstream tags(line.substr(close + 1));
    for (std::string tag; tags >> tag;) row.tags.push_back(tag);
    ++lineNumber;
    if (++at == lines.size()) Refuse(name, lineNumber, "a row without its colours");
    const std::string& colors = lines[at];
    if (!IsCellLine(colors))
      Refuse(name, lineNumber, "the colours stand between bars on the line after their row");
    const std::size_t colorsOpen = colors.find('|');
    const std::size_t colorsClose = colors.rfind('|');
    for (std::size_t i = colorsOpen + 1; i < colorsClose; ++i) {
      TextColor color = 0;
      if (!ColorOf(colors[i], color)) Refuse(name, lineNumber, "a colour is 0-9 or a-v");
      row.colors.push_back(color);
    }
    // The text is in code page 437 by now, so this compares cells, not UTF-8 bytes.
    if (row.colors.size() != row.text.size())
      Refuse(name, lineNumber, "one colour for each cell of the row's text, no more, no fewer");
    // The colours are already taken and a row begins with its number, so a cell line here can only
    // be the backgrounds. Without one the vector stays empty, which ColorAt reads as 0.
    if (at + 1 < lines.size() && IsCellLine(lines[at + 1])) {
      ++lineNumber;
      const std::string& backgrounds = lines[++at];
      for (std::size_t i = backgrounds.find('|') + 1; i + 1 < backgrounds.size(); ++i) {
        const char b = backgrounds[i];
        if (b != ' ' && (b < '0' || b > '7'))
          Refuse(name, lineNumber, "a background is 0-7, or a blank for black");
        row.backgrounds.push_back(b == ' ' ? 0 : static_cast<BackgroundColor>(b - '0'));
      }
      if (row.backgrounds.size() != row.text.size())
        Refuse(name, lineNumber, "one background for each cell of the row's text, no more, no fewer");
    }
    // Strictly rising numbers also rule out duplicates, so At has at most one row to find.
    if (!rows_.empty() && row.number <= rows_.back().number)
      Refuse(name, lineNumber, "rows in the order of their numbers");
    if (row.text.size() > static_cast<std::size_t>(kScreenColumns))
      Refuse(name, lineNumber, "a row of 80 cells at most");
    rows_.push_back(std::move(row));
  }
}

const ScreenFile& ScreenFile::Named(std::string_view name) {
  // Entries stay until the process ends, so the references handed out remain valid.
  static std::map<std::string, std::unique_ptr<ScreenFile>, std::less<>> files;
  if (const auto known = files.find(name); known != files.end()) return *known->second;
  const auto content = kScreenFileContents.find(name);
  if (content == kScreenFileContents.end()) Refuse(name, 0, "no such screen file");
  auto file = std::unique_ptr<ScreenFile>(new ScreenFile(name, content->second));
  return *files.emplace(std::string(name), std::move(file)).first->second;
}

const ScreenFile::Row& ScreenFile::At(int number) const {
  for (const Row& row : rows_)
    if (row.number == number) return row;
  std::fprintf(stderr, "a screen file has no row %d\n", number);
  std::abort();
}

std::vector<ScreenFile::Row> ScreenFile::Tagged(std::string_view tag) const {
  std::vector<Row> tagged;
  for (const Row& row : rows_)
    if (row.Tagged(tag)) tagged.push_back(row);
  return tagged;
}

Screen ScreenFile::ToScreen(const std::function<bool(const Row&)>& keep) const {
  Screen screen;
  for (const Row& row : rows_) {
    if (keep && !keep(row)) continue;
    // Only rows that keep lets through get here, so a file may hold rows numbered beyond the
    // screen as long as they are left out.
    if (row.number > kScreenRows) {
      std::fprintf(stderr, "row %d of a screen file is below the screen\n", row.number);
      std::abort();
    }
    PutRow(screen, row.number, row);
  }
  return screen;
}

const ScreenFile::Slot& ScreenFile::SlotNamed(std::string_view name) const {
  for (const Slot& slot : slots_)
    if (slot.name == name) return slot;
  std::fprintf(stderr, "a screen file has no slot %.*s\n", static_cast<int>(name.size()), name.data());
  std::abort();
}

void ScreenFile::Fill(Screen& screen, std::string_view name, std::string_view text, int rowsDown) const {
  const Slot& slot = SlotNamed(name);
  // The sample's colour, or the slot's where no sample stands.
  std::optional<CellColor> color = slot.color;
  // The sample is sought at the slot's own row, without rowsDown, and in the file, so earlier
  // fills do not change the colour. For a slot at column 11, a row of 11 cells gives the colour
  // and one of 10 leaves the slot's own.
  for (const Row& sample : rows_) {
    if (sample.number == slot.row && static_cast<int>(sample.text.size()) >= slot.column)
      color = sample.ColorAt(slot.column);
  }
  if (!color) {
    std::fprintf(stderr, "slot %s has neither a sample nor a colour\n", slot.name.c_str());
    std::abort();
  }
  const int row = slot.row + rowsDown;
  // This also blanks any slot further right, so slots sharing a row must be filled from left to
  // right.
  for (int c = slot.column; c <= kScreenColumns; ++c) screen.At(row, c) = Cell{};
  int column = slot.column;
  // Each byte becomes one cell, so text must already be in code page 437; what runs past the last
  // column is dropped.
  for (const char ch : text) {
    if (column > kScreenColumns) break;
    screen.At(row, column++) = Cell{static_cast<std::uint8_t>(ch), *color};
  }
}

// column must lie between 1 and the length of the row's text; column 1 reads index 0.
CellColor ScreenFile::Row::ColorAt(int column) const {
  const std::size_t i = static_cast<std::size_t>(column - 1);
  return WithBackground(colors[i], backgrounds.empty() ? 0 : backgrounds[i]);
}

// Cells to the right of the row's text keep what the screen held.
void PutRow(Screen& screen, int row, const ScreenFile::Row& from) {
  for (std::size_t i = 0; i < from.text.size(); ++i) {
    const int column = static_cast<int>(i) + 1;
    screen.At(row, column) = Cell{static_cast<std::uint8_t>(from.text[i]), from.ColorAt(column)};
  }
}

}  // namespace test_support
