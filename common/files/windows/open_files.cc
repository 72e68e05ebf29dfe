#include "common/files/windows/open_files.h"

#include <aclapi.h>
#include <winioctl.h>

#include <cstring>
#include <optional>
#include <vector>

#include "common/files/windows/link_rules.h"

namespace {

constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
// What a look at a name asks for: its attributes and its owner, which no
// sharing mode of another program refuses.
constexpr DWORD kLook = FILE_READ_ATTRIBUTES | READ_CONTROL;
constexpr DWORD kLookShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::optional<std::wstring> Wide(const std::string& name) {
  const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(),
                                           static_cast<int>(name.size()), nullptr, 0);
  if (length <= 0 && !name.empty()) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), static_cast<int>(name.size()),
                        wide.data(), length);
  return wide;
}

// Closes the handles on the way out.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() {
    if (valid()) ::CloseHandle(handle_);
  }
  Handle(Handle&& other) noexcept : handle_(other.handle_) { other.handle_ = INVALID_HANDLE_VALUE; }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      if (valid()) ::CloseHandle(handle_);
      handle_ = other.handle_;
      other.handle_ = INVALID_HANDLE_VALUE;
    }
    return *this;
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

HANDLE Refuse(Win32Error why, Win32Error& error) {
  error = why;
  return INVALID_HANDLE_VALUE;
}

// The rules' refusals, as the diagnostic line names them (the links':
// link_rules.h).
constexpr char kSecondName[] = "a second name (hard link) of the file";
// At most this many links on one way, as many as Windows itself follows.
constexpr int kMostLinks = 63;

// Fails with `why` by the named rule.
HANDLE RefuseByRule(Win32Error why, Win32Error& error, std::string* rule, const char* which) {
  if (rule != nullptr) *rule = which;
  return Refuse(why, error);
}

// The owner of what the handle stands for; empty when Windows does not say.
std::vector<unsigned char> OwnerOf(HANDLE handle) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS) {
    return {};
  }
  std::vector<unsigned char> sid;
  if (owner != nullptr && ::IsValidSid(owner)) {
    const auto* bytes = static_cast<const unsigned char*>(owner);
    sid.assign(bytes, bytes + ::GetLengthSid(owner));
  }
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
bool IsTrusted(const std::vector<unsigned char>& owner) {
  if (owner.empty()) return false;
  PSID sid = const_cast<unsigned char*>(owner.data());
  return ::IsWellKnownSid(sid, WinLocalSystemSid) || ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
         IsUser(sid);
}

bool SameFile(HANDLE a, HANDLE b) {
  FILE_ID_INFO first{}, second{};
  if (!::GetFileInformationByHandleEx(a, FileIdInfo, &first, sizeof first) ||
      !::GetFileInformationByHandleEx(b, FileIdInfo, &second, sizeof second)) {
    BY_HANDLE_FILE_INFORMATION x{}, y{};
    if (!::GetFileInformationByHandle(a, &x) || !::GetFileInformationByHandle(b, &y)) return false;
    return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
  }
  return first.VolumeSerialNumber == second.VolumeSerialNumber &&
         std::memcmp(&first.FileId, &second.FileId, sizeof first.FileId) == 0;
}

// Opens again, with the access asked for, exactly the file that `looked`
// stands for; only a file on disk.
HANDLE Reopen(HANDLE looked, DWORD access, Win32Error& error, std::string* rule) {
  const HANDLE file = ::ReOpenFile(looked, access, kShare, 0);
  if (file == INVALID_HANDLE_VALUE) return Refuse(::GetLastError(), error);
  if (const char* notOnDisk = NotAFileOnDisk(::GetFileType(file))) {
    ::CloseHandle(file);
    return RefuseByRule(ERROR_ACCESS_DENIED, error, rule, notOnDisk);
  }
  return file;
}

// The target of the link that `link` (opened as itself) stands for.
std::optional<LinkTarget> TargetOf(HANDLE link, Win32Error& error) {
  std::vector<unsigned char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD got = 0;
  if (!::DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                         static_cast<DWORD>(data.size()), &got, nullptr)) {
    error = ::GetLastError();
    return std::nullopt;
  }
  std::optional<LinkTarget> target = ParseLinkTarget(data.data(), got);
  if (!target) error = ERROR_CANT_ACCESS_FILE;
  return target;
}

