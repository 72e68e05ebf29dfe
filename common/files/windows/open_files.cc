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
  Handle& operator=(Handle&&) = delete;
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
// stands for.
HANDLE Reopen(HANDLE looked, DWORD access, Win32Error& error) {
  const HANDLE file = ::ReOpenFile(looked, access, kShare, 0);
  if (file == INVALID_HANDLE_VALUE) return Refuse(::GetLastError(), error);
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    return Refuse(ERROR_ACCESS_DENIED, error);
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

// Opens, with the access asked for, the file that `look` (the name `path`
// looked at as itself) stands for, once the rules on names let it.
HANDLE OpenJudgedFile(const std::wstring& path, HANDLE look, const FILE_ATTRIBUTE_TAG_INFO& tag, DWORD access,
                      Win32Error& error, std::string* rule) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(look, &info)) return Refuse(::GetLastError(), error);
  if (!MayOpenFileWithNames(info.nNumberOfLinks)) {
    return RefuseByRule(ERROR_ACCESS_DENIED, error, rule, kSecondName);
  }
  if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return Reopen(look, access, error);
  // A reparse point of another kind is the file itself, opened the usual
  // way so that its driver can serve it; it must still be the file judged.
  Handle file(
      ::CreateFileW(path.c_str(), access, kShare, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return Refuse(::GetLastError(), error);
  if (!SameFile(file.get(), look)) return Refuse(ERROR_ACCESS_DENIED, error);
  return Reopen(file.get(), access, error);
}

// Follows the game file's own link `link` (held at its name) to its end,
// one component at a time from the folder it is in: every symbolic link
// and junction met on the way is judged by the same rule as the name's own
// (WayJudge), and held at its name, as every folder passed is, until the
// file at the end is open, so that nothing on the way can be renamed or
// swapped meanwhile. The file at the end is held to the rule on second
// names as the game folder's files are; a folder at the end is refused, as
// it is in the game folder. Nothing is created through a link.
HANDLE OpenThroughLinks(HANDLE link, DWORD access, Win32Error& error, std::string* rule) {
  const DWORD length = ::GetCurrentDirectoryW(0, nullptr);
  std::wstring folder(length, L'\0');
  folder.resize(::GetCurrentDirectoryW(length, folder.data()));
  const std::optional<Way> start = WayOfFullPath(folder);
  if (!start) return Refuse(ERROR_BAD_PATHNAME, error);
  std::wstring root = start->root;
  std::vector<std::wstring> place = start->components;
  std::vector<std::wstring> rest;  // the components still to go, the next one last
  std::vector<Handle> held;
  WayJudge judge;
  int links = 0;
  const auto follow = [&](HANDLE each, bool isTheName) {
    if (++links > kMostLinks) {
      error = ERROR_CANT_RESOLVE_FILENAME;
      return false;
    }
    const std::optional<LinkTarget> target = TargetOf(each, error);
    if (!target) return false;
    const std::vector<unsigned char> owner = OwnerOf(each);
    judge.LinkFollowed(owner, IsTrusted(owner), isTheName, rest.size());
    const std::optional<Way> way = WayOfTarget(*target, Way{root, place});
    if (!way) {
      error = ERROR_CANT_ACCESS_FILE;
      return false;
    }
    root = way->root;
    place.clear();
    rest.insert(rest.end(), way->components.rbegin(), way->components.rend());
    return true;
  };
  // Where a link's target is used up at a folder reached without a look of
  // its own (a target that is a root, a "..", a "."), that folder's owner.
  const auto placeOwned = [&]() -> const char* {
    if (!judge.EndsALink(rest.size())) return nullptr;
    const Handle look(LookAt(PathOf(root, place)));
    return judge.Reached(look.valid() ? OwnerOf(look.get()) : std::vector<unsigned char>{}, rest.size());
  };
  if (!follow(link, true)) return INVALID_HANDLE_VALUE;
  for (;;) {
    if (const char* why = placeOwned()) return RefuseByRule(ERROR_ACCESS_DENIED, error, rule, why);
    if (rest.empty()) return Refuse(ERROR_ACCESS_DENIED, error);  // the way ends at a folder
    const std::wstring component = std::move(rest.back());
    rest.pop_back();
    if (component == L"..") {
      if (!place.empty()) place.pop_back();
      continue;
    }
    const std::wstring path = PathOf(root, place) + component;
    Handle look(LookAt(path));
    if (!look.valid()) return Refuse(::GetLastError(), error);
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!::GetFileInformationByHandleEx(look.get(), FileAttributeTagInfo, &tag, sizeof tag)) {
      return Refuse(::GetLastError(), error);
    }
    const NameKind kind = KindOfName(tag.FileAttributes, tag.ReparseTag);
    if (kind != NameKind::kLink) {
      if (const char* why = judge.Reached(OwnerOf(look.get()), rest.size())) {
        return RefuseByRule(ERROR_ACCESS_DENIED, error, rule, why);
      }
      if (kind == NameKind::kFile) {
        if (!rest.empty()) return Refuse(ERROR_PATH_NOT_FOUND, error);
        return OpenJudgedFile(path, look.get(), tag, access, error, rule);
      }
      if (rest.empty()) return Refuse(ERROR_ACCESS_DENIED, error);
    }
    held.emplace_back(HoldName(path, look.get(), error));
    if (!held.back().valid()) return INVALID_HANDLE_VALUE;
    if (kind == NameKind::kLink) {
      if (!follow(look.get(), false)) return INVALID_HANDLE_VALUE;
    } else {
      place.push_back(component);
    }
  }
}

}  // namespace

HANDLE HoldName(const std::wstring& name, HANDLE judged, Win32Error& error) {
  // No FILE_SHARE_DELETE: while this handle is open nobody may remove the
  // entry or rename another over it. Windows holds others to a handle's
  // sharing only where it may read or write the data, hence FILE_READ_DATA.
  const HANDLE held = ::CreateFileW(name.c_str(), kLook | FILE_READ_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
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
      return OpenThroughLinks(look.get(), access, error, rule);
    }
    case NameKind::kFile:
      break;
  }
  return OpenJudgedFile(*wide, look.get(), tag, access, error, rule);
}
