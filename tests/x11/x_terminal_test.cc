// KAVROCFG and KAVRO in real terminal emulators, xterm and rxvt-unicode,
// on a virtual X server: real key presses for every key of the line
// editor's table, checked by the bytes stored in KAVRO.DAT, and screens
// checked by the colours of their pixels. Needs Xvfb, xterm,
// rxvt-unicode, xdotool and xwd (tests/install_deps.sh installs them);
// without them the tests are skipped, or fail where KAVRO_FAULTS_MUST_RUN
// is set, as in CI.
#include "tests/support/x_terminal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "config/product_texts.h"
#include "tests/support/config_on_terminal.h"
#include "tests/support/process_info.h"
#include "tests/support/pty_session.h"
#include "tests/support/records.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/skip.h"

namespace {

using test_support::ScratchDir;

using Clock = std::chrono::steady_clock;

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// The program inside the terminal, as its shell noted it in the file pid.
class Program {
 public:
  explicit Program(const ScratchDir& dir) : dir_(dir) {}

  bool Started() {
    return WaitFor(
        [&] {
          pid_ = std::atoi(dir_.Read("pid").value_or("0").c_str());
          return pid_ > 0;
        },
        10s);
  }
  // All bytes the program read so far, from the terminal or from files.
  long long BytesRead() const { return test_support::BytesRead(pid_); }
  long long BytesWritten() const { return test_support::BytesWritten(pid_); }
  // Waits until the program has read more than `before` and waits for a
  // key again with no timeout: what the key sent is taken (a lone Esc,
  // too, once its wait is over).
  bool TookKeys(long long before) const {
    return WaitFor([&] { return BytesRead() > before && BlockedOnInput(pid_); }, 5s);
  }
  bool Waiting() const {
    return WaitFor([&] { return BlockedOnInput(pid_); }, 10s);
  }
  // The same for KAVRO's failure report, whose wait ends by itself: once
  // the program waits for its input, with a timeout or none (it waits with
  // one for nothing else, once it has failed before its screen).
  bool WaitingForTheReportsKey() const {
    return WaitFor([&] { return BlockedOnInput(pid_, true); }, 10s);
  }
  // Until the program has written more than `before` (a repaint) and
  // waits for a key again.
  bool Repainted(long long before) const {
    return WaitFor([&] { return BytesWritten() > before && BlockedOnInput(pid_); }, 5s);
  }

