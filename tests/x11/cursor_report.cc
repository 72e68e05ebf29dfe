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
#include <regex>
#include <string>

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
  const std::regex attributes("\x1b\\[\\?[0-9;]*c");
  bool complete = false;
  for (int waited = 0; !complete && waited < 3000; waited += 100) {
    pollfd p{tty, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t n = ::read(tty, buffer, sizeof buffer);
    if (n <= 0) break;
    answers.append(buffer, static_cast<std::size_t>(n));
    complete = std::regex_search(answers, attributes);
  }
  ::tcsetattr(tty, TCSANOW, &saved);

  std::string report;
  std::smatch m;
  if (std::regex_search(answers, m, std::regex("\x1bP[01]\\$r([0-9]+) q\x1b\\\\"))) {
    report += "style " + m[1].str() + "\n";
  }
  if (std::regex_search(answers, m, std::regex("\x1b\\]12;([^\a\x1b]*)(\a|\x1b\\\\)"))) {
    report += "colour " + m[1].str() + "\n";
  }
  if (std::regex_search(answers, m, std::regex("\x1b\\[([0-9]+);([0-9]+)R"))) {
    report += "place " + m[1].str() + " " + m[2].str() + "\n";
  }
  if (!complete) report += "incomplete\n";
  const std::string aside = std::string(argv[1]) + ".part";
  FILE* file = std::fopen(aside.c_str(), "w");
  if (!file) return 1;
  std::fputs(report.c_str(), file);
  std::fclose(file);
  return std::rename(aside.c_str(), argv[1]) == 0 ? 0 : 1;
}
