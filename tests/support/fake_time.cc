#include "tests/support/fake_time.h"

#include <glob.h>

std::optional<std::string> FakeTimeLibrary() {
  glob_t found{};
  std::optional<std::string> path;
  for (const char* pattern : {"/usr/lib/*/faketime/libfaketime.so.1", "/usr/lib/faketime/libfaketime.so.1",
                              "/usr/local/lib/faketime/libfaketime.so.1"}) {
    if (::glob(pattern, 0, nullptr, &found) == 0 && found.gl_pathc > 0) path = found.gl_pathv[0];
    ::globfree(&found);
    if (path) break;
  }
  return path;
}
