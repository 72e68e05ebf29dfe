#ifndef KAVRO_COMMON_CONSOLE_PROGRAM_EXIT_H_
#define KAVRO_COMMON_CONSOLE_PROGRAM_EXIT_H_

// Thrown to end the program at once (Ctrl+C, end of input, hang-up). The
// program's top (RunProgram) catches it, so every file is closed by its
// owner and the terminal restored on the way out. The exit status is
// always 0.
struct ProgramExit {};

#endif  // KAVRO_COMMON_CONSOLE_PROGRAM_EXIT_H_
