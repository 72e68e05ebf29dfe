#include "tests/support/x_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "tests/support/program_run.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono_literals::operator""ms;
using std::chrono_literals::operator""s;

const char* const kTools[] = {"Xvfb", "xterm", "urxvt", "xdotool", "xwd"};

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? end : end - start);
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

// What the X programs get on top of the test's environment: the display,
// no cookie file (the server takes its clients without one), and a UTF-8
// locale.
std::vector<std::string> XSettings(const std::string& display) {
  return {"DISPLAY=" + display, "XAUTHORITY=", "LC_ALL=C.UTF-8"};
}
std::vector<std::string> Environment(const std::string& display) {
  return test_support::ChildEnvironment(XSettings(display));
}

void Kill(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  const auto deadline = Clock::now() + 2s;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  pid = -1;
}

// Runs an X client to its end (killed after the timeout), its standard
// error dropped; its standard output, or nullopt when it failed.
std::optional<std::string> Run(const std::vector<std::string>& argv, const std::string& display,
                               std::chrono::milliseconds timeout = 5s) {
  std::vector<std::string> quiet = {"/bin/sh", "-c", "exec \"$@\" 2>/dev/null", "sh"};
  quiet.insert(quiet.end(), argv.begin(), argv.end());
  const test_support::RedirectedRun run =
      test_support::RunRedirected(quiet, "", "", timeout, XSettings(display));
  if (!run.finished || run.exitCode != 0) return std::nullopt;
  return run.output;
}

std::uint32_t Big32(const std::string& data, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(data[at + i]);
  return v;
}

int ShiftOf(std::uint32_t mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// An XWD file (xwd's own format: a big-endian header, a colour map, then
// the pixels) of a true-colour window, 24 or 32 bits a pixel.
std::optional<Image> ParseXwd(const std::string& data) {
  constexpr std::size_t kHeaderFields = 25;
  if (data.size() < kHeaderFields * 4) return std::nullopt;
  auto field = [&](int i) { return Big32(data, static_cast<std::size_t>(i) * 4); };
  const std::uint32_t headerSize = field(0), format = field(2), width = field(4), height = field(5);
  const std::uint32_t byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12);
  const std::uint32_t redMask = field(14), greenMask = field(15), blueMask = field(16), colors = field(19);
  constexpr std::uint32_t kZPixmap = 2;
  if (format != kZPixmap || (bitsPerPixel != 32 && bitsPerPixel != 24) || width == 0 || height == 0) {
    return std::nullopt;
  }
  const std::size_t start = headerSize + static_cast<std::size_t>(colors) * 12;
  if (data.size() < start + static_cast<std::size_t>(bytesPerLine) * height) return std::nullopt;
  Image image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.pixels.reserve(static_cast<std::size_t>(width) * height);
  const std::size_t bytes = bitsPerPixel / 8;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t at = start + static_cast<std::size_t>(y) * bytesPerLine + x * bytes;
      std::uint32_t v = 0;
      for (std::size_t i = 0; i < bytes; ++i) {
        const std::uint32_t b = static_cast<unsigned char>(data[at + i]);
        v = byteOrder == 0 ? v | b << (8 * i) : v << 8 | b;  // LSBFirst or MSBFirst
      }
      const std::uint32_t r = (v & redMask) >> ShiftOf(redMask);
      const std::uint32_t g = (v & greenMask) >> ShiftOf(greenMask);
      const std::uint32_t b = (v & blueMask) >> ShiftOf(blueMask);
      image.pixels.push_back(r << 16 | g << 8 | b);
    }
  }
  return image;
}

}  // namespace

const TerminalKind kXterm = {"xterm", "xterm", "xterm", {}, true};
const TerminalKind kRxvt = {"rxvt", "urxvt", "urxvt", {"+sb"}, false};

void PrintTo(const TerminalKind& kind, std::ostream* os) { *os << kind.name; }

std::string MissingXTools() {
  std::string missing;
  for (const char* tool : kTools) {
    if (!OnPath(tool)) missing += (missing.empty() ? "" : ", ") + std::string(tool);
  }
  return missing;
}

