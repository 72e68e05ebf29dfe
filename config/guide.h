#ifndef KAVRO_CONFIG_GUIDE_H_
#define KAVRO_CONFIG_GUIDE_H_

#include "common/console/text_console.h"
#include "common/files/news_config.h"

enum class GuideResult {
  kFinished,  // read to its end; the marker is stored
  kDeclined,  // "n" or "N" to the opening question: the program ends
};

// The opening question and the five help pages; on reaching the end sets
// the guide marker to "JUICY!!" and stores it.
GuideResult RunGuide(TextConsole& console, ConfigProgramSettings& config);

#endif  // KAVRO_CONFIG_GUIDE_H_
