#ifndef KAVRO_COMMON_PROGRAM_H_
#define KAVRO_COMMON_PROGRAM_H_

#include <functional>
#include <string_view>

#include "common/text_console.h"

// Runs a program's main routine on a console wired to this process's
// standard input and output, and ends it the one way both programs end:
// files closed, the terminal as it was found, exit status 0.
int RunProgram(std::string_view moduleName, const std::function<void(TextConsole&)>& body);

#endif  // KAVRO_COMMON_PROGRAM_H_
