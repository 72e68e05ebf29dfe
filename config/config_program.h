#ifndef KAVRO_CONFIG_CONFIG_PROGRAM_H_
#define KAVRO_CONFIG_CONFIG_PROGRAM_H_

#include "common/console/text_console.h"

// KAVROCFG from start to end: open the data files, load the settings, run
// the guide when its marker is empty (unless the answers are scripted),
// then the main menu until X.
void RunConfigProgram(TextConsole& console);

#endif  // KAVRO_CONFIG_CONFIG_PROGRAM_H_
