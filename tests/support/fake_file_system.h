#ifndef KAVRO_TESTS_SUPPORT_FAKE_FILE_SYSTEM_H_
#define KAVRO_TESTS_SUPPORT_FAKE_FILE_SYSTEM_H_

// The file layer's primitives (common/files/file_system.h) over a small
// file system in memory, for the tests of the decisions written above
// them (what is opened, made or looked at, the walk and its rules on
// links, the steps of a durable write), on every system alike. Names are
// taken as POSIX takes them ('/' between components, case told apart).
// Each entry has an owner and each directory says who besides its owner may
// write it; a file may have several names. A case sets what the system
// refuses (a directory that takes no new file, a disk with little room, a
// sync that fails) and reads back the calls the layer made, in order.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/files/file_system.h"

namespace test_support {

class FakeFileSystem final : public FileSystem {
 public:
  // The refusals' codes, one for each thing a refusal can say.
  enum Code : int {
    kNoCode,
    kMissingCode = 901,
    kExistsCode,
    kADirectoryCode,
    kNotADirectoryCode,
    kLoopCode,
    kDeniedCode,
    kFullCode,
    kNoEntryRoomCode,
    kHeldCode,
    kIoCode
  };

  struct Node {
    EntryKind kind = EntryKind::kRegular;
    Owner owner;
    std::string bytes;                   // a file's
    std::string target;                  // a link's
    std::map<std::string, int> entries;  // a directory's: name to node
    int parent = 0;                      // a directory's
    bool othersMayWrite = false;         // a directory's
    bool sticky = false;                 // a directory's
    bool takesNoNewFile = false;         // a directory's: a file cannot be made in it
    bool readOnly = false;               // a file's: opened only for reading
    bool writeOnly = false;              // a file's: opened only for writing
    bool held = false;                   // a file's: another program holds it (a sharing refusal)

    static Node Of(EntryKind kind, Owner owner) {
      Node node;
      node.kind = kind;
      node.owner = std::move(owner);
      return node;
    }
  };

  explicit FakeFileSystem(Owner me = "sysop") : me_(std::move(me)) {
    nodes_.push_back(Node::Of(EntryKind::kDirectory, "root"));
    current_ = 0;
  }

  // Set-up.

  // Makes a directory (and the ones above it), owned by `owner`, and makes
  // it the current one where asked.
  // Each gives the new entry, for a case to change further.
  Node& Directory(const std::string& path, const Owner& owner, bool othersMayWrite = false) {
    Node& directory = nodes_[Make(path, Node::Of(EntryKind::kDirectory, owner))];
    directory.othersMayWrite = othersMayWrite;
    return directory;
  }
  Node& File(const std::string& path, const Owner& owner, std::string bytes = {}) {
    Node& file = nodes_[Make(path, Node::Of(EntryKind::kRegular, owner))];
    file.bytes = std::move(bytes);
    return file;
  }
  Node& Link(const std::string& path, const Owner& owner, std::string target) {
    Node& link = nodes_[Make(path, Node::Of(EntryKind::kLink, owner))];
    link.target = std::move(target);
    return link;
  }
  Node& Special(const std::string& path, EntryKind kind) {
    return nodes_[Make(path, Node::Of(kind, "root"))];
  }
  // One more name for an existing entry.
  void SecondName(const std::string& existing, const std::string& path) {
    const int node = Find(existing);
    auto [directory, name] = Split(path);
    nodes_[Find(directory)].entries[name] = node;
  }
  void ChangeTo(const std::string& path) { current_ = Find(path); }
  Node& At(const std::string& path) { return nodes_[Find(path)]; }
  bool Exists(const std::string& path) const { return FindOrNone(path) >= 0; }
  std::string Bytes(const std::string& path) const { return nodes_[Find(path)].bytes; }
  Owner OwnerOf(const std::string& path) const { return nodes_[Find(path)].owner; }

  // The program's user is root, who may give files away.
  void RunAsRoot() {
    me_ = "root";
    root_ = true;
  }

