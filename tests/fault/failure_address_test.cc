// The failure report's whole line, address included, for each failing step
// that a fault reaches, as both programs have always written it: sysops
// and their scripts know these addresses (one names the step that failed),
// so an edit that moves one fails here. The real programs, run as root or,
// where a read-only file must stay read-only, as nobody.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/fault/game_files.h"
#include "tests/support/program_run.h"
#include "tests/support/skip.h"

namespace {

using test_support::DamagedTextRecord;
using test_support::RedirectedRun;
using test_support::RunRedirected;

struct AddressCase {
  const char* name;
  Program program;
  User user;
  std::function<void(const Game&)> prepare;
  std::string input;
  const char* report;  // the report's line, without its line ends
  Disk disk = {};
};

// A small disk of its own, full before the run.
constexpr Disk kFullDisk = {"size=64k,mode=0755", true};

// A text record of length 255, its text all "x".
const std::string kDamaged = DamagedTextRecord(0xFF);

std::function<void(const Game&)> DirectoryAs(const char* name) {
  return [=](const Game& g) { g.Directory(name); };
}
void GuideRead(const Game& g) { g.Write("Kavro2.Dat", TextRecord("JUICY!!")); }

const AddressCase kCases[] = {
    {"PosterMessagesAreADirectory", Program::kPoster, User::kRoot, DirectoryAs("KAVRO.DAT"), "",
     "Path/File access error in module KAVRO    at address 7CC1:0021"},
    {"PosterChanceIsADirectory", Program::kPoster, User::kRoot, DirectoryAs("Kavro3.dat"), "",
     "Path/File access error in module KAVRO    at address 670F:0021"},
    {"PosterNewsIsADirectory", Program::kPoster, User::kRoot, DirectoryAs("lognow.txt"), "",
     "Path/File access error in module KAVRO    at address 535B:0031"},
    {"PosterDamagedMessage", Program::kPoster, User::kRoot,
     [](const Game& g) {
       g.Write("Kavro3.dat", Chance(1));
       g.Write("KAVRO.DAT", kDamaged);
     },
     "", "Bad record length in module KAVRO    at address B2E4:003F"},
    // The entry over the end-of-file mark, the last byte of the file's
    // first block, runs into a block that the disk cannot give.
    {"PosterDiskFullOnTheEntry", Program::kPoster, User::kRoot,
     [](const Game& g) {
       PosterDataFiles(g);
       g.Write("lognow.txt", std::string(4093, 'n') + "\r\n\x1A", 0666);
     },
     "", "Disk full in module KAVRO    at address 535B:0041", kFullDisk},
    {"PosterReadOnlyNewsFile", Program::kPoster, User::kNobody,
     [](const Game& g) {
       PosterDataFiles(g);
       g.Write("lognow.txt", "", 0444);
     },
     "", "Path/File access error in module KAVRO    at address 535B:0031"},

    {"ConfigMessagesAreADirectory", Program::kConfig, User::kRoot, DirectoryAs("KAVRO.DAT"), "",
     "Path/File access error in module KAVROCFG at address 7594:0009"},
    {"ConfigGuideMarkerIsADirectory", Program::kConfig, User::kRoot, DirectoryAs("Kavro2.Dat"), "",
     "Path/File access error in module KAVROCFG at address CA5A:0009"},
    {"ConfigChanceIsADirectory", Program::kConfig, User::kRoot, DirectoryAs("Kavro3.dat"), "",
     "Path/File access error in module KAVROCFG at address 15F2:0009"},
    {"ConfigNameIsADirectory", Program::kConfig, User::kRoot, DirectoryAs("Kavro4.dat"), "",
     "Path/File access error in module KAVROCFG at address 4834:0009"},
    {"ConfigDamagedName", Program::kConfig, User::kRoot,
     [](const Game& g) { g.Write("Kavro4.dat", kDamaged); }, "",
     "Bad record length in module KAVROCFG at address 9ACE:000A"},
    {"ConfigDamagedGuideMarker", Program::kConfig, User::kRoot,
     [](const Game& g) {
       g.Write("Kavro4.dat", "");
       g.Write("Kavro2.Dat", kDamaged);
     },
     "", "Bad record length in module KAVROCFG at address 04F6:000A"},
    {"ConfigDamagedMessageAtTheMenu", Program::kConfig, User::kRoot,
     [](const Game& g) {
       GuideRead(g);
       g.Write("KAVRO.DAT", kDamaged);
     },
     "", "Bad record length in module KAVROCFG at address 2D1E:0033"},
    {"ConfigReadOnlyMessages", Program::kConfig, User::kNobody,
     [](const Game& g) { ConfigFilesWithMode(g, 0444); }, "a\nHi\nx\n",
     "Path/File access error in module KAVROCFG at address D533:000F"},
    {"ConfigReadOnlyChance", Program::kConfig, User::kNobody,
     [](const Game& g) { ConfigFilesWithMode(g, 0444); }, "q\n5\nx\n",
     "Path/File access error in module KAVROCFG at address 734B:001A"},
    {"ConfigReadOnlyName", Program::kConfig, User::kNobody,
     [](const Game& g) { ConfigFilesWithMode(g, 0444); }, "z\nSam\nx\n",
     "Path/File access error in module KAVROCFG at address C5DF:0029"},
    {"ConfigReadOnlyGuideMarker", Program::kConfig, User::kNobody,
     [](const Game& g) { ConfigFilesWithMode(g, 0444); }, "h\ny\n" + std::string(11, '\n'),
     "Path/File access error in module KAVROCFG at address 3437:00B9"},
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class FailureAddressTest : public testing::TestWithParam<AddressCase> {};

// With output redirected the report is written on standard output (its
// own line after an empty one, at the end) and on standard error (as the
// end of one line).
TEST_P(FailureAddressTest, TheReportNamesTheStepAtTheAddressItAlwaysHad) {
  const AddressCase& c = GetParam();
  FaultPlace place;
  if (const std::string why = place.SetUp(c.disk, c.user); !why.empty()) SKIP_CASE(why);
  c.prepare(place.game());
  if (c.disk.full) {
    ASSERT_TRUE(place.FillUp()) << "the small disk has room left";
  }
  const RedirectedRun run = RunRedirected(place.Command(c.program), place.game().path, c.input);
  ASSERT_TRUE(run.finished) << run.output;
  EXPECT_EQ(run.exitCode, 1);
  // After the file and the reason.
  EXPECT_TRUE(run.errors.ends_with(" - " + std::string(c.report) + "\n")) << run.errors;
  EXPECT_TRUE(run.output.ends_with("\n" + std::string(c.report) + "\n")) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Addresses, FailureAddressTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<AddressCase>& info) { return info.param.name; });

}  // namespace
