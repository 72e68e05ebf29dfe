#include "common/terminal/terminfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace {

// back_color_erase is boolean capability 28 of the compiled format.
constexpr int kBackColorErase = 28;
constexpr std::uint16_t kLegacyMagic = 0432;
constexpr std::uint16_t kWideNumbersMagic = 01036;
constexpr int kHeaderBytes = 12;

int Short(std::string_view bytes, int at) {
  return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// The first bytes of the entry for term under one directory, which holds
// it as x/xterm or, on file systems that ignore case, as 78/xterm.
bool ReadEntry(std::string_view directory, std::string_view term, bool& backColorErase) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto first = static_cast<unsigned char>(term[0]);
  char path[4096];
  if (directory.size() + term.size() + 5 > sizeof path) return false;
  directory.copy(path, directory.size());
  char* sub = path + directory.size();
  *sub = '/';
  for (const bool hex : {false, true}) {
    char* end = sub + 1;
    if (hex) {
      *end++ = kHex[first >> 4];
      *end++ = kHex[first & 15];
    } else {
      *end++ = term[0];
    }
    *end++ = '/';
    end += term.copy(end, term.size());
    *end = '\0';
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    // The header, the names (at most 512 bytes) and the booleans are
    // all that is needed.
    char buffer[1024];
    ssize_t n;
    do {
      n = ::pread(fd, buffer, sizeof buffer, 0);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0) continue;
    backColorErase = EntryHasBackColorErase(std::string_view(buffer, static_cast<std::size_t>(n)));
    return true;
  }
  return false;
}

}  // namespace

bool EntryHasBackColorErase(std::string_view entry) {
  if (entry.size() < kHeaderBytes) return false;
  const int magic = Short(entry, 0);
  if (magic != kLegacyMagic && magic != kWideNumbersMagic) return false;
  const int namesBytes = Short(entry, 2);
  const int booleans = Short(entry, 4);
  if (namesBytes >= 0x8000 || booleans >= 0x8000 || booleans <= kBackColorErase) return false;
  const std::size_t at = static_cast<std::size_t>(kHeaderBytes + namesBytes + kBackColorErase);
  return at < entry.size() && entry[at] == 1;
}

bool TerminalHasBackColorErase(std::string_view term) {
  // A name that would lead out of the directory is no terminal's.
  if (term.empty() || term[0] == '.' || term.find('/') != std::string_view::npos) return false;
  bool backColorErase = false;
  auto found = [&](std::string_view directory) {
    return !directory.empty() && ReadEntry(directory, term, backColorErase);
  };
  auto system = [&] {
    for (const char* directory : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
      if (found(directory)) return true;
    }
    return false;
  };
  auto search = [&] {
    if (const char* terminfo = std::getenv("TERMINFO"); terminfo != nullptr && found(terminfo)) return true;
    if (const char* home = std::getenv("HOME");
        home != nullptr && *home != '\0' && found(std::string(home) + "/.terminfo"))
      return true;
    if (const char* dirs = std::getenv("TERMINFO_DIRS"); dirs != nullptr && *dirs != '\0') {
      // An empty element stands for the system's directories.
      std::string_view rest = dirs;
      for (;;) {
        const std::size_t colon = rest.find(':');
        const std::string_view directory = rest.substr(0, colon);
        if (directory.empty() ? system() : found(directory)) return true;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
      }
    }
    // The system's directories come last in any case.
    return system();
  };
  return search() && backColorErase;
}
