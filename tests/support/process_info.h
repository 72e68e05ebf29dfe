#ifndef KAVRO_TESTS_SUPPORT_PROCESS_INFO_H_
#define KAVRO_TESTS_SUPPORT_PROCESS_INFO_H_

// What Linux tells of a running program in /proc: whether it runs, sleeps
// or is stopped, and how many bytes it has written and read so far.
// (BlockedOnInput in tests/support/pty_session.h tells which call it
// sleeps in.)

#include <sys/types.h>

#include <fstream>
#include <string>

namespace test_support {

// The state letter of /proc/PID/stat: 'R' running, 'S' asleep, 'T'
// stopped, ...; 0 when the process is gone.
inline char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  const std::size_t end = line.rfind(')');  // the name may hold blanks
  if (end == std::string::npos || end + 2 >= line.size()) return 0;
  return line[end + 2];
}

inline bool Stopped(pid_t pid) { return ProcessState(pid) == 'T'; }

namespace process_info_detail {
inline long long IoField(pid_t pid, const std::string& field) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string name;
  long long value = -1;
  while (io >> name >> value) {
    if (name == field) return value;
  }
  return -1;
}
}  // namespace process_info_detail

// All bytes the process has written so far, to the terminal or to files
// (/proc/PID/io's wchar); -1 when that cannot be read.
inline long long BytesWritten(pid_t pid) { return process_info_detail::IoField(pid, "wchar:"); }
// The same for the bytes it has read (rchar).
inline long long BytesRead(pid_t pid) { return process_info_detail::IoField(pid, "rchar:"); }

}  // namespace test_support

#endif  // KAVRO_TESTS_SUPPORT_PROCESS_INFO_H_
