#ifndef KAVRO_CONFIG_MAIN_MENU_H_
#define KAVRO_CONFIG_MAIN_MENU_H_

#include <string>
#include <string_view>

#include "common/console/text_console.h"
#include "common/files/news_config.h"

// What a line typed at the main menu asks for.
struct MenuCommand {
  enum class Kind { kNone, kEditMessage, kPostingChance, kSysopName, kGuide, kExit };
  Kind kind = Kind::kNone;
  int message = 0;  // 1 for A up to 7 for G, with kEditMessage
  bool operator==(const MenuCommand&) const = default;
};

// One letter, either case; anything else, the empty line included, names
// no command. The console has already cut the blanks around the entry.
MenuCommand ParseMenuChoice(std::string_view choice);

// Draws the whole menu: re-reads the seven messages from their file, plays
// the four tones, and leaves the letters in yellow.
void DrawMainMenu(TextConsole& console, ConfigProgramSettings& config);

// The typed choice, read at row 18 with the empty prompt.
std::string ReadMenuChoice(TextConsole& console);

// Draws the menu and runs what the sysop chooses, again and again, until
// the exit screen has been shown or the guide's opening question was
// answered no. Returns then; the program ends.
void RunMainMenu(TextConsole& console, ConfigProgramSettings& config);

#endif  // KAVRO_CONFIG_MAIN_MENU_H_
