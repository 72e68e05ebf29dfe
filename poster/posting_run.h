#ifndef KAVRO_POSTER_POSTING_RUN_H_
#define KAVRO_POSTER_POSTING_RUN_H_

#include "common/console/text_console.h"
#include "poster/time_of_day.h"

// One run of KAVRO in the current directory: read the posting chance, show
// the screen, draw a number against the chance, and on a hit append one of
// the seven messages to the game's news file. The time of day that seeds
// the draw is read once.
void RunPosterAt(TextConsole& console, TimeOfDaySource& clock);

// The same on the machine's clock: what KAVRO runs.
void RunPoster(TextConsole& console);

#endif  // KAVRO_POSTER_POSTING_RUN_H_
