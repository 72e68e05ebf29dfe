#ifndef KAVRO_TESTS_FAULT_GAME_FILES_H_
#define KAVRO_TESTS_FAULT_GAME_FILES_H_

// The game directory of a fault case and the files put there, byte for
// byte: data file records, the news file and its entry.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/records.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/small_disk.h"

// Everything a directory holds, by name (test_support::DirectoryBytes).
using DirectorySnapshot = test_support::DirectorySnapshot;

struct Game {
  std::string path;
  // A directory beside the game's, root's and open to all to read, for
  // files that are not the game's: a file of root's that a planted link
  // points at, a news file kept elsewhere.
  std::string outside;
  std::string Of(const std::string& name) const { return path + "/" + name; }
  std::string Outside(const std::string& name) const { return outside + "/" + name; }
  void Write(const std::string& name, std::string_view bytes, unsigned mode = 0644) const {
    test_support::SetFileBytes(Of(name), bytes, mode);
  }
  void WriteOutside(const std::string& name, std::string_view bytes, unsigned mode = 0644) const {
    test_support::SetFileBytes(Outside(name), bytes, mode);
  }
  void Directory(const std::string& name) const { std::filesystem::create_directory(Of(name)); }
  // A file of a kind that must not be taken for a data file (links and
  // second names: tests/support/file_links.h).
  void Fifo(const std::string& name) const;
  // A device node of root's (mknod), as a FIFO is no file.
  void Node(const std::string& name, mode_t mode, dev_t device) const;
  void Mode(unsigned mode) const { ::chmod(path.c_str(), mode); }
};

enum class Program { kConfig, kPoster };
enum class User { kRoot, kNobody };

// Where the game directory lives: a plain directory, or a tmpfs of its own
// with these mount options, filled up before the run when `full`.
struct Disk {
  const char* options = nullptr;
  bool full = false;
  bool readOnly = false;  // mounted read-only once the files are there, as a CD-ROM
};

// "KAVROCFG", or "KAVRO" and three spaces, as the failure report names them.
std::string ModuleName(Program program);

// The scratch directory of one case, with the game directory in it (on a
// small disk of its own when the case asks for one), and the command that
// runs a program there as the case's user: kNobody is the user nobody where
// root runs the tests, else the user who runs them, whom permissions refuse
// as well.
class FaultPlace {
 public:
  // Empty when all is ready; else why this machine cannot set it up.
  std::string SetUp(const Disk& disk, User user);
  const Game& game() const { return game_; }
  const test_support::ScratchDir& scratch() const { return scratch_; }
  // Takes every block left on the small disk; false when room is left.
  bool FillUp() const;
  // Mounts the small disk again, read-only.
  void MakeReadOnly() const;
  std::vector<std::string> Command(Program program) const;

 private:
  test_support::ScratchDir scratch_;
  std::unique_ptr<test_support::SmallDisk> disk_;
  std::string root_;
  Game game_;
  User user_ = User::kRoot;
};

inline constexpr int kRecordLength = 128;

using test_support::TextRecord;
// The configuration program's files, whose last record ends the file.
inline std::string Messages(const std::vector<std::string>& texts) {
  return test_support::TextRecords(texts, test_support::Layout::kLastEndsFile);
}
inline std::string Chance(float value) {
  return test_support::ChanceRecord(value, test_support::Layout::kLastEndsFile);
}
using test_support::DamagedTextRecord;
// The news entry the poster appends for a message.
using test_support::Entry;

extern const std::vector<std::string> kSevenMessages;
extern const std::string kSameMessage;
extern const std::string kOldNews;  // ends in an end-of-file mark

// KAVROCFG's four files, the guide already read: it starts at the menu.
void ConfigFiles(const Game& game);
void ConfigFilesWithMode(const Game& game, unsigned mode);
// KAVRO's data files with a chance of 1, which makes every run post.
void PosterDataFiles(const Game& game);
// The same and a news file of kOldNews.
void PosterFiles(const Game& game);
// KAVRO's data files and a news file of kOldNews that no one may write.
void PosterFilesWithReadOnlyNews(const Game& game);
// The data files with these permissions, the news file open to all.
void PosterFilesWithMode(const Game& game, unsigned mode);
// The four files that KAVROCFG creates empty in an empty directory.
void CreatedEmpty(DirectorySnapshot& files);

// Which files differ from what was expected, and where: a full news file
// is too long to print whole.
testing::AssertionResult SameFiles(const DirectorySnapshot& actual, const DirectorySnapshot& expected);

#endif  // KAVRO_TESTS_FAULT_GAME_FILES_H_
