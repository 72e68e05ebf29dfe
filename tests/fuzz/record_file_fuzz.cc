// A data file's bytes come from disk and may be damaged: reading any of them
// must give a text of at most 126 bytes, a number, or "Bad record length".
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/files/fatal_error.h"
#include "common/files/news_config.h"

namespace {
std::string ScratchDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kavro-fuzz.XXXXXX";
  if (!::mkdtemp(pattern.data())) std::abort();
  return pattern;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const std::string dir = ScratchDirectory();
  if (::chdir(dir.c_str()) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const char* name :
       {kMessagesFileName, kGuideMarkerFileName, kPostingChanceFileName, kSysopNameFileName}) {
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
    ::close(fd);
  }
  try {
    ConfigProgramSettings config;
    config.LoadSettings();
    config.LoadMessages();
    for (const auto& message : config.messages) {
      if (message.size() > 126) std::abort();
    }
    if (config.sysopName.size() > 126 || config.guideMarker.size() > 126) std::abort();
  } catch (const Failure& failure) {
    // What a damaged file should get, and nothing else.
    if (failure.message != "Bad record length") std::abort();
  }
  return 0;
}
