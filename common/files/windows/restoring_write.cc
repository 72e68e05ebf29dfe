#include "common/files/windows/restoring_write.h"

#include <algorithm>
#include <string>

namespace {

OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

bool SizeOf(HANDLE file, std::int64_t& size) {
  LARGE_INTEGER length;
  if (!::GetFileSizeEx(file, &length)) return false;
  size = length.QuadPart;
  return true;
}

// One write call; the count it reports, whether it worked or not.
DWORD WriteOnce(HANDLE file, OVERLAPPED& at, std::string_view bytes, Win32Error& error) {
  DWORD written = 0;
  error =
      ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &at) ? 0 : ::GetLastError();
  return written;
}

}  // namespace

Win32Error ReadAllAt(HANDLE file, std::int64_t offset, void* bytes, std::size_t size, std::size_t& got) {
  auto* into = static_cast<char*>(bytes);
  got = 0;
  while (got < size) {
    OVERLAPPED at = At(static_cast<std::uint64_t>(offset) + got);
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - got, 1u << 20));
    DWORD n = 0;
    if (!::ReadFile(file, into + got, want, &n, &at)) {
      const Win32Error error = ::GetLastError();
      if (error == ERROR_HANDLE_EOF) break;  // a read that starts past the end
      return error;
    }
    if (n == 0) break;
    got += n;
  }
  return 0;
}

Win32Error WriteWholeOrRestore(HANDLE file, std::int64_t offset, std::string_view bytes) {
  std::int64_t before = 0;
  if (!SizeOf(file, before)) return ::GetLastError();

  // What the range holds now, so it can be put back.
  std::string previous;
  if (offset < before) {
    previous.resize(static_cast<std::size_t>(std::min<std::int64_t>(before - offset, bytes.size())));
    std::size_t got = 0;
    // A write-only handle cannot read: a torn overwrite of existing bytes
    // then stays, but a grown file still gets its length back.
    if (ReadAllAt(file, offset, previous.data(), previous.size(), got) != 0) got = 0;
    previous.resize(got);
  }

  OVERLAPPED at = At(static_cast<std::uint64_t>(offset));
  Win32Error error = 0;
  const DWORD n = WriteOnce(file, at, bytes, error);
  if (error == 0 && n == bytes.size()) {
    error = SyncData(file);
    if (error == 0) return 0;
  }
  if (error == 0) error = ERROR_DISK_FULL;
  // Overwriting bytes that exist needs no new space, so this write fits.
  if (n > 0 && !previous.empty()) {
    OVERLAPPED back = At(static_cast<std::uint64_t>(offset));
    Win32Error ignored = 0;
    WriteOnce(file, back, previous, ignored);
  }
  // The file may have grown to where the write stopped, or only up to
  // its offset (the gap) before it failed.
  if (offset + static_cast<std::int64_t>(n) > before) TakeBackTornTail(file, before, offset + n);
  return error;
}

namespace {

// The bytes free to this user on the volume that holds the file; -1 where
// Windows does not say.
std::int64_t FreeBytes(HANDLE file) {
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = ::GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), 0);
  if (length >= path.size()) {
    path.resize(length + 1);
    length = ::GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), 0);
  }
  if (length == 0 || length >= path.size()) return -1;
  path.resize(length);
  path.erase(path.find_last_of(L'\\') + 1);
  ULARGE_INTEGER available{};
  if (!::GetDiskFreeSpaceExW(path.c_str(), &available, nullptr, nullptr)) return -1;
  return static_cast<std::int64_t>(available.QuadPart);
}

// Takes room up to byte `to` before the bytes are written (the file's
// allocation grown where it is smaller; its length stays), so that a full
// disk refuses them whole: 0, or ERROR_DISK_FULL. Where the file system
// reserves nothing (Wine's has no such call), a volume without the room
// refuses them as well; anything else is left to the write.
Win32Error TakeRoom(HANDLE file, std::int64_t to) {
  FILE_STANDARD_INFO standard{};
  if (!::GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) ||
      standard.AllocationSize.QuadPart >= to) {
    return 0;
  }
  FILE_ALLOCATION_INFO room{};
  room.AllocationSize.QuadPart = to;
  if (::SetFileInformationByHandle(file, FileAllocationInfo, &room, sizeof room)) return 0;
  const Win32Error error = ::GetLastError();
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return error;
  const std::int64_t free = FreeBytes(file);
  return free >= 0 && free < to - standard.AllocationSize.QuadPart ? ERROR_DISK_FULL : 0;
}

// After a write of `bytes` that took `n` of them, ending at byte `end`: 0
// once they are flushed, else the failure, with what landed.
Win32Error Finished(HANDLE file, std::string_view bytes, DWORD n, Win32Error error, std::int64_t end,
                    Landed& landed) {
  landed = {};
  if (n > 0) landed = {end - static_cast<std::int64_t>(n), n};
  if (error == 0 && n == bytes.size()) return SyncData(file);
  return error != 0 ? error : ERROR_DISK_FULL;
}

}  // namespace

Win32Error WriteWholeAt(HANDLE file, std::int64_t offset, std::string_view bytes, Landed& landed) {
  landed = {};
  if (const Win32Error refused = TakeRoom(file, offset + static_cast<std::int64_t>(bytes.size()))) {
    return refused;
  }
  OVERLAPPED at = At(static_cast<std::uint64_t>(offset));
  Win32Error error = 0;
  const DWORD n = WriteOnce(file, at, bytes, error);
  return Finished(file, bytes, n, error, offset + n, landed);
}

Win32Error AppendWhole(HANDLE file, std::string_view bytes, Landed& landed) {
  landed = {};
  std::int64_t size = 0;
  if (!SizeOf(file, size)) return ::GetLastError();
  if (const Win32Error refused = TakeRoom(file, size + static_cast<std::int64_t>(bytes.size())))
    return refused;
  OVERLAPPED atEnd = At(~std::uint64_t{0});  // FILE_WRITE_TO_END_OF_FILE
  Win32Error error = 0;
  const DWORD n = WriteOnce(file, atEnd, bytes, error);
  // Where the bytes landed only the handle's position tells: the size may
  // have moved on since.
  LARGE_INTEGER zero{}, position{};
  const std::int64_t end =
      n > 0 && ::SetFilePointerEx(file, zero, &position, FILE_CURRENT) ? position.QuadPart : size + n;
  return Finished(file, bytes, n, error, end, landed);
}

Win32Error SyncData(HANDLE file) {
  // Not tried again after a failure: what could not be written may be
  // dropped and not reported again.
  return ::FlushFileBuffers(file) ? 0 : ::GetLastError();
}

void TakeBackTornTail(HANDLE file, std::int64_t length, std::int64_t end) {
  std::int64_t now = 0;
  if (!SizeOf(file, now) || now != end) return;
  FILE_END_OF_FILE_INFO cut{};
  cut.EndOfFile.QuadPart = length;
  ::SetFileInformationByHandle(file, FileEndOfFileInfo, &cut, sizeof cut);
}