std::wstring PathOf(const std::wstring& root, const std::vector<std::wstring>& place) {
  std::wstring path = root;
  for (const std::wstring& component : place) path += component + L"\\";
  return path;
}

// An entry looked at as itself (a link not followed, a folder as well as a
// file), through a handle that opens nothing of it.
HANDLE LookAt(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), kLook, kLookShare, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Who may change the entries of the folder at `path`: its owner, and
// whether its access list lets anyone else. Where Windows does not say,
// anyone may.
FolderWriters WritersOf(const std::wstring& path) {
  FolderWriters writers;
  const Handle look(LookAt(path));
  PSID owner = nullptr;
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!look.valid() ||
      ::GetSecurityInfo(look.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                        &owner, nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS) {
    return writers;
  }
  if (owner != nullptr && ::IsValidSid(owner)) {
    const auto* bytes = static_cast<const unsigned char*>(owner);
    writers.owner.assign(bytes, bytes + ::GetLengthSid(owner));
  }
  writers.ownerTrusted = IsTrusted(writers.owner);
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
    const auto* sidBytes = static_cast<const unsigned char*>(sid);
    const bool trusted =
        theOwner || IsTrusted(std::vector<unsigned char>(sidBytes, sidBytes + ::GetLengthSid(sid)));
    entries.push_back({true, (header->AceFlags & INHERIT_ONLY_ACE) != 0, trusted, allowed->Mask});
  }
  writers.othersMayChange = OthersMayChangeEntries(entries, list == nullptr);
  ::LocalFree(descriptor);
  return writers;
}

