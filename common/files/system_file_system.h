#ifndef KAVRO_COMMON_FILES_SYSTEM_FILE_SYSTEM_H_
#define KAVRO_COMMON_FILES_SYSTEM_FILE_SYSTEM_H_

// The running system's primitives (file_system.h), as SystemFiles() gives
// them: posix/ holds the POSIX calls (posix_files.cc on open files,
// posix_names.cc on names), windows/ the Windows ones (windows_files.cc,
// windows_names.cc); a build compiles one of them.

#include "common/files/file_system.h"

class SystemFileSystem final : public FileSystem {
 public:
  Result<std::int64_t> Size(FileHandle file) override;
  Result<std::size_t> ReadSomeAt(FileHandle file, std::int64_t offset, void* bytes,
                                 std::size_t size) override;
  Wrote WriteAt(FileHandle file, std::int64_t offset, std::string_view bytes) override;
  Wrote Append(FileHandle file, std::string_view bytes) override;
  Status Sync(FileHandle file) override;
  Status TakeRoom(FileHandle file, std::int64_t from, std::int64_t to) override;
  void Cut(FileHandle file, std::int64_t length) override;
  Status TryLock(FileHandle file) override;
  void Unlock(FileHandle file) override;
  Status Close(FileHandle file) override;

  Result<Way> Start(std::string_view name, bool directory) override;
  Result<Looked> Look(const Place& place, const std::string& component, bool asDirectory) override;
  Result<Place> Enter(Place place, const std::string& component, Looked entry) override;
  Result<Way> FollowLink(Way way, const std::string& component, Looked link) override;
  Names CountNames(const Place& place, const std::string& component, const Looked& entry) override;
  Result<FileHandle> OpenLooked(const Place& place, const std::string& component, const Looked& entry,
                                Access access) override;
  Result<FileHandle> Create(const Place& place, const std::string& component, Access access) override;
  bool MayGiveFilesAway() override;
  Status GiveToOwnerOf(const Place& place, FileHandle file) override;
  Status SyncNewName(const Place& place, FileHandle file) override;
  void RemoveNew(const Place& place, const std::string& component, Held file) override;
  Status EnterPlace(const Place& place) override;
  int MostLinks() const override;
  bool IsMe(const Owner& owner) override;
  bool Trusted(const Owner& owner) override;

  std::optional<std::string> OtherCaseName(const std::string& name) override;
  std::string SpelledName(const std::string& name) override;
  Status MayCreate(const std::string& name) override;
  Status MayWrite(FileHandle file, const std::string& name) override;
};

#endif  // KAVRO_COMMON_FILES_SYSTEM_FILE_SYSTEM_H_
