/*
 * Creates a uniquely named directory, makes it the working directory of the whole process, and on
 * destruction goes back and deletes it with its contents. Objects that overlap must therefore end
 * in reverse order.
 */
#include "tests/support/scratch_dir.h"

#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <stdexcept>

#include "tests/support/file_bytes.h"

namespace test_support {

ScratchDir::ScratchDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/kavro-test.XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  ::chmod(path_.c_str(), 0777);
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
  // Taking an error code keeps the destructor from throwing when the old directory is gone.
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  // A test may have taken away the rights to enter or change what it made.
  ::nftw(
      path_.c_str(),
      [](const char* p, const struct stat*, int, FTW*) {
        ::chmod(p, 0700);
        // Contents come before their directory, which must be empty to go.
        return ::remove(p);
      },
      16, FTW_DEPTH | FTW_PHYS);
}

std::optional<std::string> ScratchDir::Read(std::string_view name) const { return FileBytes(PathOf(name)); }

void ScratchDir::Write(std::string_view name, std::string_view bytes) const {
  SetFileBytes(PathOf(name), bytes);
}

}  // namespace test_support
