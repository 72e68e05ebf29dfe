#include "tests/support/fake_time.h"

#include <glob.h>

#include <cstdlib>

#include "tests/support/emulation.h"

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

std::vector<std::string> FakeTimeEnvironment(const std::string& library, const std::string& faketime) {
  std::string asanOptions = "ASAN_OPTIONS=verify_asan_link_order=0";
  if (const char* old = std::getenv("ASAN_OPTIONS")) asanOptions += std::string(":") + old;
  std::vector<std::string> environment = {"LD_PRELOAD=" + library, "FAKETIME=" + faketime, asanOptions};
  // qemu-user hands its own environment on to the program, less what this
  // names.
  if (test_support::kUnderEmulation) environment.push_back("QEMU_UNSET_ENV=LD_PRELOAD");
  return environment;
}
