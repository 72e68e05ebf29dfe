#include "common/files/path_walk.h"

#include <utility>

#include "common/files/link_judge.h"

namespace {

using Is = OsError::Is;

enum class Want { kFile, kNewFile, kDirectory };

// Kept as one function, not cloned for each kind of walk; clang (the
// fuzzers' compiler) has no noipa, and its noinline is enough there.
#if defined(__clang__)
#define KAVRO_ONE_COPY [[gnu::noinline]]
#else
#define KAVRO_ONE_COPY [[gnu::noipa]]
#endif

// One walk of one name. Run takes the components one by one; each step
// either goes on or ends the walk with its one result: the file opened (or
// made), the directory reached (kNoFile, the way's place then holding it),
// or the refusal with its rule. What a posting run in its own directory
// does not meet (a link, a file made, a refusal) is kept small: cold.
class Walk {
 public:
  Walk(FileSystem& system, Want want, Access access) : system_(system), want_(want), access_(access) {}

  KAVRO_ONE_COPY Result<FileHandle> Run(const std::string& name);
  Place TakePlace() && { return std::move(way_.place); }

 private:
  OsError Denied(const char* rule) const { return system_.Refusal(Is::kDenied, rule); }
  // A component that is missing; behind a link, a file that the link
  // leads to and that is not there (nothing is made through a link).
  [[gnu::cold]] OsError Missing(OsError error) const;
  // The entry that `component` names in the way's place, taken as that
  // directory's own; else the rule that refuses it.
  const char* EntryRule(const std::string& component, const Looked& entry);
  // A link of the way's place: judged, then its target put in front of the
  // rest. `last`: no component follows it.
  [[gnu::cold]] Status Follow(const std::string& component, Looked link, bool last);
  // The regular file at the end of the way, judged in its own directory,
  // then exactly the file judged opened.
  Result<FileHandle> Open(const std::string& component, const Looked& entry);
  // The name's own last component, made anew where it is.
  [[gnu::cold]] Result<FileHandle> Make(const std::string& component);

  FileSystem& system_;
  Want want_;
  Access access_;
  Way way_;
  LinkJudge judge_;
  int links_ = 0;
};

OsError Walk::Missing(OsError error) const {
  if (error.is == Is::kMissing && links_ > 0 && want_ != Want::kDirectory) error.rule = rules::kLinkToNothing;
  return error;
}

const char* Walk::EntryRule(const std::string& component, const Looked& entry) {
  if (MadeByATrustedHand(system_, way_.place.writers, entry)) return nullptr;
  return NamesRule(system_.CountNames(way_.place, component, entry));
}

Status Walk::Follow(const std::string& component, Looked link, bool last) {
  // In a directory of someone else's, whatever names the link has, it
  // leads only to what that someone owns (the judge); in a trusted
  // owner's, its entry must be the directory's own.
  const Writers& directory = way_.place.writers;
  const bool theName = last && links_ == 0;
  const bool toDirectory = want_ == Want::kDirectory;
  const bool directoryTrusted = system_.Trusted(directory.owner);
  if (const char* rule = judge_.LinkFollowed(directory, directoryTrusted, link, system_.Trusted(link.owner),
                                             theName, toDirectory, way_.rest.size())) {
    return Denied(rule);
  }
  if (directoryTrusted) {
    if (const char* rule = EntryRule(component, link)) return Denied(rule);
  }
  if (++links_ > system_.MostLinks()) return system_.Refusal(Is::kTooManyLinks);
  Result<Way> on = system_.FollowLink(std::move(way_), component, std::move(link));
  if (!on) return std::move(on).Refusal();
  way_ = std::move(*on);
  // A link to the root itself, or to ".", ends where its target begins.
  if (const char* rule = judge_.Reached(way_.place.writers.owner, way_.rest.size())) return Denied(rule);
  return std::nullopt;
}

Result<FileHandle> Walk::Open(const std::string& component, const Looked& entry) {
  if (const char* rule = NotARegularFile(entry.kind)) return Denied(rule);
  if (const char* rule = EntryRule(component, entry)) return Denied(rule);
  return system_.OpenLooked(way_.place, component, entry, access_);
}

Result<FileHandle> Walk::Make(const std::string& component) {
  Result<FileHandle> made = system_.Create(way_.place, component, access_);
  if (!made) return made;
  Held file(system_, *made);
  // Given away before anything is written or synced, so that no moment
  // leaves the board's user locked out of a file of their own directory.
  // Where the file system keeps owners of its own (a FAT disk, a share),
  // it stays as that made it.
  if (system_.MayGiveFilesAway() && !system_.IsMe(way_.place.writers.owner)) {
    [[maybe_unused]] const Status given = system_.GiveToOwnerOf(way_.place, file.get());
  }
  if (Status failed = system_.SyncNewName(way_.place, file.get())) {
    system_.RemoveNew(way_.place, component, std::move(file));
    return std::move(*failed);
  }
  return file.release();
}

Result<FileHandle> Walk::Run(const std::string& name) {
  const bool toDirectory = want_ == Want::kDirectory;
  Result<Way> start = system_.Start(name, toDirectory);
  if (!start) return std::move(start.error());
  way_ = std::move(*start);
  while (!way_.rest.empty()) {
    const std::string component = std::move(way_.rest.back());
    way_.rest.pop_back();
    const bool last = way_.rest.empty();
    // A file made by this walk, where its name is: no link, no other name.
    if (want_ == Want::kNewFile && last && links_ == 0) return Make(component);
    Result<Looked> entry = system_.Look(way_.place, component, !last || toDirectory);
    if (!entry) return Missing(std::move(entry.error()));
    if (entry->kind == EntryKind::kLink) {
      if (Status refused = Follow(component, std::move(*entry), last)) return std::move(*refused);
      continue;
    }
    if (const char* rule = judge_.Reached(entry->owner, way_.rest.size())) return Denied(rule);
    if (entry->kind == EntryKind::kDirectory && (!last || toDirectory)) {
      Result<Place> inside = system_.Enter(std::move(way_.place), component, std::move(*entry));
      if (!inside) return std::move(inside.error());
      way_.place = std::move(*inside);
      if (last) return kNoFile;
      continue;
    }
    if (entry->kind == EntryKind::kDirectory) return system_.Refusal(Is::kADirectory);
    if (!last || toDirectory) return system_.Refusal(Is::kNotADirectory);
    return Open(component, *entry);
  }
  // The way ended at a directory: the name's root, a link to one, "." or
  // "..".
  if (toDirectory) return kNoFile;
  return system_.Refusal(Is::kADirectory);
}

}  // namespace

Result<FileHandle> OpenGameFile(FileSystem& system, const std::string& name, Access access) {
  return Walk(system, Want::kFile, access).Run(name);
}

[[gnu::cold]] Result<FileHandle> CreateGameFile(FileSystem& system, const std::string& name, Access access) {
  return Walk(system, Want::kNewFile, access).Run(name);
}

[[gnu::cold]] Result<Place> ReachGameDirectory(FileSystem& system, const std::string& name) {
  Walk walk(system, Want::kDirectory, Access::kRead);
  Result<FileHandle> reached = walk.Run(name);
  if (!reached) return std::move(reached.error());
  return std::move(walk).TakePlace();
}
