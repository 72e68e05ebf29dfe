#ifndef KAVRO_TESTS_SUPPORT_FAKE_TIME_H_
#define KAVRO_TESTS_SUPPORT_FAKE_TIME_H_

#include <optional>
#include <string>
#include <vector>

// Where libfaketime (Debian package faketime) is installed, for LD_PRELOAD
// into a program whose clock a test stops; nullopt when it is not.
std::optional<std::string> FakeTimeLibrary();

// The environment that runs a program on the clock `faketime` names
// (libfaketime's FAKETIME: "2026-01-01 12:00:00", "+0 x20"), with the
// library preloaded. Under emulation it goes into the emulator alone, whose
// clock calls are the emulated program's: that program's own loader would
// refuse a library of this machine's, and say so among its output.
std::vector<std::string> FakeTimeEnvironment(const std::string& library, const std::string& faketime);

#endif  // KAVRO_TESTS_SUPPORT_FAKE_TIME_H_