 private:
  const ScratchDir& dir_;
  pid_t pid_ = 0;
};

// The command a terminal runs: the program in its directory, its pid
// noted first.
std::vector<std::string> Noting(const std::string& program) {
  return {"/bin/sh", "-c", "echo $$ > pid; exec \"$0\"", program};
}

class RealTerminalTest : public testing::TestWithParam<TerminalKind> {
 protected:
  void SetUp() override {
    if (!x_.why().empty()) SKIP_CASE("no real terminals: " + x_.why());
  }
  XServer x_;
};

// A key press, or characters typed.
struct Step {
  std::string keys;
  bool typed = false;
};
Step Typed(std::string text) { return {std::move(text), true}; }
Step Pressed(std::string keys) { return {std::move(keys), false}; }

struct KeyRow {
  const char* name;
  std::vector<Step> steps;  // at message A's prompt, before Enter
  std::string stored;
};

// The line editor's table, one row a key or a pair of keys, each storing
// bytes no other row stores.
const std::vector<KeyRow>& KeyRows() {
  static const std::vector<KeyRow> rows = {
      {"Enter", {Typed("Plain")}, "Plain"},
      {"Backspace", {Typed("abcd"), Pressed("BackSpace")}, "abc"},
      {"Del", {Typed("bcde"), Pressed("Home"), Pressed("Delete")}, "cde"},
      {"Ins", {Typed("abc"), Pressed("Home"), Pressed("Insert"), Typed("X")}, "Xabc"},
      {"Left and Right",
       {Typed("abc"), Pressed("Left"), Pressed("Left"), Typed("X"), Pressed("Right"), Typed("Y"),
        Pressed("Right"), Typed("Z")},
       "aXcY Z"},
      {"Up and Down, refused", {Typed("up"), Pressed("Up"), Pressed("Down"), Typed("down")}, "updown"},
      {"Home and End", {Typed("bcd"), Pressed("Home"), Typed("X"), Pressed("End"), Typed("Y")}, "XcdY"},
      {"Ctrl+Left and Ctrl+Right",
       {Typed("one two three"), Pressed("ctrl+Left"), Pressed("ctrl+Left"), Typed("T"), Pressed("Home"),
        Pressed("ctrl+Right"), Typed("X")},
       "one Xwo three"},
      {"Ctrl+End",
       {Typed("abcdef"), Pressed("Home"), Pressed("Right"), Pressed("Right"), Pressed("ctrl+End")},
       "ab"},
      {"Ctrl+K",
       {Typed("uvwxyz"), Pressed("Home"), Pressed("Right"), Pressed("Right"), Pressed("Right"),
        Pressed("ctrl+k")},
       "uvw"},
      {"Tab", {Typed("ab"), Pressed("Tab"), Typed("c")}, "ab      c"},
      {"Esc", {Typed("junk"), Pressed("Escape"), Typed("ok")}, "ok"},
      {"Alt+b and Alt+f",
       {Typed("one two four"), Pressed("alt+b"), Pressed("alt+b"), Typed("T"), Pressed("Home"),
        Pressed("alt+f"), Typed("X")},
       "one Xwo four"},
      {"a code page 437 character", {Typed("caf"), Pressed("eacute")}, "caf\x82"},
  };
  return rows;
}

TEST_P(RealTerminalTest, EveryKeyOfTheLineEditorStoresItsBytes) {
  const TerminalKind& kind = GetParam();
  ScratchDir dir;
  PrepareConfig(dir, {"Old"});
  XTerminal terminal(x_, kind, dir.path(), Noting(KAVROCFG_BINARY));
  Program program(dir);
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(terminal.Focus());
  ASSERT_TRUE(program.Waiting());  // at the menu
  auto send = [&](const Step& step) {
    const long long before = program.BytesRead();
    const bool sent = step.typed ? terminal.Type(step.keys) : terminal.Key(step.keys);
    return sent && program.TookKeys(before);
  };
  for (const KeyRow& row : KeyRows()) {
    SCOPED_TRACE(std::string(kind.name) + ": " + row.name);
    ASSERT_TRUE(send(Typed("a")));
    ASSERT_TRUE(send(Pressed("Return")));  // message A's prompt
    for (const Step& step : row.steps) ASSERT_TRUE(send(step)) << "nothing came for " << step.keys;
    ASSERT_TRUE(send(Pressed("Return")));  // stored; the menu again
    EXPECT_EQ(FirstText(dir, "KAVRO.DAT"), row.stored);
  }
  ASSERT_TRUE(send(Typed("x")));
  terminal.Key("Return");
  EXPECT_TRUE(terminal.WaitForExit(10s));
}

// Colours a pixel may have.
int Red(std::uint32_t p) { return static_cast<int>(p >> 16 & 0xFF); }
int Green(std::uint32_t p) { return static_cast<int>(p >> 8 & 0xFF); }
int Blue(std::uint32_t p) { return static_cast<int>(p & 0xFF); }
bool Neutral(std::uint32_t p) {
  return std::abs(Red(p) - Green(p)) < 24 && std::abs(Green(p) - Blue(p)) < 24;
}
bool LightGrey(std::uint32_t p) { return Neutral(p) && Red(p) >= 150; }
bool Yellow(std::uint32_t p) { return Red(p) >= 180 && Green(p) >= 180 && Blue(p) <= 100; }

// Counts the pixels of a row's cells from one column to another.
struct Census {
  int total = 0, black = 0, lightGrey = 0, yellow = 0, other = 0;
};
Census Count(const XTerminal& terminal, const Image& image, int row, int fromColumn, int toColumn) {
  Census c;
  for (int column = fromColumn; column <= toColumn; ++column) {
    const XTerminal::Box box = terminal.Cell(image, row, column);
    for (int y = box.top; y < box.top + box.height; ++y) {
      for (int x = box.left; x < box.left + box.width; ++x) {
        const std::uint32_t p = image.At(x, y);
        ++c.total;
        if (p == 0) {
          ++c.black;
        } else if (LightGrey(p)) {
          ++c.lightGrey;
        } else if (Yellow(p)) {
          ++c.yellow;
        } else if (!Neutral(p)) {
          ++c.other;
        }
      }
    }
  }
  return c;
}

// What the menu must look like, pixel by pixel: the header in light grey
// on black, the letters A) to G) in yellow, the blank rows black (the
// terminals' own background is white), the cursor after "? " in the
// PC's light grey where the terminal told its own colour (which the program
// can give back), else left in the terminal's own colour.
std::string MenuLooksWrong(const XTerminal& terminal, const TerminalKind& kind, const Image& image) {
  const int title = static_cast<int>(product_texts::kTitleLine.size());
  const Census header = Count(terminal, image, 1, 1, title);
  if (header.lightGrey < title || header.yellow > 0 || header.other > 0 ||
      header.black + header.lightGrey < header.total * 3 / 4) {
    return "header: " + std::to_string(header.lightGrey) + " light grey, " + std::to_string(header.yellow) +
           " yellow, " + std::to_string(header.other) + " coloured of " + std::to_string(header.total);
  }
  for (int row = 4; row <= 10; ++row) {
    const Census letters = Count(terminal, image, row, 1, 2);
    if (letters.yellow < 4 || letters.lightGrey > 0 || letters.black < letters.total / 2) {
      return "row " + std::to_string(row) + " letters: " + std::to_string(letters.yellow) + " yellow, " +
             std::to_string(letters.lightGrey) + " light grey of " + std::to_string(letters.total);
    }
  }
  for (int row : {16, 17, 20, 24}) {
    const Census blank = Count(terminal, image, row, 1, 80);
    if (blank.black != blank.total) return "row " + std::to_string(row) + " is not all black";
  }
  const XTerminal::Box cursor = terminal.Cell(image, 18, 3);
  bool grey = false;
  for (int y = cursor.top; y < cursor.top + cursor.height; ++y) {
    for (int x = cursor.left; x < cursor.left + cursor.width; ++x) grey = grey || image.At(x, y) == 0xAAAAAA;
  }
  if (kind.tellsCursor && !grey) return "no light grey cursor after the prompt";
  if (!kind.tellsCursor && grey) return "a light grey cursor that the program cannot give back";
  return "";
}

TEST_P(RealTerminalTest, MenuShowsItsColours) {
  const TerminalKind& kind = GetParam();
  ScratchDir dir;
  PrepareConfig(dir, {"Old"});
  XTerminal terminal(x_, kind, dir.path(), Noting(KAVROCFG_BINARY));
  Program program(dir);
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(terminal.Focus());
  ASSERT_TRUE(program.Waiting());
  // The terminal paints what it read a little later, and its cursor may
  // blink: the picture is taken again until it shows all.
  std::string wrong = "no picture";
  WaitFor(
      [&] {
        const std::optional<Image> image = terminal.Capture();
        wrong = image ? MenuLooksWrong(terminal, kind, *image) : "no picture";
        return wrong.empty();
      },
      5s);
  EXPECT_EQ(wrong, "") << kind.name;
  terminal.Type("x");
  terminal.Key("Return");
  EXPECT_TRUE(terminal.WaitForExit(10s));
}

// Shrunk and grown again, rxvt refills row 25 from its scrollback (here the
// shell's lines and the menu's own, scrolled there as the window shrank):
// the program clears it to black.
TEST_P(RealTerminalTest, Row25IsBlackAfterTheWindowShrinksAndGrows) {
  const TerminalKind& kind = GetParam();
  ScratchDir dir;
  PrepareConfig(dir, {"Old"});
  XTerminal terminal(x_, kind, dir.path(),
                     {"/bin/sh", "-c", "seq 1 100; echo $$ > pid; exec \"$0\"", KAVROCFG_BINARY});
  Program program(dir);
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(terminal.Focus());
  ASSERT_TRUE(program.Waiting());
  int width = 0, height = 0;
  ASSERT_TRUE(terminal.Size(width, height));
  long long written = program.BytesWritten();
  ASSERT_TRUE(terminal.Resize(width, height / 2));
  ASSERT_TRUE(program.Repainted(written));
  written = program.BytesWritten();
  ASSERT_TRUE(terminal.Resize(width, height));
  ASSERT_TRUE(program.Repainted(written));
  std::string wrong = "no picture";
  WaitFor(
      [&] {
        const std::optional<Image> image = terminal.Capture();
        if (!image) return false;
        const Census last = Count(terminal, *image, 25, 1, 80);
        const Census header = Count(terminal, *image, 1, 1, 20);
        wrong = last.black != last.total
                    ? "row 25: " + std::to_string(last.total - last.black) + " pixels not black"
                : header.lightGrey == 0 ? "the header is not painted again"
                                        : "";
        return wrong.empty();
      },
      5s);
  EXPECT_EQ(wrong, "") << kind.name;
  terminal.Type("x");
  terminal.Key("Return");
  EXPECT_TRUE(terminal.WaitForExit(10s));
}

// What cursor_report wrote: its lines but the cursor's place, and the place.
struct CursorReport {
  std::string told;  // the style and colour lines, as the terminal told them
  int row = 0, column = 0;
};
std::optional<CursorReport> ReadReport(const ScratchDir& dir, const std::string& name) {
  std::optional<std::string> text;
  if (!WaitFor([&] { return (text = dir.Read(name)).has_value(); }, 10s)) return std::nullopt;
  CursorReport report;
  std::size_t start = 0;
  while (start < text->size()) {
    const std::size_t end = text->find('\n', start);
    const std::string line = text->substr(start, end - start);
    if (line.starts_with("place ")) {
      std::sscanf(line.c_str(), "place %d %d", &report.row, &report.column);
    } else {
      report.told += line + "\n";
    }
    start = end + 1;
  }
  return report;
}

// Whether the cell shows a steady block in the chosen green: once it shows
// it (the terminal paints a little later, and a focused window's cursor
// is filled), mostly green in each of several pictures taken over longer
// than a blink.
std::string NotASteadyGreenBlock(const XTerminal& terminal, int row, int column) {
  auto wrong = [&]() -> std::string {
    const std::optional<Image> image = terminal.Capture();
    if (!image) return "no picture";
    const XTerminal::Box box = terminal.Cell(*image, row, column);
    int green = 0;
    for (int y = box.top; y < box.top + box.height; ++y) {
      for (int x = box.left; x < box.left + box.width; ++x) {
        const std::uint32_t p = image->At(x, y);
        green += Green(p) >= 150 && Red(p) <= 80 && Blue(p) <= 80;
      }
    }
    if (green * 10 >= box.width * box.height * 9) return "";
    return std::to_string(green) + " of " + std::to_string(box.width * box.height) + " pixels green at row " +
           std::to_string(row) + ", column " + std::to_string(column);
  };
  std::string first;
  WaitFor([&] { return (first = wrong()).empty(); }, 3s);
  if (!first.empty()) return first;
  for (int shot = 1; shot <= 4; ++shot) {
    std::this_thread::sleep_for(300ms);
    if (const std::string now = wrong(); !now.empty()) return "picture " + std::to_string(shot) + ": " + now;
  }
  return "";
}

// A steady block cursor of the user's colour is the same, in style and
// colour, after each program ends, whichever way: read back by the same
// questions the program asks (where the terminal answers them) and by its
// pixels.
TEST_P(RealTerminalTest, CursorIsTheSameAfterEachProgramEnds) {
  const TerminalKind& kind = GetParam();
  enum class End { kNormal, kFailureReport, kCrash };
  struct Case {
    const char* name;
    const char* program;
    End end;
  };
  const Case cases[] = {
      {"KAVROCFG, a normal end", KAVROCFG_BINARY, End::kNormal},
      {"KAVROCFG, a failure report", KAVROCFG_BINARY, End::kFailureReport},
      {"KAVROCFG, a crash", KAVROCFG_BINARY, End::kCrash},
      {"KAVRO, a normal end", KAVRO_BINARY, End::kNormal},
      {"KAVRO, a failure report", KAVRO_BINARY, End::kFailureReport},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
    ScratchDir dir;
    const bool config = std::string(c.program) == KAVROCFG_BINARY;
    if (config) {
      PrepareConfig(dir, {"Old"});
      if (c.end == End::kFailureReport) {
        std::string bad = test_support::TextRecords({"x"}, test_support::Layout::kPadded);
        bad[0] = static_cast<char>(200);  // longer than a record can hold
        dir.Write("KAVRO.DAT", bad);
      }
    } else {
      dir.Write("KAVRO.DAT", test_support::TextRecords({"News"}, test_support::Layout::kPadded));
      if (c.end == End::kFailureReport) {
        ASSERT_EQ(::mkdir(dir.PathOf("Kavro3.dat").c_str(), 0700), 0);  // cannot be opened as a file
      } else {
        dir.Write("Kavro3.dat", test_support::ChanceRecord(2, test_support::Layout::kPadded));
      }
    }
    // The user's cursor: a steady block in green. Reported, then the
    // program (its pid noted), then reported again.
    const std::string script =
        "ulimit -c 0; printf '\\033[2 q\\033]12;rgb:00/c0/00\\007'; \"$1\" before; "
        "while [ ! -e go ]; do sleep 0.02; done; sh -c 'echo $$ > pid; exec \"$0\"' \"$0\"; \"$1\" after; "
        "exec sleep 60";
    XServer x;  // of its own: no window of the case before in the way
    ASSERT_EQ(x.why(), "");
    XTerminal terminal(x, kind, dir.path(), {"/bin/sh", "-c", script, c.program, CURSOR_REPORT_BINARY});
    ASSERT_TRUE(terminal.Focus());
    const std::optional<CursorReport> before = ReadReport(dir, "before");
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->told, kind.tellsCursor ? "style 2\ncolour rgb:0000/c0c0/0000\n" : "");
    EXPECT_EQ(NotASteadyGreenBlock(terminal, before->row, before->column), "") << "before";

    dir.Write("go", "");
    Program program(dir);
    ASSERT_TRUE(program.Started());
    switch (c.end) {
      case End::kNormal:
        if (config) {
          ASSERT_TRUE(program.Waiting());
          terminal.Type("x");
          terminal.Key("Return");
        }
        break;
      case End::kFailureReport:
        // "Hit any key to return to system"; KAVROCFG's wait has no bound.
        ASSERT_TRUE(config ? program.Waiting() : program.WaitingForTheReportsKey());
        terminal.Key("q");
        break;
      case End::kCrash:
        ASSERT_TRUE(program.Waiting());
        ::kill(std::atoi(dir.Read("pid").value_or("0").c_str()), SIGSEGV);
        break;
    }
    const std::optional<CursorReport> after = ReadReport(dir, "after");
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->told, before->told);
    EXPECT_EQ(NotASteadyGreenBlock(terminal, after->row, after->column), "") << "after";
  }
}

