// How many handles a Windows test process holds (file_bytes.h).

#include <windows.h>

#include <stdexcept>

#include "tests/support/file_bytes.h"

namespace test_support {

// Wine's GetProcessHandleCount says 0: the handles are counted one by one,
// among the values a test process uses (handles are multiples of 4, the
// lowest free one given first). The first exception that the process
// throws opens handles of the unwinder's, which stay: one is thrown before
// the first count, so that every count holds them.
int OpenDescriptorCount() {
  static const bool unwinderReady = [] {
    try {
      throw std::runtime_error("the first exception");
    } catch (const std::runtime_error&) {
    }
    return true;
  }();
  (void)unwinderReady;
  constexpr ULONG_PTR kHighest = 4 * 1024;
  int count = 0;
  for (ULONG_PTR value = 4; value <= kHighest; value += 4) {
    DWORD flags = 0;
    if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

}  // namespace test_support
