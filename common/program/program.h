#ifndef KAVRO_COMMON_PROGRAM_PROGRAM_H_
#define KAVRO_COMMON_PROGRAM_PROGRAM_H_

#include <functional>
#include <string>
#include <string_view>

#include "common/console/program_exit.h"
#include "common/console/text_console.h"
#include "common/files/fatal_error.h"
#include "common/program/command_line.h"
#include "common/program/program_description.h"

// Takes the command line (command_line.h) by the program's description,
// then runs its main routine on a console wired to this process's standard
// input and output, and ends it the one way every program ends: files
// closed, the failure report if a Failure ended it, the terminal as it was
// found. The exit status: 0; 1 after a failure report or when a scripted
// answer was refused (RefusedAnswer); 2 for a usage error.
// On Windows the arguments as wmain gets them, in UTF-16, so that a folder
// named in any script comes through, not only in the ANSI code page's.
#ifdef _WIN32
using ProgramArgument = wchar_t;
#else
using ProgramArgument = char;
#endif
// The main routine, with the command line it was given (its options).
using ProgramBody = std::function<void(TextConsole&, const CommandLine&)>;
int RunProgram(const ProgramDescription& program, int argc, const ProgramArgument* const* argv,
               const ProgramBody& body);

constexpr int kRefusedAnswerStatus = 1;
// After a failure report: a scheduler or a script sees the run failed.
constexpr int kFailureStatus = 1;

// The line standard error gets for a refused scripted answer:
//   <program>: input line <n>: <answer> (<reason>)
std::string RefusedAnswerMessage(std::string_view programName, const RefusedAnswer& refused);

// The failure report as standard output gets it:
//   CR LF <message> " in " "module " <module name> " at address " XXXX:XXXX CR LF
// where the module name is always 8 characters (a shorter one is filled
// with spaces).
std::string FailureReport(std::string_view moduleName, const Failure& failure);

// The line standard error gets for a failure, one a sysop can act on from a
// log or a journal: the program, the file as it was opened, the system's
// reason, the rule that refused (in parentheses after the reason, alone
// where the program refused by itself), then the report as one line:
//   KAVRO: lognow.txt: Resource temporarily unavailable (held by another
//   program's lock for 2 s) - Permission denied in module KAVRO    at address 535B:0041
// Parts of the cause that are not known are left out with their ": ".
std::string FailureDiagnostic(const ProgramDescription& program, const Failure& failure);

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
  // Standard error is another file than the one that shows the screen (a
  // log, a journal, a pipe): it gets the report's diagnostic line
  // (FailureDiagnostic).
  bool reportsOnStandardError = false;
  // After showScreen, the terminal's modes given back as well, where the
  // program took them: a line for standard error, which may be the same
  // terminal, then gets the terminal's own line ends (a line feed that goes
  // back to the left), and the shell's next line starts on a row of its own.
  std::function<void()> leaveTerminal = nullptr;
};

// Runs body on the console and gives the exit status. A ProgramExit ends it
// quietly (0). A Failure ends it after every file it opened has been closed
// by its owner on the way up (a lock on the news file given back with it):
// then the screen is shown, the report written straight to standard output
// and, where `end` says so, its diagnostic line to standard error, and "Hit
// any key to return to system" waits for one key (1). A RefusedAnswer ends it as a
// ProgramExit does, once the screen is shown and the terminal left, with
// its line on standard error (1).
int RunBody(const ProgramDescription& program, TextConsole& console, const FailureEnd& end,
            const std::function<void(TextConsole&)>& body);

#endif  // KAVRO_COMMON_PROGRAM_PROGRAM_H_
