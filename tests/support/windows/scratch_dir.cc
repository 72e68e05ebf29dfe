// The scratch directory on Windows: under the directory that
// KAVRO_SCRATCH_BASE names (a test run's own disk), else under the user's
// temporary directory.

#include "tests/support/scratch_dir.h"

#include <windows.h>

#include <cstdlib>
#include <random>
#include <stdexcept>
#include <system_error>

#include "tests/support/file_bytes.h"

namespace test_support {

namespace {

std::filesystem::path ScratchBase() {
  if (const char* base = std::getenv("KAVRO_SCRATCH_BASE"); base != nullptr && *base != '\0') return base;
  return std::filesystem::temp_directory_path();
}

}  // namespace

ScratchDir::ScratchDir() {
  std::random_device seed;
  std::mt19937 random(seed());
  const std::filesystem::path base = ScratchBase();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = base / ("kavro-test." + std::to_string(random() % 1000000));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate.generic_string();
      previous_ = std::filesystem::current_path();
      std::filesystem::current_path(path_);
      return;
    }
  }
  throw std::runtime_error("cannot make a scratch directory under " + base.string());
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  // A test may have left files read-only.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    ::SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::optional<std::string> ScratchDir::Read(std::string_view name) const { return FileBytes(PathOf(name)); }

void ScratchDir::Write(std::string_view name, std::string_view bytes) const {
  SetFileBytes(PathOf(name), bytes);
}

}  // namespace test_support