// Opens, with the access asked for, the file that `look` (the name `path`
// looked at as itself) stands for, once the rules on names let it.
HANDLE OpenJudgedFile(const std::wstring& path, HANDLE look, const FILE_ATTRIBUTE_TAG_INFO& tag, DWORD access,
                      Win32Error& error, std::string* rule) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(look, &info)) return Refuse(::GetLastError(), error);
  if (!MayOpenFileWithNames(info.nNumberOfLinks)) {
    return RefuseByRule(ERROR_ACCESS_DENIED, error, rule, kSecondName);
  }
  if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return Reopen(look, access, error, rule);
  // A reparse point of another kind is the file itself, opened the usual
  // way so that its driver can serve it; it must still be the file judged.
  Handle file(
      ::CreateFileW(path.c_str(), access, kShare, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return Refuse(::GetLastError(), error);
  if (!SameFile(file.get(), look)) return Refuse(ERROR_ACCESS_DENIED, error);
  return Reopen(file.get(), access, error, rule);
}

// A way through the folders, one component at a time: every symbolic link
// and junction met on it is judged (WayJudge), and held at its name, as
// every folder passed is, until the walk's end is open (or entered), so
// that nothing on the way can be renamed or swapped meanwhile.
class Walk {
 public:
  Walk(Win32Error& error, std::string* rule) : error_(error), rule_(rule) {}

  // The game file's own link `link` (held at its name), followed to its
  // end from the current folder: the file there, held to the rule on
  // second names as the game folder's files are, opened with `access`. A
  // folder at the end is refused, as it is in the game folder. Nothing is
  // created through a link.
  HANDLE ThroughLink(HANDLE link, DWORD access);
  // The folder that the full path `path` names, reached from its root: the
  // way to it without links, for the current folder to be set to while
  // this walk holds it; nothing where it was refused.
  std::optional<std::wstring> ToFolder(const std::wstring& path);

 private:
  enum class Step { kOn, kFile, kFolder, kFailed };
  bool Follow(HANDLE each, bool isTheName);
  // Where a link's target is used up at a folder reached without a look of
  // its own (a target that is a root, a "..", a "."), that folder's owner.
  const char* PlaceOwned();
  // Takes the next component: a link followed, a folder entered, or the
  // file or folder that ends the way (`look` and `tag` then tell it).
  Step Next(Handle& look, FILE_ATTRIBUTE_TAG_INFO& tag, std::wstring& path);
  // Fails with `why`, by the named rule where one refused.
  bool Fails(Win32Error why, const char* rule = nullptr) {
    if (rule != nullptr) {
      RefuseByRule(why, error_, rule_, rule);
    } else {
      Refuse(why, error_);
    }
    return false;
  }
  Step Failed(Win32Error why, const char* rule = nullptr) {
    Fails(why, rule);
    return Step::kFailed;
  }

  Win32Error& error_;
  std::string* rule_;
  bool toFolder_ = false;
  std::wstring root_;
  std::vector<std::wstring> place_;
  std::vector<std::wstring> rest_;  // the components still to go, the next one last
  std::vector<Handle> held_;
  WayJudge judge_;
  int links_ = 0;
};

bool Walk::Follow(HANDLE each, bool isTheName) {
  if (++links_ > kMostLinks) return Fails(ERROR_CANT_RESOLVE_FILENAME);
  const std::optional<LinkTarget> target = TargetOf(each, error_);
  if (!target) return false;
  const std::vector<unsigned char> owner = OwnerOf(each);
  if (const char* why = judge_.LinkFollowed(owner, IsTrusted(owner), isTheName, rest_.size(),
                                            WritersOf(PathOf(root_, place_)), toFolder_)) {
    return Fails(ERROR_ACCESS_DENIED, why);
  }
  const std::optional<Way> way = WayOfTarget(*target, Way{root_, place_});
  if (!way) return Fails(ERROR_CANT_ACCESS_FILE);
  root_ = way->root;
  place_.clear();
  rest_.insert(rest_.end(), way->components.rbegin(), way->components.rend());
  return true;
}

const char* Walk::PlaceOwned() {
  if (!judge_.EndsALink(rest_.size())) return nullptr;
  const Handle look(LookAt(PathOf(root_, place_)));
  return judge_.Reached(look.valid() ? OwnerOf(look.get()) : std::vector<unsigned char>{}, rest_.size());
}

Walk::Step Walk::Next(Handle& look, FILE_ATTRIBUTE_TAG_INFO& tag, std::wstring& path) {
  if (const char* why = PlaceOwned()) return Failed(ERROR_ACCESS_DENIED, why);
  if (rest_.empty()) return Step::kFolder;  // the way ends at a folder reached without a look
  const std::wstring component = std::move(rest_.back());
  rest_.pop_back();
  if (component == L"..") {
    if (!place_.empty()) place_.pop_back();
    return Step::kOn;
  }
  path = PathOf(root_, place_) + component;
  look = Handle(LookAt(path));
  if (!look.valid()) return Failed(::GetLastError());
  if (!::GetFileInformationByHandleEx(look.get(), FileAttributeTagInfo, &tag, sizeof tag)) {
    return Failed(::GetLastError());
  }
  const NameKind kind = KindOfName(tag.FileAttributes, tag.ReparseTag);
  if (kind != NameKind::kLink) {
    if (const char* why = judge_.Reached(OwnerOf(look.get()), rest_.size()))
      return Failed(ERROR_ACCESS_DENIED, why);
    if (kind == NameKind::kFile) return rest_.empty() ? Step::kFile : Failed(ERROR_PATH_NOT_FOUND);
  }
  held_.emplace_back(HoldName(path, look.get(), error_));
  if (!held_.back().valid()) return Step::kFailed;
  if (kind == NameKind::kLink) {
    // A command line's folder's own name: its last component, reached
    // through no link.
    const bool theName = toFolder_ && rest_.empty() && links_ == 0;
    return Follow(look.get(), theName) ? Step::kOn : Step::kFailed;
  }
  place_.push_back(component);
  return rest_.empty() ? Step::kFolder : Step::kOn;
}

HANDLE Walk::ThroughLink(HANDLE link, DWORD access) {
  const DWORD length = ::GetCurrentDirectoryW(0, nullptr);
  std::wstring folder(length, L'\0');
  folder.resize(::GetCurrentDirectoryW(length, folder.data()));
  const std::optional<Way> start = WayOfFullPath(folder);
  if (!start) return Refuse(ERROR_BAD_PATHNAME, error_);
  root_ = start->root;
  place_ = start->components;
  if (!Follow(link, true)) return INVALID_HANDLE_VALUE;
  for (;;) {
    Handle look;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    std::wstring path;
    switch (Next(look, tag, path)) {
      case Step::kOn:
        continue;
      case Step::kFile:
        return OpenJudgedFile(path, look.get(), tag, access, error_, rule_);
      case Step::kFolder:
        return Refuse(ERROR_ACCESS_DENIED, error_);  // the way ends at a folder
      case Step::kFailed:
        return INVALID_HANDLE_VALUE;
    }
  }
}

std::optional<std::wstring> Walk::ToFolder(const std::wstring& path) {
  toFolder_ = true;
  const std::optional<Way> way = WayOfFullPath(path);
  if (!way) {
    Refuse(ERROR_BAD_PATHNAME, error_);
    return std::nullopt;
  }
  root_ = way->root;
  rest_.assign(way->components.rbegin(), way->components.rend());
  for (;;) {
    Handle look;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    std::wstring entry;
    switch (Next(look, tag, entry)) {
      case Step::kOn:
        continue;
      case Step::kFile:
        Refuse(ERROR_DIRECTORY, error_);
        return std::nullopt;
      case Step::kFolder:
        return PathOf(root_, place_);
      case Step::kFailed:
        return std::nullopt;
    }
  }
}

}  // namespace

