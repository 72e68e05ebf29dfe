#ifndef KAVRO_CONFIG_MENU_COMMANDS_H_
#define KAVRO_CONFIG_MENU_COMMANDS_H_

#include "common/console/text_console.h"
#include "common/files/news_config.h"

// The commands the main menu hands a choice to. Each replacing command reads
// one field and stores it at once; the menu is drawn again afterwards.

// A to G: k is 1 for A up to 7 for G.
void EditMessage(TextConsole& console, ConfigProgramSettings& config, int k);
// Q.
void ChangePostingChance(TextConsole& console, ConfigProgramSettings& config);
// Z.
void EnterSysopName(TextConsole& console, ConfigProgramSettings& config);
// X: the exit screen. Stores nothing; the program ends after it.
void ShowExitScreen(TextConsole& console);

#endif  // KAVRO_CONFIG_MENU_COMMANDS_H_
