#ifndef KAVRO_TESTS_SCRATCH_DIR_H_
#define KAVRO_TESTS_SCRATCH_DIR_H_

// A fresh empty directory under $TMPDIR (or /tmp) for one test, removed
// with all it holds when the test ends.
//
//   ScratchDir dir;
//   dir.Write("KAVRO.DAT", std::string("\x02\x00Hi", 4));
//   ... run a program with dir.path() as its working directory ...
//   EXPECT_EQ(dir.Read("KAVRO.DAT").size(), 4u);

#include <optional>
#include <string>
#include <string_view>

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
};

#endif  // KAVRO_TESTS_SCRATCH_DIR_H_
