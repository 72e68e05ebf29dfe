#ifndef KAVRO_TESTS_SUPPORT_TERMINAL_MODES_H_
#define KAVRO_TESTS_SUPPORT_TERMINAL_MODES_H_

// Whether a program leaves the terminal's modes as it found them:
//
//   PtySession s(NotingModes(dir, {KAVROCFG_BINARY}), {.directory = dir.path()});
//   ... make the program end ...
//   ExpectModesRestored(s, dir);

#include <string>
#include <vector>

#include "tests/support/pty_session.h"
#include "tests/support/scratch_dir.h"

// Runs the command behind a shell that notes the terminal's modes in `dir`
// first and lets no crash leave a core file; `redirect` is put after the
// command.
std::vector<std::string> NotingModes(const test_support::ScratchDir& dir,
                                     const std::vector<std::string>& command,
                                     const std::string& redirect = "");

// The modes noted by NotingModes are back, the cursor is shown in the
// shape, blinking and colour it had before the program started, and what
// the program set of the Meta key's mode (which the emulator does not
// keep) was given back after it was last set; every OSC the program sent
// is followed by a sequence led by ESC.
void ExpectModesRestored(const PtySession& s, const test_support::ScratchDir& dir);

#endif  // KAVRO_TESTS_SUPPORT_TERMINAL_MODES_H_
