#include "tests/support/terminal_screen.h"

extern "C" {
#include <vterm.h>
}

#include <algorithm>
#include <cstdio>
#include <utility>

#include "common/console/cp437.h"
#include "tests/support/utf8.h"

struct TerminalScreen::VTermHandle {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermScreenCallbacks callbacks{};
  VTermParserCallbacks fallbacks{};
  ~VTermHandle() {
    if (vt) vterm_free(vt);
  }
};

namespace {

int ColorIndex(const VTermColor& color, bool background) {
  if (background ? VTERM_COLOR_IS_DEFAULT_BG(&color) : VTERM_COLOR_IS_DEFAULT_FG(&color)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&color)) return color.indexed.idx;
  return -2;  // a direct colour: never what our programs send
}

}  // namespace

TerminalScreen::TerminalScreen(int rows, int columns, Answering answering)
    : vt_(std::make_unique<VTermHandle>()), rows_(rows), columns_(columns), answering_(answering) {
  vt_->vt = vterm_new(rows, columns);
  vterm_set_utf8(vt_->vt, 1);
  vt_->screen = vterm_obtain_screen(vt_->vt);
  vt_->callbacks.settermprop = [](VTermProp prop, VTermValue* value, void* self) {
    return OnProp(prop, value, self);
  };
  vt_->callbacks.bell = [](void* self) { return OnBell(self); };
  vterm_screen_set_callbacks(vt_->screen, &vt_->callbacks, this);
  // libvterm knows no OSC 12: the emulator keeps the cursor's colour itself.
  vt_->fallbacks.osc = [](const char* command, size_t length, void* self) {
    return OnOsc(command, length, self);
  };
  vterm_screen_set_unrecognised_fallbacks(vt_->screen, &vt_->fallbacks, this);
  vterm_output_set_callback(
      vt_->vt, [](const char* bytes, size_t length, void* self) { OnOutput(bytes, length, self); }, this);
  vterm_screen_reset(vt_->screen, 1);
}

int TerminalScreen::OnOsc(const char* command, std::size_t length, void* self) {
  auto* screen = static_cast<TerminalScreen*>(self);
  const std::string_view text(command, length);
  if (text == "112") {
    screen->cursorColour_ = kDefaultCursorColour;
  } else if (text == "12;?") {
    if (screen->answering_ == Answering::kLikeXterm)
      screen->answers_ += "\x1b]12;" + screen->cursorColour_ + "\a";
  } else if (text.starts_with("12;")) {
    screen->cursorColour_ = std::string(text.substr(3));
  }
  return 1;
}

// libvterm's own answers: the device attributes, and DECRQSS (which it
// answers for the cursor's style).
void TerminalScreen::OnOutput(const char* bytes, std::size_t length, void* self) {
  auto* screen = static_cast<TerminalScreen*>(self);
  const std::string_view answer(bytes, length);
  switch (screen->answering_) {
    case Answering::kLikeXterm:
      screen->answers_ += answer;
      break;
    case Answering::kAttributesOnly:
      if (!answer.starts_with("\x1bP")) screen->answers_ += answer;
      break;
    case Answering::kNothing:
      break;
  }
}

std::string TerminalScreen::TakeAnswers() { return std::exchange(answers_, {}); }

TerminalScreen::~TerminalScreen() = default;

int TerminalScreen::OnProp(int prop, void* value, void* self) {
  auto* screen = static_cast<TerminalScreen*>(self);
  const auto* v = static_cast<const VTermValue*>(value);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE:
      screen->cursorVisible_ = v->boolean != 0;
      break;
    case VTERM_PROP_CURSORBLINK:
      screen->cursorBlink_ = v->boolean != 0;
      break;
    case VTERM_PROP_CURSORSHAPE:
      screen->cursorShape_ = v->number == VTERM_PROP_CURSORSHAPE_UNDERLINE  ? CursorShape::kUnderline
                             : v->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? CursorShape::kBar
                                                                            : CursorShape::kBlock;
      break;
    default:
      break;
  }
  return 1;
}

int TerminalScreen::OnBell(void* self) {
  ++static_cast<TerminalScreen*>(self)->bells_;
  return 1;
}

void TerminalScreen::Feed(std::string_view bytes) {
  vterm_input_write(vt_->vt, bytes.data(), bytes.size());
  vterm_screen_flush_damage(vt_->screen);
}

void TerminalScreen::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vt_->vt, rows, columns);
  vterm_screen_flush_damage(vt_->screen);
}

TerminalCell TerminalScreen::At(int row, int column) const {
  VTermScreenCell cell{};
  TerminalCell result;
  if (!vterm_screen_get_cell(vt_->screen, VTermPos{row - 1, column - 1}, &cell)) return result;
  result.ch = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  result.fg = ColorIndex(cell.fg, false);
  result.bg = ColorIndex(cell.bg, true);
  result.blink = cell.attrs.blink != 0;
  result.bold = cell.attrs.bold != 0;
  result.underline = cell.attrs.underline != 0;
  result.reverse = cell.attrs.reverse != 0;
  return result;
}

