#include "config/config_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "common/console/program_exit.h"
#include "tests/support/config_test_rig.h"
#include "tests/support/failures.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/skip.h"
#ifndef _WIN32
#include <sys/stat.h>

#include "tests/support/child_process.h"
#include "tests/support/small_disk.h"
#include "tests/support/unprivileged.h"
#endif

namespace {

using namespace config_test;
using namespace test_support;
using namespace std::string_literals;
using Files = std::map<std::string, std::string>;

const Files kFourEmptyFiles = {{"KAVRO.DAT", ""}, {"Kavro2.Dat", ""}, {"Kavro3.dat", ""}, {"Kavro4.dat", ""}};

bool IsGuideQuestion(const Screen& screen) {
  return screen.RowText(2).find("IMPORTANT") != std::string::npos;
}

class ConfigProgramTest : public ::testing::Test {
 protected:
  // True when the program ended by itself, false when the input ran out.
  static bool Run(Rig& rig) {
    try {
      RunConfigProgram(rig.console);
      return true;
    } catch (const ProgramExit&) {
      return false;
    }
  }
  ScratchDir dir_;
};

TEST_F(ConfigProgramTest, AFirstStartCreatesTheFourFilesBeforeShowingAnything) {
  Rig rig;
  std::optional<Files> atFirstShow;
  rig.display.onPresent = [&] {
    if (!atFirstShow) atFirstShow = DirectoryBytes();
  };
  rig.keys.Answer({"n"});
  EXPECT_TRUE(Run(rig));
  EXPECT_EQ(atFirstShow, kFourEmptyFiles);
  ASSERT_EQ(rig.keys.waits.size(), 1u);
  EXPECT_TRUE(IsGuideQuestion(rig.keys.waits[0].screen));
  EXPECT_EQ(DirectoryBytes(), kFourEmptyFiles) << "declining the guide stores nothing";
}

TEST_F(ConfigProgramTest, AFirstStartShowsTheGuideAndThenAnEmptyMenu) {
  Rig rig;
  rig.keys.AnswerBy([](const Wait& wait, std::size_t index) -> std::optional<std::string> {
    if (index > 40) return std::nullopt;
    if (IsMainMenu(wait.screen)) return "x";
    return IsGuideQuestion(wait.screen) ? "y" : "";
  });
  EXPECT_TRUE(Run(rig));
  ASSERT_GT(rig.keys.waits.size(), 2u);
  EXPECT_TRUE(IsGuideQuestion(rig.keys.waits[0].screen));
  EXPECT_TRUE(SameScreen(rig.keys.waits.back().screen, ExpectedMenu(Messages{}, " 0 ")));
  Files expected = kFourEmptyFiles;
  expected["Kavro2.Dat"] = "\x07\x00JUICY!!"s;
  EXPECT_EQ(DirectoryBytes(), expected);
}

// Answers from a script go to the menu: a first start shows no guide and
// notes none as read, so a first start on a terminal still shows it; H
// still runs it, to its end and its marker.
TEST_F(ConfigProgramTest, ScriptedAnswersSkipTheGuideAtStartButHStillRunsIt) {
  {
    Rig rig;
    rig.console.SetScripted(true);
    rig.keys.Answer({"a", "Hello", "x"});
    EXPECT_TRUE(Run(rig));
    ASSERT_EQ(rig.keys.waits.size(), 3u);
    EXPECT_TRUE(SameScreen(rig.keys.waits[0].screen, ExpectedMenu(Messages{}, " 0 ")));
    Files expected = kFourEmptyFiles;
    expected["KAVRO.DAT"] = "\x05\x00Hello"s;
    EXPECT_EQ(DirectoryBytes(), expected);
  }
  {
    Rig rig;
    rig.console.SetScripted(true);
    rig.keys.AnswerBy([](const Wait& wait, std::size_t index) -> std::optional<std::string> {
      if (index > 40) return std::nullopt;
      if (IsMainMenu(wait.screen)) return index == 0 ? "h" : "x";
      return IsGuideQuestion(wait.screen) ? "y" : "";
    });
    EXPECT_TRUE(Run(rig));
    ASSERT_GT(rig.keys.waits.size(), 2u);
    EXPECT_TRUE(IsGuideQuestion(rig.keys.waits[1].screen));
    EXPECT_EQ(FileBytes("Kavro2.Dat"), "\x07\x00JUICY!!"s);
  }
}

TEST_F(ConfigProgramTest, AnyMarkerSkipsTheGuide) {
  for (const std::string& marker : {"JUICY!!"s, " "s, "x"s, "juicy"s, "\xFF"s, "\0"s}) {
    SCOPED_TRACE(Hex(marker));
    for (const char* name : {"KAVRO.DAT", "Kavro3.dat", "Kavro4.dat"}) ::unlink(name);
    SetFileBytes("Kavro2.Dat", static_cast<char>(marker.size()) + "\0"s + marker);
    Rig rig;
    rig.keys.Answer({"x"});
    EXPECT_TRUE(Run(rig));
    ASSERT_EQ(rig.keys.waits.size(), 1u);
    EXPECT_TRUE(SameScreen(rig.keys.waits[0].screen, ExpectedMenu(Messages{}, " 0 ")));
    for (const char* name : {"KAVRO.DAT", "Kavro3.dat", "Kavro4.dat"}) EXPECT_EQ(FileBytes(name), "") << name;
  }
}

TEST_F(ConfigProgramTest, TheSettingsAreLoadedOnceAtStart) {
  SetFileBytes("Kavro2.Dat", "\x01\x00-"s);
  SetFileBytes("Kavro3.dat", "\x00\x00\xA0\x40"s);
  SetFileBytes("Kavro4.dat", "\x05\x00Sysop"s);
  Rig rig;
  rig.keys.Answer({"", "z", "", "x"});
  // Changed behind the program's back: the menu keeps showing the chance
  // it read at start, and Z the name.
  rig.keys.Meanwhile(0, [] {
    SetFileBytes("Kavro3.dat", "\x00\x00\x20\x41"s);
    SetFileBytes("Kavro4.dat", "\x05\x00Other"s);
  });
  EXPECT_TRUE(Run(rig));
  ASSERT_EQ(rig.keys.waits.size(), 4u);
  EXPECT_TRUE(SameScreen(rig.keys.waits[1].screen, ExpectedMenu(Messages{}, " 5 ")));
  EXPECT_EQ(rig.keys.waits[2].screen.RowText(3).substr(0, 23), "Name is Currently Sysop");
}

TEST_F(ConfigProgramTest, ADamagedSettingEndsTheProgramBeforeItShowsAnything) {
  const struct {
    const char* file;
    std::string bytes;
  } cases[] = {{"Kavro4.dat", "\xFF\xFF"s}, {"Kavro2.Dat", "\xC8\x00"s}, {"Kavro4.dat", "\x7F\x00"s}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    for (const auto& [name, bytes] : kFourEmptyFiles) SetFileBytes(name, bytes);
    SetFileBytes(c.file, c.bytes);
    const Files before = DirectoryBytes();
    Rig rig;
    EXPECT_THAT([&] { RunConfigProgram(rig.console); }, FailsWith("Bad record length"));
    EXPECT_EQ(rig.display.presents, 0);
    EXPECT_TRUE(rig.keys.waits.empty());
    EXPECT_EQ(DirectoryBytes(), before);
  }
}

#ifndef _WIN32
// From here on the files are looked at and the faults made the POSIX way
// (/proc, a child that gives up its rights, a small tmpfs); on Windows
// the programs' tests under Wine meet them.

// What the program has open in the directory, by name.
std::vector<std::string> OpenDataFileNames() {
  std::vector<std::string> names;
  const std::string here = std::filesystem::current_path().string();
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (!error && target.starts_with(here + "/")) names.push_back(target.substr(here.size() + 1));
  }
  return names;
}

