#include "config/guide.h"

// Provisional: the pages come with the guide's own change.
GuideResult RunGuide(TextConsole&, NewsConfig& config) {
  config.guideMarker = "JUICY!!";
  config.SaveGuideMarker();
  return GuideResult::kFinished;
}
