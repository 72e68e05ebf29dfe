#ifndef KAVRO_POSTER_NEWS_LOG_H_
#define KAVRO_POSTER_NEWS_LOG_H_

#include <sys/types.h>

#include <source_location>
#include <string>
#include <string_view>

inline constexpr char kNewsLogFileName[] = "lognow.txt";

// The separator line of a news entry, in the game's colour codes (a
// backtick and the character after it form one code). Byte 50 is 0xE9.
inline constexpr std::string_view kSeparatorLine =
    "`.                             `2- `1-`9=`3-`!=`%\xE9`!=`3-`9=`1- `2-";

// The bytes of one news entry: two spaces, the message unchanged, CR LF,
// the separator line, CR LF.
std::string NewsEntry(std::string_view message);

// The game's daily news file in the current directory, as the poster opens
// it, appends one entry to it and closes it. Every failure ends the program
// through FatalError, reported at the caller's place.
class NewsLog {
 public:
  using Where = std::source_location;

  NewsLog() = default;
  NewsLog(const NewsLog&) = delete;
  NewsLog& operator=(const NewsLog&) = delete;
  ~NewsLog();

  // Opens lognow.txt read-write, creating it when missing, and finds the
  // write position: the first end-of-file mark (0x1A) among the last 128
  // bytes, else the end. A game copied from DOS may keep the file as
  // LOGNOW.TXT: when lognow.txt is missing and exactly one name of the
  // directory matches it but for case, that file is the news file.
  void OpenForAppend(Where where = Where::current());
  // Writes the entry at the write position in one call, over the mark. When
  // the file cannot take the whole entry it is put back as it was, the mark
  // included, before the failure is reported.
  void AppendEntry(std::string_view message, Where where = Where::current());
  // Writes nothing more.
  void Close(Where where = Where::current());

  const std::string& fileName() const { return fileName_; }
  off_t writePosition() const { return writePosition_; }

 private:
  int fd_ = -1;
  unsigned long generation_ = 0;  // of the open files, when fd_ was opened
  std::string fileName_;
  off_t writePosition_ = 0;
};

#endif  // KAVRO_POSTER_NEWS_LOG_H_