std::string TerminalScreen::RowText(int row) const {
  std::u32string chars;
  for (int c = 1; c <= columns_; ++c) chars.push_back(At(row, c).ch);
  while (!chars.empty() && chars.back() == U' ') chars.pop_back();
  std::string text;
  for (char32_t ch : chars) AppendUtf8(text, ch);
  return text;
}

std::string TerminalScreen::Text() const {
  std::string text;
  for (int r = 1; r <= rows_; ++r) text += RowText(r) + "\n";
  return text;
}

bool TerminalScreen::Contains(std::string_view utf8) const {
  for (int r = 1; r <= rows_; ++r) {
    if (RowText(r).find(utf8) != std::string::npos) return true;
  }
  return false;
}

int TerminalScreen::cursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_->vt), &pos);
  return pos.row + 1;
}

int TerminalScreen::cursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_->vt), &pos);
  return pos.col + 1;
}

void PrintTo(const CursorLook& look, std::ostream* os) {
  *os << (look.blinking ? "blinking " : "steady ")
      << (look.shape == CursorShape::kBlock       ? "block"
          : look.shape == CursorShape::kUnderline ? "underline"
                                                  : "bar")
      << " in " << look.colour;
}

int AnsiIndexOfPcColor(TextColor color) {
  static constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int base = BaseColor(color);
  return kAnsiOfPc[base & 7] + (base & 8);
}

std::string CompareWithModel(const TerminalScreen& terminal, const Screen& model, int lastRow) {
  std::string report;
  int mismatches = 0;
  const int rows = std::min({lastRow, kTextRows, terminal.rows()});
  const int columns = std::min(kScreenColumns, terminal.columns());
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c) {
      const Cell& want = model.At(r, c);
      const TerminalCell got = terminal.At(r, c);
      const char32_t glyph = Cp437Glyph(want.ch);
      bool same = got.ch == glyph && got.bg == AnsiIndexOfPcColor(Background(want.color)) && !got.bold &&
                  !got.underline && !got.reverse;
      if (glyph != U' ')
        same = same && got.fg == AnsiIndexOfPcColor(want.color) && got.blink == IsBlinking(want.color);
      if (same) continue;
      if (++mismatches > 8) continue;
      char line[200];
      std::snprintf(
          line, sizeof line,
          "row %d column %d: want %s (byte %02X) colour %d; terminal shows %s fg %d bg %d%s%s%s%s\n", r, c,
          Utf8(glyph).c_str(), want.ch, want.color, Utf8(got.ch).c_str(), got.fg, got.bg,
          got.blink ? " blink" : "", got.bold ? " bold" : "", got.underline ? " underline" : "",
          got.reverse ? " reverse" : "");
      report += line;
    }
  }
  if (mismatches > 8) report += std::to_string(mismatches - 8) + " more cells differ\n";
  return report;
}

bool PaintsTheWholeTextArea(std::string_view bytes) {
  constexpr char32_t kMark = U'\u00A4';  // ¤, which code page 437 lacks
  TerminalScreen terminal(kScreenRows, kScreenColumns);
  std::string marks;
  for (int r = 1; r <= kTextRows; ++r) {
    marks += "\x1b[" + std::to_string(r) + "H";
    for (int c = 1; c <= kScreenColumns; ++c) marks += Utf8(kMark);
  }
  terminal.Feed(marks + "\x1b[H");
  terminal.Feed(bytes);
  for (int r = 1; r <= kTextRows; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) {
      if (terminal.At(r, c).ch == kMark) return false;
    }
  }
  return true;
}

namespace {

// The cell, when it is no space on black: what it shows instead.
std::string Stale(const TerminalScreen& terminal, int r, int c) {
  const TerminalCell cell = terminal.At(r, c);
  if (cell.ch == U' ' && cell.bg == 0 && !cell.blink) return "";
  return "row " + std::to_string(r) + " column " + std::to_string(c) + " shows " + Utf8(cell.ch) +
         " on background " + std::to_string(cell.bg);
}

}  // namespace

std::string StaleBeyondTheScreen(const TerminalScreen& terminal) {
  for (int r = 1; r <= terminal.rows(); ++r) {
    for (int c = r <= kScreenRows ? kScreenColumns + 1 : 1; c <= terminal.columns(); ++c) {
      if (std::string stale = Stale(terminal, r, c); !stale.empty()) return stale;
    }
  }
  return "";
}

std::string StaleInRow25(const TerminalScreen& terminal) {
  if (terminal.rows() < kScreenRows) return "";
  for (int c = 1; c <= std::min(kScreenColumns, terminal.columns()); ++c) {
    if (std::string stale = Stale(terminal, kScreenRows, c); !stale.empty()) return stale;
  }
  return "";
}
