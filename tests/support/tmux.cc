#include "tests/support/tmux.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace {

// Until `done`, or for 10 s; whether it came to hold.
bool Within10s(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ::usleep(25'000);
  }
  return true;
}

}  // namespace

Tmux::Tmux() : server_("kavro-test-" + std::to_string(::getpid())) {}

Tmux::~Tmux() { Run("kill-server"); }

std::string Tmux::Run(const std::string& args) const {
  std::string out;
  FILE* p = ::popen(("tmux -L " + server_ + " -f /dev/null " + args + " 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  ::pclose(p);
  return out;
}

std::unique_ptr<TerminalScreen> Tmux::Shown(int rows, int columns) const {
  std::string capture = Run("capture-pane -p -e -N -t 0");
  auto shown = std::make_unique<TerminalScreen>(rows, columns);
  std::string fed;
  if (!capture.empty() && capture.back() == '\n')
    capture.pop_back();  // a line feed on the last row would scroll
  for (char c : capture) {
    if (c == '\n') fed += "\r";
    fed += c;
  }
  shown->Feed(fed);
  return shown;
}

void Tmux::ShownByAnother(const std::string& bytes) const {
  std::string tty = Run("display-message -p -t 0 '#{pane_tty}'");
  if (!tty.empty() && tty.back() == '\n') tty.pop_back();
  const int fd = ::open(tty.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  const std::string framed =
      "\x1b"
      "7" +
      bytes +
      "\x1b"
      "8";
  [[maybe_unused]] const ssize_t n = ::write(fd, framed.data(), framed.size());
  ::close(fd);
}

bool Tmux::WaitUntilShown(int rows, int columns,
                          const std::function<bool(const TerminalScreen&)>& done) const {
  return Within10s([&] { return done(*Shown(rows, columns)); });
}

bool Tmux::WaitForText(std::string_view text) const {
  return Within10s([&] { return Run("capture-pane -p -t 0").find(text) != std::string::npos; });
}

bool Tmux::WaitForMenu() const {
  return Within10s([&] {
    return Run("capture-pane -p -t 0").find("Z) Enter your Name.") != std::string::npos &&
           Run("display-message -p -t 0 '#{cursor_y} #{cursor_x} #{cursor_flag}'") == "17 2 1\n";
  });
}
