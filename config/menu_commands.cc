#include "config/menu_commands.h"

#include <string>

#include "common/files/record_file.h"
#include "config/product_texts.h"

// Each command stores what was typed the moment it is accepted: no
// confirmation, no range test, no undo.

namespace {

// Each write's place in the failure report, as its address has always been
// (FrozenAddress).
constexpr FrozenAddress kSavingMessage{"menu_commands.cc", 0x0F};
constexpr FrozenAddress kSavingChance{"menu_commands.cc", 0x1A};
constexpr FrozenAddress kSavingName{"menu_commands.cc", 0x29};

// A text for a record. One that its record cannot hold ends the run: at
// the keyboard through the write's own report ("Bad record length"), from
// a script before that, naming the input's line.
std::string ReadRecordText(TextConsole& console) {
  std::string text = console.ReadText("");
  constexpr auto kMax = static_cast<std::size_t>(RecordFile::kMaxTextLength);
  if (text.size() > kMax) {
    console.RefuseAnswer("Bad record length", "a text of " + std::to_string(text.size()) +
                                                  " characters, and its record holds " +
                                                  std::to_string(kMax));
  }
  return text;
}

}  // namespace

void EditMessage(TextConsole& console, ConfigProgramSettings& config, int k) {
  console.ClearScreen();
  console.SetColor(12);
  console.WriteLine("Enter new Message now!");
  console.WriteLine();
  console.SetColor(7);
  config.SaveMessage(k, ReadRecordText(console), kSavingMessage);
}

void ChangePostingChance(TextConsole& console, ConfigProgramSettings& config) {
  console.ClearScreen();
  console.SetColor(14);
  console.WriteLine("If the Number is 2, there is a 50% chance of the Program entering a");
  console.WriteLine("message in the Daily news every time someone enters.  If the Number ");
  console.WriteLine("is 10, then the probability of the program pasting on a message is 10%.");
  console.WriteLine("Enter your Random Number!");
  // Zero, negative numbers and fractions are passed on as typed.
  config.SavePostingChance(console.ReadNumber(""), kSavingChance);
}

void EnterSysopName(TextConsole& console, ConfigProgramSettings& config) {
  console.ClearScreen();
  console.SetColor(10);
  console.WriteLine("For Purposes, those you don't know..I want your name...Lets just say");
  console.WriteLine("it may pop up in the News file every so often...");
  console.WriteText("Name is Currently ");
  console.WriteLine(config.sysopName);
  console.WriteLine();
  console.SetColor(14);
  console.WriteLine("Enter new Name.");
  console.SetColor(15);
  config.SaveSysopName(ReadRecordText(console), kSavingName);
}

void ShowExitScreen(TextConsole& console) {
  constexpr std::string_view kRule = "-------------------------";
  console.ClearScreen();
  console.SetColor(10);
  console.WriteLine("Thanks for using this fine product!");
  console.WriteLine(product_texts::kCreditLine);
  console.SetColor(12);
  console.WriteLine(kRule);
  console.SetColor(7);
  console.WriteLine(product_texts::SupportLine());
  console.SetColor(15);
  console.WriteLine("Version " KAVRO_VERSION_TEXT);
  console.SetColor(12);
  console.WriteLine(kRule);
  console.SetColor(9);
  console.WriteLine("|-|");
  console.SetColor(11);
  for (std::string_view line : product_texts::kHelpContactLines) console.WriteLine(line);
}
