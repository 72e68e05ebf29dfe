// The calls on names of SystemFileSystem (system_file_system.h) on Windows.
//
// A file of the game is opened with its name as UTF-16, in the default
// sharing mode (others may read and write it too, FILE_SHARE_READ |
// FILE_SHARE_WRITE), through a handle that no program this one starts
// inherits; Windows finds the name in any case. Windows looks names up by
// their path, not through a folder's handle: each link and folder that a
// walk passes is held at its name (HoldName) until the very file judged at
// its end is open, so that nothing on the way can be renamed or swapped
// meanwhile, and the file judged through a handle that opens nothing
// (attributes and owner only) is then opened again from that handle
// (ReOpenFile) with the access asked for.

#include <aclapi.h>
#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <optional>
#include <vector>

#include "common/files/system_codes.h"
#include "common/files/system_file_system.h"
#include "common/files/windows/held_names.h"
#include "common/files/windows/link_targets.h"

namespace {

using Is = OsError::Is;

HANDLE Handle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }
FileHandle AsFile(HANDLE handle) { return reinterpret_cast<FileHandle>(handle); }

constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
// What a look at a name asks for: its attributes and its owner, which no
// sharing mode of another program refuses.
constexpr DWORD kLook = FILE_READ_ATTRIBUTES | READ_CONTROL;
constexpr DWORD kLookShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::optional<std::wstring> Wide(std::string_view name) {
  const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(),
                                           static_cast<int>(name.size()), nullptr, 0);
  if (length <= 0 && !name.empty()) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), static_cast<int>(name.size()),
                        wide.data(), length);
  return wide;
}

std::string Narrow(const std::wstring& wide) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), narrow.data(), size,
                          nullptr, nullptr);
  }
  return narrow;
}

// The path of `component` in `place`: from the current folder where the
// place is that folder.
std::wstring PathIn(const Place& place, const std::string& component) {
  return Wide(place.path + component).value_or(std::wstring());
}

// An entry looked at as itself (a link not followed, a folder as well as a
// file), through a handle that opens nothing of it.
HANDLE LookAt(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), kLook, kLookShare, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// What makes a file the same file: its volume and its index there.
struct FileIdentity {
  FILE_ID_INFO id{};
  bool operator==(const FileIdentity& other) const {
    return id.VolumeSerialNumber == other.id.VolumeSerialNumber &&
           std::memcmp(&id.FileId, &other.id.FileId, sizeof id.FileId) == 0;
  }
};

std::optional<FileIdentity> IdentityOf(HANDLE file) {
  FileIdentity identity;
  if (::GetFileInformationByHandleEx(file, FileIdInfo, &identity.id, sizeof identity.id)) return identity;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) return std::nullopt;
  identity.id.VolumeSerialNumber = info.dwVolumeSerialNumber;
  std::memcpy(&identity.id.FileId, &info.nFileIndexLow, sizeof info.nFileIndexLow);
  std::memcpy(reinterpret_cast<char*>(&identity.id.FileId) + 4, &info.nFileIndexHigh,
              sizeof info.nFileIndexHigh);
  return identity;
}

bool SameFile(HANDLE a, HANDLE b) {
  const std::optional<FileIdentity> first = IdentityOf(a), second = IdentityOf(b);
  return first && second && *first == *second;
}

Owner SidBytes(PSID sid) {
  if (sid == nullptr || !::IsValidSid(sid)) return {};
  return Owner(sid, ::GetLengthSid(sid));
}

// The owner of what the handle stands for; empty when Windows does not say.
Owner OwnerOf(HANDLE handle) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS) {
    return {};
  }
  Owner sid = SidBytes(owner);
  ::LocalFree(descriptor);
  return sid;
}

bool IsUser(PSID sid) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  DWORD length = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &length);
  std::vector<unsigned char> user(length);
  const bool known = length > 0 && ::GetTokenInformation(token, TokenUser, user.data(), length, &length);
  ::CloseHandle(token);
  return known && ::EqualSid(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, sid);
}

