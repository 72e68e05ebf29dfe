#include "common/terminal/terminal_owner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>

#include "common/terminal/locale_charset.h"

namespace {

// The start's and the end's own marks: xterm's Alt key mode set, and given
// back (the end's last sequence).
constexpr std::string_view kStarted = "\x1b[?1036;1039h";
constexpr std::string_view kLookGivenBack = "\x1b[?1036;1039r";

int Count(const std::string& bytes, std::string_view mark) {
  int count = 0;
  for (std::size_t at = bytes.find(mark); at != std::string::npos; at = bytes.find(mark, at + 1)) ++count;
  return count;
}

// An owner of a pseudo-terminal of this process, and what the terminal got.
class OwnedTerminal {
 public:
  OwnedTerminal() {
    ::openpty(&master_, &slave_, nullptr, nullptr, nullptr);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    renderer_.emplace(CharsetForCodeset("UTF-8"), TerminalTraits{});
    owner_.emplace(slave_, TerminalSession::Keys::kFromTerminal, *renderer_);
    owner_->Begin();
    Screen screen;
    screen.ClearTextArea();
    owner_->FollowModes();
    // The cursor past the end of row 2: at the end it goes to row 3 by a
    // line feed, which only raw mode sends as it is.
    owner_->Send(renderer_->Render(screen, {2, 81, true, false}));
  }
  ~OwnedTerminal() {
    owner_.reset();
    ::close(slave_);
    ::close(master_);
  }
  TerminalOwner& owner() { return *owner_; }
  // What the terminal got since the last time.
  std::string Sent() {
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(master_, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    return bytes;
  }
  // The modes are raw: the program's.
  bool Raw() const {
    termios modes{};
    ::tcgetattr(slave_, &modes);
    return (modes.c_lflag & (ECHO | ICANON)) == 0;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::optional<TerminalRenderer> renderer_;
  std::optional<TerminalOwner> owner_;
};

// A normal end, and the failure report's: the look given back once, while
// the modes are still the program's (its line feeds are the raw ones), and
// the modes given back after it.
TEST(TerminalOwnerTest, TheLookGoesBackOnceBeforeTheModes) {
  for (const bool report : {false, true}) {
    SCOPED_TRACE(report ? "failure report, then the end" : "the end");
    OwnedTerminal t;
    const std::string start = t.Sent();
    EXPECT_EQ(Count(start, kStarted), 1);
    EXPECT_TRUE(t.Raw());
    if (report) {
      t.owner().ReleaseLook();
      EXPECT_EQ(Count(t.Sent(), kLookGivenBack), 1);
      EXPECT_TRUE(t.Raw()) << "the report's key is read in raw mode";
      EXPECT_FALSE(t.owner().drawing());
    }
    t.owner().Leave();
    const std::string end = t.Sent();
    EXPECT_EQ(Count(end, kLookGivenBack), report ? 0 : 1) << end;
    if (!report) {
      EXPECT_NE(end.find("\n\r"), std::string::npos) << "a raw line feed: the modes still the program's";
      EXPECT_EQ(end.find("\r\n\r"), std::string::npos) << "no line feed that output processing made";
    }
    EXPECT_FALSE(t.Raw());
    t.owner().Leave();
    EXPECT_EQ(t.Sent(), "") << "once";
  }
}

// A stop gives back the look and the modes, once however often it is
// asked for until the program takes them again; continued, it takes both
// again; the end gives back both once more.
TEST(TerminalOwnerTest, AStopGivesBackLookAndModesAndTakesThemAgain) {
  OwnedTerminal t;
  t.Sent();
  t.owner().GiveBack();
  EXPECT_EQ(Count(t.Sent(), kLookGivenBack), 1);
  EXPECT_FALSE(t.Raw());
  t.owner().GiveBack();
  EXPECT_EQ(t.Sent(), "") << "given back already";
  EXPECT_EQ(t.owner().TakeBack(), TerminalOwner::Taken::kTaken);
  EXPECT_EQ(Count(t.Sent(), kStarted), 1);
  EXPECT_TRUE(t.Raw());
  t.owner().Leave();
  EXPECT_EQ(Count(t.Sent(), kLookGivenBack), 1);
  EXPECT_FALSE(t.Raw());
}

// Once the look is given back for good (the report), a stop and a continue
// take the modes for the report's key, but draw nothing.
TEST(TerminalOwnerTest, AfterTheReportAContinueTakesOnlyTheModes) {
  OwnedTerminal t;
  t.owner().ReleaseLook();
  t.Sent();
  t.owner().GiveBack();
  EXPECT_FALSE(t.Raw());
  EXPECT_EQ(t.owner().TakeBack(), TerminalOwner::Taken::kReleased);
  EXPECT_TRUE(t.Raw());
  EXPECT_EQ(t.Sent(), "");
}

}  // namespace
