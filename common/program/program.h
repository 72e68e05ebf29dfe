#ifndef KAVRO_COMMON_PROGRAM_PROGRAM_H_
#define KAVRO_COMMON_PROGRAM_PROGRAM_H_

#include <functional>
#include <string>
#include <string_view>

#include "common/console/text_console.h"
#include "common/files/fatal_error.h"

// Runs a program's main routine on a console wired to this process's
// standard input and output, and ends it the one way both programs end:
// files closed, the failure report if a Failure ended it, the terminal as
// it was found, exit status 0. moduleName is the name the report gives:
// "KAVROCFG", or "KAVRO" and three spaces.
int RunProgram(std::string_view moduleName, const std::function<void(TextConsole&)>& body);

// The failure report as standard output gets it:
//   CR LF <message> " in " "module " <module name> " at address " XXXX:XXXX CR LF
// where the module name is always 8 characters (a shorter one is filled
// with spaces).
std::string FailureReport(std::string_view moduleName, const Failure& failure);

// What the way out after a failure does on the display at hand.
struct FailureEnd {
  // Brings the screen up to date and gives the terminal back, so that the
  // report follows what the user last saw.
  std::function<void()> showScreen;
  // Standard input and output are both the terminal: only then does the
  // report ask for a key.
  bool asksForKey = false;
  // The short pause, the keys typed ahead dropped, one key, no echo.
  std::function<void()> waitForKey;
};

// Runs body on the console. A ProgramExit ends it quietly. A Failure ends
// it after every file it opened has been closed by its owner on the way
// up (a lock on the news file given back with it): then the screen is
// shown, the report written straight to standard output and, where `end`
// says so, "Hit any key to return to system" waits for one key.
void RunBody(std::string_view moduleName, TextConsole& console, const FailureEnd& end,
             const std::function<void(TextConsole&)>& body);

#endif  // KAVRO_COMMON_PROGRAM_PROGRAM_H_