TEST_F(ConfigProgramTest, XLeavesEveryFileAsItWasAndClosesThem) {
  const Files before = {{"KAVRO.DAT", "\x03\x00one\x01"s},
                        {"Kavro2.Dat", "\x07\x00JUICY!!"s},
                        {"Kavro3.dat", "\x00\x00\x20\x41"s},
                        {"Kavro4.dat", "\x04\x00Name"s}};
  for (const auto& [name, bytes] : before) SetFileBytes(name, bytes);
  Rig rig;
  std::vector<std::string> openWhileRunning;
  rig.keys.Meanwhile(0, [&] { openWhileRunning = OpenDataFileNames(); });
  rig.keys.Answer({"x"});
  EXPECT_TRUE(Run(rig));
  EXPECT_EQ(openWhileRunning.size(), 4u);
  EXPECT_TRUE(OpenDataFileNames().empty());
  EXPECT_EQ(DirectoryBytes(), before);
  EXPECT_EQ(rig.console.screen().RowText(1).substr(0, 35), "Thanks for using this fine product!");
}

// A data file that is read-only on disk: the program starts, and storing
// a change to it ends the program. Root would be let write; the child that
// runs the program gives up those rights first.
TEST_F(ConfigProgramTest, AChangeToAReadOnlyFileIsAnAccessError) {
  const Files before = {{"KAVRO.DAT", ""},
                        {"Kavro2.Dat", "\x07\x00JUICY!!"s},
                        {"Kavro3.dat", "\x00\x00\x20\x41"s},
                        {"Kavro4.dat", ""}};
  for (const auto& [name, bytes] : before) SetFileBytes(name, bytes);
  ASSERT_EQ(::chmod("Kavro3.dat", 0444), 0);
  const ChildResult child = RunInChild([] {
    if (!DropToUnprivilegedUser()) return "<could not drop privileges>"s;
    Rig rig;
    rig.keys.Answer({"q", "5", "x"});
    std::string report = FailureMessageOf([&] { RunConfigProgram(rig.console); });
    return report + "|menu shown with " +
           (rig.keys.waits.size() >= 1 && IsMainMenu(rig.keys.waits[0].screen) ? "10" : "?");
  });
  EXPECT_EQ(child.text, "Path/File access error|menu shown with 10");
  EXPECT_EQ(DirectoryBytes(), before);
}

TEST_F(ConfigProgramTest, AFullDiskEndsTheProgramAndEveryFileStaysAsItWas) {
  const ChildResult child = RunOnSmallTmpfs("size=16k", [] {
    SetFileBytes("Kavro2.Dat", "\x07\x00JUICY!!"s);
    SetFileBytes("KAVRO.DAT", "\x02\x00Hi"s);
    FillUp();
    // New empty files need no space; the name does.
    Rig rig;
    rig.keys.Answer({"z", "A name", "x"});
    std::string log = FailureMessageOf([&] { RunConfigProgram(rig.console); });
    ::unlink("filler");
    for (const auto& [name, bytes] : DirectoryBytes()) log += "|" + name + "=" + Hex(bytes);
    return log;
  });
  if (child.text.starts_with("<skip: ")) SKIP_CASE(child.text);
  EXPECT_EQ(child.text,
            "Disk full"
            "|KAVRO.DAT=02 00 48 69|Kavro2.Dat=07 00 4A 55 49 43 59 21 21|Kavro3.dat=|Kavro4.dat=");
}

#endif

}  // namespace
