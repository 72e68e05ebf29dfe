/*
 * Creates a uniquely named directory for a test, hands file reads and writes inside it to the
 * shared test helpers, and deletes it on destruction.
 */
#include "tests/scratch_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "tests/support/data_file_test_support.h"

ScratchDir::ScratchDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp overwrites the X's in place, so pattern then holds
  // the real path.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/kavro-test-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // The error_code overloads keep failures from throwing out of the destructor.
  std::error_code ignored;
  // A test may have taken write permission away; give it back first.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::optional<std::string> ScratchDir::Read(std::string_view name) const {
  return test_support::FileBytes(PathOf(name));
}

void ScratchDir::Write(std::string_view name, std::string_view bytes) const {
  test_support::SetFileBytes(PathOf(name), bytes);
}
