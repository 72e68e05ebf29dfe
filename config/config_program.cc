#include "config/config_program.h"

#include "common/news_config.h"

void RunConfigProgram(TextConsole& console) {
  NewsConfig config;
  config.OpenDataFiles(DataFileSet::kConfigProgram);
  config.LoadSettings();
  console.ClearScreen();
}
