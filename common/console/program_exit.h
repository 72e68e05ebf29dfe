#ifndef KAVRO_COMMON_CONSOLE_PROGRAM_EXIT_H_
#define KAVRO_COMMON_CONSOLE_PROGRAM_EXIT_H_

#include <string>

// Thrown to end the program at once (Ctrl+C, end of input, hang-up). The
// program's top (RunProgram) catches it, so every file is closed by its
// owner and the terminal restored on the way out. The exit status is 0.
struct ProgramExit {};

// Thrown when an answer from a script is refused ("Redo from start",
// "Overflow"): asking again would take the script's next line, meant for
// the next question, as this answer. The program's top ends the run as for
// ProgramExit, then names the line and the reason on standard error; the
// exit status is 1.
struct RefusedAnswer {
  int line = 0;        // of the input, counted from 1
  std::string answer;  // "Redo from start" or "Overflow", as the screen says it
  std::string reason;  // why, in words for the one who wrote the script
};

#endif  // KAVRO_COMMON_CONSOLE_PROGRAM_EXIT_H_
