#ifndef KAVRO_POSTER_NEWS_PREVIEW_H_
#define KAVRO_POSTER_NEWS_PREVIEW_H_

#include <string_view>

#include "common/console/text_console.h"

// The news entry that a post of the message appends (two spaces, the
// message, the separator line: NewsEntry), drawn from the cursor on as the
// game shows its daily news: the codes in colour, taking no room; a line
// wider than the screen wraps at column 80; a code the game does not know
// shows as typed, one that clears the screen is not obeyed. Each line
// begins in the colours the one before left.
void ShowNewsEntry(TextConsole& console, std::string_view message);

// The entry a post of the message appends, for a log
// (TextConsole::WriteLogLine, below the screen on a terminal): its lines
// as they are, then its warnings (EntryWarnings), each after the prefix.
// What a dry run tells; a real post goes ahead whatever the warnings say.
void LogNewsEntry(TextConsole& console, char letter, std::string_view message, std::string_view prefix);

// KAVRO --preview: the messages of the letters (A to G, each once, in the
// order given; all seven when none is given) as the news shows them, one
// entry below the other, then for a log (TextConsole::WriteLogLine, below
// the screen on a terminal) each message's warnings (EntryWarnings) and a
// last line that counts them. The data files are only read: nothing is
// written, created or locked.
void RunPreview(TextConsole& console, std::string_view letters = {});

#endif  // KAVRO_POSTER_NEWS_PREVIEW_H_