// The program's user, SYSTEM or the Administrators.
bool IsTrusted(const Owner& owner) {
  if (owner.empty()) return false;
  PSID sid = const_cast<unsigned char*>(owner.data());
  return ::IsWellKnownSid(sid, WinLocalSystemSid) || ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
         IsUser(sid);
}

// Who may change the entries of the folder at `path`: its owner, and
// whether its access list lets anyone else (who then may rename them as
// well: Windows has no sticky folders). Where Windows does not say, anyone
// may.
Writers WritersOf(const std::wstring& path) {
  Writers writers;
  const HANDLE look = LookAt(path);
  PSID owner = nullptr;
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const bool told =
      look != INVALID_HANDLE_VALUE &&
      ::GetSecurityInfo(look, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                        nullptr, &list, nullptr, &descriptor) == ERROR_SUCCESS;
  if (look != INVALID_HANDLE_VALUE) ::CloseHandle(look);
  if (!told) return writers;
  writers.owner = SidBytes(owner);
  std::vector<AccessEntry> entries;
  for (DWORD i = 0; list != nullptr && i < list->AceCount; ++i) {
    void* ace = nullptr;
    if (!::GetAce(list, i, &ace)) continue;
    const auto* header = static_cast<const ACE_HEADER*>(ace);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    const bool theOwner =
        (owner != nullptr && ::EqualSid(sid, owner)) || ::IsWellKnownSid(sid, WinCreatorOwnerRightsSid);
    const bool trusted = theOwner || IsTrusted(SidBytes(sid));
    entries.push_back({true, (header->AceFlags & INHERIT_ONLY_ACE) != 0, trusted, allowed->Mask});
  }
  writers.othersMayWrite = writers.othersMayMove = OthersMayChangeEntries(entries, list == nullptr);
  ::LocalFree(descriptor);
  return writers;
}

// The way to the folder `place` is, from its root.
std::optional<FolderWay> WayOf(const Place& place) {
  const std::wstring path = place.path.empty() ? L"." : Wide(place.path).value_or(L"");
  const DWORD length = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  std::wstring full(length, L'\0');
  const DWORD got = length == 0 ? 0 : ::GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
  if (got == 0 || got >= length) return std::nullopt;
  full.resize(got);
  return WayOfFullPath(full);
}

std::wstring PathOf(const FolderWay& way) {
  std::wstring path = way.root;
  for (const std::wstring& component : way.components) path += component + L"\\";
  return path;
}

// The place at the root of `way`, where its components are then walked.
Place RootOf(FileSystem& system, const FolderWay& way, std::vector<Held> pinned) {
  Place root;
  root.directory = Held(system, AsFile(LookAt(way.root)));
  root.path = Narrow(way.root);
  root.pinned = std::move(pinned);
  root.writers = WritersOf(way.root);
  return root;
}

void PutInFront(Components& rest, const std::vector<std::wstring>& components) {
  for (auto c = components.rbegin(); c != components.rend(); ++c) rest.push_back(Narrow(*c));
}

// The target of the link that `link` (opened as itself) stands for.
Result<LinkTarget> TargetOf(HANDLE link) {
  std::vector<unsigned char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD got = 0;
  if (!::DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                         static_cast<DWORD>(data.size()), &got, nullptr)) {
    return OpenError(::GetLastError());
  }
  std::optional<LinkTarget> target = ParseLinkTarget(data.data(), got);
  if (!target) return OpenError(ERROR_CANT_ACCESS_FILE);
  return *target;
}

DWORD AccessOf(Access access) {
  return access == Access::kRead    ? GENERIC_READ
         : access == Access::kWrite ? GENERIC_WRITE
                                    : GENERIC_READ | GENERIC_WRITE;
}

