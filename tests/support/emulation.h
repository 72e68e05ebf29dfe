#ifndef KAVRO_TESTS_SUPPORT_EMULATION_H_
#define KAVRO_TESTS_SUPPORT_EMULATION_H_

// Whether the tests run under user-mode emulation (a cross build's tests,
// under qemu-user), and the one list of what cannot be set up there, each
// with why. A case skipped under emulation names its reason with
// SKIP_UNDER_EMULATION (tests/support/skip.h); where KAVRO_FAULTS_MUST_RUN
// is set, a reason not in the list fails the case.

#include <string_view>

namespace test_support {

#ifdef KAVRO_EMULATED_ON_X86_64
inline constexpr bool kUnderEmulation = true;
#else
inline constexpr bool kUnderEmulation = false;
#endif

struct NotUnderEmulation {
  std::string_view reason;
  const char* why;
};

// Every reason for which a case is skipped under emulation, and why the
// case cannot be set up there. Nothing else may skip under emulation in CI.
inline constexpr NotUnderEmulation kNotUnderEmulation[] = {
    {"a limit on open files",
     "the launcher (a shell script, which keeps its script open on a handle of 10 or more) and qemu-user "
     "need handles of their own under the same limit, so a program cannot be left exactly the handles the "
     "case counts: with a limit under 11 the launcher does not even start"},
    {"a static C library's converters",
     "the 32-bit build is linked statically (cmake/arm-linux-gnueabi.cmake), and a static C library cannot "
     "use the converter modules (glibc's static dlopen of one crashes on ARM): there is no system converter "
     "to compare with, and the programs take their own tables (common/terminal/locale_charset.h); the "
     "x86-64 and arm64 builds compare them"},
    {"a preloaded shim in a static program",
     "the 32-bit build is linked statically (cmake/arm-linux-gnueabi.cmake), so no library can be preloaded "
     "into its programs to fail their writes: the shim's failures reach the x86-64 and arm64 programs, and "
     "what the news entry's write does after a failure is unit-tested on every build"},
    {"a clock that runs faster",
     "qemu-user makes the emulated program's waits (ppoll) as system calls of its own, which libfaketime, "
     "preloaded into the emulator, does not see: a wait on a clock that runs twenty times as fast would take "
     "its whole real time; how long the run waits is a unit test of the run on every build, against a fake "
     "clock (common/program/program_test.cc)"},
};

// Why a case cannot run under emulation for this reason, or nullptr when
// the reason is not in the list.
inline const char* WhyNotUnderEmulation(std::string_view reason) {
  for (const NotUnderEmulation& n : kNotUnderEmulation) {
    if (n.reason == reason) return n.why;
  }
  return nullptr;
}

// The line qemu-user itself writes to standard error when the program it
// runs dies of a signal that dumps core (a crash).
inline constexpr std::string_view kEmulatorCrashReport = "qemu: uncaught target signal";

}  // namespace test_support

#endif  // KAVRO_TESTS_SUPPORT_EMULATION_H_
