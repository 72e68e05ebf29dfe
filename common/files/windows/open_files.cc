#include "common/files/windows/open_files.h"

#include <aclapi.h>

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
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

HANDLE Refuse(Win32Error why, Win32Error& error) {
  error = why;
  return INVALID_HANDLE_VALUE;
}

// The rules' refusals, as the diagnostic line names them.
constexpr char kUntrustedLink[] = "a link of another user's to a file not theirs";
constexpr char kSecondName[] = "a second name (hard link) of the file";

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

HANDLE OpenThroughLink(const std::wstring& name, HANDLE link, DWORD access, Win32Error& error,
                       std::string* rule) {
  const std::vector<unsigned char> linkOwner = OwnerOf(link);
  // The end, looked at through a handle that opens nothing of it.
  Handle end(::CreateFileW(name.c_str(), kLook, kLookShare, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!end.valid()) return Refuse(::GetLastError(), error);
  FILE_ATTRIBUTE_TAG_INFO endTag{};
  if (!::GetFileInformationByHandleEx(end.get(), FileAttributeTagInfo, &endTag, sizeof endTag)) {
    return Refuse(::GetLastError(), error);
  }
  const std::vector<unsigned char> endOwner = OwnerOf(end.get());
  LinkFacts facts;
  facts.linkOwnerTrusted = IsTrusted(linkOwner);
  facts.endHasLinksOwner = !linkOwner.empty() && linkOwner == endOwner;
  facts.endIsDirectory = (endTag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (!MayFollowLink(facts)) return RefuseByRule(ERROR_ACCESS_DENIED, error, rule, kUntrustedLink);
  return Reopen(end.get(), access, error);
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
      return OpenThroughLink(*wide, look.get(), access, error, rule);
    }
    case NameKind::kFile:
      break;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(look.get(), &info)) return Refuse(::GetLastError(), error);
  if (!MayOpenFileWithNames(info.nNumberOfLinks)) {
    return RefuseByRule(ERROR_ACCESS_DENIED, error, rule, kSecondName);
  }
  if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return Reopen(look.get(), access, error);
  // A reparse point of another kind is the file itself, opened the usual
  // way so that its driver can serve it; it must still be the file judged.
  Handle file(
      ::CreateFileW(wide->c_str(), access, kShare, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return Refuse(::GetLastError(), error);
  if (!SameFile(file.get(), look.get())) return Refuse(ERROR_ACCESS_DENIED, error);
  return Reopen(file.get(), access, error);
}
