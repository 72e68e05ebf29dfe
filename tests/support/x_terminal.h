#ifndef KAVRO_TESTS_SUPPORT_X_TERMINAL_H_
#define KAVRO_TESTS_SUPPORT_X_TERMINAL_H_

// Real terminal emulators (xterm, rxvt-unicode) on a virtual X server
// (Xvfb), driven by real key presses (xdotool, through the X server's test
// extension, which xterm takes as it takes a keyboard) and read back by
// their pixels (xwd).
//
//   XServer x;                                   // its own display
//   if (!x.why().empty()) ... cannot run here ...
//   XTerminal t(x, kXterm, dir.path(), {KAVROCFG_BINARY});
//   ASSERT_TRUE(t.Focus());                      // the window, focused
//   t.Key("Return");                             // an X keysym name
//   const std::optional<Image> shot = t.Capture();
//
// Every wait polls with a limit; none sleeps a fixed time.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// What the tests need installed: the X server, the two terminals, xdotool
// and xwd. Empty when all are there, else which are missing.
std::string MissingXTools();

// An Xvfb server on a display of its own, ended with the object.
class XServer {
 public:
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // Empty once the server runs, else why it does not.
  const std::string& why() const { return why_; }
  // ":N"
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string why_;
};

struct TerminalKind {
  const char* name;
  const char* program;
  const char* windowClass;  // as xdotool searches for it
  std::vector<std::string> options;
  // Whether it tells its cursor's style and colour when asked (DECRQSS,
  // OSC 12): xterm does, rxvt-unicode tells neither.
  bool tellsCursor;
};

// xterm in UTF-8, as Debian configures it (Meta sends 8-bit characters
// until a program asks for ESC); rxvt-unicode in its stock colours, black
// on white, without its scroll bar.
extern const TerminalKind kXterm;
extern const TerminalKind kRxvt;
// Test names and messages name the terminal.
void PrintTo(const TerminalKind& kind, std::ostream* os);

// An RGB picture of a window: 0xRRGGBB per pixel, row by row.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// One terminal window, 80x25 at the top left of the screen, running the
// command in the directory under a UTF-8 locale; it goes when the command
// ends, or is killed with the object.
class XTerminal {
 public:
  XTerminal(const XServer& server, const TerminalKind& kind, const std::string& directory,
            const std::vector<std::string>& command);
  ~XTerminal();
  XTerminal(const XTerminal&) = delete;
  XTerminal& operator=(const XTerminal&) = delete;

  // Finds the window and gives it the keyboard's focus. False when it did
  // not appear in time.
  bool Focus();
  // Presses and releases a key (an X keysym name, with modifiers as in
  // "alt+b" or "ctrl+Left"), or types a text of characters.
  bool Key(const std::string& keys) const;
  bool Type(const std::string& utf8) const;
  // The window's pixels now.
  std::optional<Image> Capture() const;
  // The window's size in pixels, as the user drags it; false when the
  // window manager's part (done here by xdotool) failed.
  bool Size(int& width, int& height) const;
  bool Resize(int width, int height) const;
  // The text area's cell of a row and column (from 1): its pixels' box.
  struct Box {
    int left, top, width, height;
  };
  Box Cell(const Image& image, int row, int column) const;

  bool WaitForExit(std::chrono::milliseconds timeout);

 private:
  const XServer& server_;
  const TerminalKind& kind_;
  pid_t pid_ = -1;
  std::string window_;
};

#endif  // KAVRO_TESTS_SUPPORT_X_TERMINAL_H_
