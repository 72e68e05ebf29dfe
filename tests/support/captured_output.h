#ifndef KAVRO_TESTS_SUPPORT_CAPTURED_OUTPUT_H_
#define KAVRO_TESTS_SUPPORT_CAPTURED_OUTPUT_H_

#ifdef _WIN32
#include <io.h>
#else
#include <sys/mman.h>
#endif
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace test_support {

// Standard output or standard error, as the failure report writes it
// (straight to the descriptor), caught in memory while the object lives:
// for tests of what is written there, not to see a failure (a Failure is a
// value).
class CapturedStream {
 public:
  explicit CapturedStream(int fd) : fd_(fd) {
    std::fflush(stdout);
    std::fflush(stderr);
    saved_ = ::dup(fd_);
#ifdef _WIN32
    // A temporary file, its bytes as they are (no text mode).
    file_ = std::tmpfile();
    sink_ = file_ != nullptr ? ::_fileno(file_) : -1;
#else
    sink_ = ::memfd_create("captured-stream", MFD_CLOEXEC);
#endif
    if (saved_ < 0 || sink_ < 0) throw std::runtime_error("cannot capture a standard stream");
    ::dup2(sink_, fd_);
  }
  ~CapturedStream() {
    Restore();
#ifdef _WIN32
    if (file_ != nullptr) std::fclose(file_);
#else
    if (sink_ >= 0) ::close(sink_);
#endif
  }
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;

  // Ends the capture and returns what was written.
  std::string Take() {
    Restore();
    std::string text;
    char buffer[4096];
#ifdef _WIN32
    ::_lseek(sink_, 0, SEEK_SET);
    for (;;) {
      const int n = ::_read(sink_, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
#else
    off_t at = 0;
    for (;;) {
      const ssize_t n = ::pread(sink_, buffer, sizeof buffer, at);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
#endif
    return text;
  }

 private:
  void Restore() {
    if (saved_ >= 0) {
      std::fflush(stdout);
      std::fflush(stderr);
      ::dup2(saved_, fd_);
      ::close(saved_);
      saved_ = -1;
    }
  }
  int fd_;
  int saved_ = -1;
  int sink_ = -1;
#ifdef _WIN32
  std::FILE* file_ = nullptr;
#endif
};

struct CapturedStdout : CapturedStream {
  CapturedStdout() : CapturedStream(STDOUT_FILENO) {}
};
struct CapturedStderr : CapturedStream {
  CapturedStderr() : CapturedStream(STDERR_FILENO) {}
};

}  // namespace test_support

#endif  // KAVRO_TESTS_SUPPORT_CAPTURED_OUTPUT_H_
