#ifndef KAVRO_COMMON_PLAIN_LINE_END_H_
#define KAVRO_COMMON_PLAIN_LINE_END_H_

#include <string_view>

// The line end of this system's text files, which every line of a run's
// plain output ends in (the screen's lines, the failure report, the lines
// for a log), so that a log reads the same from its first line to its
// last: LF on POSIX, CR LF on Windows.
#ifdef _WIN32
inline constexpr std::string_view kLineEnd = "\r\n";
#else
inline constexpr std::string_view kLineEnd = "\n";
#endif

#endif  // KAVRO_COMMON_PLAIN_LINE_END_H_
