#ifndef KAVRO_TESTS_SUPPORT_WINDOWS_WINE_H_
#define KAVRO_TESTS_SUPPORT_WINDOWS_WINE_H_

// Whether a Windows test runs under Wine, for the few cases that Wine
// cannot reproduce: they are skipped there, saying what Wine lacks, and
// run on Windows. (A case that this machine could set up but did not skips
// through SKIP_CASE, which CI turns into a failure.)

#include <gtest/gtest.h>
#include <windows.h>

namespace test_support {

inline bool UnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace test_support

#define SKIP_UNDER_WINE(what_wine_lacks)                                                 \
  do {                                                                                   \
    if (test_support::UnderWine()) GTEST_SKIP() << "Wine cannot: " << (what_wine_lacks); \
  } while (false)

#endif  // KAVRO_TESTS_SUPPORT_WINDOWS_WINE_H_
