// What the game's files are opened, made or only looked at as: the same
// decisions on every system (os_file.h), over the walk (path_walk.h) and
// the system's primitives (file_system.h).

#include <utility>

#include "common/files/os_file.h"
#include "common/files/path_walk.h"

namespace {

using Is = OsError::Is;

bool IsMissing(const Result<FileHandle>& file) { return !file && file.error().is == Is::kMissing; }

OpenedFile Refused(OpenedFile opened, OsError error, bool creating = false) {
  opened.error = std::move(error);
  opened.creating = creating;
  return opened;
}

// Looks at `name` (read-only) and, when it is missing, at whether the
// directory could take it; forWriting: the file must be writable. Only a
// dry run looks: what a posting run does not meet is kept small (cold).
[[gnu::cold]] OpenedFile LookAt(FileSystem& system, const std::string& name, bool forWriting) {
  OpenedFile opened;
  opened.name = name;
  Result<FileHandle> file = OpenGameFile(system, name, Access::kRead);
  // A missing name, not one that a link names.
  const auto missing = [&] { return IsMissing(file) && file.error().rule.empty(); };
  if (missing() && forWriting) {
    if (std::optional<std::string> other = system.OtherCaseName(name)) {
      opened.name = std::move(*other);
      file = OpenGameFile(system, opened.name, Access::kRead);
    }
  }
  if (missing()) {
    // The run would make it here.
    if (Status refused = system.MayCreate(name)) return Refused(std::move(opened), std::move(*refused), true);
    opened.made = true;
    return opened;
  }
  if (!file) return Refused(std::move(opened), std::move(file.error()));
  opened.file = OsFile(system, *file);
  if (forWriting) {
    if (Status refused = system.MayWrite(*file, opened.name)) {
      opened.file = OsFile();
      return Refused(std::move(opened), std::move(*refused));
    }
  }
  opened.name = system.SpelledName(opened.name);
  return opened;
}

}  // namespace

OpenedFile OpenDataFile(const std::string& name, FileSystem& system) {
  OpenedFile opened;
  opened.name = name;
  Result<FileHandle> file = OpenGameFile(system, name, Access::kReadWrite);
  if (IsMissing(file)) {
    // Made empty with the usual permissions, closed, and opened again;
    // made meanwhile by another program, it is opened as it is.
    Result<FileHandle> made = CreateGameFile(system, name, Access::kWrite);
    if (made) {
      opened.made = true;
      Held closed(system, *made);
    } else if (made.error().is != Is::kExists) {
      return Refused(std::move(opened), std::move(made.error()), true);
    }
    file = OpenGameFile(system, name, Access::kReadWrite);
  }
  if (!file) {
    opened.bothRefused = file.error();
    file = OpenGameFile(system, name, Access::kWrite);
    if (!file) file = OpenGameFile(system, name, Access::kRead);
    if (!file) return Refused(std::move(opened), std::move(file.error()));
  }
  opened.file = OsFile(system, *file);
  return opened;
}

OpenedFile OpenNewsFile(const std::string& name, FileSystem& system) {
  OpenedFile opened;
  opened.name = name;
  Result<FileHandle> file = OpenGameFile(system, name, Access::kReadWrite);
  if (IsMissing(file)) {
    if (std::optional<std::string> other = system.OtherCaseName(name)) {
      opened.name = std::move(*other);
      file = OpenGameFile(system, opened.name, Access::kReadWrite);
    } else {
      // Made only where the name is: a link of that name, even one that
      // leads nowhere, never makes a file appear elsewhere. Made meanwhile
      // by another program, the file is opened as it is.
      file = CreateGameFile(system, name, Access::kReadWrite);
      if (file) {
        opened.made = true;
      } else if (file.error().is == Is::kExists) {
        file = OpenGameFile(system, name, Access::kReadWrite);
      } else {
        return Refused(std::move(opened), std::move(file.error()), true);
      }
    }
  }
  if (!file) return Refused(std::move(opened), std::move(file.error()));
  opened.name = system.SpelledName(opened.name);
  opened.file = OsFile(system, *file);
  return opened;
}

OpenedFile LookAtDataFile(const std::string& name, FileSystem& system) { return LookAt(system, name, false); }

OpenedFile LookAtNewsFile(const std::string& name, FileSystem& system) { return LookAt(system, name, true); }

[[gnu::cold]] std::optional<std::string> EnterDirectory(const std::string& name, FileSystem& system) {
  // The way to it judged as the way to a game file is, every link on it,
  // and the directory then entered as the one judged: a name changed
  // meanwhile leads nowhere else, and every file is then opened from it.
  Result<Place> place = ReachGameDirectory(system, name);
  Status refused = place ? system.EnterPlace(*place) : std::move(place).Refusal();
  if (!refused) return std::nullopt;
  std::string why = refused->is == Is::kMissing         ? "No such directory"
                    : refused->is == Is::kNotADirectory ? "Not a directory"
                    : refused->is == Is::kDenied        ? "Permission denied"
                                                        : SystemReason(*refused);
  if (!refused->rule.empty()) ((why += " (") += refused->rule) += ")";
  return why;
}
