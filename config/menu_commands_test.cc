#include "config/menu_commands.h"

#include <gtest/gtest.h>

#include <map>

#include "common/console/program_exit.h"
#include "tests/support/config_test_rig.h"
#include "tests/support/failures.h"
#include "tests/support/file_bytes.h"
#include "tests/support/records.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/screen_files.h"

namespace {

using namespace config_test;
using namespace test_support;
using namespace std::string_literals;
using Files = std::map<std::string, std::string>;

const char* const kChanceLines[] = {
    "If the Number is 2, there is a 50% chance of the Program entering a",
    "message in the Daily news every time someone enters.  If the Number ",
    "is 10, then the probability of the program pasting on a message is 10%.",
    "Enter your Random Number!",
};
const char kNameLine1[] = "For Purposes, those you don't know..I want your name...Lets just say";
const char kNameLine2[] = "it may pop up in the News file every so often...";

// Settings the sysop made earlier, with the tails that shorter texts left
// in their records; the seventh record ends the file.
Files EarlierFiles() {
  std::string messages;
  for (int k = 1; k <= 7; ++k) {
    const std::string text = "Message number " + std::to_string(k);
    std::string record = TextRecord(text);
    if (k < 7) record += std::string(128 - record.size(), static_cast<char>('0' + k));
    messages += record;
  }
  return {{"KAVRO.DAT", messages},
          {"Kavro2.Dat", "\x07\x00JUICY!!"s},
          {"Kavro3.dat", "\x00\x00\x20\x41"s},
          {"Kavro4.dat", "\x08\x00Old name"s}};
}

void PutFiles(const Files& files) {
  for (const auto& [name, bytes] : files) SetFileBytes(name, bytes);
}

class MenuCommandsTest : public ::testing::Test {
 protected:
  // The settings in memory as the menu holds them when it dispatches.
  ConfigProgramSettings OpenConfig() {
    ConfigProgramSettings config;
    config.LoadSettings();
    config.LoadMessages();
    return config;
  }
  ScratchDir dir_;
};

// Screens

TEST_F(MenuCommandsTest, TheMessageScreenIsTheSameForAllSevenLetters) {
  for (int k = 1; k <= 7; ++k) {
    SCOPED_TRACE(k);
    Rig rig;
    rig.keys.Answer({"Hello"});
    ConfigProgramSettings config = OpenConfig();
    EditMessage(rig.console, config, k);
    Painter want;
    want.Put(1, 1, "Enter new Message now!", 12).Put(3, 1, "? ", 7);
    ASSERT_EQ(rig.keys.waits.size(), 1u);
    EXPECT_TRUE(SameScreen(rig.keys.waits[0].screen, want.screen));
    EXPECT_EQ(rig.keys.waits[0].cursor.row, 3);
    EXPECT_EQ(rig.keys.waits[0].cursor.column, 3);
    want.Put(3, 3, "Hello", 7);
    EXPECT_TRUE(SameScreen(rig.console.screen(), want.screen));
    EXPECT_EQ(config.messages[k - 1], "Hello");
  }
}

TEST_F(MenuCommandsTest, TheChanceScreenExplainsTheNumberInYellow) {
  Rig rig;
  rig.keys.Answer({"2.5"});
  ConfigProgramSettings config = OpenConfig();
  ChangePostingChance(rig.console, config);
  Painter want;
  for (int row = 1; row <= 4; ++row) want.Put(row, 1, kChanceLines[row - 1], 14);
  want.Put(5, 1, "? ", 14);
  ASSERT_EQ(rig.keys.waits.size(), 1u);
  EXPECT_TRUE(SameScreen(rig.keys.waits[0].screen, want.screen));
  EXPECT_EQ(rig.keys.waits[0].cursor.row, 5);
  EXPECT_EQ(rig.keys.waits[0].cursor.column, 3);
  want.Put(5, 3, "2.5", 14);
  EXPECT_TRUE(SameScreen(rig.console.screen(), want.screen));
  EXPECT_EQ(config.postingChance, 2.5f);
}

TEST_F(MenuCommandsTest, TheNameScreenShowsTheNameHeldNow) {
  const std::string fits(62, 'n');
  const std::string tooWide(63, 'w');
  const struct {
    const char* what;
    std::string name;
    std::function<void(Painter&)> paintName;
    int firstRowAfterName;
  } cases[] = {
      {"a name", "Old name", [](Painter& p) { p.Put(3, 19, "Old name", 10); }, 4},
      {"no name yet", "", [](Painter&) {}, 4},
      {"a name that just fits the row", fits, [&](Painter& p) { p.Put(3, 19, fits, 10); }, 4},
      {"a name too wide for the row starts the next one", tooWide,
       [&](Painter& p) { p.Put(4, 1, tooWide, 10); }, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.keys.Answer({"New"});
    ConfigProgramSettings config = OpenConfig();
    config.sysopName = c.name;
    EnterSysopName(rig.console, config);
    Painter want;
    want.Put(1, 1, kNameLine1, 10).Put(2, 1, kNameLine2, 10).Put(3, 1, "Name is Currently ", 10);
    c.paintName(want);
    const int row = c.firstRowAfterName;  // then the empty row
    want.Put(row + 1, 1, "Enter new Name.", 14).Put(row + 2, 1, "? ", 15);
    ASSERT_EQ(rig.keys.waits.size(), 1u);
    EXPECT_TRUE(SameScreen(rig.keys.waits[0].screen, want.screen));
    EXPECT_EQ(rig.keys.waits[0].cursor.row, row + 2);
    want.Put(row + 2, 3, "New", 15);
    EXPECT_TRUE(SameScreen(rig.console.screen(), want.screen));
    EXPECT_EQ(config.sysopName, "New");
  }
}

TEST_F(MenuCommandsTest, TheExitScreenStandsAndStoresNothing) {
  const Files before = EarlierFiles();
  PutFiles(before);
  Rig rig;
  {
    ConfigProgramSettings config = OpenConfig();
    ShowExitScreen(rig.console);
  }
  EXPECT_TRUE(SameScreen(rig.console.screen(), test_support::ScreenFile::Named("exit_screen").ToScreen()));
  EXPECT_EQ(rig.console.cursor().row, 13);
  EXPECT_EQ(rig.console.cursor().column, 1);
  EXPECT_TRUE(rig.keys.waits.empty()) << "the exit screen waits for nothing";
  EXPECT_EQ(DirectoryBytes(), before);
}

// What each command stores, byte for byte; everything else stays as it was.

std::string Splice(std::string file, std::size_t at, const std::string& bytes) {
  if (file.size() < at + bytes.size()) file.resize(at + bytes.size(), '\0');
  file.replace(at, bytes.size(), bytes);
  return file;
}

TEST_F(MenuCommandsTest, EachCommandStoresWhatWasTypedInItsRecordAlone) {
  const std::string text126(126, 'e');
  const struct {
    const char* what;
    char command;  // A to G, Q or Z
    std::vector<std::string> typed;
    std::string stored;  // the bytes at the start of the record; none after a report
    bool fails = false;
  } cases[] = {
      {"an empty message", 'A', {""}, "\x00\x00"s},
      {"blanks around a message are dropped", 'B', {"   Hello world  "}, "\x0B\x00Hello world"s},
      {"a comma inside double quotes",
       'C',
       {"\"a, b\""},
       "\x04\x00"
       "a, b"s},
      {"blanks inside double quotes stay", 'D', {"  \"  padded \"  "}, "\x09\x00  padded "s},
      {"a comma without quotes is asked for again", 'G', {"a, b", "ok"}, "\x02\x00ok"s},
      {"126 characters fill the record", 'E', {text126}, "\x7E\x00"s + text126},
      {"127 characters do not fit", 'F', {std::string(127, 'f')}, "", true},
      {"200 characters do not fit", 'A', {std::string(200, 'a')}, "", true},
      {"code page 437 bytes as typed", 'G', {"\xB0\xDB\x84 `r2"}, "\x07\x00\xB0\xDB\x84 `r2"s},
      {"a negative chance", 'Q', {"-2.5"}, "\x00\x00\x20\xC0"s},
      {"a fractional chance", 'Q', {"0.25"}, "\x00\x00\x80\x3E"s},
      {"an empty chance is 0", 'Q', {""}, "\x00\x00\x00\x00"s},
      {"blanks around and inside a number", 'Q', {" 1 2 "}, "\x00\x00\x40\x41"s},
      {"a chance that is no number is asked for again", 'Q', {"abc", "3"}, "\x00\x00\x40\x40"s},
      {"a name with blanks around it", 'Z', {"  Sysop  "}, "\x05\x00Sysop"s},
      {"an empty name", 'Z', {""}, "\x00\x00"s},
      {"a name with a comma in quotes", 'Z', {"\"Smith, J\""}, "\x08\x00Smith, J"s},
      {"a name of 127 characters does not fit", 'Z', {std::string(127, 'z')}, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.command) + ": " + c.what);
    const Files before = EarlierFiles();
    PutFiles(before);
    Rig rig;
    rig.keys.Answer(c.typed);
    const std::string failure = FailureMessageOf([&] {
      ConfigProgramSettings config = OpenConfig();
      if (c.command == 'Q') {
        ChangePostingChance(rig.console, config);
      } else if (c.command == 'Z') {
        EnterSysopName(rig.console, config);
      } else {
        EditMessage(rig.console, config, c.command - 'A' + 1);
      }
    });
    Files expected = before;
    if (c.fails) {
      EXPECT_EQ(failure, "Bad record length");
    } else {
      EXPECT_EQ(failure, "<no failure>");
      const char* file = c.command == 'Q' ? "Kavro3.dat" : c.command == 'Z' ? "Kavro4.dat" : "KAVRO.DAT";
      const std::size_t at = c.command == 'Q' || c.command == 'Z' ? 0 : 128u * (c.command - 'A');
      expected[file] = Splice(expected[file], at, c.stored);
    }
    const Files after = DirectoryBytes();
    ASSERT_EQ(after.size(), expected.size());
    for (const auto& [name, bytes] : expected) EXPECT_EQ(Hex(after.at(name)), Hex(bytes)) << name;
  }
}

// From a script a text its record cannot hold ends the run before the
// write, naming the input's line; one that fills the record is stored.
TEST_F(MenuCommandsTest, AScriptsTextTooLongForItsRecordEndsTheRunWithItsLine) {
  for (const char command : {'A', 'G', 'Z'}) {
    for (const std::size_t length : {126u, 127u, 255u}) {
      SCOPED_TRACE(std::string(1, command) + " " + std::to_string(length));
      const Files before = EarlierFiles();
      PutFiles(before);
      Rig rig;
      rig.console.SetScripted(true);
      const std::string text(length, 'm');
      rig.keys.Answer({text});
      ConfigProgramSettings config = OpenConfig();
      Files expected = before;
      try {
        if (command == 'Z') {
          EnterSysopName(rig.console, config);
        } else {
          EditMessage(rig.console, config, command - 'A' + 1);
        }
        const std::size_t at = command == 'Z' ? 0 : 128u * (command - 'A');
        std::string& file = expected[command == 'Z' ? "Kavro4.dat" : "KAVRO.DAT"];
        file = Splice(file, at, TextRecord(text));
        EXPECT_EQ(length, 126u) << "stored";
      } catch (const RefusedAnswer& refused) {
        EXPECT_GT(length, 126u);
        EXPECT_EQ(refused.line, 1);
        EXPECT_EQ(refused.answer, "Bad record length");
        EXPECT_EQ(refused.reason,
                  "a text of " + std::to_string(length) + " characters, and its record holds 126");
      }
      EXPECT_EQ(DirectoryBytes(), expected);
    }
  }
}

}  // namespace
