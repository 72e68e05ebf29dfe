#ifndef KAVRO_POSTER_LORD_CODES_H_
#define KAVRO_POSTER_LORD_CODES_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/console/text_color.h"

// LORD's colour codes as the game reads a line of its news: a backtick and
// the character after it form one code (a background code takes one digit
// more), which acts at its place and takes no room on the player's screen.

struct LordCode {
  enum class Action {
    kForeground,   // the colour of the text behind it
    kBackground,   // the background of the text behind it
    kClearScreen,  // clears the player's screen
  };
  // As typed: "`1", "`r4".
  std::string_view code() const { return typed; }
  // What it does, in the game's documentation's words: a colour's name.
  std::string_view meaning() const { return name; }

  // Held in the table itself, not pointed to, so that the table needs no
  // relocation when the program is loaded: a posting run that never
  // reads it does not pay for it.
  char typed[4];
  Action action;
  // kForeground: the PC colour (a TextColor, 0-15); kBackground: 0-7.
  std::uint8_t color;
  char name[18];
};

// Every code the game documents, each once (lord_codes.cc).
std::span<const LordCode> LordCodes();

// The name the documentation gives a PC colour (0-15): its foreground code's.
std::string_view ColorName(TextColor color);

// A line of the news as the game reads it, piece by piece.
struct LordPiece {
  enum class Kind {
    kText,          // characters shown as they are
    kCode,          // one of LordCodes()
    kUnknownCode,   // a backtick and a character that form no code the
                    // game documents: shown as typed
    kLoneBacktick,  // a backtick that ends the line: shown as typed
  };
  Kind kind;
  std::string_view bytes;          // as the line holds them
  std::size_t offset;              // where they begin in the line
  const LordCode* code = nullptr;  // kCode
};
std::vector<LordPiece> ReadLordLine(std::string_view line);

// How a line shows on the player's screen: every character, where it
// stands and in which colours, from the colours the line begins in; what
// the line leaves them at is where the next begins. A code that clears the
// screen is not obeyed here (the caller tells of it).
struct LordColors {
  TextColor color = 7;  // the PC's start: light grey on black
  BackgroundColor background = 0;
  bool operator==(const LordColors&) const = default;
};
struct ShownCharacter {
  std::uint8_t ch;
  LordColors colors;
};
std::vector<ShownCharacter> ShowLordLine(std::string_view line, LordColors& colors);

#endif  // KAVRO_POSTER_LORD_CODES_H_
