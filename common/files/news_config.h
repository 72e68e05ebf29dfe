#ifndef KAVRO_COMMON_FILES_NEWS_CONFIG_H_
#define KAVRO_COMMON_FILES_NEWS_CONFIG_H_

#include <array>
#include <optional>
#include <source_location>
#include <string>

#include "common/files/record_file.h"

inline constexpr char kMessagesFileName[] = "KAVRO.DAT";
inline constexpr char kGuideMarkerFileName[] = "Kavro2.Dat";
inline constexpr char kPostingChanceFileName[] = "Kavro3.dat";
inline constexpr char kSysopNameFileName[] = "Kavro4.dat";
inline constexpr int kMessageCount = 7;

// Which data files a program opens: KAVROCFG all four, KAVRO two of them.
enum class DataFileSet { kConfigProgram, kPoster };

// The shared settings in memory, with the data files they live in.
class NewsConfig {
 public:
  using Where = std::source_location;

  // messages[0] is message 1 (menu letter A) ... messages[6] message 7 (G).
  std::array<std::string, kMessageCount> messages;
  std::string guideMarker;
  float postingChance = 0;
  std::string sysopName;

  void OpenDataFiles(DataFileSet which, Where where = Where::current());
  void LoadSettings(Where where = Where::current());
  void LoadPostingChance(Where where = Where::current());
  void LoadMessages(Where where = Where::current());
  // k is 1 to 7.
  void SaveMessage(int k, Where where = Where::current());
  void SavePostingChance(Where where = Where::current());
  void SaveSysopName(Where where = Where::current());
  void SaveGuideMarker(Where where = Where::current());

 private:
  std::optional<RecordFile> messagesFile_;
  std::optional<RecordFile> guideMarkerFile_;
  std::optional<RecordFile> postingChanceFile_;
  std::optional<RecordFile> sysopNameFile_;
};

#endif  // KAVRO_COMMON_FILES_NEWS_CONFIG_H_
