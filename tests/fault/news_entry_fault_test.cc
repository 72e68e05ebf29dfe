// The news entry's write when it fails after all (its sync, or a short
// write), with a program beside KAVRO that appends to lognow.txt without
// any lock, as a game or a shell's >> does: whatever that program wrote is
// kept, nothing KAVRO wrote is taken back, and the report says exactly
// what the file holds of the entry. The failures come from a shim
// preloaded into KAVRO (shim/news_write_shim.cc), which also appends a
// line of the game's just before any cut of the news file, the moment at
// which a cut loses it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/fault/game_files.h"
#include "tests/support/child_process.h"
#include "tests/support/emulation.h"
#include "tests/support/program_run.h"
#include "tests/support/skip.h"

namespace {

using test_support::FileBytes;
using test_support::RedirectedRun;

const std::string kGameLine = "a line the game appended\r\n";

// The command line that runs argv with the shim preloaded, failing
// `mode` ("sync", "short"; "" for no failure). Under emulation only the
// emulated program gets the preload, not the emulator itself.
std::vector<std::string> WithShim(const std::string& mode, const std::vector<std::string>& argv) {
  std::vector<std::string> command = {"env", "KAVRO_SHIM_FAIL=" + mode};
  const std::string preload = std::string("LD_PRELOAD=") + KAVRO_NEWS_WRITE_SHIM;
  if (test_support::kUnderEmulation) {
    command.push_back("QEMU_SET_ENV=" + preload);
  } else {
    command.push_back(preload);
    std::string asanOptions = "ASAN_OPTIONS=verify_asan_link_order=0";
    if (const char* old = std::getenv("ASAN_OPTIONS")) asanOptions += std::string(":") + old;
    command.push_back(asanOptions);
  }
  command.insert(command.end(), argv.begin(), argv.end());
  return command;
}

// What the diagnostic line says the file holds of the entry: how many of
// its bytes, from which byte, and whether the entry began with a line end
// of its own (behind a line that had none: another run's torn entry);
// false when it says nothing of it.
struct Told {
  std::size_t count = 0;
  std::size_t at = 0;
  bool lineEndFirst = false;
};
bool WhatTheReportTells(const std::string& errors, std::size_t entrySize, Told& told) {
  const std::string whole = "(the whole entry is in the file from byte ";
  if (const std::size_t at = errors.find(whole); at != std::string::npos) {
    told = {entrySize, std::stoul(errors.substr(at + whole.size()))};
    return errors.find(", but may not be on the disk yet: it is posted, do not post it again)") !=
           std::string::npos;
  }
  for (const bool lineEndFirst : {false, true}) {
    const std::size_t size = entrySize + (lineEndFirst ? 2 : 0);
    const std::string part = " of the entry's " + std::to_string(size) + " bytes are in the file from byte ";
    const std::size_t at = errors.find(part);
    if (at == std::string::npos) continue;
    const std::size_t open = errors.rfind('(', at);
    if (open == std::string::npos) return false;
    told = {std::stoul(errors.substr(open + 1)), std::stoul(errors.substr(at + part.size())), lineEndFirst};
    return errors.find(": take them out before you post again)") != std::string::npos;
  }
  return false;
}

// Each way the entry's write can fail, over the end-of-file mark and at
// the end of a file without one: the file keeps the old news, then what
// the report says of the entry, then every line the game appended; the
// run fails with the report of its kind.
TEST(NewsEntryFaultTest, NothingAnotherProgramAppendedIsCut) {
#ifdef KAVRO_STATIC_C_LIBRARY
  SKIP_UNDER_EMULATION("a preloaded shim in a static program");
#endif
  struct Case {
    const char* what;
    std::string mode;
    std::string news;
    const char* report;
  };
  const Case cases[] = {
      {"the sync fails, over the mark", "sync", kOldNews, "Path/File access error"},
      {"the sync fails, at the end", "sync", "old news\r\n", "Path/File access error"},
      {"a short write, over the mark", "short", kOldNews, "Disk full"},
      {"a short write, at the end", "short", "old news\r\n", "Disk full"},
  };
  const std::string entry = Entry(kSameMessage);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultPlace place;
    if (const std::string why = place.SetUp({}, User::kRoot); !why.empty()) SKIP_CASE(why);
    const Game& g = place.game();
    PosterDataFiles(g);
    g.Write("lognow.txt", c.news);
    const RedirectedRun run =
        test_support::RunRedirected(WithShim(c.mode, place.Command(Program::kPoster)), g.path, "");
    ASSERT_TRUE(run.finished) << run.output;
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_NE(run.output.find("\n" + std::string(c.report) + " in module KAVRO    at address "),
              std::string::npos)
        << run.output;
    const std::size_t start = c.news.back() == '\x1A' ? c.news.size() - 1 : c.news.size();
    // The shim lets a sync fail after the whole entry, a write stop after
    // half of it.
    const Told landed{c.mode == "sync" ? entry.size() : entry.size() / 2, start};
    Told told;
    EXPECT_TRUE(WhatTheReportTells(run.errors, entry.size(), told)) << run.errors;
    EXPECT_EQ(told.at, landed.at);
    EXPECT_EQ(told.count, landed.count);
    // Lines the game appended while KAVRO was at work, if any.
    std::string appended;
    if (const auto noted = FileBytes(g.Of("lognow.txt.appended"))) appended = *noted;
    EXPECT_EQ(FileBytes(g.Of("lognow.txt")),
              c.news.substr(0, start) + entry.substr(0, landed.count) + appended);
  }
}

