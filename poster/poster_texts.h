#ifndef KAVRO_POSTER_POSTER_TEXTS_H_
#define KAVRO_POSTER_POSTER_TEXTS_H_

#include <string_view>

// The poster's lines whose words are this distribution's own. A board that
// passes KAVRO on can put its own here before it builds.
namespace poster_texts {

// Shown on a hit, below the upgrade notice.
inline constexpr std::string_view kCreditLine = "Written by the KAVRO project";

}  // namespace poster_texts

#endif  // KAVRO_POSTER_POSTER_TEXTS_H_
