#include "config/config_program.h"

#include "common/files/news_config.h"
#include "config/guide.h"
#include "config/main_menu.h"

namespace {

// The steps' places in the failure report, as their addresses have always
// been (FrozenAddress).
constexpr FrozenAddress kOpeningDataFiles{"config_program.cc", 0x09};
constexpr FrozenAddress kReadingSettings{"config_program.cc", 0x0A};

}  // namespace

void RunConfigProgram(TextConsole& console) {
  ConfigProgramSettings config(kOpeningDataFiles);
  config.LoadSettings(kReadingSettings);
  // Only an empty marker means the guide was never read to its end. A
  // script's answers are meant for the menu, not for the guide's waits, so
  // it is left for the first start on a terminal (H still shows it).
  if (config.guideMarker.empty() && !console.scripted() &&
      RunGuide(console, config) == GuideResult::kDeclined)
    return;
  RunMainMenu(console, config);
}