  // Faults.
  std::optional<std::size_t> room;  // bytes the disk can still take; none: no end
  bool roomNotTaken = false;        // TakeRoom reserves nothing (a file system without reservations)
  bool syncFails = false;
  std::size_t readsAtMost = SIZE_MAX;  // a read gives no more at once (a pipe's, a network file's)
  bool newNameSyncFails = false;
  bool writeFails = false;  // every write is refused before it begins
  bool giveAwayFails = false;
  bool withoutProc = false;  // names of an entry in a directory others may write cannot be counted

  // What the layer did: one line a call that changes something or makes
  // something last ("Create KAVRO.DAT", "GiveToOwnerOf", "SyncNewName",
  // "Sync", "RemoveNew KAVRO.DAT", "Cut 5", "Write 4 at 0", "Append 6").
  std::vector<std::string> calls;
  std::size_t OpenHandles() const { return open_.size(); }

  // The primitives.

  Result<std::int64_t> Size(FileHandle file) override {
    return static_cast<std::int64_t>(NodeOf(file).bytes.size());
  }
  Result<std::size_t> ReadSomeAt(FileHandle file, std::int64_t offset, void* bytes,
                                 std::size_t size) override {
    if (open_.at(file).access == Access::kWrite) return Error(kDeniedCode, OsError::Kind::kOther);
    const std::string& data = NodeOf(file).bytes;
    if (offset >= static_cast<std::int64_t>(data.size())) return std::size_t{0};
    const std::size_t got = std::min({size, readsAtMost, data.size() - static_cast<std::size_t>(offset)});
    std::memcpy(bytes, data.data() + offset, got);
    return got;
  }
  Wrote WriteAt(FileHandle file, std::int64_t offset, std::string_view bytes) override {
    calls.push_back("Write " + std::to_string(bytes.size()) + " at " + std::to_string(offset));
    return Put(file, offset, bytes);
  }
  Wrote Append(FileHandle file, std::string_view bytes) override {
    calls.push_back("Append " + std::to_string(bytes.size()));
    return Put(file, static_cast<std::int64_t>(NodeOf(file).bytes.size()), bytes);
  }
  Status Sync(FileHandle) override {
    calls.push_back("Sync");
    if (syncFails) return Error(kIoCode, OsError::Kind::kOther);
    return std::nullopt;
  }
  Status TakeRoom(FileHandle, std::int64_t from, std::int64_t to) override {
    if (roomNotTaken || !room || to <= from) return std::nullopt;
    if (static_cast<std::size_t>(to - from) > *room) return Error(kFullCode, OsError::Kind::kDiskFull);
    return std::nullopt;
  }
  void Cut(FileHandle file, std::int64_t length) override {
    calls.push_back("Cut " + std::to_string(length));
    NodeOf(file).bytes.resize(static_cast<std::size_t>(length));
  }
  Status TryLock(FileHandle) override { return std::nullopt; }
  void Unlock(FileHandle) override {}
  Status Close(FileHandle file) override {
    if (open_.erase(file) != 1) throw std::logic_error("a handle closed twice");
    return std::nullopt;
  }

