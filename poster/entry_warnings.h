#ifndef KAVRO_POSTER_ENTRY_WARNINGS_H_
#define KAVRO_POSTER_ENTRY_WARNINGS_H_

#include <string>
#include <string_view>
#include <vector>

// The pitfalls of a message that only the game's players would see: a news
// line wider than the game's 80 columns once the codes are taken out, a code
// that clears the player's screen, one the game does not know, a lone
// backtick at the end, text whose colours cannot be read, an empty message.
// A warning never keeps the message from being posted.
struct EntryWarning {
  char letter;  // the message's, A to G
  // Where on the message's news line the pitfall stands, counted from 1 at
  // the line's first character (its two spaces come first), as the
  // player's screen shows it (codes take no room); 0 where it stands
  // nowhere in particular.
  int column = 0;
  std::string text;  // code page 437: a code is quoted as typed
  bool operator==(const EntryWarning&) const = default;
};

// The warnings for the news entry of the message, in the order they stand.
std::vector<EntryWarning> EntryWarnings(char letter, std::string_view message);

// One line for the sysop, short enough for a log or an 80-column screen
// behind "KAVRO: ":
//   message C, column 14: warning: `c clears the player's screen
//   message E: warning: the message is empty
std::string WarningLine(const EntryWarning& warning);

#endif  // KAVRO_POSTER_ENTRY_WARNINGS_H_
