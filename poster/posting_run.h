#ifndef KAVRO_POSTER_POSTING_RUN_H_
#define KAVRO_POSTER_POSTING_RUN_H_

#include "common/console/text_console.h"
#include "poster/time_of_day.h"

// What the sysop asked of a run on the command line.
struct PosterOptions {
  bool post = false;    // a hit whatever the chance (--post)
  bool dryRun = false;  // nothing written, created or locked (--dry-run)
};

// One run of KAVRO in the current directory: read the posting chance, show
// the screen, draw a number against the chance, and on a hit append one of
// the seven messages to the game's news file. The time of day that seeds
// the draw is read once. Its last line for a log (TextConsole::WriteLogLine),
// below a screen too, says what it did: which message went into which
// file, or the number drawn and the chance; a dry run's is followed by the
// entry it would append and that entry's warnings (EntryWarnings).
void RunPosterAt(TextConsole& console, TimeOfDaySource& clock, const PosterOptions& options = {});

// The same on the machine's clock: what KAVRO runs.
void RunPoster(TextConsole& console, const PosterOptions& options = {});

#endif  // KAVRO_POSTER_POSTING_RUN_H_
