#ifndef KAVRO_CONFIG_PRODUCT_TEXTS_H_
#define KAVRO_CONFIG_PRODUCT_TEXTS_H_

#include <array>
#include <string_view>

// The lines whose words are this distribution's own. A board that passes
// KAVRO on can put its own support board here before it builds.
namespace product_texts {

inline constexpr std::string_view kTitleLine = "KAVRO Config - your own news for the LORD daily news";
inline constexpr std::string_view kCreditLine = "Written by the KAVRO project";

// Exit screen. No support board, telephone or postal address stands behind
// this distribution: the lines send the sysop to the two documents that
// come with it.
inline constexpr std::string_view kSupportLine = "Support: KAVRO.DOC and the README of this distribution";
inline constexpr std::array<std::string_view, 5> kHelpContactLines = {
    "Help by e-mail: none; the README of this distribution answers most questions.",
    "Help by telephone: none; KAVRO.DOC explains every choice of the menu.",
    "Help by post: none; both files come with every copy of KAVRO.",
    "A board that passes KAVRO on may put the name of its own support",
    "board in these lines when it builds KAVRO.",
};

// First-run guide.
inline constexpr std::string_view kGuideOpeningLine =
    "KAVRO, by the KAVRO project.  Do you know the news file that is displayed";
inline constexpr std::array<std::string_view, 3> kGuideNoticeLines = {
    "are the instructions, in a nutshell, right after the next Press Return.",
    "KAVRO and KAVRO Config are written by the KAVRO project and come with",
    "their manual, KAVRO.DOC: keep it with the two programs.",
};
inline constexpr std::array<std::string_view, 3> kGuideLaterSteps = {
    "5) Type Q to set the Random value; it is explained when you choose it.",
    "6) Type Z and enter your name.",
    "7) Type X to exit; your changes are saved as you make them.",
};

}  // namespace product_texts

#endif  // KAVRO_CONFIG_PRODUCT_TEXTS_H_