  Result<Way> Start(std::string_view name, bool) override {
    if (name.empty()) return Refusal(OsError::Is::kMissing);
    Way way;
    const int start = name.front() == '/' ? 0 : current_;
    way.place = PlaceOf(start, start == current_ && name.front() != '/' ? kNoFile : Handle(start));
    PutInFront(way.rest, name);
    return way;
  }
  Result<Looked> Look(const Place& place, const std::string& component, bool) override {
    const int directory = PlaceNode(place);
    int node;
    if (component == "..") {
      node = nodes_[directory].parent;
    } else {
      const auto found = nodes_[directory].entries.find(component);
      if (found == nodes_[directory].entries.end()) return Refusal(OsError::Is::kMissing);
      node = found->second;
    }
    Looked entry;
    entry.look = Held(*this, Handle(node));
    entry.kind = nodes_[node].kind;
    entry.owner = nodes_[node].owner;
    entry.names = NamesOf(node);
    return entry;
  }
  Result<Place> Enter(Place place, const std::string&, Looked entry) override {
    const int node = open_.at(entry.look.get()).node;
    Place inside = PlaceOf(node, entry.look.release());
    inside.pinned = std::move(place.pinned);
    return inside;
  }
  Result<Way> FollowLink(Way way, const std::string&, Looked link) override {
    const std::string target = NodeOf(link.look.get()).target;
    PutInFront(way.rest, target);
    if (!target.empty() && target.front() == '/') way.place = PlaceOf(0, Handle(0));
    return way;
  }
  Names CountNames(const Place& place, const std::string&, const Looked& entry) override {
    if (withoutProc && nodes_[PlaceNode(place)].othersMayWrite) return Names::kUncountedWithoutProc;
    return entry.names == 1 ? Names::kOne : Names::kMore;
  }
  Result<FileHandle> OpenLooked(const Place&, const std::string&, const Looked& entry,
                                Access access) override {
    const int node = open_.at(entry.look.get()).node;
    const Node& file = nodes_[node];
    if (file.held) return Error(kHeldCode, OsError::Kind::kHeldElsewhere);
    if ((file.readOnly && access != Access::kRead) || (file.writeOnly && access != Access::kWrite)) {
      return Error(kDeniedCode, OsError::Kind::kOther, OsError::Is::kDenied);
    }
    return Handle(node, access);
  }
  Result<FileHandle> Create(const Place& place, const std::string& component, Access access) override {
    const int directory = PlaceNode(place);
    if (nodes_[directory].entries.count(component) != 0) return Refusal(OsError::Is::kExists);
    if (nodes_[directory].takesNoNewFile) return Refusal(OsError::Is::kDenied);
    calls.push_back("Create " + component);
    nodes_.push_back(Node::Of(EntryKind::kRegular, me_));
    const int node = static_cast<int>(nodes_.size()) - 1;
    nodes_[directory].entries[component] = node;
    return Handle(node, access);
  }
  bool MayGiveFilesAway() override { return root_; }
  Status GiveToOwnerOf(const Place& place, FileHandle file) override {
    calls.push_back("GiveToOwnerOf");
    if (giveAwayFails) return Error(kDeniedCode, OsError::Kind::kOther);
    NodeOf(file).owner = nodes_[PlaceNode(place)].owner;
    return std::nullopt;
  }
  Status SyncNewName(const Place&, FileHandle) override {
    calls.push_back("SyncNewName");
    if (newNameSyncFails) return Error(kIoCode, OsError::Kind::kOther);
    return std::nullopt;
  }
  void RemoveNew(const Place& place, const std::string& component, Held file) override {
    calls.push_back("RemoveNew " + component);
    auto& entries = nodes_[PlaceNode(place)].entries;
    const auto found = entries.find(component);
    if (found != entries.end() && found->second == open_.at(file.get()).node &&
        NodeOf(file.get()).bytes.empty()) {
      entries.erase(found);
    }
  }
  Status EnterPlace(const Place& place) override {
    current_ = PlaceNode(place);
    return std::nullopt;
  }
  int MostLinks() const override { return 8; }
  bool IsMe(const Owner& owner) override { return owner == me_; }
  bool Trusted(const Owner& owner) override { return owner == me_ || owner == "root"; }
  OsError Refusal(OsError::Is is, const char* rule = nullptr) const override {
    static constexpr Code kCodes[] = {
        kIoCode, kMissingCode, kExistsCode, kADirectoryCode, kNotADirectoryCode, kLoopCode, kDeniedCode};
    OsError error{kCodes[static_cast<int>(is)], OsError::Kind::kOther, rule != nullptr ? rule : "", is};
    return error;
  }

  std::optional<std::string> OtherCaseName(const std::string& name) override {
    std::optional<std::string> found;
    int matches = 0;
    for (const auto& [entry, node] : nodes_[current_].entries) {
      if (entry != name && Folded(entry) == Folded(name)) {
        ++matches;
        found = entry;
      }
    }
    return matches == 1 ? found : std::nullopt;
  }
  std::string SpelledName(const std::string& name) override { return name; }
  Status MayCreate(const std::string&) override {
    if (nodes_[current_].takesNoNewFile) return Refusal(OsError::Is::kDenied);
    return std::nullopt;
  }
  Status MayWrite(FileHandle file, const std::string&) override {
    if (NodeOf(file).readOnly) return Refusal(OsError::Is::kDenied);
    return std::nullopt;
  }

 private:
  struct Open {
    int node;
    Access access;
  };

