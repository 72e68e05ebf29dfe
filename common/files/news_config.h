#ifndef KAVRO_COMMON_FILES_NEWS_CONFIG_H_
#define KAVRO_COMMON_FILES_NEWS_CONFIG_H_

// The shared settings in memory (NewsConfig), in the two kinds the programs
// hold: each kind opens, in its constructor, the data files of its program
// and no other, and has the operations its program may call and no other.
// Each field holds what was last read from its record or is about to be
// written to it.

#include <array>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "common/files/fatal_error.h"
#include "common/files/record_file.h"

inline constexpr char kMessagesFileName[] = "KAVRO.DAT";
inline constexpr char kGuideMarkerFileName[] = "Kavro2.Dat";
inline constexpr char kPostingChanceFileName[] = "Kavro3.dat";
inline constexpr char kSysopNameFileName[] = "Kavro4.dat";
inline constexpr int kMessageCount = 7;

// messages[0] is message 1 (menu letter A) ... messages[6] message 7 (G).
using NewsMessages = std::array<std::string, kMessageCount>;

// KAVROCFG's settings: all four data files, read and written. A step's
// place in the failure report (FailurePlace) is the caller's, unless the
// caller names its own.
class ConfigProgramSettings {
 public:
  using Where = FailurePlace;

  // Opens KAVRO.DAT, Kavro2.Dat, Kavro3.dat, Kavro4.dat, in this order,
  // creating each empty when missing.
  explicit ConfigProgramSettings(Where where = std::source_location::current());

  // The name, the guide marker and the chance, in this order.
  void LoadSettings(Where where = std::source_location::current());
  void LoadMessages(Where where = std::source_location::current());
  // Each Save sets its field to the value, then writes it to its record.
  // k is 1 to 7.
  void SaveMessage(int k, std::string_view text, Where where = std::source_location::current());
  void SavePostingChance(float value, Where where = std::source_location::current());
  void SaveSysopName(std::string_view text, Where where = std::source_location::current());
  void SaveGuideMarker(std::string_view text, Where where = std::source_location::current());

  NewsMessages messages;
  std::string guideMarker;
  float postingChance = 0;
  std::string sysopName;

 private:
  // Opened in the order they are declared.
  RecordFile messagesFile_;
  RecordFile guideMarkerFile_;
  RecordFile postingChanceFile_;
  RecordFile sysopNameFile_;
};

// KAVRO's settings: KAVRO.DAT and Kavro3.dat, only read.
class PosterSettings {
 public:
  using Where = FailurePlace;

  // Opens KAVRO.DAT, then Kavro3.dat, creating each empty when missing.
  explicit PosterSettings(Where where = std::source_location::current())
      : PosterSettings(&OpenRecordFile, where) {}
  // The same for a dry run, which changes nothing: for reading only,
  // nothing created (LookAtRecordFile).
  static PosterSettings LookingAt(Where where = std::source_location::current()) {
    return PosterSettings(&LookAtRecordFile, where);
  }

  void LoadPostingChance(Where where = std::source_location::current());
  void LoadMessages(Where where = std::source_location::current());

  // The names of the data files that the opening made (a dry run's: would
  // have made), in their order.
  std::vector<std::string> FilesMade() const;

  NewsMessages messages;
  float postingChance = 0;

 private:
  using Opening = RecordFile (*)(const std::string& name, FailurePlace where);
  PosterSettings(Opening open, Where where);

  // Opened in the order they are declared.
  RecordFile messagesFile_;
  RecordFile postingChanceFile_;
};

#endif  // KAVRO_COMMON_FILES_NEWS_CONFIG_H_
