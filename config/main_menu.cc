#include "config/main_menu.h"

#include "config/guide.h"
#include "config/menu_commands.h"
#include "config/product_texts.h"

namespace {

constexpr std::string_view kMessageLetters[kMessageCount] = {"A)", "B)", "C)", "D)", "E)", "F)", "G)"};

void WriteMessageLetters(TextConsole& console) {
  console.MoveCursor(4, 1);
  for (std::string_view letter : kMessageLetters) console.WriteLine(letter);
}

// Only the 26 letters have a second case; other bytes of code page 437
// stand for themselves.
char UpperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The messages' reading in the failure report, as its address has always
// been (FrozenAddress).
constexpr FrozenAddress kReadingMessages{"main_menu.cc", 0x33};

}  // namespace

MenuCommand ParseMenuChoice(std::string_view choice) {
  using Kind = MenuCommand::Kind;
  // Empty input or a longer entry such as "AB" gives the default command.
  if (choice.size() != 1) return {};
  const char letter = UpperCase(choice[0]);
  // Message numbers count from 1: 'c' becomes 'C', and 'C' - 'A' + 1 gives 3.
  if (letter >= 'A' && letter <= 'G') return {Kind::kEditMessage, letter - 'A' + 1};
  switch (letter) {
    case 'Q':
      return {Kind::kPostingChance};
    case 'Z':
      return {Kind::kSysopName};
    case 'H':
      return {Kind::kGuide};
    case 'X':
      return {Kind::kExit};
    default:
      return {};
  }
}

void DrawMainMenu(TextConsole& console, ConfigProgramSettings& config) {
  console.ClearScreen();
  console.SetColor(7);
  console.WriteLine(product_texts::kTitleLine);
  console.SetColor(2);
  console.WriteLine(product_texts::kCreditLine);
  console.SetColor(8);
  console.WriteLine("#   Message");

  // What the file holds now: another program may have changed it.
  config.LoadMessages(kReadingMessages);
  console.SetColor(2);
  WriteMessageLetters(console);

  // The tones sound while the rest of the menu is drawn; the letters stay
  // green until it stands.
  console.SetColor(10);
  for (int frequency : {50, 100, 150, 250}) console.PlayTone(frequency, 1);
  // Message k goes on row 3 + k, so message 1 lands on row 4 beside its A); starting at column 4
  // keeps the two-character letter intact.
  for (int k = 1; k <= kMessageCount; ++k) {
    console.MoveCursor(3 + k, 4);
    console.WriteLine(config.messages[k - 1]);
  }

  console.SetColor(4);
  console.WriteLine(" ");
  console.WriteText("X)");
  console.SetColor(12);
  console.WriteLine(" Exit");
  console.SetColor(8);
  console.WriteLine("H) HELP!!!");
  console.SetColor(14);
  console.WriteText("Q) Change Random Chance: Currently ");
  console.SetColor(15);
  console.WriteNumberLine(config.postingChance);
  console.SetColor(9);
  console.WriteLine("Z) Enter your Name.");

  console.SetColor(14);
  WriteMessageLetters(console);
}

std::string ReadMenuChoice(TextConsole& console) {
  // The letters, drawn last, leave the cursor just under G), amid the menu, so it must move below
  // the Z) line before reading.
  console.MoveCursor(18);
  return console.ReadText("");
}

void RunMainMenu(TextConsole& console, ConfigProgramSettings& config) {
  using Kind = MenuCommand::Kind;
  for (;;) {
    DrawMainMenu(console, config);
    const MenuCommand command = ParseMenuChoice(ReadMenuChoice(console));
    switch (command.kind) {
      case Kind::kEditMessage:
        EditMessage(console, config, command.message);
        break;
      case Kind::kPostingChance:
        ChangePostingChance(console, config);
        break;
      case Kind::kSysopName:
        EnterSysopName(console, config);
        break;
      case Kind::kGuide:
        if (RunGuide(console, config) == GuideResult::kDeclined) return;
        break;
      case Kind::kExit:
        ShowExitScreen(console);
        return;
      case Kind::kNone:
        // At the keyboard the menu is simply drawn again; a script's line
        // that names no command is one meant for a question (a message
        // without its letter before it, a second one after it).
        console.RefuseAnswer("Not a menu command", "the menu takes one letter: A to G, X, H, Q or Z");
        break;
    }
  }
}
