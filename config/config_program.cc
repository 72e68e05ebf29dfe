#include "config/config_program.h"

#include "common/files/news_config.h"
#include "config/guide.h"
#include "config/main_menu.h"

void RunConfigProgram(TextConsole& console) {
  ConfigProgramSettings config;
  config.OpenDataFiles();
  config.LoadSettings();
  // Only an empty marker means the guide was never read to its end. A
  // script's answers are meant for the menu, not for the guide's waits, so
  // it is left for the first start on a terminal (H still shows it).
  if (config.guideMarker.empty() && !console.scripted() &&
      RunGuide(console, config) == GuideResult::kDeclined)
    return;
  RunMainMenu(console, config);
}
