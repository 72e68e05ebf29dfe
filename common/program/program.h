#ifndef KAVRO_COMMON_PROGRAM_PROGRAM_H_
#define KAVRO_COMMON_PROGRAM_PROGRAM_H_

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "common/console/back_end.h"
#include "common/console/console_io.h"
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

// The failure report:
//   <line end> <message> " in " "module " <module name> " at address " XXXX:XXXX <line end>
// where the module name is always 8 characters (a shorter one is filled
// with spaces). On a screen the line ends are CR LF, as the system has
// always drawn the report; in plain output they are the output's own
// (kLineEnd), so that a log has one line end throughout.
std::string FailureReport(std::string_view moduleName, const Failure& failure,
                          std::string_view lineEnd = "\r\n");

// What a sysop can act on: the file as it was opened, the system's reason,
// the rule that refused (in parentheses after the reason, alone where the
// program refused by itself), each part left out where it is not known:
//   lognow.txt: Resource temporarily unavailable (held by another
//   program's lock for 2 s)
// A screen shows it on the row under the report.
std::string FailureCauseText(const FailureCause& cause);

// The failure's one line for a log, a journal or a pipe: the program, the
// cause, then the report as one line:
//   KAVRO: lognow.txt: Resource temporarily unavailable (held by another
//   program's lock for 2 s) - Permission denied in module KAVRO    at address 535B:0041
// Standard error gets it; where standard output is the same place (2>&1,
// a journal) it stands there in the report's place, so that each failure
// is one line there, as each run's outcome is.
std::string FailureDiagnostic(const ProgramDescription& program, const Failure& failure);

// Runs body on the back end's console and gives the exit status; the back
// end is given back in its own order, only the points of the way out are
// chosen here. A ProgramExit or the end of body ends it quietly (0). A
// Failure ends it after every file it opened has been closed by its owner
// on the way up (a lock on the news file given back with it): then the
// screen is given back (BackEnd::ReleaseScreen), the report written straight
// to standard output as the back end's streams take it (on a screen with
// the cause on the row below it), the failure's one line to standard error
// where they say so, and on a keyboard's screen "Hit any key to return to
// system" waits for one key after a short pause, so that a key already on
// its way is not taken for the answer, and for no longer than the
// program's bound (ProgramDescription::reportKeyWaitSeconds) (1). A
// RefusedAnswer ends it as a ProgramExit does, once the screen and then
// everything is given back, with its line on standard error (1). Standard
// error's lines are dated where it is a file. Last, everything is given
// back (BackEnd::Leave) and the lines kept for below the screen are
// written: the run's outcome on a screen too.
int RunOn(BackEnd& backEnd, Clock& clock, const ProgramDescription& program,
          const std::function<void(TextConsole&)>& body);

// What the system's wiring gives the shared run (program.cc on POSIX,
// program_windows.cc on Windows): the standard streams made safe, and the
// back end for them.
using RunOnBackEnd = std::function<int(BackEnd&)>;
struct SystemWiring {
  // Before any file is opened, so that no data file takes a closed
  // stream's number.
  void (*secureStandardStreams)();
  // Runs `run` on the back end for this process's standard streams, made
  // for the program, and gives its status.
  int (*onStandardStreams)(const ProgramDescription& program, Clock& clock, const RunOnBackEnd& run);
};
// RunProgram once the arguments (those after the program's own name) are
// UTF-8: the command line taken first (--help, --version and a usage error
// touch no file, and a game directory named is entered before any is
// opened), then body run on the system's back end (RunOn).
int RunProgram(const ProgramDescription& program, std::span<const std::string_view> arguments,
               const SystemWiring& system, const ProgramBody& body);

#endif  // KAVRO_COMMON_PROGRAM_PROGRAM_H_
