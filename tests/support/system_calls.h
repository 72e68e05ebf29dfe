#ifndef KAVRO_TESTS_SUPPORT_SYSTEM_CALLS_H_
#define KAVRO_TESTS_SUPPORT_SYSTEM_CALLS_H_

// The numbers by which /proc/PID/syscall names the call that a program
// sleeps in. They are this machine's kernel's: for a program run under
// user-mode emulation (a cross build's tests, KAVRO_EMULATED_ON_X86_64)
// the emulator makes the calls, with the numbers of the machine it runs
// on, not the target's of <sys/syscall.h>. -1 for a call the kernel lacks.

#include <sys/syscall.h>

namespace test_support {

#ifdef KAVRO_EMULATED_ON_X86_64
inline constexpr long kReadCall = 0;
inline constexpr long kWriteCall = 1;
inline constexpr long kPollCall = 7;
inline constexpr long kPpollCall = 271;
#else
inline constexpr long kReadCall = SYS_read;
inline constexpr long kWriteCall = SYS_write;
#ifdef SYS_poll
inline constexpr long kPollCall = SYS_poll;
#else
inline constexpr long kPollCall = -1;
#endif
inline constexpr long kPpollCall = SYS_ppoll;
#endif

}  // namespace test_support

#endif  // KAVRO_TESTS_SUPPORT_SYSTEM_CALLS_H_
