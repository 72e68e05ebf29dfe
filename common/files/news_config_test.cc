#include "common/files/news_config.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/support/failures.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_dir.h"
#ifndef _WIN32
#include <sys/stat.h>

#include "tests/support/child_process.h"
#include "tests/support/unprivileged.h"
#endif

namespace {

using namespace test_support;
using namespace std::string_literals;

using Files = std::map<std::string, std::string>;

class NewsConfigTest : public ::testing::Test {
 protected:
  ScratchDir dir_;
};

TEST_F(NewsConfigTest, EachProgramCreatesItsFilesEmpty) {
  {
    PosterSettings config;
    EXPECT_EQ(DirectoryBytes(), (Files{{"KAVRO.DAT", ""}, {"Kavro3.dat", ""}}));
    config.LoadPostingChance();
    EXPECT_EQ(config.postingChance, 0.0f);
  }
  ConfigProgramSettings config;
  EXPECT_EQ(DirectoryBytes(),
            (Files{{"KAVRO.DAT", ""}, {"Kavro2.Dat", ""}, {"Kavro3.dat", ""}, {"Kavro4.dat", ""}}));
  config.LoadSettings();
  config.LoadMessages();
  EXPECT_EQ(config.sysopName, "");
  EXPECT_EQ(config.guideMarker, "");
  EXPECT_EQ(config.postingChance, 0.0f);
  for (const std::string& message : config.messages) EXPECT_EQ(message, "");
}

#ifndef _WIN32
// Opened in their order: when the third cannot be opened, the fourth is
// never created. (A child that gives up its rights: POSIX only.)
TEST_F(NewsConfigTest, TheFilesAreOpenedInTheirOrder) {
  SetFileBytes("Kavro3.dat", "");
  ASSERT_EQ(::chmod("Kavro3.dat", 0), 0);
  const ChildResult child = RunInChild([] {
    if (!DropToUnprivilegedUser()) return "<could not drop privileges>"s;
    return FailureMessageOf([] { ConfigProgramSettings config; });
  });
  EXPECT_EQ(child.text, "Path/File access error");
  // Readable again, whoever runs the test.
  ASSERT_EQ(::chmod("Kavro3.dat", 0644), 0);
  EXPECT_EQ(DirectoryBytes(), (Files{{"KAVRO.DAT", ""}, {"Kavro2.Dat", ""}, {"Kavro3.dat", ""}}));
}
#endif

TEST_F(NewsConfigTest, LoadingReadsEachSettingFromItsRecord) {
  SetFileBytes("KAVRO.DAT",
               "\x01\x00"
               "A"s +
                   std::string(125, '-') +
                   "\x02\x00"
                   "BB"s +
                   std::string(128 * 5 - 4, '\0') + "\x07\x00GGGGGGG"s);
  SetFileBytes("Kavro2.Dat", "\x01\x00 "s);
  SetFileBytes("Kavro3.dat", "\x00\x00\x20\xC0"s);
  SetFileBytes("Kavro4.dat", "\x04\x00Sysy"s);
  ConfigProgramSettings config;
  config.LoadSettings();
  EXPECT_EQ(config.sysopName, "Sysy");
  EXPECT_EQ(config.guideMarker, " ");
  EXPECT_EQ(config.postingChance, -2.5f);
  config.LoadMessages();
  EXPECT_EQ(config.messages, (std::array<std::string, 7>{"A", "BB", "", "", "", "", "GGGGGGG"}));
}

// The address tells the steps of one call apart, so which failed first
// shows the order of the reads.
TEST_F(NewsConfigTest, SettingsAreReadNameFirstThenMarkerThenChance) {
  const auto addressWithDamaged = [](std::initializer_list<const char*> damaged) {
    for (const char* name : {"Kavro2.Dat", "Kavro4.dat"}) SetFileBytes(name, "");
    for (const char* name : damaged) SetFileBytes(name, "\xFF\x00"s);
    ConfigProgramSettings config;
    return FailureOf([&] { config.LoadSettings(); }).value_or(Failure{}).address;
  };
  const std::string name = addressWithDamaged({"Kavro4.dat"});
  const std::string marker = addressWithDamaged({"Kavro2.Dat"});
  EXPECT_NE(name, marker);
  EXPECT_EQ(addressWithDamaged({"Kavro4.dat", "Kavro2.Dat"}), name);
}

TEST_F(NewsConfigTest, EachSaveWritesItsRecordAndNothingElse) {
  const Files before = {
      {"KAVRO.DAT",
       "\x03\x00one"s + std::string(123, '1') + "\x03\x00two"s + std::string(123, '2') + "\x05\x00three"s},
      {"Kavro2.Dat", "\x07\x00JUICY!!"s},
      {"Kavro3.dat", "\x00\x00\x20\x41"s},
      {"Kavro4.dat", "\x04\x00Name"s},
  };
  // Each save takes the value, keeps it in its field and writes its record.
  const struct {
    const char* what;
    std::function<void(ConfigProgramSettings&)> save;
    std::function<bool(const ConfigProgramSettings&)> heldInMemory;
    std::string file;
    std::string bytes;
  } cases[] = {
      {"message 2", [](ConfigProgramSettings& c) { c.SaveMessage(2, "2!"); },
       [](const ConfigProgramSettings& c) { return c.messages[1] == "2!"; }, "KAVRO.DAT",
       "\x03\x00one"s + std::string(123, '1') +
           "\x02\x00"
           "2!o"s +
           std::string(123, '2') + "\x05\x00three"s},
      {"message 7, beyond the end", [](ConfigProgramSettings& c) { c.SaveMessage(7, "G"); },
       [](const ConfigProgramSettings& c) { return c.messages[6] == "G"; }, "KAVRO.DAT",
       before.at("KAVRO.DAT") + std::string(768 - before.at("KAVRO.DAT").size(), '\0') + "\x01\x00G"s},
      {"the posting chance", [](ConfigProgramSettings& c) { c.SavePostingChance(0.25f); },
       [](const ConfigProgramSettings& c) { return c.postingChance == 0.25f; }, "Kavro3.dat",
       "\x00\x00\x80\x3E"s},
      {"the name", [](ConfigProgramSettings& c) { c.SaveSysopName(""); },
       [](const ConfigProgramSettings& c) { return c.sysopName.empty(); }, "Kavro4.dat", "\x00\x00Name"s},
      {"the guide marker", [](ConfigProgramSettings& c) { c.SaveGuideMarker("x"); },
       [](const ConfigProgramSettings& c) { return c.guideMarker == "x"; }, "Kavro2.Dat", "\x01\x00xUICY!!"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [name, bytes] : before) SetFileBytes(name, bytes);
    ConfigProgramSettings config;
    config.LoadSettings();
    c.save(config);
    EXPECT_TRUE(c.heldInMemory(config));
    Files expected = before;
    expected[c.file] = c.bytes;
    const Files after = DirectoryBytes();
    for (const auto& [name, bytes] : expected) EXPECT_EQ(Hex(after.at(name)), Hex(bytes)) << name;
  }
}

// The report names the line of the program that asked for the failing
// operation, not a line inside the record layer.
TEST_F(NewsConfigTest, AFailureIsReportedAtTheCallersLine) {
  ConfigProgramSettings config;
  // The line noted and the failing call must share one line.
  // clang-format off
  unsigned line = 0;
  const std::string message = FailureOf([&] { line = std::source_location::current().line(); config.SaveMessage(3, std::string(127, 'x')); }).value_or(Failure{}).address;
  unsigned nameLine = 0;
  const std::string name = FailureOf([&] { nameLine = std::source_location::current().line(); config.SaveSysopName(std::string(200, 'y')); }).value_or(Failure{}).address;
  // clang-format on
  char expected[8];
  std::snprintf(expected, sizeof expected, "%04X", line);
  EXPECT_EQ(message.substr(5), expected);
  std::snprintf(expected, sizeof expected, "%04X", nameLine);
  EXPECT_EQ(name.substr(5), expected);
}

}  // namespace