// Whether the folder's access list lets this program's token add a file.
// Where Windows does not say, it is left to the run.
bool MayAddAFile(const wchar_t* folder) {
  constexpr SECURITY_INFORMATION kWhat =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD needed = 0;
  ::GetFileSecurityW(folder, kWhat, nullptr, 0, &needed);
  std::vector<unsigned char> descriptor(needed);
  if (needed == 0 || !::GetFileSecurityW(folder, kWhat, descriptor.data(), needed, &needed)) return true;
  HANDLE process = nullptr, token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &process)) return true;
  const bool duplicated = ::DuplicateToken(process, SecurityImpersonation, &token);
  ::CloseHandle(process);
  if (!duplicated) return true;
  GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
  DWORD wanted = FILE_ADD_FILE;
  ::MapGenericMask(&wanted, &mapping);
  PRIVILEGE_SET privileges{};
  DWORD privilegesLength = sizeof privileges, granted = 0;
  BOOL allowed = TRUE;
  const bool checked = ::AccessCheck(descriptor.data(), token, wanted, &mapping, &privileges,
                                     &privilegesLength, &granted, &allowed);
  ::CloseHandle(token);
  return !checked || allowed;
}

}  // namespace

Result<HANDLE> HoldName(const std::wstring& name, HANDLE judged) {
  // No FILE_SHARE_DELETE: while this handle is open nobody may remove the
  // entry or rename another over it. Windows holds others to a handle's
  // sharing only where it may read or write the data, hence FILE_READ_DATA.
  // A folder opens only with backup semantics.
  const HANDLE held =
      ::CreateFileW(name.c_str(), kLook | FILE_READ_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (held == INVALID_HANDLE_VALUE) return OpenError(::GetLastError());
  if (!SameFile(held, judged)) {
    ::CloseHandle(held);
    return OpenError(ERROR_ACCESS_DENIED);
  }
  return held;
}

Result<Way> SystemFileSystem::Start(std::string_view name, bool) {
  const std::optional<std::wstring> wide = Wide(name);
  if (!wide) return OpenError(ERROR_INVALID_NAME);
  if (wide->empty()) return OpenError(ERROR_PATH_NOT_FOUND);
  const bool fromRoot = (*wide)[0] == L'\\' || (*wide)[0] == L'/' || (wide->size() > 1 && (*wide)[1] == L':');
  Way way;
  if (!fromRoot) {
    way.place.writers = WritersOf(L".");
    PutInFront(way.rest, ComponentsOf(*wide));
    return way;
  }
  // The full path as Windows takes the name (a drive's current folder, ".."
  // by its letters), walked from its root.
  const DWORD length = ::GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr);
  std::wstring full(length, L'\0');
  const DWORD got = length == 0 ? 0 : ::GetFullPathNameW(wide->c_str(), length, full.data(), nullptr);
  if (got == 0 || got >= length) return OpenError(::GetLastError());
  full.resize(got);
  const std::optional<FolderWay> start = WayOfFullPath(full);
  if (!start) return OpenError(ERROR_BAD_PATHNAME);
  way.place = RootOf(*this, *start, {});
  PutInFront(way.rest, start->components);
  return way;
}

Result<Looked> SystemFileSystem::Look(const Place& place, const std::string& component, bool) {
  std::wstring path;
  if (component == "..") {
    // Taken back by its letters, as Windows takes a link's.
    std::optional<FolderWay> way = WayOf(place);
    if (!way) return OpenError(ERROR_BAD_PATHNAME);
    if (!way->components.empty()) way->components.pop_back();
    path = PathOf(*way);
  } else {
    path = PathIn(place, component);
  }
  Looked entry;
  entry.look = Held(*this, AsFile(LookAt(path)));
  const HANDLE look = Handle(entry.look.get());
  if (look == INVALID_HANDLE_VALUE) return OpenError(::GetLastError());
  // A device (a reserved name such as NUL) or a pipe tells nothing of a
  // file on disk: what it is is all there is to judge.
  entry.kind = KindOfFileType(::GetFileType(look));
  if (entry.kind != EntryKind::kRegular) return entry;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandleEx(look, FileAttributeTagInfo, &tag, sizeof tag) ||
      !::GetFileInformationByHandle(look, &info)) {
    return OpenError(::GetLastError());
  }
  const NameKind kind = KindOfName(tag.FileAttributes, tag.ReparseTag);
  if (kind == NameKind::kLink) entry.kind = EntryKind::kLink;
  if (kind == NameKind::kDirectory) entry.kind = EntryKind::kDirectory;
  entry.owner = OwnerOf(look);
  entry.names = info.nNumberOfLinks;
  return entry;
}

