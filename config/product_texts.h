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

// What each of our lines must be, checked as the program is compiled: one
// row's worth of printable ASCII (written from column 1, a longer line
// would wrap or leave an empty row), and no address or number that could
// not be reached (no @, no run of three digits, which would look like a
// telephone or street number).
constexpr bool OurLine(std::string_view line, std::size_t longest) {
  if (line.empty() || line.size() > longest) return false;
  int digits = 0;
  for (const char c : line) {
    if (c < 0x20 || c >= 0x7F || c == '@') return false;
    digits = c >= '0' && c <= '9' ? digits + 1 : 0;
    if (digits >= 3) return false;
  }
  return true;
}
template <std::size_t N>
constexpr bool OurLines(const std::array<std::string_view, N>& lines, std::size_t longest) {
  for (const std::string_view line : lines) {
    if (!OurLine(line, longest)) return false;
  }
  return true;
}
// The exit screen's and the menu's rows; the guide's, written with
// WriteLine, one shorter.
static_assert(OurLine(kTitleLine, 80) && OurLine(kCreditLine, 80) && OurLine(kOwnSupportLine, 80));
static_assert(OurLines(kOwnHelpContactLines, 80) && OurLines(kBoardHelpContactLines, 80));
static_assert(OurLine(kGuideOpeningLine, 79) && OurLines(kGuideNoticeLines, 79) &&
              OurLines(kGuideLaterSteps, 79));
// The product and its author, no person; help that is there to be had.
static_assert(kTitleLine.find("KAVRO") != std::string_view::npos);
static_assert(kCreditLine.find("KAVRO project") != std::string_view::npos);
static_assert(kGuideOpeningLine.find("KAVRO project") != std::string_view::npos);
static_assert(kOwnSupportLine.find("KAVRO.DOC") != std::string_view::npos &&
              kOwnSupportLine.find("README") != std::string_view::npos);
// The guide's later steps go on from step 4).
static_assert(kGuideLaterSteps[0].starts_with("5) ") && kGuideLaterSteps[1].starts_with("6) ") &&
              kGuideLaterSteps[2].starts_with("7) "));

}  // namespace product_texts

#endif  // KAVRO_CONFIG_PRODUCT_TEXTS_H_
