// The calls on open files of SystemFileSystem (system_file_system.h) on Windows.

#include <windows.h>

#include <algorithm>
#include <string>

#include "common/files/system_codes.h"
#include "common/files/system_file_system.h"
#include "common/files/windows/file_lock.h"

namespace {

HANDLE Handle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// One write call from byte `at` (or at the end of the file): how many of
// the bytes it took, and why not all. A write that crosses the end of a
// full disk succeeds with a short count.
Wrote WriteOnce(HANDLE file, OVERLAPPED& where, std::int64_t at, std::string_view bytes) {
  DWORD count = 0;
  Wrote wrote{at, 0, std::nullopt};
  if (!::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &count, &where)) {
    wrote.error = WriteError(::GetLastError());
  } else if (count < bytes.size()) {
    wrote.error = WriteError(ERROR_DISK_FULL);
  }
  wrote.count = count;
  return wrote;
}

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

}  // namespace

Result<std::int64_t> SystemFileSystem::Size(FileHandle file) {
  LARGE_INTEGER length;
  if (!::GetFileSizeEx(Handle(file), &length)) return ReadError(::GetLastError());
  return std::int64_t{length.QuadPart};
}

Result<std::size_t> SystemFileSystem::ReadSomeAt(FileHandle file, std::int64_t offset, void* bytes,
                                                 std::size_t size) {
  OVERLAPPED at = At(static_cast<std::uint64_t>(offset));
  DWORD n = 0;
  if (!::ReadFile(Handle(file), bytes, static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20)), &n, &at)) {
    const Win32Error error = ::GetLastError();
    if (error == ERROR_HANDLE_EOF) return std::size_t{0};  // a read that starts past the end
    return ReadError(error);
  }
  return std::size_t{n};
}

Wrote SystemFileSystem::WriteAt(FileHandle file, std::int64_t offset, std::string_view bytes) {
  OVERLAPPED at = At(static_cast<std::uint64_t>(offset));
  return WriteOnce(Handle(file), at, offset, bytes);
}

Wrote SystemFileSystem::Append(FileHandle file, std::string_view bytes) {
  OVERLAPPED atEnd = At(~std::uint64_t{0});  // FILE_WRITE_TO_END_OF_FILE
  Wrote wrote = WriteOnce(Handle(file), atEnd, 0, bytes);
  // Where the bytes landed only the handle's position tells: the size may
  // have moved on since.
  LARGE_INTEGER zero{}, position{};
  if (wrote.count > 0 && ::SetFilePointerEx(Handle(file), zero, &position, FILE_CURRENT)) {
    wrote.at = position.QuadPart - static_cast<std::int64_t>(wrote.count);
  }
  return wrote;
}

Status SystemFileSystem::Sync(FileHandle file) {
  // Not tried again after a failure: what could not be written may be
  // dropped and not reported again.
  if (::FlushFileBuffers(Handle(file))) return std::nullopt;
  return WriteError(::GetLastError());
}

// The file's allocation grown where it is smaller (its length stays).
// Where the file system reserves nothing (Wine's has no such call), a
// volume without the room refuses the bytes as well; anything else is left
// to the write.
Status SystemFileSystem::TakeRoom(FileHandle file, std::int64_t, std::int64_t to) {
  FILE_STANDARD_INFO standard{};
  if (!::GetFileInformationByHandleEx(Handle(file), FileStandardInfo, &standard, sizeof standard) ||
      standard.AllocationSize.QuadPart >= to) {
    return std::nullopt;
  }
  FILE_ALLOCATION_INFO room{};
  room.AllocationSize.QuadPart = to;
  if (::SetFileInformationByHandle(Handle(file), FileAllocationInfo, &room, sizeof room)) return std::nullopt;
  const Win32Error error = ::GetLastError();
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return WriteError(error);
  const std::int64_t free = FreeBytes(Handle(file));
  if (free >= 0 && free < to - standard.AllocationSize.QuadPart) return WriteError(ERROR_DISK_FULL);
  return std::nullopt;
}

void SystemFileSystem::Cut(FileHandle file, std::int64_t length) {
  FILE_END_OF_FILE_INFO cut{};
  cut.EndOfFile.QuadPart = length;
  ::SetFileInformationByHandle(Handle(file), FileEndOfFileInfo, &cut, sizeof cut);
}

Status SystemFileSystem::TryLock(FileHandle file) {
  if (const Win32Error error = TryLockForWriting(Handle(file))) return LockError(error);
  return std::nullopt;
}

void SystemFileSystem::Unlock(FileHandle file) { UnlockFile(Handle(file)); }

Status SystemFileSystem::Close(FileHandle file) {
  // Closing gives back any lock on the file.
  if (!::CloseHandle(Handle(file))) return WriteError(::GetLastError());
  return std::nullopt;
}
