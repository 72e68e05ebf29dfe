// A run as root never locks the board out: what the programs make as root
// in the board user's game directory (here nobody's) is the board user's,
// owner and group, from the moment it is made, so that the board's own
// runs afterwards work; nothing else changes owner.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/fault/game_files.h"
#include "tests/support/file_links.h"
#include "tests/support/program_run.h"
#include "tests/support/skip.h"
#include "tests/support/unprivileged.h"

namespace {

using test_support::FileBytes;
using test_support::GiveTo;
using test_support::kNobody;
using test_support::kNogroup;
using test_support::RedirectedRun;
using test_support::RunRedirected;

// "uid:gid" of the file.
std::string OwnerOf(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return "<missing>";
  return std::to_string(status.st_uid) + ":" + std::to_string(status.st_gid);
}

std::vector<std::string> With(std::vector<std::string> command, const std::string& argument) {
  command.push_back(argument);
  return command;
}

TEST(NewFileOwnerTest, WhatARunAsRootMakesInTheBoardsDirectoryIsTheBoardsUsers) {
  if (::geteuid() != 0) SKIP_CASE("a run as root needs root");
  FaultPlace place;
  if (const std::string why = place.SetUp({}, User::kNobody); !why.empty()) SKIP_CASE(why);
  const Game& game = place.game();
  GiveTo(game.path, kNobody);
  const std::string board = std::to_string(kNobody) + ":" + std::to_string(kNogroup);

  // Root's runs in the empty directory: KAVRO (every run posts, the chance
  // reads as 0), then KAVROCFG with piped answers, storing a chance of 5.
  RedirectedRun run = RunRedirected({KAVRO_BINARY}, game.path, "");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  run = RunRedirected({KAVROCFG_BINARY}, game.path, "q\n5\nx\n");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  for (const char* name : {"KAVRO.DAT", "Kavro2.Dat", "Kavro3.dat", "Kavro4.dat", "lognow.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(OwnerOf(game.Of(name)), board);
  }
  EXPECT_EQ(FileBytes(game.Of("Kavro3.dat")), Chance(5));

  // The board's user then posts and stores a message.
  const std::string news = *FileBytes(game.Of("lognow.txt"));
  run = RunRedirected(With(place.Command(Program::kPoster), "--post"), game.path, "");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(FileBytes(game.Of("lognow.txt")), news + Entry(""));
  run = RunRedirected(place.Command(Program::kConfig), game.path, "a\nBoard news\nx\n");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(FileBytes(game.Of("KAVRO.DAT"))->substr(0, 12), TextRecord("Board news"));
}

// A file that is there already keeps its owner, root's among them (one
// that an earlier version's run as root left): nothing is given away but
// what a run makes.
TEST(NewFileOwnerTest, AFileThatIsThereKeepsItsOwner) {
  if (::geteuid() != 0) SKIP_CASE("a run as root needs root");
  FaultPlace place;
  if (const std::string why = place.SetUp({}, User::kNobody); !why.empty()) SKIP_CASE(why);
  const Game& game = place.game();
  PosterFiles(game);
  GiveTo(game.Of("Kavro3.dat"), kNobody);
  GiveTo(game.path, kNobody);
  const RedirectedRun run = RunRedirected({KAVRO_BINARY}, game.path, "");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(OwnerOf(game.Of("lognow.txt")), "0:0");
  EXPECT_EQ(OwnerOf(game.Of("KAVRO.DAT")), "0:0");
  EXPECT_EQ(OwnerOf(game.Of("Kavro3.dat")), std::to_string(kNobody) + ":" + std::to_string(kNogroup));
  EXPECT_EQ(FileBytes(game.Of("lognow.txt")), kOldNews.substr(0, kOldNews.size() - 1) + Entry(kSameMessage));
}

}  // namespace