Result<Place> SystemFileSystem::Enter(Place place, const std::string& component, Looked entry) {
  std::optional<FolderWay> way = WayOf(place);
  if (!way) return OpenError(ERROR_BAD_PATHNAME);
  if (component != "..") {
    way->components.push_back(Wide(component).value_or(L""));
  } else if (!way->components.empty()) {
    way->components.pop_back();
  }
  const std::wstring path = PathOf(*way);
  // The folder itself: its path without the backslash that ends it, but
  // for a root's ("C:").
  const std::wstring folder = way->components.empty() ? path : path.substr(0, path.size() - 1);
  Result<HANDLE> held = HoldName(folder, Handle(entry.look.get()));
  if (!held) return std::move(held.error());
  place.pinned.emplace_back(*this, AsFile(*held));
  place.directory = std::move(entry.look);
  place.path = Narrow(path);
  place.writers = WritersOf(folder);
  return place;
}

Result<Way> SystemFileSystem::FollowLink(Way way, const std::string& component, Looked link) {
  // The link judged stays at its name until the walk's end is open, so
  // that another link swapped in meanwhile cannot lend its end this one's
  // verdict.
  Result<HANDLE> held = HoldName(PathIn(way.place, component), Handle(link.look.get()));
  if (!held) return std::move(held.error());
  way.place.pinned.emplace_back(*this, AsFile(*held));
  const Result<LinkTarget> target = TargetOf(Handle(link.look.get()));
  if (!target) return target.error();
  const std::optional<FolderWay> from = WayOf(way.place);
  const std::optional<FolderWay> to = from ? WayOfTarget(*target, *from) : std::nullopt;
  if (!to) return OpenError(ERROR_CANT_ACCESS_FILE);
  // From the root of the way the target names, the folders of the link's
  // own way among them, each of them judged and held again.
  way.place = RootOf(*this, *to, std::move(way.place.pinned));
  PutInFront(way.rest, to->components);
  return way;
}

Names SystemFileSystem::CountNames(const Place&, const std::string&, const Looked& entry) {
  return entry.names <= 1 ? Names::kOne : Names::kMore;
}

Result<FileHandle> SystemFileSystem::OpenLooked(const Place& place, const std::string& component,
                                                const Looked& entry, Access access) {
  const HANDLE look = Handle(entry.look.get());
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!::GetFileInformationByHandleEx(look, FileAttributeTagInfo, &tag, sizeof tag)) {
    return OpenError(::GetLastError());
  }
  if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    const HANDLE file = ::ReOpenFile(look, AccessOf(access), kShare, 0);
    if (file == INVALID_HANDLE_VALUE) return OpenError(::GetLastError());
    return AsFile(file);
  }
  // A reparse point of another kind is the file itself, opened the usual
  // way so that its driver can serve it; it must still be the file judged.
  const HANDLE file = ::CreateFileW(PathIn(place, component).c_str(), AccessOf(access), kShare, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return OpenError(::GetLastError());
  if (!SameFile(file, look)) {
    ::CloseHandle(file);
    return OpenError(ERROR_ACCESS_DENIED);
  }
  return AsFile(file);
}

