#ifndef KAVRO_CONFIG_PRODUCT_TEXTS_H_
#define KAVRO_CONFIG_PRODUCT_TEXTS_H_

#include <array>
#include <string>
#include <string_view>

// The support board that a board passing KAVRO on names on the exit screen
// when it builds (cmake -DKAVRO_SUPPORT_BOARD=...); none in this
// distribution's own build.
#ifndef KAVRO_SUPPORT_BOARD
#define KAVRO_SUPPORT_BOARD ""
#endif

// The lines whose words are this distribution's own.
namespace product_texts {

inline constexpr std::string_view kTitleLine = "KAVRO Config - your own news for the LORD daily news";
inline constexpr std::string_view kCreditLine = "Written by the KAVRO project";

// Exit screen. No support board, telephone or postal address stands behind
// this distribution: the lines send the sysop to the two documents that
// come with it. A board's build names its board in the support line, and
// the last two lines say where that copy came from.
inline constexpr std::string_view kSupportBoard = KAVRO_SUPPORT_BOARD;
inline constexpr std::string_view kSupportLabel = "Support: ";
static_assert(kSupportLabel.size() + kSupportBoard.size() <= 80, "the support line must fit its row");
inline constexpr std::string_view kOwnSupportLine = "Support: KAVRO.DOC and the README of this distribution";
inline constexpr std::array<std::string_view, 5> kOwnHelpContactLines = {
    "Help by e-mail: none; the README of this distribution answers most questions.",
    "Help by telephone: none; KAVRO.DOC explains every choice of the menu.",
    "Help by post: none; both files come with every copy of KAVRO.",
    "A board that passes KAVRO on may put the name of its own support",
    "board in these lines when it builds KAVRO.",
};
inline constexpr std::array<std::string_view, 5> kBoardHelpContactLines = {
    kOwnHelpContactLines[0],
    kOwnHelpContactLines[1],
    kOwnHelpContactLines[2],
    "This copy of KAVRO was passed on by the support board named above,",
    "which answers questions about it.",
};
inline constexpr std::array<std::string_view, 5> kHelpContactLines =
    kSupportBoard.empty() ? kOwnHelpContactLines : kBoardHelpContactLines;

// Row 4 of the exit screen.
inline std::string SupportLine() {
  if (kSupportBoard.empty()) return std::string(kOwnSupportLine);
  return std::string(kSupportLabel) + std::string(kSupportBoard);
}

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