HANDLE HoldName(const std::wstring& name, HANDLE judged, Win32Error& error) {
  // No FILE_SHARE_DELETE: while this handle is open nobody may remove the
  // entry or rename another over it. Windows holds others to a handle's
  // sharing only where it may read or write the data, hence FILE_READ_DATA.
  // A folder opens only with backup semantics.
  const HANDLE held =
      ::CreateFileW(name.c_str(), kLook | FILE_READ_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (held == INVALID_HANDLE_VALUE) return Refuse(::GetLastError(), error);
  if (!SameFile(held, judged)) {
    ::CloseHandle(held);
    return Refuse(ERROR_ACCESS_DENIED, error);
  }
  return held;
}

HANDLE OpenGameFile(const std::string& name, DWORD access, bool creating, Win32Error& error,
                    std::string* rule) {
  if (rule != nullptr) rule->clear();
  const std::optional<std::wstring> wide = Wide(name);
  if (!wide) return Refuse(ERROR_INVALID_NAME, error);
  if (creating) {
    // A file this open creates has one name, and it is no link.
    const HANDLE file = ::CreateFileW(wide->c_str(), access, kShare, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Refuse(::GetLastError(), error);
    return file;
  }
  // The name itself, a link not followed.
  Handle look(::CreateFileW(wide->c_str(), kLook, kLookShare, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!look.valid()) return Refuse(::GetLastError(), error);
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!::GetFileInformationByHandleEx(look.get(), FileAttributeTagInfo, &tag, sizeof tag)) {
    return Refuse(::GetLastError(), error);
  }
  switch (KindOfName(tag.FileAttributes, tag.ReparseTag)) {
    case NameKind::kDirectory:
      return Refuse(ERROR_ACCESS_DENIED, error);
    case NameKind::kLink: {
      // The link judged stays at the name until its end is open, so that
      // another link swapped in meanwhile cannot lend its end this one's
      // verdict.
      const Handle held(HoldName(*wide, look.get(), error));
      if (!held.valid()) return INVALID_HANDLE_VALUE;
      return Walk(error, rule).ThroughLink(look.get(), access);
    }
    case NameKind::kFile:
      break;
  }
  return OpenJudgedFile(*wide, look.get(), tag, access, error, rule);
}

Win32Error EnterGameFolder(const std::string& name, std::string* rule) {
  if (rule != nullptr) rule->clear();
  Win32Error error = 0;
  const std::optional<std::wstring> wide = Wide(name);
  if (!wide || wide->empty()) return ERROR_PATH_NOT_FOUND;
  // The full path as Windows takes the name (from the current folder; ".."
  // taken back by its letters, as Windows takes it).
  const DWORD length = ::GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr);
  std::wstring full(length, L'\0');
  const DWORD got = length == 0 ? 0 : ::GetFullPathNameW(wide->c_str(), length, full.data(), nullptr);
  if (got == 0 || got >= length) return ::GetLastError();
  full.resize(got);
  Walk walk(error, rule);
  const std::optional<std::wstring> folder = walk.ToFolder(full);
  if (!folder) return error;
  // Entered while the walk holds every link and folder on the way, and
  // checked to be the folder judged.
  const Handle judged(LookAt(*folder));
  if (!judged.valid()) return ::GetLastError();
  if (!::SetCurrentDirectoryW(folder->c_str())) return ::GetLastError();
  const Handle entered(LookAt(L"."));
  if (!entered.valid() || !SameFile(entered.get(), judged.get())) return ERROR_ACCESS_DENIED;
  return 0;
}
