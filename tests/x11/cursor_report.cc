// What the terminal it runs in tells of its cursor, for the tests of the
// cursor the programs give back: cursor_report FILE asks the terminal (on
// /dev/tty, in raw mode) for its cursor's style (DECRQSS for DECSCUSR), its
// colour (OSC 12), the cursor's place (DSR) and the device attributes,
// which end the answers, and writes what came, one line each, to FILE:
//   style <DECSCUSR parameter>     where the terminal told it
//   colour <as OSC 12 names it>    where the terminal told it
//   place <row> <column>
// The file appears whole (written aside, then renamed), once the device
// attributes came or 3 s passed (then with a line "incomplete").
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int tty = ::open("/dev/tty", O_RDWR);
  if (tty < 0) return 1;
  termios saved;
  if (::tcgetattr(tty, &saved) != 0) return 1;
  termios raw = saved;
  ::cfmakeraw(&raw);
  ::tcsetattr(tty, TCSANOW, &raw);
  const std::string questions = "\x1bP$q q\x1b\\\x1b]12;?\a\x1b[6n\x1b[c";
  if (::write(tty, questions.data(), questions.size()) != static_cast<ssize_t>(questions.size())) return 1;
  std::string answers;
  bool complete = false;
  for (int waited = 0; !complete && waited < 3000; waited += 100) {
    pollfd p{tty, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t n = ::read(tty, buffer, sizeof buffer);
    if (n <= 0) break;
    answers.append(buffer, static_cast<std::size_t>(n));
    // The device attributes: CSI ? ... c.
    const std::size_t at = answers.find("\x1b[?");
    complete = at != std::string::npos && answers.find('c', at) != std::string::npos;
  }
  ::tcsetattr(tty, TCSANOW, &saved);

  // The text between a start and the first of the ends after it.
  auto between = [&](std::string_view start, std::string_view ends) -> std::string {
    const std::size_t at = answers.find(start);
    if (at == std::string::npos) return "";
    const std::size_t from = at + start.size();
    const std::size_t end = answers.find_first_of(ends, from);
    return end == std::string::npos ? "" : answers.substr(from, end - from);
  };
  std::string report;
  // DECRPSS: 1 $ r (0 $ r in DEC's own) and the setting, "2 q".
  for (std::string_view valid : {"\x1bP1$r", "\x1bP0$r"}) {
    const std::string setting = between(valid, "\x1b");
    if (setting.size() > 2 && setting.ends_with(" q"))
      report += "style " + setting.substr(0, setting.size() - 2) + "\n";
  }
  if (const std::string colour = between("\x1b]12;", std::string_view("\a\x1b", 2)); !colour.empty()) {
    report += "colour " + colour + "\n";
  }
  // The cursor's place: CSI row ; column R, after the questions' other answers.
  for (std::size_t at = answers.find("\x1b["); at != std::string::npos; at = answers.find("\x1b[", at + 1)) {
    int row = 0, column = 0;
    char final = 0;
    if (std::sscanf(answers.c_str() + at, "\x1b[%d;%d%c", &row, &column, &final) == 3 && final == 'R') {
      report += "place " + std::to_string(row) + " " + std::to_string(column) + "\n";
      break;
    }
  }
  if (!complete) report += "incomplete\n";
  const std::string aside = std::string(argv[1]) + ".part";
  FILE* file = std::fopen(aside.c_str(), "w");
  if (!file) return 1;
  std::fputs(report.c_str(), file);
  std::fclose(file);
  return std::rename(aside.c_str(), argv[1]) == 0 ? 0 : 1;
}
