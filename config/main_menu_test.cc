#include "config/main_menu.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/console/program_exit.h"
#include "common/files/record_coding.h"
#include "config/product_texts.h"
#include "tests/support/config_test_rig.h"
#include "tests/support/failures.h"
#include "tests/support/file_bytes.h"
#include "tests/support/records.h"
#include "tests/support/scratch_dir.h"

namespace {

using namespace config_test;
using namespace test_support;
using namespace std::string_literals;
using Kind = MenuCommand::Kind;

class MainMenuTest : public ::testing::Test {
 protected:
  // The menu on the files of the directory; false when the input ran out
  // before the menu ended.
  bool RunMenu(Rig& rig) {
    try {
      RunMenuOrExit(rig);
      return true;
    } catch (const ProgramExit&) {
      return false;
    }
  }
  void RunMenuOrExit(Rig& rig) {
    ConfigProgramSettings config;
    config.LoadSettings();
    RunMainMenu(rig.console, config);
  }
  ScratchDir dir_;
};

TEST(ParseMenuChoice, OneLetterOfEitherCaseNamesACommand) {
  const struct {
    std::string entry;
    MenuCommand command;
  } cases[] = {
      {"A", {Kind::kEditMessage, 1}},
      {"a", {Kind::kEditMessage, 1}},
      {"B", {Kind::kEditMessage, 2}},
      {"c", {Kind::kEditMessage, 3}},
      {"D", {Kind::kEditMessage, 4}},
      {"e", {Kind::kEditMessage, 5}},
      {"F", {Kind::kEditMessage, 6}},
      {"g", {Kind::kEditMessage, 7}},
      {"G", {Kind::kEditMessage, 7}},
      {"Q", {Kind::kPostingChance}},
      {"q", {Kind::kPostingChance}},
      {"Z", {Kind::kSysopName}},
      {"z", {Kind::kSysopName}},
      {"H", {Kind::kGuide}},
      {"h", {Kind::kGuide}},
      {"X", {Kind::kExit}},
      {"x", {Kind::kExit}},
      // Anything else names no command.
      {"", {}},
      {"AB", {}},
      {"aa", {}},
      {"Xit", {}},
      {"x1", {}},
      {"1", {}},
      {"7", {}},
      {"I", {}},
      {"k", {}},
      {"?", {}},
      {" ", {}},
      {"\x8E", {}},
      {"\x84", {}},
      {"\0"s, {}},
      {"a b", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseMenuChoice(c.entry), c.command) << "[" << c.entry << "]";
}

TEST_F(MainMenuTest, FreshFilesShowSevenEmptyRowsAndAChanceOfZero) {
  Rig rig;
  rig.keys.Answer({"x"});
  ASSERT_TRUE(RunMenu(rig));
  ASSERT_EQ(rig.keys.waits.size(), 1u);
  EXPECT_TRUE(SameScreen(rig.keys.waits[0].screen, ExpectedMenu(Messages{}, " 0 ")));
  const CursorState cursor = rig.keys.waits[0].cursor;
  EXPECT_EQ(cursor.row, 18);
  EXPECT_EQ(cursor.column, 3);
  EXPECT_TRUE(cursor.visible);
}

TEST_F(MainMenuTest, MessagesAndChanceStandInTheirRows) {
  const Messages messages = {"First",        "",    "A \"quoted\", text", std::string(77, 'w'), "`r2Red",
                             "\xB0\xB1\xB2", "Last"};
  SetFileBytes("KAVRO.DAT", TextRecords(messages, Layout::kPadded));
  SetFileBytes("Kavro3.dat", "\x00\x00\xA0\x40"s);
  Rig rig;
  rig.keys.Answer({"X"});
  ASSERT_TRUE(RunMenu(rig));
  EXPECT_TRUE(SameScreen(rig.keys.waits.at(0).screen, ExpectedMenu(messages, " 5 ")));
}

// The tones play after the green letters and before the messages; the
// letters turn yellow only when the whole menu stands.
TEST_F(MainMenuTest, FourRisingTonesOfOneTickEachWhileTheLettersAreGreen) {
  SetFileBytes("KAVRO.DAT", TextRecords({"first"}, Layout::kPadded));
  Rig rig;
  rig.keys.Answer({"x"});
  ASSERT_TRUE(RunMenu(rig));
  EXPECT_EQ(rig.Tones(), (std::vector<int>{50, 100, 150, 250}));
  std::vector<std::int64_t> starts;
  for (const auto& tone : rig.display.tones) {
    if (tone.frequency != 0) starts.push_back(tone.atMicros);
  }
  ASSERT_EQ(starts.size(), 4u);
  for (std::size_t i = 1; i < starts.size(); ++i) {
    const std::int64_t gap = starts[i] - starts[i - 1];
    EXPECT_EQ(gap, TextConsole::ToneMicros(1)) << "tone " << i;
    EXPECT_GT(gap, 56'000);  // one tick of the PC clock: about 56.6 ms
    EXPECT_LT(gap, 57'000);
  }
  ASSERT_EQ(rig.display.screensAtTones.size(), 4u);
  for (const Screen& screen : rig.display.screensAtTones) {
    for (int k = 1; k <= 7; ++k) {
      EXPECT_EQ(screen.At(3 + k, 1), (Cell{static_cast<std::uint8_t>('A' + k - 1), 2}));
      EXPECT_EQ(screen.At(3 + k, 2), (Cell{')', 2}));
    }
    EXPECT_EQ(screen.At(4, 4), Cell{}) << "the messages come after the tones";
  }
}

TEST_F(MainMenuTest, AnEntryNamingNoCommandDrawsTheMenuAgainWithItsTones) {
  const Messages messages = {"one", "two"};
  const std::string before = TextRecords(messages, Layout::kPadded);
  for (const std::string entry : {"", "   ", "ab", "AA", "1", "k", "xx", "Xit", "a b", "\"x\"x"}) {
    SCOPED_TRACE("[" + entry + "]");
    SetFileBytes("KAVRO.DAT", before);
    SetFileBytes("Kavro2.Dat", "\x01\x00-"s);
    SetFileBytes("Kavro3.dat", "\x00\x00\x20\x41"s);
    SetFileBytes("Kavro4.dat",
                 "\x03\x00"
                 "Ann"s);
    const auto files = DirectoryBytes();
    Rig rig;
    rig.keys.Answer({entry, "x"});
    ASSERT_TRUE(RunMenu(rig));
    ASSERT_EQ(rig.keys.waits.size(), 2u);
    const Screen expected = ExpectedMenu(messages, " 10 ");
    if (entry == "\"x\"x") {
      // Refused by the console itself and asked for again: not an entry.
      EXPECT_EQ(rig.keys.waits[1].screen.RowText(20).substr(0, 15), "Redo from start");
      EXPECT_EQ(rig.Tones().size(), 4u);
    } else {
      EXPECT_TRUE(SameScreen(rig.keys.waits[0].screen, expected));
      EXPECT_TRUE(SameScreen(rig.keys.waits[1].screen, expected));
      EXPECT_EQ(rig.Tones(), (std::vector<int>{50, 100, 150, 250, 50, 100, 150, 250}));
    }
    EXPECT_EQ(DirectoryBytes(), files);
  }
}

// From a script such an entry ends the run instead, naming its line: it
// is a line meant for a question (a message without its letter before it,
// a second one after it), which would otherwise be dropped without a word.
// Nothing is stored, nothing after it is read.
TEST_F(MainMenuTest, AScriptsEntryNamingNoCommandEndsTheRunWithItsLine) {
  SetFileBytes("KAVRO.DAT", TextRecords({"one", "two"}, Layout::kPadded));
  SetFileBytes("Kavro2.Dat", "\x01\x00-"s);
  SetFileBytes("Kavro3.dat", "");
  SetFileBytes("Kavro4.dat", "");
  const auto files = DirectoryBytes();
  for (const std::string entry : {"", "ab", "1", "w", "Hello there"}) {
    SCOPED_TRACE("[" + entry + "]");
    Rig rig;
    rig.console.SetScripted(true);
    rig.keys.Answer({entry, "x"});
    try {
      RunMenuOrExit(rig);
      ADD_FAILURE() << "the entry was taken";
    } catch (const RefusedAnswer& refused) {
      EXPECT_EQ(refused.line, 1);
      EXPECT_EQ(refused.answer, "Not a menu command");
      EXPECT_EQ(refused.reason, "the menu takes one letter: A to G, X, H, Q or Z");
    }
    EXPECT_EQ(rig.keys.waits.size(), 1u) << "the next line is not read";
    EXPECT_EQ(DirectoryBytes(), files);
  }
}

TEST_F(MainMenuTest, EveryDrawingReadsTheMessagesAnew) {
  SetFileBytes("KAVRO.DAT", TextRecords({"old one", "old two"}, Layout::kPadded));
  Rig rig;
  rig.keys.Answer({"", "x"});
  // Another program writes the file while the menu waits.
  rig.keys.Meanwhile(0, [] {
    SetFileBytes("KAVRO.DAT", TextRecords({"", "new two", "", "", "", "", "new seven"}, Layout::kPadded));
  });
  ASSERT_TRUE(RunMenu(rig));
  ASSERT_EQ(rig.keys.waits.size(), 2u);
  EXPECT_TRUE(SameScreen(rig.keys.waits[0].screen, ExpectedMenu({"old one", "old two"}, " 0 ")));
  EXPECT_TRUE(SameScreen(rig.keys.waits[1].screen,
                         ExpectedMenu({"", "new two", "", "", "", "", "new seven"}, " 0 ")));
}

// A message that does not fit in the 77 columns behind its letter starts
// at column 1 of the next row, where the next message and the yellow
// letters cover it.
TEST_F(MainMenuTest, ALongMessageMovesToTheNextRow) {
  std::string long78;
  for (int i = 0; i < 78; ++i) long78 += static_cast<char>('a' + i % 26);
  const std::string long100(100, 'L');
  const struct {
    const char* what;
    Messages messages;
    std::function<void(Painter&)> paint;
    int tailRow;
  } cases[] = {
      {"77 columns fit",
       {std::string(77, 'f'), "short"},
       [](Painter& p) { p.Put(4, 4, std::string(77, 'f'), 10).Put(5, 4, "short", 10); },
       11},
      {"78 columns of the first message",
       {long78, "short"},
       [&](Painter& p) { p.Put(5, 1, long78, 10).Put(5, 4, "short", 10); },
       11},
      {"a long seventh message pushes the rest down",
       {"", "", "", "", "", "", long100},
       [&](Painter& p) { p.Put(11, 1, long100.substr(0, 80), 10).Put(12, 1, long100.substr(80), 10); },
       13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetFileBytes("KAVRO.DAT", TextRecords(c.messages, Layout::kPadded));
    Rig rig;
    rig.keys.Answer({"x"});
    ASSERT_TRUE(RunMenu(rig));
    EXPECT_TRUE(SameScreen(rig.keys.waits.at(0).screen, ExpectedMenu(c.paint, " 0 ", c.tailRow)));
  }
}

TEST_F(MainMenuTest, TheChanceIsShownAsStoredFractionAndSignIncluded) {
  const struct {
    float chance;
    const char* shown;
  } cases[] = {
      {2.5f, " 2.5 "}, {-3.0f, "-3 "},  {-0.25f, "-.25 "}, {0.001f, " .001 "},
      {1.0f, " 1 "},   {10.0f, " 10 "}, {1e7f, " 1E+07 "}, {-1234.5f, "-1234.5 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    const auto bytes = EncodeFloatLittleEndian(c.chance);
    SetFileBytes("Kavro3.dat", std::string(bytes.begin(), bytes.end()));
    Rig rig;
    rig.keys.Answer({"x"});
    ASSERT_TRUE(RunMenu(rig));
    EXPECT_TRUE(SameScreen(rig.keys.waits.at(0).screen, ExpectedMenu(Messages{}, c.shown)));
  }
}

// Each letter reaches its command, in either case and with blanks around
// it; the menu drawn after the command shows what it stored.
TEST_F(MainMenuTest, EachLetterRunsItsCommandAndTheMenuShowsTheNewValue) {
  const auto freshFiles = [] {
    for (const char* name : {"KAVRO.DAT", "Kavro2.Dat", "Kavro3.dat", "Kavro4.dat"}) SetFileBytes(name, "");
  };
  for (int k = 1; k <= 7; ++k) {
    const char upper = static_cast<char>('A' + k - 1);
    for (const std::string& entry : {std::string(1, upper), std::string(1, static_cast<char>(upper + 32)),
                                     "  " + std::string(1, upper) + "  "}) {
      SCOPED_TRACE("[" + entry + "]");
      freshFiles();
      Rig rig;
      const std::string message = "message " + std::to_string(k);
      rig.keys.Answer({entry, message, "x"});
      ASSERT_TRUE(RunMenu(rig));
      ASSERT_EQ(rig.keys.waits.size(), 3u);
      EXPECT_EQ(rig.keys.waits[1].screen.RowText(1).substr(0, 22), "Enter new Message now!");
      Messages expected;
      expected[k - 1] = message;
      EXPECT_TRUE(SameScreen(rig.keys.waits[2].screen, ExpectedMenu(expected, " 0 ")));
    }
  }
  const struct {
    std::vector<std::string> entries;
    std::string answer;
    int promptRow;
    std::string prompt;
    std::string chance;  // on the menu afterwards; the name is shown on no screen, so the menu stays
    std::string file;
    std::string bytes;
  } settings[] = {
      {{"Q", "q", " Q "}, "7", 4, "Enter your Random Number!", " 7 ", "Kavro3.dat", "\x00\x00\xE0\x40"s},
      {{"Z", "z", " z "}, "Sysop", 5, "Enter new Name.", " 0 ", "Kavro4.dat", "\x05\x00Sysop"s},
  };
  for (const auto& setting : settings) {
    for (const std::string& entry : setting.entries) {
      SCOPED_TRACE("[" + entry + "]");
      freshFiles();
      Rig rig;
      rig.keys.Answer({entry, setting.answer, "x"});
      ASSERT_TRUE(RunMenu(rig));
      ASSERT_EQ(rig.keys.waits.size(), 3u);
      EXPECT_EQ(rig.keys.waits[1].screen.RowText(setting.promptRow).substr(0, setting.prompt.size()),
                setting.prompt);
      EXPECT_TRUE(SameScreen(rig.keys.waits[2].screen, ExpectedMenu(Messages{}, setting.chance)));
      EXPECT_EQ(FileBytes(setting.file), setting.bytes);
    }
  }
}

TEST_F(MainMenuTest, XEndsTheMenuOnTheExitScreen) {
  for (const std::string entry : {"X", "x", " x "}) {
    SCOPED_TRACE("[" + entry + "]");
    Rig rig;
    rig.keys.Answer({entry});
    ASSERT_TRUE(RunMenu(rig));
    EXPECT_EQ(rig.keys.waits.size(), 1u);
    EXPECT_EQ(rig.console.screen().RowText(1).substr(0, 35), "Thanks for using this fine product!");
  }
}

TEST_F(MainMenuTest, HRunsTheGuideAndItsNoEndsTheProgram) {
  for (const std::string entry : {"H", "h", " h "}) {
    SCOPED_TRACE("[" + entry + "]");
    Rig rig;
    rig.keys.Answer({entry, "n"});
    ASSERT_TRUE(RunMenu(rig));
    ASSERT_EQ(rig.keys.waits.size(), 2u);
    EXPECT_FALSE(IsMainMenu(rig.keys.waits[1].screen));
    EXPECT_NE(rig.keys.waits[1].screen.RowText(2).find("IMPORTANT"), std::string::npos);
  }
}

TEST_F(MainMenuTest, TheGuideReadToItsEndReturnsToTheMenu) {
  Rig rig;
  rig.keys.AnswerBy([](const Wait& wait, std::size_t index) -> std::optional<std::string> {
    if (index > 40) return std::nullopt;
    if (IsMainMenu(wait.screen)) return index == 0 ? "h" : "x";
    return wait.screen.RowText(2).find("IMPORTANT") != std::string::npos ? "y" : "";
  });
  ASSERT_TRUE(RunMenu(rig));
  ASSERT_GT(rig.keys.waits.size(), 3u);
  EXPECT_TRUE(SameScreen(rig.keys.waits.back().screen, ExpectedMenu(Messages{}, " 0 ")));
  EXPECT_EQ(FileBytes("Kavro2.Dat"), "\x07\x00JUICY!!"s);
}

TEST_F(MainMenuTest, ADamagedMessageEndsTheProgramWhenTheMenuIsDrawn) {
  const std::string damaged = TextRecords({"fine"}, Layout::kPadded).substr(0, 128) + "\x7F\x00"s;
  SetFileBytes("KAVRO.DAT", damaged);
  Rig rig;
  rig.keys.Answer({"x"});
  EXPECT_THAT([&] { RunMenuOrExit(rig); }, FailsWith("Bad record length"));
  EXPECT_TRUE(rig.keys.waits.empty());
  EXPECT_EQ(FileBytes("KAVRO.DAT"), damaged);
}

}  // namespace
