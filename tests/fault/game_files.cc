/*
 * Builds the place where a fault case runs a program and the exact bytes its files start with,
 * then compares what a directory holds afterwards with what was expected. SetUp comes first: it
 * chooses the root directory, makes the game's directory and the one beside it, and records the
 * user that Command later goes by. The file writers then fill the game directory, and only after
 * them can the disk be filled up or made read-only. What a machine cannot offer comes back from
 * SetUp as text, while failed file operations throw.
 */
#include "tests/fault/game_files.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "tests/support/unprivileged.h"

namespace {

// Reads errno, so nothing that could change it may run between the failed call and this one.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

void Game::Fifo(const std::string& name) const {
  if (::mkfifo(Of(name).c_str(), 0666) != 0) Fail("mkfifo " + Of(name));
}

// The mode carries the file type bits as well as the permissions; the device number counts only
// for character and block devices.
void Game::Node(const std::string& name, mode_t mode, dev_t device) const {
  if (::mknod(Of(name).c_str(), mode, device) != 0) Fail("mknod " + Of(name));
}

std::string ModuleName(Program program) { return program == Program::kConfig ? "KAVROCFG" : "KAVRO   "; }

std::string FaultPlace::SetUp(const Disk& disk, User user) {
  user_ = user;
  // Open to all to enter (the user nobody runs the programs in it), to no
  // one else to change.
  ::chmod(scratch_.path().c_str(), 0755);
  root_ = scratch_.path();
  // Only the options are acted on here: filling the disk and making it read-only are left to the
  // caller, since the files must be written first.
  if (disk.options != nullptr) {
    std::string why;
    if (!test_support::EnterPrivateMountNamespace(&why)) return why;
    disk_ = std::make_unique<test_support::SmallDisk>(scratch_.PathOf("disk"), disk.options);
    // Both directories made below now lie on the small disk, while the program copies stay in the
    // scratch directory and take none of its blocks.
    root_ = disk_->path();
  }
  // Run by another user than root, the programs run as that user, whom the
  // same permissions refuse.
  if (user == User::kNobody && ::geteuid() == 0) {
    if (!test_support::NobodyCanEnter(scratch_.path())) {
      return "the user nobody cannot reach " + scratch_.path() + "; set TMPDIR to a directory open to all";
    }
    // The programs, copied where nobody can run them: the build tree may
    // lie in a directory that only root can enter.
    // A cross build's launcher starts the program beside it, NAME.elf.
    for (const char* built : {KAVROCFG_BINARY, KAVRO_BINARY}) {
      for (const std::string& file : {std::string(built), std::string(built) + ".elf"}) {
        // The plain name is never skipped, so a program that was not built makes copy_file throw;
        // only the .elf companion may be absent.
        if (file != built && !std::filesystem::exists(file)) continue;
        const std::string copy = scratch_.PathOf(std::filesystem::path(file).filename().string());
        std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
        ::chmod(copy.c_str(), 0755);
      }
    }
  }
  game_.path = root_ + "/game";
  game_.outside = root_ + "/outside";
  for (const std::string& directory : {game_.path, game_.outside}) {
    if (::mkdir(directory.c_str(), 0755) != 0) throw std::runtime_error("cannot make " + directory);
  }
  return "";
}

bool FaultPlace::FillUp() const { return test_support::FillUp(root_) == 0; }

void FaultPlace::MakeReadOnly() const {
  // A remount ignores source and type, hence the nulls, but needs a mount point: this works only
  // for a place set up with disk options.
  if (::mount(nullptr, root_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    throw std::runtime_error("cannot mount " + root_ + " read-only");
  }
}

std::vector<std::string> FaultPlace::Command(Program program) const {
  const std::string built = program == Program::kConfig ? KAVROCFG_BINARY : KAVRO_BINARY;
  // The copies exist only when root set the place up for nobody, so every other case runs the
  // built program itself.
  if (user_ == User::kRoot || ::geteuid() != 0) return {built};
  return test_support::AsNobody({scratch_.PathOf(std::filesystem::path(built).filename().string())});
}

const std::vector<std::string> kSevenMessages = {"News A", "News B", "News C", "News D",
                                                 "News E", "News F", "News G"};
const std::string kSameMessage = "`%Big news`2 today";
// The tests drop the last byte, the end-of-file mark, to get the text that a new entry follows.
const std::string kOldNews = "`2Yesterday's news\r\n\x1A";

void ConfigFiles(const Game& game) { ConfigFilesWithMode(game, 0644); }

void ConfigFilesWithMode(const Game& game, unsigned mode) {
  game.Write("KAVRO.DAT", Messages(kSevenMessages), mode);
  game.Write("Kavro2.Dat", TextRecord("JUICY!!"), mode);
  game.Write("Kavro3.dat", Chance(10), mode);
  game.Write("Kavro4.dat", TextRecord("Sysop"), mode);
}

void PosterFilesWithMode(const Game& game, unsigned mode) {
  // Seven equal messages make the posted entry the same whichever one is picked.
  game.Write("KAVRO.DAT", Messages(std::vector<std::string>(7, kSameMessage)), mode);
  game.Write("Kavro3.dat", Chance(1), mode);
  game.Write("lognow.txt", kOldNews, 0666);
}

void PosterDataFiles(const Game& game) {
  game.Write("KAVRO.DAT", Messages(std::vector<std::string>(7, kSameMessage)));
  game.Write("Kavro3.dat", Chance(1));
}

void PosterFiles(const Game& game) { PosterFilesWithMode(game, 0644); }

void PosterFilesWithReadOnlyNews(const Game& game) {
  PosterDataFiles(game);
  game.Write("lognow.txt", kOldNews, 0444);
}

void CreatedEmpty(DirectorySnapshot& files) {
  for (const char* name : {"KAVRO.DAT", "Kavro2.Dat", "Kavro3.dat", "Kavro4.dat"}) files[name] = "";
}

testing::AssertionResult SameFiles(const DirectorySnapshot& actual, const DirectorySnapshot& expected) {
  std::string differences;
  auto describe = [](const std::string& bytes) {
    // A text of 500 bytes, say, is shown as its size and its last 40 bytes.
    if (bytes.size() <= 160) return testing::PrintToString(bytes);
    return std::to_string(bytes.size()) + " bytes ending in " +
           testing::PrintToString(bytes.substr(bytes.size() - 40));
  };
  for (const auto& [name, bytes] : expected) {
    const auto found = actual.find(name);
    if (found == actual.end()) {
      differences += name + ": missing\n";
    } else if (found->second != bytes) {
      // Given both ends, mismatch stops at the shorter text: "abc" against "abcd" differs at byte
      // 3, counted from 0.
      const auto mismatch =
          std::mismatch(bytes.begin(), bytes.end(), found->second.begin(), found->second.end());
      differences += name + ": first difference at byte " + std::to_string(mismatch.first - bytes.begin()) +
                     "\n  expected " + describe(bytes) + "\n  actual   " + describe(found->second) + "\n";
    }
  }
  for (const auto& [name, bytes] : actual) {
    if (!expected.contains(name)) differences += name + ": not expected, holds " + describe(bytes) + "\n";
  }
  if (differences.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << differences;
}
