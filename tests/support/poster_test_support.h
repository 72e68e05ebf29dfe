#ifndef KAVRO_TESTS_SUPPORT_POSTER_TEST_SUPPORT_H_
#define KAVRO_TESTS_SUPPORT_POSTER_TEST_SUPPORT_H_

// News entries and open descriptors for the poster's tests; scratch
// directories, file bytes, listings, captured output and children come
// from tests/support/data_file_test_support.h.

#include <string>

#include "tests/support/data_file_test_support.h"

namespace poster_test {

// The news separator line, byte for byte: 66 bytes, one of them 0xE9.
inline const std::string kSeparator =
    "\x60\x2E" + std::string(29, ' ') +
    "\x60\x32\x2D\x20\x60\x31\x2D\x60\x39\x3D\x60\x33\x2D\x60\x21\x3D\x60\x25\xE9\x60\x21\x3D\x60\x33\x2D"
    "\x60\x39\x3D\x60\x31\x2D\x20\x60\x32\x2D";

// A news entry as the game expects it, spelt out independently of NewsEntry.
inline std::string Entry(const std::string& message) { return "  " + message + "\r\n" + kSeparator + "\r\n"; }

using test_support::OpenDescriptorCount;

}  // namespace poster_test

#endif  // KAVRO_TESTS_SUPPORT_POSTER_TEST_SUPPORT_H_