XServer::XServer() {
  if (const std::string missing = MissingXTools(); !missing.empty()) {
    why_ = "not installed: " + missing;
    return;
  }
  // Xvfb picks a free display and tells its number through -displayfd.
  int ready[2];
  if (::pipe(ready) != 0) {
    why_ = "no pipe";
    return;
  }
  ::fcntl(ready[0], F_SETFD, FD_CLOEXEC);
  const std::vector<std::string> env = Environment(":0");
  pid_ = ::fork();
  if (pid_ == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    test_support::ExecProgram({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", "1024x768x24",
                               "-nolisten", "tcp", "-noreset"},
                              "", env);
  }
  ::close(ready[1]);
  std::string number;
  const auto deadline = Clock::now() + 10s;
  char buffer[32];
  while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
    pollfd p{ready[0], POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = ::read(ready[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(ready[0]);
  if (number.find('\n') == std::string::npos) {
    why_ = "Xvfb did not start";
    Kill(pid_);
    return;
  }
  display_ = ":" + number.substr(0, number.find('\n'));
}

XServer::~XServer() { Kill(pid_); }

XTerminal::XTerminal(const XServer& server, const TerminalKind& kind, const std::string& directory,
                     const std::vector<std::string>& command)
    : server_(server), kind_(kind) {
  std::vector<std::string> argv = {kind.program, "-geometry", "80x25+0+0"};
  argv.insert(argv.end(), kind.options.begin(), kind.options.end());
  argv.push_back("-e");
  argv.insert(argv.end(), command.begin(), command.end());
  const std::vector<std::string> env = Environment(server.display());
  pid_ = ::fork();
  if (pid_ == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::setsid();
    test_support::ExecProgram(argv, directory, env);
  }
}

XTerminal::~XTerminal() { Kill(pid_); }

bool XTerminal::Focus() {
  const auto deadline = Clock::now() + 10s;
  while (window_.empty() && Clock::now() < deadline) {
    const std::optional<std::string> found =
        Run({"xdotool", "search", "--onlyvisible", "--class", kind_.windowClass}, server_.display());
    if (found && !found->empty()) {
      window_ = found->substr(0, found->find('\n'));
    } else {
      std::this_thread::sleep_for(20ms);
    }
  }
  if (window_.empty()) return false;
  // The pointer inside the window, the focus on it: xterm takes keys only
  // through the focus, and ignores events sent to a window directly.
  return Run({"xdotool", "mousemove", "--sync", "40", "40"}, server_.display()).has_value() &&
         Run({"xdotool", "windowfocus", "--sync", window_}, server_.display()).has_value();
}

bool XTerminal::Key(const std::string& keys) const {
  return Run({"xdotool", "key", keys}, server_.display()).has_value();
}

bool XTerminal::Type(const std::string& utf8) const {
  return Run({"xdotool", "type", "--delay", "1", utf8}, server_.display()).has_value();
}

std::optional<Image> XTerminal::Capture() const {
  if (window_.empty()) return std::nullopt;
  const std::optional<std::string> xwd = Run({"xwd", "-silent", "-id", window_}, server_.display());
  if (!xwd) return std::nullopt;
  return ParseXwd(*xwd);
}

bool XTerminal::Size(int& width, int& height) const {
  const std::optional<std::string> shell =
      Run({"xdotool", "getwindowgeometry", "--shell", window_}, server_.display());
  if (!shell) return false;
  const std::size_t w = shell->find("WIDTH="), h = shell->find("HEIGHT=");
  if (w == std::string::npos || h == std::string::npos) return false;
  width = std::atoi(shell->c_str() + w + 6);
  height = std::atoi(shell->c_str() + h + 7);
  return width > 0 && height > 0;
}

bool XTerminal::Resize(int width, int height) const {
  return Run({"xdotool", "windowsize", "--sync", window_, std::to_string(width), std::to_string(height)},
             server_.display())
      .has_value();
}

XTerminal::Box XTerminal::Cell(const Image& image, int row, int column) const {
  // The window's border and the terminal's inner one around the 80x25
  // cells: what divides the picture evenly (1 and 2 pixels by default).
  int border = 3;
  for (int b = 0; b <= 10; ++b) {
    if ((image.width - 2 * b) % 80 == 0 && (image.height - 2 * b) % 25 == 0) {
      border = b;
      break;
    }
  }
  const int width = (image.width - 2 * border) / 80;
  const int height = (image.height - 2 * border) / 25;
  return {border + (column - 1) * width, border + (row - 1) * height, width, height};
}

bool XTerminal::WaitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (pid_ > 0) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return true;
    }
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}