Result<FileHandle> SystemFileSystem::Create(const Place& place, const std::string& component, Access access) {
  // A file this open makes has one name, and it is no link.
  const HANDLE file =
      ::CreateFileW(PathIn(place, component).c_str(), AccessOf(access), kShare, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return OpenError(::GetLastError());
  return AsFile(file);
}

// A new file takes the access list that its folder hands down, which gives
// the board's user what the folder gives them, whoever made the file; its
// owner grants nothing of its own there, and making another user the
// owner would need a privilege (SeRestorePrivilege) that an elevated
// prompt does not even turn on. Nothing is given away.
bool SystemFileSystem::MayGiveFilesAway() { return false; }

Status SystemFileSystem::GiveToOwnerOf(const Place&, FileHandle) { return std::nullopt; }

// NTFS commits a new entry with the file's own metadata.
Status SystemFileSystem::SyncNewName(const Place&, FileHandle file) {
  if (::FlushFileBuffers(Handle(file))) return std::nullopt;
  return WriteError(::GetLastError());
}

void SystemFileSystem::RemoveNew(const Place& place, const std::string& component, Held file) {
  const std::optional<FileIdentity> made = IdentityOf(Handle(file.get()));
  LARGE_INTEGER size{};
  const bool empty = ::GetFileSizeEx(Handle(file.get()), &size) && size.QuadPart == 0;
  // Closed first: the file was made without FILE_SHARE_DELETE.
  file.Reset();
  if (!made || !empty) return;
  const HANDLE name =
      ::CreateFileW(PathIn(place, component).c_str(), DELETE | FILE_READ_ATTRIBUTES, kLookShare, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (name == INVALID_HANDLE_VALUE) return;
  const std::optional<FileIdentity> now = IdentityOf(name);
  LARGE_INTEGER nowSize{};
  if (now && *now == *made && ::GetFileSizeEx(name, &nowSize) && nowSize.QuadPart == 0) {
    FILE_DISPOSITION_INFO remove{};
    remove.DeleteFile = TRUE;
    ::SetFileInformationByHandle(name, FileDispositionInfo, &remove, sizeof remove);
  }
  ::CloseHandle(name);
}

Status SystemFileSystem::EnterPlace(const Place& place) {
  if (place.path.empty()) return std::nullopt;  // there already
  // Entered while the walk holds every link and folder on the way, and
  // checked to be the folder judged.
  if (!::SetCurrentDirectoryW(Wide(place.path).value_or(L"").c_str())) return OpenError(::GetLastError());
  const HANDLE entered = LookAt(L".");
  const bool same = entered != INVALID_HANDLE_VALUE && SameFile(entered, Handle(place.directory.get()));
  if (entered != INVALID_HANDLE_VALUE) ::CloseHandle(entered);
  if (!same) return OpenError(ERROR_ACCESS_DENIED);
  return std::nullopt;
}

// As many as Windows itself follows.
int SystemFileSystem::MostLinks() const { return 63; }

bool SystemFileSystem::IsMe(const Owner& owner) {
  return !owner.empty() && IsUser(const_cast<unsigned char*>(owner.data()));
}

bool SystemFileSystem::Trusted(const Owner& owner) { return IsTrusted(owner); }

// Windows finds LOGNOW.TXT by the name lognow.txt itself.
std::optional<std::string> SystemFileSystem::OtherCaseName(const std::string&) { return std::nullopt; }

// The name as the folder spells it (LOGNOW.TXT for lognow.txt), for the
// poster's log line; the name asked for where Windows does not say.
std::string SystemFileSystem::SpelledName(const std::string& name) {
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

// Whether the folder lets this program add a file, without making one:
// its handle asked for that right (which a read-only volume refuses), and
// its access list read against this program's token.
Status SystemFileSystem::MayCreate(const std::string&) {
  const HANDLE folder = ::CreateFileW(L".", FILE_ADD_FILE, kLookShare, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return OpenError(::GetLastError());
  ::CloseHandle(folder);
  if (!MayAddAFile(L".")) return OpenError(ERROR_ACCESS_DENIED);
  return std::nullopt;
}

// A read-only news file fails the run; a dry run says so too.
Status SystemFileSystem::MayWrite(FileHandle file, const std::string&) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(Handle(file), &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return OpenError(ERROR_ACCESS_DENIED);
  }
  return std::nullopt;
}
