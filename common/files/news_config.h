#ifndef KAVRO_COMMON_FILES_NEWS_CONFIG_H_
#define KAVRO_COMMON_FILES_NEWS_CONFIG_H_

#include <array>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "common/files/record_file.h"

inline constexpr char kMessagesFileName[] = "KAVRO.DAT";
inline constexpr char kGuideMarkerFileName[] = "Kavro2.Dat";
inline constexpr char kPostingChanceFileName[] = "Kavro3.dat";
inline constexpr char kSysopNameFileName[] = "Kavro4.dat";
inline constexpr int kMessageCount = 7;

// The shared settings in memory, with the data files they live in. Each
// field holds what was last read from its record or is about to be
// written to it. A program holds the settings of its own kind below, which
// reach only the files that program opens: the operations are shared here,
// and each kind makes public those its program may call.
class NewsConfig {
 public:
  // A step's place in the failure report (FailurePlace): the caller's,
  // unless the caller names its own.
  using Where = FailurePlace;

  // messages[0] is message 1 (menu letter A) ... messages[6] message 7 (G).
  std::array<std::string, kMessageCount> messages;
  std::string guideMarker;
  float postingChance = 0;
  std::string sysopName;

 protected:
  // Which data files a program opens: KAVROCFG all four, KAVRO two of them.
  enum class DataFileSet { kConfigProgram, kPoster };

  NewsConfig() = default;

  // lookOnly: for a run that changes nothing (LookAtRecordFile).
  void OpenDataFiles(DataFileSet which, Where where, bool lookOnly = false);
  void LoadSettings(Where where = std::source_location::current());
  void LoadPostingChance(Where where = std::source_location::current());
  void LoadMessages(Where where = std::source_location::current());
  // Each Save sets its field to the value, then writes it to its record.
  // k is 1 to 7.
  void SaveMessage(int k, std::string_view text, Where where = std::source_location::current());
  void SavePostingChance(float value, Where where = std::source_location::current());
  void SaveSysopName(std::string_view text, Where where = std::source_location::current());
  void SaveGuideMarker(std::string_view text, Where where = std::source_location::current());

 private:
  std::optional<RecordFile> messagesFile_;
  std::optional<RecordFile> guideMarkerFile_;
  std::optional<RecordFile> postingChanceFile_;
  std::optional<RecordFile> sysopNameFile_;
};

// KAVROCFG's settings: all four data files, read and written.
class ConfigProgramSettings : public NewsConfig {
 public:
  ConfigProgramSettings() = default;
  // KAVRO.DAT, Kavro2.Dat, Kavro3.dat, Kavro4.dat, in this order.
  void OpenDataFiles(Where where = std::source_location::current()) {
    NewsConfig::OpenDataFiles(DataFileSet::kConfigProgram, where);
  }
  // The name, the guide marker and the chance, in this order.
  using NewsConfig::LoadMessages;
  using NewsConfig::LoadSettings;
  using NewsConfig::SaveGuideMarker;
  using NewsConfig::SaveMessage;
  using NewsConfig::SavePostingChance;
  using NewsConfig::SaveSysopName;
};

// KAVRO's settings: KAVRO.DAT and Kavro3.dat, only read.
class PosterSettings : public NewsConfig {
 public:
  PosterSettings() = default;
  // KAVRO.DAT, then Kavro3.dat.
  void OpenDataFiles(Where where = std::source_location::current()) {
    NewsConfig::OpenDataFiles(DataFileSet::kPoster, where);
  }
  // The same for a dry run: read only, nothing created.
  void LookAtDataFiles(Where where = std::source_location::current()) {
    NewsConfig::OpenDataFiles(DataFileSet::kPoster, where, true);
  }
  using NewsConfig::LoadMessages;
  using NewsConfig::LoadPostingChance;
};

#endif  // KAVRO_COMMON_FILES_NEWS_CONFIG_H_
