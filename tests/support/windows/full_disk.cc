#include "tests/support/windows/full_disk.h"

#include <windows.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace test_support {

bool OnSmallDisk(std::string* why) {
  if (std::getenv("KAVRO_SMALL_DISK") != nullptr) return true;
  *why =
      "no small disk: the test runs on one only under tests/windows/run.sh as root (on_small_disk.sh mounts "
      "a "
      "tmpfs in its mount namespace)";
  return false;
}

void FillUp() {
  const HANDLE filler =
      ::CreateFileW(L"filler", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (filler == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot make the filler");
  const std::string block(4096, 'f');
  for (DWORD size = static_cast<DWORD>(block.size()); size > 0; size /= 2) {
    for (;;) {
      DWORD written = 0;
      const BOOL ok = ::WriteFile(filler, block.data(), size, &written, nullptr);
      if (!ok || written < size) break;
    }
  }
  ::CloseHandle(filler);
}

void FillFileTable() {
  for (int i = 0;; ++i) {
    const std::wstring name = L"fill" + std::to_wstring(i);
    const HANDLE file =
        ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    ::CloseHandle(file);
    if (i > 100000) throw std::runtime_error("the table of files never fills");
  }
}

}  // namespace test_support
