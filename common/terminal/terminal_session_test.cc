#include "common/terminal/terminal_session.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A wait that signals keep interrupting (resizes, which a wait for input
// only notes) still ends at its deadline, not that long after the last
// signal: each interruption takes its time off what is left.
TEST(TerminalSessionTest, AWaitInterruptedBySignalsKeepsItsDeadline) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int input[2];
  ASSERT_EQ(::pipe(input), 0);  // nothing ever comes
  {
    TerminalSession session(slave, TerminalSession::Keys::kFromTerminal);
    const pthread_t waiter = ::pthread_self();
    std::atomic<bool> done{false};
    // Resizes every 20 ms, for far longer than the wait may take.
    std::thread resizes([&] {
      for (int i = 0; i < 250 && !done; ++i) {
        ::pthread_kill(waiter, SIGWINCH);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
    const Clock::time_point start = Clock::now();
    const TerminalSession::Event event = session.WaitForInput(input[0], 300);
    const auto waited = Clock::now() - start;
    done = true;
    resizes.join();
    EXPECT_EQ(event, TerminalSession::Event::kTimeout);
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_LT(waited, std::chrono::seconds(3)) << "the signals went on for 5 s";
    // The resizes are left for the next wait for anything.
    EXPECT_EQ(session.Wait(input[0], 0), TerminalSession::Event::kResize);
  }
  for (int fd : {input[0], input[1], master, slave}) ::close(fd);
}

}  // namespace
