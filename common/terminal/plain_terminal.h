#ifndef KAVRO_COMMON_TERMINAL_PLAIN_TERMINAL_H_
#define KAVRO_COMMON_TERMINAL_PLAIN_TERMINAL_H_

// What plain I/O (common/plain/plain_io.h) asks of a POSIX terminal left in
// its own line mode.

// Standard input is such a terminal (standard output is not one): Ctrl+C,
// which the terminal turns into an interrupt signal, is taken as the Break
// key (PlainKeys::Interrupt). Lasts for the rest of the program.
void TakeInterruptAsBreak();

// Standard input is a terminal that echoes what is typed, and standard
// output is that terminal too: an answer shows there as it is typed.
bool AnswersShownByTerminal(int in, int out);

#endif  // KAVRO_COMMON_TERMINAL_PLAIN_TERMINAL_H_
