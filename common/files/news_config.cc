#include "common/files/news_config.h"

// Each operation hands its caller's place on to the record layer, so that a
// failure report names the step of the program that failed.

void NewsConfig::OpenDataFiles(DataFileSet which, Where where, bool lookOnly) {
  const auto open = lookOnly ? &LookAtRecordFile : &OpenRecordFile;
  messagesFile_ = open(kMessagesFileName, where);
  if (which == DataFileSet::kConfigProgram) guideMarkerFile_ = open(kGuideMarkerFileName, where);
  postingChanceFile_ = open(kPostingChanceFileName, where);
  if (which == DataFileSet::kConfigProgram) sysopNameFile_ = open(kSysopNameFileName, where);
}

void NewsConfig::LoadSettings(Where where) {
  sysopName = sysopNameFile_->ReadTextRecord(1, where);
  guideMarker = guideMarkerFile_->ReadTextRecord(1, where);
  postingChance = postingChanceFile_->ReadNumberRecord(1, where);
}

void NewsConfig::LoadPostingChance(Where where) {
  postingChance = postingChanceFile_->ReadNumberRecord(1, where);
}

void NewsConfig::LoadMessages(Where where) {
  for (int k = 1; k <= kMessageCount; ++k) messages[k - 1] = messagesFile_->ReadTextRecord(k, where);
}

void NewsConfig::SaveMessage(int k, std::string_view text, Where where) {
  messages[k - 1] = text;
  messagesFile_->WriteTextRecord(k, messages[k - 1], where);
}

void NewsConfig::SavePostingChance(float value, Where where) {
  postingChance = value;
  postingChanceFile_->WriteNumberRecord(1, postingChance, where);
}

void NewsConfig::SaveSysopName(std::string_view text, Where where) {
  sysopName = text;
  sysopNameFile_->WriteTextRecord(1, sysopName, where);
}

void NewsConfig::SaveGuideMarker(std::string_view text, Where where) {
  guideMarker = text;
  guideMarkerFile_->WriteTextRecord(1, guideMarker, where);
}
