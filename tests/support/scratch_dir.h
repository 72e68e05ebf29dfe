#ifndef KAVRO_TESTS_SUPPORT_SCRATCH_DIR_H_
#define KAVRO_TESTS_SUPPORT_SCRATCH_DIR_H_

// A fresh empty directory under $TMPDIR (or /tmp) for one test: the
// current directory while the object lives (the one before comes back
// after it), removed with all it holds when it goes, what a test left
// read-only in it included. Anyone may enter it and write there, so that a
// child that gave up its rights, or a program run as nobody, can still
// work in it.
//
//   ScratchDir dir;
//   SetFileBytes("KAVRO.DAT", std::string("\x02\x00Hi", 4));   // here
//   ... or run a program with dir.path() as its working directory ...
//   EXPECT_EQ(dir.Read("KAVRO.DAT")->size(), 4u);

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace test_support {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string PathOf(std::string_view name) const { return path_ + "/" + std::string(name); }
  // The whole file; nullopt when it does not exist.
  std::optional<std::string> Read(std::string_view name) const;
  void Write(std::string_view name, std::string_view bytes) const;

 private:
  std::string path_;
  std::filesystem::path previous_;
};

}  // namespace test_support

#endif  // KAVRO_TESTS_SUPPORT_SCRATCH_DIR_H_
