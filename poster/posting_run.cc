#include "poster/posting_run.h"

#include "common/news_config.h"

void RunPoster(TextConsole& console) {
  NewsConfig config;
  config.OpenDataFiles(DataFileSet::kPoster);
  config.LoadPostingChance();
  console.ClearScreen();
}