// The numbers of the game's lines ("game line N") in the file, each as
// often as it is there.
std::map<long, int> GameLines(const std::string& news) {
  std::map<long, int> lines;
  const std::string mark = "game line ";
  for (std::size_t at = news.find(mark); at != std::string::npos; at = news.find(mark, at + 1)) {
    lines[std::strtol(news.c_str() + at + mark.size(), nullptr, 10)]++;
  }
  return lines;
}

// Posting runs whose entry's sync fails, whose write stops short, or that
// post as usual, several at once and round after round, while another
// program appends numbered lines to lognow.txt as fast as it can without a
// lock: every one of its lines is there once, every entry that a run
// posted or reported as in the file whole is there, and what a short
// write's report says of its entry is what the file holds there.
TEST(NewsEntryFaultTest, ALockFreeAppenderLosesNoLineBesideFailingPosts) {
#ifdef KAVRO_STATIC_C_LIBRARY
  SKIP_UNDER_EMULATION("a preloaded shim in a static program");
#endif
  FaultPlace place;
  if (const std::string why = place.SetUp({}, User::kRoot); !why.empty()) SKIP_CASE(why);
  const Game& g = place.game();
  PosterDataFiles(g);
  g.Write("lognow.txt", "old news\r\n", 0666);
  const std::string news = g.Of("lognow.txt");
  const std::string entry = Entry(kSameMessage);
  constexpr int kRounds = 60;
  constexpr int kAtOnce = 5;
  const std::string modes[] = {"sync", "short", ""};
  int wholeEntries = 0;
  std::vector<Told> parts;
  {
    const test_support::RepeatingChild game([&news] {
      static const int fd = ::open(news.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      static long line = 0;
      const std::string text = "game line " + std::to_string(line++) + "\r\n";
      if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) ::_exit(1);
      // Tens of thousands of lines over the runs, not millions.
      ::usleep(20);
    });
    for (int round = 0; round < kRounds; ++round) {
      const std::string& mode = modes[round % 3];
      const std::vector<RedirectedRun> runs =
          test_support::RunRedirectedAtOnce(kAtOnce, WithShim(mode, place.Command(Program::kPoster)), g.path);
      for (const RedirectedRun& run : runs) {
        ASSERT_TRUE(run.finished) << run.output;
        if (mode.empty()) {
          EXPECT_EQ(run.exitCode, 0) << run.errors;
          ++wholeEntries;
          continue;
        }
        EXPECT_EQ(run.exitCode, 1) << run.errors;
        Told told;
        if (!WhatTheReportTells(run.errors, entry.size(), told)) {
          ADD_FAILURE() << run.errors;
        } else if (told.count == entry.size()) {
          ++wholeEntries;
        } else {
          parts.push_back(told);
        }
      }
    }
  }
  const std::string bytes = FileBytes(news).value_or("");
  const std::map<long, int> lines = GameLines(bytes);
  ASSERT_FALSE(lines.empty()) << "the game appended nothing";
  EXPECT_EQ(lines.begin()->first, 0);
  EXPECT_EQ(static_cast<long>(lines.size()), lines.rbegin()->first + 1) << "lines of the game are missing";
  std::map<long, int> twice;
  for (const auto& [number, count] : lines) {
    if (count != 1) twice[number] = count;
  }
  EXPECT_EQ(twice, (std::map<long, int>{})) << "lines of the game that are there more than once";
  std::size_t entries = 0;
  for (std::size_t at = bytes.find(entry); at != std::string::npos; at = bytes.find(entry, at + 1)) ++entries;
  EXPECT_EQ(entries, static_cast<std::size_t>(wholeEntries));
  for (const Told& part : parts) {
    EXPECT_EQ(bytes.substr(part.at, part.count),
              ((part.lineEndFirst ? "\r\n" : "") + entry).substr(0, part.count))
        << "at byte " << part.at;
  }
  EXPECT_GT(lines.size(), 1000u) << "the game appended too little to have met the posts";
}

}  // namespace
