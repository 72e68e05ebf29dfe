#ifndef KAVRO_TESTS_SUPPORT_FAKE_TIME_H_
#define KAVRO_TESTS_SUPPORT_FAKE_TIME_H_

#include <optional>
#include <string>

// Where libfaketime (Debian package faketime) is installed, for LD_PRELOAD
// into a program whose clock a test stops; nullopt when it is not.
std::optional<std::string> FakeTimeLibrary();

#endif  // KAVRO_TESTS_SUPPORT_FAKE_TIME_H_
