#include "poster/news_preview.h"

#include <string>

#include "common/files/news_config.h"
#include "poster/entry_warnings.h"
#include "poster/lord_codes.h"
#include "poster/news_log.h"

namespace {

constexpr std::string_view kAllLetters = "ABCDEFG";

// "messages A to G", "message C", "messages A, C and E".
std::string Listed(std::string_view letters) {
  if (letters == kAllLetters) return "messages A to G";
  std::string text = letters.size() == 1 ? "message " : "messages ";
  for (std::size_t i = 0; i < letters.size(); ++i) {
    if (i > 0) text += i + 1 == letters.size() ? " and " : ", ";
    text += letters[i];
  }
  return text;
}

std::string Counted(std::size_t warnings) {
  if (warnings == 0) return "no warnings";
  return std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
}

}  // namespace

void ShowNewsEntry(TextConsole& console, std::string_view message) {
  const std::string entry = NewsEntry(message);
  LordColors colors;
  for (std::size_t at = 0; at < entry.size();) {
    const std::size_t end = entry.find("\r\n", at);
    for (const ShownCharacter& shown : ShowLordLine(std::string_view(entry).substr(at, end - at), colors)) {
      console.SetColor(shown.colors.color, shown.colors.background);
      // One character at a time: the fit rule then wraps at column 80, as
      // the player's terminal does.
      const char ch = static_cast<char>(shown.ch);
      console.WriteText(std::string_view(&ch, 1));
    }
    console.WriteLine();
    at = end + 2;
  }
}

void LogNewsEntry(TextConsole& console, char letter, std::string_view message, std::string_view prefix) {
  const std::string entry = NewsEntry(message);
  for (std::size_t at = 0; at < entry.size();) {
    const std::size_t end = entry.find("\r\n", at);
    console.WriteLogLine(std::string_view(entry).substr(at, end - at));
    at = end + 2;
  }
  for (const EntryWarning& warning : EntryWarnings(letter, message)) {
    console.WriteLogLine(std::string(prefix) + WarningLine(warning));
  }
}

void RunPreview(TextConsole& console, std::string_view letters) {
  // Each step's frozen address in the failure report (FrozenAddress), made
  // here rather than held, so that loading the program relocates nothing
  // for a preview a posting run never makes.
  const FrozenAddress openingDataFiles{"news_preview.cc", 0x14};
  const FrozenAddress readingMessages{"news_preview.cc", 0x15};
  PosterSettings config = PosterSettings::LookingAt(openingDataFiles);
  config.LoadMessages(readingMessages);
  const std::string shown(letters.empty() ? kAllLetters : letters);
  console.ClearScreen();
  for (char letter : shown) ShowNewsEntry(console, config.messages[letter - 'A']);
  console.SetColor(7);
  std::size_t count = 0;
  for (char letter : shown) {
    for (const EntryWarning& warning : EntryWarnings(letter, config.messages[letter - 'A'])) {
      console.WriteLogLine("KAVRO: " + WarningLine(warning));
      ++count;
    }
  }
  console.WriteLogLine("KAVRO: preview of " + Listed(shown) + ": " + Counted(count));
}