// rxvt shows blink as a bright background: the blanks after the poster's
// blinking line must still be black. Only there can this fail: xterm shows
// a blinking blank as a blank.
class BlinkAsBackgroundTest : public RealTerminalTest {};

TEST_P(BlinkAsBackgroundTest, PosterLeavesNoBlinkingBlank) {
  const TerminalKind& kind = GetParam();
  ScratchDir dir;
  dir.Write("KAVRO.DAT", test_support::TextRecords({"News"}, test_support::Layout::kPadded));
  dir.Write("Kavro3.dat", test_support::ChanceRecord(1, test_support::Layout::kPadded));  // posts
  XTerminal terminal(x_, kind, dir.path(),
                     {"/bin/sh", "-c", "\"$0\"; echo > done; exec sleep 60", KAVRO_BINARY});
  ASSERT_TRUE(terminal.Focus());
  ASSERT_TRUE(WaitFor([&] { return dir.Read("done").has_value(); }, 10s));
  std::string wrong = "no picture";
  WaitFor(
      [&] {
        const std::optional<Image> image = terminal.Capture();
        if (!image) return false;
        const Census line = Count(terminal, *image, 5, 1, 22);  // the hit line
        const Census after = Count(terminal, *image, 5, 23, 80);
        wrong =
            line.black == line.total ? "row 5 not drawn yet"
            : after.black != after.total
                ? "row 5 after the text: " + std::to_string(after.total - after.black) + " pixels not black"
                : "";
        return wrong.empty();
      },
      5s);
  EXPECT_EQ(wrong, "") << kind.name;
}

const auto kTerminalName = [](const testing::TestParamInfo<TerminalKind>& info) { return info.param.name; };
INSTANTIATE_TEST_SUITE_P(Terminals, RealTerminalTest, testing::Values(kXterm, kRxvt), kTerminalName);
INSTANTIATE_TEST_SUITE_P(Terminals, BlinkAsBackgroundTest, testing::Values(kRxvt), kTerminalName);

}  // namespace
