#ifndef KAVRO_POSTER_POSTING_RUN_H_
#define KAVRO_POSTER_POSTING_RUN_H_

#include "common/text_console.h"

// One run of KAVRO: draw against the posting chance, post on a hit.
void RunPoster(TextConsole& console);

#endif  // KAVRO_POSTER_POSTING_RUN_H_
