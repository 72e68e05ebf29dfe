// The file services of os_file.h on Windows: file handles, positioned reads
// and writes through OVERLAPPED offsets, LockFileEx, GetLastError's codes.

#include "common/files/os_file.h"

#include <windows.h>

#include <utility>

#include "common/files/windows/error_kinds.h"
#include "common/files/windows/file_lock.h"
#include "common/files/windows/open_files.h"
#include "common/files/windows/restoring_write.h"

namespace {

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
std::intptr_t Held(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;

}  // namespace

OsFile::OsFile(OsFile&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}

OsFile& OsFile::operator=(OsFile&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, kNoHandle);
  }
  return *this;
}

OsFile::~OsFile() { Close(); }

std::optional<OsError> OsFile::Size(std::int64_t& size) const {
  LARGE_INTEGER length;
  if (!::GetFileSizeEx(Handle(handle_), &length)) return ReadError(::GetLastError());
  size = length.QuadPart;
  return std::nullopt;
}

std::optional<OsError> OsFile::ReadAt(std::int64_t offset, void* bytes, std::size_t size,
                                      std::size_t& got) const {
  if (const Win32Error error = ReadAllAt(Handle(handle_), offset, bytes, size, got)) return ReadError(error);
  return std::nullopt;
}

std::optional<OsError> OsFile::WriteWholeOrRestore(std::int64_t offset, std::string_view bytes) {
  if (const Win32Error error = ::WriteWholeOrRestore(Handle(handle_), offset, bytes))
    return WriteError(error);
  return std::nullopt;
}

std::optional<OsError> OsFile::WriteWholeAt(std::int64_t offset, std::string_view bytes, Written& written) {
  Landed landed;
  const Win32Error error = ::WriteWholeAt(Handle(handle_), offset, bytes, landed);
  written = {landed.at, landed.count};
  if (error != 0) return WriteError(error);
  return std::nullopt;
}

std::optional<OsError> OsFile::AppendWhole(std::string_view bytes, Written& written) {
  Landed landed;
  const Win32Error error = ::AppendWhole(Handle(handle_), bytes, landed);
  written = {landed.at, landed.count};
  if (error != 0) return WriteError(error);
  return std::nullopt;
}

std::optional<OsError> OsFile::TryLockForWriting() {
  if (const Win32Error error = ::TryLockForWriting(Handle(handle_))) return LockError(error);
  return std::nullopt;
}

void OsFile::Unlock() { UnlockFile(Handle(handle_)); }

std::optional<OsError> OsFile::Close() {
  if (handle_ == kNoHandle) return std::nullopt;
  // Closing gives back any lock on the file.
  if (!::CloseHandle(Handle(std::exchange(handle_, kNoHandle)))) return WriteError(::GetLastError());
  return std::nullopt;
}

namespace {

// The name as the folder spells it (LOGNOW.TXT for lognow.txt), for the
// poster's log line; the name asked for where Windows does not say.
std::string NameOnDisk(const std::string& name) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(std::wstring(name.begin(), name.end()).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return name;
  ::FindClose(search);
  std::string spelled;
  for (const wchar_t* c = found.cFileName; *c != L'\0'; ++c) {
    if (*c > 0x7F) return name;  // only a name of plain letters is spelled again
    spelled.push_back(static_cast<char>(*c));
  }
  return spelled.size() == name.size() ? spelled : name;
}

}  // namespace

OpenedFile OpenDataFile(const std::string& name) {
  OpenedFile opened;
  opened.name = name;
  Win32Error error = 0;
  std::string rule;
  HANDLE file = OpenGameFile(name, kReadWrite, false, error, &rule);
  if (file == INVALID_HANDLE_VALUE && error == ERROR_FILE_NOT_FOUND) {
    // Created empty with normal attributes, closed, and opened again.
    const HANDLE created = OpenGameFile(name, GENERIC_WRITE, true, error, &rule);
    if (created == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS) {
      opened.error = OpenError(error, rule);
      opened.creating = true;
      return opened;
    }
    if (created != INVALID_HANDLE_VALUE) {
      // Flushed before the file is used, its new entry with it (NTFS
      // commits the entry with the file's metadata); a failure is a failed
      // write of the file.
      const Win32Error flushed = SyncData(created);
      ::CloseHandle(created);
      if (flushed != 0) {
        opened.error = WriteError(flushed);
        opened.creating = true;
        return opened;
      }
    }
    file = OpenGameFile(name, kReadWrite, false, error, &rule);
  }
  if (file == INVALID_HANDLE_VALUE) {
    opened.bothRefused = OpenError(error, rule);
    file = OpenGameFile(name, GENERIC_WRITE, false, error, &rule);
  }
  if (file == INVALID_HANDLE_VALUE) file = OpenGameFile(name, GENERIC_READ, false, error, &rule);
  if (file == INVALID_HANDLE_VALUE) {
    opened.error = OpenError(error, rule);
    return opened;
  }
  opened.file = OsFile(Held(file));
  return opened;
}

OpenedFile OpenNewsFile(const std::string& name) {
  // Windows finds LOGNOW.TXT by the name lognow.txt itself.
  OpenedFile opened;
  opened.name = name;
  Win32Error error = 0;
  std::string rule;
  HANDLE file = OpenGameFile(name, kReadWrite, false, error, &rule);
  if (file == INVALID_HANDLE_VALUE && error == ERROR_FILE_NOT_FOUND) {
    // Created only where the name is; made meanwhile by someone else, the
    // file is opened as it is.
    file = OpenGameFile(name, kReadWrite, true, error, &rule);
    if (file != INVALID_HANDLE_VALUE) {
      // Flushed as a data file's new one is.
      if (const Win32Error flushed = SyncData(file)) {
        ::CloseHandle(file);
        opened.error = WriteError(flushed);
        opened.creating = true;
        return opened;
      }
    } else if (error == ERROR_FILE_EXISTS) {
      file = OpenGameFile(name, kReadWrite, false, error, &rule);
    }
  }
  if (file == INVALID_HANDLE_VALUE) {
    opened.error = OpenError(error, rule);
    return opened;
  }
  opened.name = NameOnDisk(name);
  opened.file = OsFile(Held(file));
  return opened;
}

namespace {

// Returns the handle, or INVALID_HANDLE_VALUE with `opened` telling why
// (or nothing, for a missing file).
HANDLE LookAt(const std::string& name, OpenedFile& opened) {
  opened.name = name;
  Win32Error error = 0;
  std::string rule;
  const HANDLE file = OpenGameFile(name, GENERIC_READ, false, error, &rule);
  if (file == INVALID_HANDLE_VALUE) {
    // Missing: it reads as empty.
    if (error != ERROR_FILE_NOT_FOUND || !rule.empty()) opened.error = OpenError(error, rule);
  }
  return file;
}

}  // namespace

OpenedFile LookAtDataFile(const std::string& name) {
  OpenedFile opened;
  const HANDLE file = LookAt(name, opened);
  if (file != INVALID_HANDLE_VALUE) opened.file = OsFile(Held(file));
  return opened;
}

OpenedFile LookAtNewsFile(const std::string& name) {
  OpenedFile opened;
  const HANDLE file = LookAt(name, opened);
  if (file != INVALID_HANDLE_VALUE) opened.file = OsFile(Held(file));
  // A read-only news file fails the run; a dry run says so too.
  if (opened.file.IsOpen()) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(Handle(opened.file.handle_), &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
      opened.file = OsFile();
      opened.error = OpenError(ERROR_ACCESS_DENIED);
    }
  }
  return opened;
}
