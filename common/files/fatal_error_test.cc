#include "common/files/fatal_error.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/failures.h"

namespace {

using namespace test_support;

TEST(FatalError, ThrowsTheMessageWithTheAddressOfTheCallersPlace) {
  for (const char* message :
       {"Disk full", "Bad record length", "Path/File access error", "Permission denied", "Too many files"}) {
    SCOPED_TRACE(message);
    const std::source_location where = std::source_location::current();
    EXPECT_THAT([&] { FatalError(message, {}, where); }, FailsWith(message, FailureAddress(where)));
    EXPECT_THAT([&] { FatalErrorInStep(message, {}, where, "KAVRO.DAT record 2"); },
                FailsWith(message, FailureAddress(where, "KAVRO.DAT record 2")));
  }
}

TEST(FatalError, TheAddressIsFourHexDigitsAColonAndTheCallingLine) {
  const std::source_location here = std::source_location::current();
  const std::string address = FailureAddress(here);
  ASSERT_EQ(address.size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_NE(std::string_view(i == 4 ? ":" : "0123456789ABCDEF").find(address[i]), std::string_view::npos)
        << address;
  }
  char line[8];
  std::snprintf(line, sizeof line, "%04X", here.line());
  EXPECT_EQ(address.substr(5), line);
  EXPECT_EQ(FailureAddress(here), address);
  EXPECT_NE(FailureAddress(here, "KAVRO.DAT record 1"), address);
  EXPECT_NE(FailureAddress(here, "KAVRO.DAT record 1"), FailureAddress(here, "KAVRO.DAT record 2"));
  EXPECT_EQ(FailureAddress(here, "KAVRO.DAT record 1").substr(4), address.substr(4));
}

// Addresses are compared across builds and machines: the segment is the
// same 16-bit hash of the file's name (and the step) everywhere.
TEST(FatalError, TheSegmentIsAFixedHashOfTheFileNameAndTheStep) {
  const std::source_location here = std::source_location::current();
  EXPECT_EQ(FailureAddress(here).substr(0, 4), "DA5B");
  EXPECT_EQ(FailureAddress(here, "KAVRO.DAT record 1").substr(0, 4), "5DD6");
}

// A step with a frozen address keeps it wherever the call stands; the
// default place, the call's own, gives the address its file's name and its
// line would give frozen, the path cut to the file's name.
TEST(FatalError, AFrozenAddressStaysWhereverTheCallStands) {
  static constexpr FrozenAddress kOpening{"posting_run.cc", 0x21};
  EXPECT_THAT([] { FatalError("Path/File access error", {}, kOpening); },
              FailsWith("Path/File access error", "535B:0021"));
  EXPECT_THAT([] { FatalErrorInStep("Path/File access error", {}, kOpening, "open KAVRO.DAT"); },
              FailsWith("Path/File access error", "7CC1:0021"));
  EXPECT_EQ(FailureAddress(FrozenAddress{"/src/poster/posting_run.cc", 0x21}), "535B:0021");

  const std::source_location here = std::source_location::current();
  EXPECT_EQ(FailureAddress(here), FailureAddress(FrozenAddress{"fatal_error_test.cc", here.line()}));
}

}  // namespace
