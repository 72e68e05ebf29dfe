#include "common/files/news_config.h"

// Each operation hands its caller's place on to the record layer, so that a
// failure report names the step of the program that failed.

namespace {

void ReadMessages(RecordFile& file, NewsMessages& messages, const FailurePlace& where) {
  for (int k = 1; k <= kMessageCount; ++k) messages[k - 1] = file.ReadTextRecord(k, where);
}

}  // namespace

ConfigProgramSettings::ConfigProgramSettings(Where where)
    : messagesFile_(OpenRecordFile(kMessagesFileName, where)),
      guideMarkerFile_(OpenRecordFile(kGuideMarkerFileName, where)),
      postingChanceFile_(OpenRecordFile(kPostingChanceFileName, where)),
      sysopNameFile_(OpenRecordFile(kSysopNameFileName, where)) {}

void ConfigProgramSettings::LoadSettings(Where where) {
  sysopName = sysopNameFile_.ReadTextRecord(1, where);
  guideMarker = guideMarkerFile_.ReadTextRecord(1, where);
  postingChance = postingChanceFile_.ReadNumberRecord(1, where);
}

void ConfigProgramSettings::LoadMessages(Where where) { ReadMessages(messagesFile_, messages, where); }

void ConfigProgramSettings::SaveMessage(int k, std::string_view text, Where where) {
  messages[k - 1] = text;
  messagesFile_.WriteTextRecord(k, messages[k - 1], where);
}

void ConfigProgramSettings::SavePostingChance(float value, Where where) {
  postingChance = value;
  postingChanceFile_.WriteNumberRecord(1, postingChance, where);
}

void ConfigProgramSettings::SaveSysopName(std::string_view text, Where where) {
  sysopName = text;
  sysopNameFile_.WriteTextRecord(1, sysopName, where);
}

void ConfigProgramSettings::SaveGuideMarker(std::string_view text, Where where) {
  guideMarker = text;
  guideMarkerFile_.WriteTextRecord(1, guideMarker, where);
}

PosterSettings::PosterSettings(Opening open, Where where)
    : messagesFile_(open(kMessagesFileName, where)),
      postingChanceFile_(open(kPostingChanceFileName, where)) {}

void PosterSettings::LoadPostingChance(Where where) {
  postingChance = postingChanceFile_.ReadNumberRecord(1, where);
}

void PosterSettings::LoadMessages(Where where) { ReadMessages(messagesFile_, messages, where); }

std::vector<std::string> PosterSettings::FilesMade() const {
  std::vector<std::string> made;
  for (const RecordFile* file : {&messagesFile_, &postingChanceFile_}) {
    if (file->made()) made.push_back(file->name());
  }
  return made;
}
