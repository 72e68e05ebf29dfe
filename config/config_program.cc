#include "config/config_program.h"

#include "common/files/news_config.h"
#include "config/guide.h"
#include "config/main_menu.h"

void RunConfigProgram(TextConsole& console) {
  ConfigProgramSettings config;
  config.OpenDataFiles();
  config.LoadSettings();
  // Only an empty marker means the guide was never read to its end.
  if (config.guideMarker.empty() && RunGuide(console, config) == GuideResult::kDeclined) return;
  RunMainMenu(console, config);
}
