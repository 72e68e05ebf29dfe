#ifndef KAVRO_CONFIG_PRODUCT_TEXTS_H_
#define KAVRO_CONFIG_PRODUCT_TEXTS_H_

#include <array>
#include <string_view>

// The lines whose words are this distribution's own. A board that passes
// KAVRO on can put its own support board here before it builds.
namespace product_texts {

inline constexpr std::string_view kTitleLine = "KAVRO Config - your own news for the LORD daily news";
inline constexpr std::string_view kCreditLine = "Written by the KAVRO project";

// Exit screen.
inline constexpr std::string_view kSupportLine =
    "Support: read KAVRO.DOC and the README that came with KAVRO";
inline constexpr std::array<std::string_view, 5> kHelpContactLines = {
    "Help by e-mail: the README of this distribution says where to ask.",
    "Help by telephone: none is offered; KAVRO.DOC answers most questions.",
    "Help by post: write to the board that gave you KAVRO, at the address",
    "it gives in its own README, or read the KAVRO.DOC manual that came",
    "with this copy, in the same directory as KAVROCFG.",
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
