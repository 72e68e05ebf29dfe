/*
 * Checks the failure path from common/fatal_error.h by capturing what a fatal error writes and
 * comparing it byte for byte. Most tests go through FatalError, whose report, file closing and
 * optional key wait all happen before ProgramExit is thrown. The module name and the hooks are
 * process-wide state, so the fixture puts both back after each test. Tests that need a terminal or
 * a record of the calls install hooks of their own first.
 */
#include "common/fatal_error.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "common/data_file_test_support.h"
#include "common/open_files.h"

namespace {

using namespace test_support;

class FatalErrorTest : public ::testing::Test {
 protected:
  void SetUp() override { UseQuietFailureHooks(); }
  // Without this a name or hook set by one test would carry over to the next; the hooks also
  // capture locals by reference, which are gone once the test body returns.
  void TearDown() override {
    SetModuleName("KAVROCFG");
    UseQuietFailureHooks();
  }
};

TEST_F(FatalErrorTest, TheReportIsExactlyItsPiecesForEitherProgram) {
  const struct {
    const char* module;
    const char* message;
    const char* pieces;  // everything but the address
  } cases[] = {
      {"KAVROCFG", "Disk full", "\r\nDisk full in module KAVROCFG at address "},
      {"KAVRO   ", "Disk full", "\r\nDisk full in module KAVRO    at address "},
      {"KAVROCFG", "Bad record length", "\r\nBad record length in module KAVROCFG at address "},
      {"KAVRO   ", "Path/File access error", "\r\nPath/File access error in module KAVRO    at address "},
      {"KAVRO   ", "Permission denied", "\r\nPermission denied in module KAVRO    at address "},
      {"KAVROCFG", "Too many files", "\r\nToo many files in module KAVROCFG at address "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module + std::string("/") + c.message);
    SetModuleName(c.module);
    std::source_location where;
    // The same location goes to FatalError and to FailureAddress below, so the expected address
    // matches whichever line it was taken on.
    const std::string report = OutputOfExit([&] {
      where = std::source_location::current();
      FatalError(c.message, where);
    });
    EXPECT_EQ(report, c.pieces + FailureAddress(where) + "\r\n");
  }
}

TEST_F(FatalErrorTest, AShortModuleNameIsFilledToEightCharacters) {
  SetModuleName("KAVRO");
  const std::string report = OutputOfExit([] { FatalError("Disk full"); });
  EXPECT_EQ(WithoutAddress(report), "\r\nDisk full in module KAVRO    at address XXXX:XXXX\r\n");
}

TEST_F(FatalErrorTest, TheAddressIsFourHexDigitsAColonAndTheCallingLine) {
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
  // The step is hashed into the segment only. Segments have 16 bits, so different steps can
  // collide in principle; these texts do not.
  EXPECT_NE(FailureAddress(here, "KAVRO.DAT record 1"), address);
  EXPECT_NE(FailureAddress(here, "KAVRO.DAT record 1"), FailureAddress(here, "KAVRO.DAT record 2"));
  EXPECT_EQ(FailureAddress(here, "KAVRO.DAT record 1").substr(4), address.substr(4));
}

// With standard input or output redirected the report is all: no prompt,
// no wait; every file is closed before the program ends.
TEST_F(FatalErrorTest, NotInteractiveItClosesEveryFileAndDoesNotWait) {
  ScratchDir dir;
  std::vector<int> fds;
  for (const char* name : {"KAVRO.DAT", "Kavro3.dat"}) {
    fds.push_back(::open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    RegisterOpenFile(fds.back());
  }
  int waits = 0;
  std::vector<std::string> order;
  // Report asks interactive only after beforeReport has run, and a false answer skips both the
  // prompt and waitForKey.
  SetFailureHooks({[&] { order.push_back("screen"); }, [&] {
                     order.push_back("asked");
                     return false;
                   },
                   [&] { ++waits; }});
  const std::string report = OutputOfExit([] { FatalError("Disk full"); });
  EXPECT_EQ(WithoutAddress(report), "\r\nDisk full in module KAVROCFG at address XXXX:XXXX\r\n");
  EXPECT_EQ(waits, 0);
  EXPECT_EQ(order, (std::vector<std::string>{"screen", "asked"}));
  for (int fd : fds) {
    // F_GETFD fails on a closed descriptor, so -1 shows that the file itself was closed, not just
    // dropped from the register.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "descriptor " << fd << " still open";
    EXPECT_FALSE(IsRegisteredOpenFile(fd));
  }
}

TEST_F(FatalErrorTest, InteractiveItAsksForAKeyAfterClosingEveryFile) {
  ScratchDir dir;
  const int fd = ::open("KAVRO.DAT", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  RegisterOpenFile(fd);
  bool closedBeforeTheWait = false;
  // A null beforeReport makes an empty std::function, which Report tests for and skips.
  SetFailureHooks({nullptr, [] { return true; },
                   [&] {
                     // Sampled inside the hook, because a check after the exit could not tell
                     // whether closing came before or after the wait.
                     closedBeforeTheWait = ::fcntl(fd, F_GETFD) == -1;
                     const char key[] = "<key>";
                     [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, key, sizeof key - 1);
                   }});
  const std::string report = OutputOfExit([] { FatalError("Permission denied"); });
  // The first line's CR LF ends the report, the next one opens the prompt, and the last follows
  // the key.
  EXPECT_EQ(WithoutAddress(report),
            "\r\nPermission denied in module KAVROCFG at address XXXX:XXXX\r\n"
            "\r\nHit any key to return to system<key>\r\n");
  EXPECT_TRUE(closedBeforeTheWait);
}

}  // namespace
