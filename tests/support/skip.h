#ifndef KAVRO_TESTS_SUPPORT_SKIP_H_
#define KAVRO_TESTS_SUPPORT_SKIP_H_

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/emulation.h"

// A case that this machine cannot set up (no root, no tmux, a file system
// without leases) is skipped, saying why, and GoogleTest reports it as
// skipped, never as passed. Where KAVRO_FAULTS_MUST_RUN is set (CI, which
// runs as root with every package the tests need) it fails instead, so
// that no case can skip there. The one way every suite skips.
#define SKIP_CASE(reason)                                                    \
  do {                                                                       \
    if (std::getenv("KAVRO_FAULTS_MUST_RUN") != nullptr) FAIL() << (reason); \
    GTEST_SKIP() << (reason);                                                \
  } while (false)

// A case that cannot be set up under user-mode emulation (a cross build's
// tests) is skipped there, saying why. In CI that holds only for the
// reasons listed in tests/support/emulation.cc; any other fails.
#define SKIP_UNDER_EMULATION(reason)                                                                     \
  do {                                                                                                   \
    if (!test_support::kUnderEmulation) break;                                                           \
    const char* why = test_support::WhyNotUnderEmulation(reason);                                        \
    if (why == nullptr && std::getenv("KAVRO_FAULTS_MUST_RUN") != nullptr) {                             \
      FAIL() << "under emulation: " << (reason) << " (not listed in tests/support/emulation.cc)";        \
    }                                                                                                    \
    GTEST_SKIP() << "under emulation: " << (reason) << (why != nullptr ? ": " : "") << (why ? why : ""); \
  } while (false)

#endif  // KAVRO_TESTS_SUPPORT_SKIP_H_