  static OsError Error(Code code, OsError::Kind kind, OsError::Is is = OsError::Is::kOther) {
    return OsError{code, kind, {}, is};
  }
  static std::string Folded(std::string name) {
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return name;
  }
  static std::pair<std::string, std::string> Split(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
  }
  static void PutInFront(Components& rest, std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
      std::size_t end = path.find('/', start);
      if (end == std::string_view::npos) end = path.size();
      const std::string_view part = path.substr(start, end - start);
      if (!part.empty() && part != ".") parts.emplace_back(part);
      start = end + 1;
    }
    for (auto p = parts.rbegin(); p != parts.rend(); ++p) rest.push_back(*p);
  }

  int FindOrNone(const std::string& path) const {
    int node = !path.empty() && path.front() == '/' ? 0 : current_;
    Components parts;
    PutInFront(parts, path);
    while (!parts.empty()) {
      const std::string part = parts.back();
      parts.pop_back();
      if (part == "..") {
        node = nodes_[node].parent;
        continue;
      }
      const auto found = nodes_[node].entries.find(part);
      if (found == nodes_[node].entries.end()) return -1;
      node = found->second;
    }
    return node;
  }
  int Find(const std::string& path) const {
    const int node = FindOrNone(path);
    if (node < 0) throw std::logic_error("no such name in the fake: " + path);
    return node;
  }
  int Make(const std::string& path, Node node) {
    auto [directory, name] = Split(path);
    int parent = FindOrNone(directory);
    if (parent < 0) {
      Directory(directory, node.owner);
      parent = Find(directory);
    }
    node.parent = parent;
    nodes_.push_back(std::move(node));
    const int made = static_cast<int>(nodes_.size()) - 1;
    if (nodes_[made].kind == EntryKind::kDirectory) nodes_[made].parent = parent;
    nodes_[parent].entries[name] = made;
    return made;
  }
  std::uint32_t NamesOf(int node) const {
    std::uint32_t names = 0;
    for (const Node& each : nodes_) {
      for (const auto& [name, entry] : each.entries) names += entry == node ? 1 : 0;
    }
    return names;
  }

  FileHandle Handle(int node, Access access = Access::kRead) {
    const FileHandle handle = next_++;
    open_[handle] = Open{node, access};
    return handle;
  }
  Node& NodeOf(FileHandle file) { return nodes_[open_.at(file).node]; }
  int PlaceNode(const Place& place) const {
    return place.directory.get() == kNoFile ? current_ : open_.at(place.directory.get()).node;
  }
  Place PlaceOf(int node, FileHandle held) {
    Place place;
    if (held != kNoFile) place.directory = Held(*this, held);
    const Node& directory = nodes_[node];
    place.writers.owner = directory.owner;
    place.writers.othersMayWrite = directory.othersMayWrite;
    place.writers.othersMayMove = directory.othersMayWrite && !directory.sticky;
    return place;
  }
  Wrote Put(FileHandle file, std::int64_t offset, std::string_view bytes) {
    Wrote wrote{offset, 0, std::nullopt};
    if (writeFails || open_.at(file).access == Access::kRead) {
      wrote.error = Error(kDeniedCode, OsError::Kind::kOther);
      return wrote;
    }
    std::string& data = NodeOf(file).bytes;
    const std::size_t end = static_cast<std::size_t>(offset) + bytes.size();
    std::size_t take = bytes.size();
    if (room && end > data.size() && end - data.size() > *room) {
      take = data.size() + *room > static_cast<std::size_t>(offset) ? data.size() + *room - offset : 0;
      wrote.error = Error(kFullCode, OsError::Kind::kDiskFull);
    }
    if (take > 0) {
      if (data.size() < static_cast<std::size_t>(offset) + take) {
        const std::size_t grown = static_cast<std::size_t>(offset) + take - data.size();
        if (room) *room -= grown;
        data.resize(static_cast<std::size_t>(offset) + take, '\0');
      }
      data.replace(static_cast<std::size_t>(offset), take, bytes.substr(0, take));
    }
    wrote.count = take;
    return wrote;
  }

  std::vector<Node> nodes_;
  int current_ = 0;
  Owner me_;
  bool root_ = false;
  std::map<FileHandle, Open> open_;
  FileHandle next_ = 3;
};

}  // namespace test_support

#endif  // KAVRO_TESTS_SUPPORT_FAKE_FILE_SYSTEM_H_
