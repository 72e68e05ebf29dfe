// Both real programs under real faults, one row of the table per case: a
// full disk and one without a free inode (tmpfs in a private mount
// namespace), refused permissions (the unprivileged user nobody), no free
// file handle, damaged records, data files that are directories, FIFOs or
// dangling links, and the end of a redirected standard input at each kind
// of prompt. Every case must end with the right failure report and exit
// status 1, standard error (a pipe, as a scheduler gives it) naming the
// file and the reason, or with none and status 0, and leave the files as
// the row says: where a write failed, byte-identical to before. Each runs
// with standard output and error apart, and joined in a file, a pipe and a
// journal's socket, where the line with the cause stands once.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/fault/game_files.h"
#include "tests/fault/reports.h"
#include "tests/support/failures.h"
#include "tests/support/file_links.h"
#include "tests/support/held_files.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_session.h"
#include "tests/support/skip.h"
#include "tests/support/unprivileged.h"

namespace {

using test_support::GiveTo;
using test_support::KeepDescriptorsFromChildren;
using test_support::Lease;
using test_support::MakeHardLink;
using test_support::MakeSymlink;
using test_support::RedirectedRun;
using test_support::RunRedirected;
using test_support::Streams;
using test_support::WithOpenFileLimit;

// What else a case needs, and what it changes.
struct Conditions {
  // What the run changes in the game directory; nullptr: nothing at all.
  std::function<void(DirectorySnapshot&)> changes = nullptr;
  // The same for the directory beside it (Game::outside).
  std::function<void(DirectorySnapshot&)> outsideChanges = nullptr;
  Disk disk = {};
  User user = User::kRoot;
  int fileLimit = 0;               // at most this many open files; 0: no limit of ours
  bool failsBeforeScreen = false;  // the report is all the program writes
  int exitCode = 0;
  // A file that another program holds under a lease while this one runs.
  const char* leased = nullptr;
  bool writeLease = false;
  // What standard error's line says before the report, after the
  // program's name: the file, the system's reason and the rule that
  // refused, "lognow.txt: Read-only file system"; <game> stands for the
  // game directory's full name.
  const char* cause = nullptr;
  // Options for the program's command line (KAVRO --dry-run --post).
  std::vector<std::string> arguments = {};
};

struct FaultCase {
  const char* name;
  Program program;
  std::function<void(const Game&)> prepare;
  std::string input;   // standard input, which ends after these bytes
  const char* report;  // the failure message; nullptr: the program ends without one
  Conditions conditions = {};
};

std::string Returns(int n) { return std::string(static_cast<size_t>(n), '\n'); }
// The guide asked for at the menu (with piped answers it is not shown at
// the start), its opening question answered, then its nine Press Returns.
const std::string kWholeGuide = "h\ny\n" + Returns(9);

constexpr Disk kFullDisk = {"size=64k,mode=0755", true};
constexpr Disk kReadOnlyDisk = {"size=64k,mode=0755", false, true};
// The tmpfs root, the game directory, the one beside it and two files.
constexpr Disk kTwoFilesOnly = {"size=64k,nr_inodes=5,mode=0755", false};

constexpr const char* kAccessError = "Path/File access error";

// Replaces one file of the usual ones by something else.
std::function<void(const Game&)> ConfigWith(const char* name,
                                            std::function<void(const Game&, const char*)> make) {
  return [=](const Game& g) {
    ConfigFiles(g);
    ::unlink(g.Of(name).c_str());
    make(g, name);
  };
}
std::function<void(const Game&)> PosterWith(const char* name,
                                            std::function<void(const Game&, const char*)> make) {
  return [=](const Game& g) {
    PosterFiles(g);
    ::unlink(g.Of(name).c_str());
    make(g, name);
  };
}
void Empty(const Game& g, const char* name) { g.Write(name, ""); }
void EmptyReadOnly(const Game& g, const char* name) { g.Write(name, "", 0444); }
void Directory(const Game& g, const char* name) { g.Directory(name); }
void Fifo(const Game& g, const char* name) { g.Fifo(name); }
// Device nodes in the game directory: /dev/null's, /dev/zero's, and a loop
// device's (a block device) numbers.
void NullDevice(const Game& g, const char* name) { g.Node(name, S_IFCHR | 0666, ::makedev(1, 3)); }
void ZeroDevice(const Game& g, const char* name) { g.Node(name, S_IFCHR | 0666, ::makedev(1, 5)); }
void BlockDevice(const Game& g, const char* name) { g.Node(name, S_IFBLK | 0666, ::makedev(7, 0)); }
void DanglingLink(const Game& g, const char* name) { MakeSymlink(std::string("gone/") + name, g.Of(name)); }

// The news file of kOldNews after a run that posts: the entry over its mark.
std::function<void(DirectorySnapshot&)> Posted(const char* name) {
  return [=](DirectorySnapshot& files) {
    files[name] = kOldNews.substr(0, kOldNews.size() - 1) + Entry(kSameMessage);
  };
}

// What someone who may write the game directory (the user nobody) plants
// there for a program that root runs: a link to a file of root's that no
// one else may read or write, a link that leads nowhere, a hard link to
// root's file in a game directory of nobody's. Only root can play both.
const std::string kRootsFile = "root:x:0:0:root:/root:/bin/bash\n";
const std::string kRootLine = "root2::0:0::/:/bin/sh";
void ForARunAsRoot() {
  if (::geteuid() != 0) throw std::runtime_error("what the user nobody plants for a run as root");
}
void PlantedLink(const Game& g, const char* name) {
  ForARunAsRoot();
  g.WriteOutside("passwd", kRootsFile, 0600);
  MakeSymlink(g.Outside("passwd"), g.Of(name), test_support::kNobody);
}
void PlantedDanglingLink(const Game& g, const char* name) {
  ForARunAsRoot();
  MakeSymlink(g.Outside(name), g.Of(name), test_support::kNobody);
}
void RootsDanglingLink(const Game& g, const char* name) { MakeSymlink(g.Outside(name), g.Of(name)); }
void PlantedHardLink(const Game& g, const char* name) {
  ForARunAsRoot();
  g.WriteOutside("passwd", kRootsFile, 0600);
  MakeHardLink(g.Outside("passwd"), g.Of(name));
  GiveTo(g.path, test_support::kNobody);
}
// A sysop's link to a file of theirs kept beside the game directory, which
// holds bytes() (asked for when the case runs: the files' texts of another
// source file may not be there yet while this table is made).
std::function<void(const Game&, const char*)> OwnLink(uid_t owner, std::string (*bytes)()) {
  return [=](const Game& g, const char* name) {
    g.WriteOutside(name, bytes());
    GiveTo(g.Outside(name), owner);
    MakeSymlink(g.Outside(name), g.Of(name), owner);
  };
}

std::string WithLength(std::string file, int record, unsigned length) {
  file[static_cast<size_t>((record - 1) * kRecordLength)] = static_cast<char>(length & 0xFF);
  file[static_cast<size_t>((record - 1) * kRecordLength + 1)] = static_cast<char>(length >> 8);
  return file;
}

const FaultCase kCases[] = {
    // A full disk: a write that needs a new block of its file is refused
    // whole, and the file keeps its bytes.
    {"ConfigDiskFullOnMessage",
     Program::kConfig,
     ConfigWith("KAVRO.DAT", Empty),
     "A\nHello\n",
     "Disk full",
     {.disk = kFullDisk, .cause = "KAVRO.DAT: No space left on device"}},
    {"ConfigDiskFullOnChance",
     Program::kConfig,
     ConfigWith("Kavro3.dat", Empty),
     "Q\n10\n",
     "Disk full",
     {.disk = kFullDisk, .cause = "Kavro3.dat: No space left on device"}},
    {"ConfigDiskFullOnName",
     Program::kConfig,
     ConfigWith("Kavro4.dat", Empty),
     "Z\nNew Sysop\n",
     "Disk full",
     {.disk = kFullDisk, .cause = "Kavro4.dat: No space left on device"}},
    {"ConfigDiskFullOnGuideMarker",
     Program::kConfig,
     ConfigWith("Kavro2.Dat", Empty),
     kWholeGuide,
     "Disk full",
     {.disk = kFullDisk, .cause = "Kavro2.Dat: No space left on device"}},
    // A record inside a block the file already has needs no new space.
    {"ConfigFullDiskStillTakesARecordInItsBlock",
     Program::kConfig,
     ConfigFiles,
     "A\nHello\nX\n",
     nullptr,
     {.changes = [](DirectorySnapshot& files) { files["KAVRO.DAT"].replace(0, 7, TextRecord("Hello")); },
      .disk = kFullDisk}},
    // The mark is the last byte of the news file's first block, so the
    // entry written over it runs into a block the disk cannot give.
    {"PosterDiskFullOverEndOfFileMark",
     Program::kPoster,
     [](const Game& g) {
       PosterDataFiles(g);
       g.Write("lognow.txt", std::string(4093, 'n') + "\r\n\x1A", 0666);
     },
     "",
     "Disk full",
     {.disk = kFullDisk, .cause = "lognow.txt: No space left on device"}},
    // No mark: the entry is appended, and the part of it that fits in the
    // file's last block is taken back.
    {"PosterDiskFullAppendingAtTheEnd",
     Program::kPoster,
     [](const Game& g) {
       PosterDataFiles(g);
       g.Write("lognow.txt", std::string(4050, 'n') + "\r\n", 0666);
     },
     "",
     "Disk full",
     {.disk = kFullDisk, .cause = "lognow.txt: No space left on device"}},
    {"PosterDiskFullOnEmptyNewsFile",
     Program::kPoster,
     PosterWith("lognow.txt", Empty),
     "",
     "Disk full",
     {.disk = kFullDisk, .cause = "lognow.txt: No space left on device"}},

    // A read-only disk (a game copied to a CD-ROM): the data files open for
    // reading, and a write or the news file is refused.
    {"ConfigOnReadOnlyDisk",
     Program::kConfig,
     ConfigFiles,
     "A\nHello\n",
     "Path/File access error",
     {.disk = kReadOnlyDisk, .cause = "KAVRO.DAT: Read-only file system (opened for reading only)"}},
    {"PosterOnReadOnlyDisk",
     Program::kPoster,
     PosterFiles,
     "",
     "Path/File access error",
     {.disk = kReadOnlyDisk, .cause = "lognow.txt: Read-only file system"}},
    {"PosterWithoutNewsFileOnReadOnlyDisk",
     Program::kPoster,
     PosterDataFiles,
     "",
     "Path/File access error",
     {.disk = kReadOnlyDisk, .cause = "<game>: Read-only file system (cannot make lognow.txt there)"}},

    // No free inode: a missing file cannot be created.
    {"ConfigNoFreeInode",
     Program::kConfig,
     [](const Game& g) {
       g.Write("KAVRO.DAT", Messages(kSevenMessages));
       g.Write("Kavro2.Dat", TextRecord("JUICY!!"));
     },
     "",
     "Too many files",
     {.disk = kTwoFilesOnly,
      .failsBeforeScreen = true,
      .cause = "<game>: No space left on device (cannot make Kavro3.dat there)"}},
    {"PosterNoFreeInodeForNewsFile",
     Program::kPoster,
     PosterDataFiles,
     "",
     "Too many files",
     {.disk = kTwoFilesOnly, .cause = "<game>: No space left on device (cannot make lognow.txt there)"}},

    // Refused permissions, as the unprivileged user nobody: read-only data
    // files open for reading, and only a write to them fails.
    {"PosterReadsReadOnlyDataFiles",
     Program::kPoster,
     [](const Game& g) { PosterFilesWithMode(g, 0444); },
     "",
     nullptr,
     {.changes =
          [](DirectorySnapshot& files) {
            files["lognow.txt"] = kOldNews.substr(0, kOldNews.size() - 1) + Entry(kSameMessage);
          },
      .user = User::kNobody}},
    {"ConfigReadOnlyMessages",
     Program::kConfig,
     [](const Game& g) { ConfigFilesWithMode(g, 0444); },
     "A\nHello\n",
     kAccessError,
     {.user = User::kNobody, .cause = "KAVRO.DAT: Permission denied (opened for reading only)"}},
    {"ConfigReadOnlyChance",
     Program::kConfig,
     [](const Game& g) { ConfigFilesWithMode(g, 0444); },
     "Q\n5\n",
     kAccessError,
     {.user = User::kNobody, .cause = "Kavro3.dat: Permission denied (opened for reading only)"}},
    {"ConfigReadOnlyName",
     Program::kConfig,
     [](const Game& g) { ConfigFilesWithMode(g, 0444); },
     "Z\nNew Sysop\n",
     kAccessError,
     {.user = User::kNobody, .cause = "Kavro4.dat: Permission denied (opened for reading only)"}},
    {"ConfigReadOnlyGuideMarker",
     Program::kConfig,
     [](const Game& g) {
       ConfigFilesWithMode(g, 0444);
       ::unlink(g.Of("Kavro2.Dat").c_str());
       EmptyReadOnly(g, "Kavro2.Dat");
     },
     kWholeGuide,
     kAccessError,
     {.user = User::kNobody, .cause = "Kavro2.Dat: Permission denied (opened for reading only)"}},
    {"ConfigWriteOnlyName",
     Program::kConfig,
     [](const Game& g) {
       ConfigFiles(g);
       g.Write("Kavro4.dat", TextRecord("Sysop"), 0222);
     },
     "",
     kAccessError,
     {.user = User::kNobody,
      .failsBeforeScreen = true,
      .cause = "Kavro4.dat: Permission denied (opened for writing only)"}},
    {"ConfigDirectoryTakesNoFile",
     Program::kConfig,
     [](const Game& g) { g.Mode(0555); },
     "",
     kAccessError,
     {.user = User::kNobody,
      .failsBeforeScreen = true,
      .cause = "<game>: Permission denied (cannot make KAVRO.DAT there)"}},
    {"PosterReadOnlyNewsFile",
     Program::kPoster,
     PosterFilesWithReadOnlyNews,
     "",
     kAccessError,
     {.user = User::kNobody, .cause = "lognow.txt: Permission denied"}},
    {"PosterWriteOnlyNewsFile",
     Program::kPoster,
     [](const Game& g) {
       PosterDataFiles(g);
       g.Write("lognow.txt", kOldNews, 0222);
     },
     "",
     kAccessError,
     {.user = User::kNobody, .cause = "lognow.txt: Permission denied"}},
    {"PosterWriteOnlyMessages",
     Program::kPoster,
     [](const Game& g) {
       PosterFiles(g);
       g.Write("KAVRO.DAT", Messages(std::vector<std::string>(7, kSameMessage)), 0222);
     },
     "",
     kAccessError,
     {.user = User::kNobody, .cause = "KAVRO.DAT: Permission denied (opened for writing only)"}},
    {"PosterDirectoryTakesNoNewsFile",
     Program::kPoster,
     [](const Game& g) {
       PosterDataFiles(g);
       g.Mode(0555);
     },
     "",
     kAccessError,
     {.user = User::kNobody, .cause = "<game>: Permission denied (cannot make lognow.txt there)"}},
    {"PosterDirectoryTakesNoDataFile",
     Program::kPoster,
     [](const Game& g) { g.Mode(0555); },
     "",
     kAccessError,
     {.user = User::kNobody,
      .failsBeforeScreen = true,
      .cause = "<game>: Permission denied (cannot make KAVRO.DAT there)"}},
    // The dry run makes nothing, but it is refused where the run itself
    // would be.
    {"PosterDryRunDirectoryTakesNoNewsFile",
     Program::kPoster,
     [](const Game& g) {
       PosterDataFiles(g);
       g.Mode(0555);
     },
     "",
     kAccessError,
     {.user = User::kNobody,
      .cause = "<game>: Permission denied (cannot make lognow.txt there)",
      .arguments = {"--dry-run"}}},
    {"PosterDryRunDirectoryTakesNoDataFile",
     Program::kPoster,
     [](const Game& g) { g.Mode(0555); },
     "",
     kAccessError,
     {.user = User::kNobody,
      .failsBeforeScreen = true,
      .cause = "<game>: Permission denied (cannot make KAVRO.DAT there)",
      .arguments = {"--dry-run"}}},

    // No free file handle: standard input, output and error, and two more
    // (three for the news file): a file is opened through the look that
    // judged it, which it needs beside it for a moment, and the files are
    // opened in turn.
    {"ConfigNoFreeFileHandle",
     Program::kConfig,
     ConfigFiles,
     "A\nHello\n",
     kAccessError,
     {.fileLimit = 5, .failsBeforeScreen = true, .cause = "Kavro2.Dat: Too many open files"}},
    {"PosterNoFreeFileHandle",
     Program::kPoster,
     PosterFiles,
     "",
     kAccessError,
     {.fileLimit = 5, .failsBeforeScreen = true, .cause = "Kavro3.dat: Too many open files"}},
    {"PosterNoFreeFileHandleForNewsFile",
     Program::kPoster,
     PosterFiles,
     "",
     kAccessError,
     {.fileLimit = 6, .cause = "lognow.txt: Too many open files"}},

    // Damaged records: a length above 126, found when the record is read;
    // what is typed after it is never stored.
    {"ConfigDamagedName",
     Program::kConfig,
     [](const Game& g) {
       ConfigFiles(g);
       g.Write("Kavro4.dat", DamagedTextRecord(127));
     },
     "A\nHello\n",
     "Bad record length",
     {.failsBeforeScreen = true,
      .cause = "Kavro4.dat: record 1 gives a length of 127, above 126: a damaged record"}},
    {"ConfigDamagedGuideMarker",
     Program::kConfig,
     [](const Game& g) {
       ConfigFiles(g);
       g.Write("Kavro2.Dat", DamagedTextRecord(0xFFFF));
     },
     "y\nA\nHello\n",
     "Bad record length",
     {.failsBeforeScreen = true,
      .cause = "Kavro2.Dat: record 1 gives a length of 65535, above 126: a damaged record"}},
    {"ConfigDamagedMessage",
     Program::kConfig,
     [](const Game& g) {
       ConfigFiles(g);
       g.Write("KAVRO.DAT", WithLength(Messages(kSevenMessages), 5, 200));
     },
     "A\nHello\n",
     "Bad record length",
     {.cause = "KAVRO.DAT: record 5 gives a length of 200, above 126: a damaged record"}},
    // All seven are read before the news file is touched.
    {"PosterDamagedLastMessage",
     Program::kPoster,
     [](const Game& g) {
       PosterFiles(g);
       g.Write("KAVRO.DAT", WithLength(Messages(std::vector<std::string>(7, kSameMessage)), 7, 127));
     },
     "",
     "Bad record length",
     {.cause = "KAVRO.DAT: record 7 gives a length of 127, above 126: a damaged record"}},
    // A half-copied KAVRO.DAT whose first text the file's end cuts short:
    // nothing is posted, no zero bytes in place of what is missing.
    {"PosterMessageCutShortByTheEndOfTheFile",
     Program::kPoster,
     [](const Game& g) {
       PosterFiles(g);
       g.Write("KAVRO.DAT", std::string("\x64\x00TRUNCATED", 11));
     },
     "",
     "Bad record length",
     {.cause =
          "KAVRO.DAT: record 1 gives a length of 100, but the file ends after 9 of its bytes: a record cut "
          "short"}},

    // Data files and news files that are not files; a FIFO must not make
    // the program wait.
    {"ConfigMessagesAreADirectory",
     Program::kConfig,
     ConfigWith("KAVRO.DAT", Directory),
     "A\nHello\n",
     kAccessError,
     {.cause = "KAVRO.DAT: Is a directory"}},
    {"ConfigNameIsAFifo",
     Program::kConfig,
     ConfigWith("Kavro4.dat", Fifo),
     "Z\nNew Sysop\n",
     kAccessError,
     {.failsBeforeScreen = true, .cause = "Kavro4.dat: Permission denied (a FIFO, not a regular file)"}},
    {"ConfigChanceIsADanglingLink",
     Program::kConfig,
     ConfigWith("Kavro3.dat", DanglingLink),
     "Q\n5\n",
     kAccessError,
     {.failsBeforeScreen = true,
      .cause = "Kavro3.dat: No such file or directory (a link to a missing file, which is not created "
               "through it)"}},
    {"PosterMessagesAreAFifo",
     Program::kPoster,
     PosterWith("KAVRO.DAT", Fifo),
     "",
     kAccessError,
     {.cause = "KAVRO.DAT: Permission denied (a FIFO, not a regular file)"}},
    {"PosterChanceIsADirectory",
     Program::kPoster,
     PosterWith("Kavro3.dat", Directory),
     "",
     kAccessError,
     {.failsBeforeScreen = true, .cause = "Kavro3.dat: Is a directory"}},
    {"PosterChanceIsADanglingLink",
     Program::kPoster,
     PosterWith("Kavro3.dat", DanglingLink),
     "",
     kAccessError,
     {.failsBeforeScreen = true,
      .cause = "Kavro3.dat: No such file or directory (a link to a missing file, which is not created "
               "through it)"}},
    {"PosterNewsIsAFifo",
     Program::kPoster,
     PosterWith("lognow.txt", Fifo),
     "",
     kAccessError,
     {.cause = "lognow.txt: Permission denied (a FIFO, not a regular file)"}},
    // Devices are no files either: nothing is read from one or posted into
    // it, and a dry run predicts the refusal.
    {"PosterNewsIsACharacterDevice",
     Program::kPoster,
     PosterWith("lognow.txt", NullDevice),
     "",
     kAccessError,
     {.cause = "lognow.txt: Permission denied (a character device, not a regular file)"}},
    {"PosterNewsIsABlockDevice",
     Program::kPoster,
     PosterWith("lognow.txt", BlockDevice),
     "",
     kAccessError,
     {.cause = "lognow.txt: Permission denied (a block device, not a regular file)"}},
    {"PosterChanceIsADeviceOfZeros",
     Program::kPoster,
     PosterWith("Kavro3.dat", ZeroDevice),
     "",
     kAccessError,
     {.failsBeforeScreen = true,
      .cause = "Kavro3.dat: Permission denied (a character device, not a regular file)"}},
    {"PosterDryRunNewsIsAFifo",
     Program::kPoster,
     PosterWith("lognow.txt", Fifo),
     "",
     kAccessError,
     {.cause = "lognow.txt: Permission denied (a FIFO, not a regular file)",
      .arguments = {"--dry-run", "--post"}}},
    {"PosterDryRunNewsIsACharacterDevice",
     Program::kPoster,
     PosterWith("lognow.txt", NullDevice),
     "",
     kAccessError,
     {.cause = "lognow.txt: Permission denied (a character device, not a regular file)",
      .arguments = {"--dry-run", "--post"}}},
    {"PosterDryRunNewsIsABlockDevice",
     Program::kPoster,
     PosterWith("lognow.txt", BlockDevice),
     "",
     kAccessError,
     {.cause = "lognow.txt: Permission denied (a block device, not a regular file)",
      .arguments = {"--dry-run", "--post"}}},
    {"PosterNewsIsADirectory",
     Program::kPoster,
     PosterWith("lognow.txt", Directory),
     "",
     kAccessError,
     {.cause = "lognow.txt: Is a directory"}},
    {"PosterNewsIsADanglingLink",
     Program::kPoster,
     PosterWith("lognow.txt", DanglingLink),
     "",
     kAccessError,
     {.cause = "lognow.txt: No such file or directory (a link to a missing file, which is not created "
               "through it)"}},

    // Planted links and names, for KAVRO and KAVROCFG run by root: refused
    // as files that cannot be opened; nothing is written anywhere, and
    // nothing is created at the end of a link.
    {"PosterNewsIsAPlantedLink",
     Program::kPoster,
     PosterWith("lognow.txt", PlantedLink),
     "",
     kAccessError,
     {.cause = "lognow.txt: Permission denied (a link of another user's to a file not theirs)"}},
    {"PosterNewsInAnotherCaseIsAPlantedLink",
     Program::kPoster,
     [](const Game& g) {
       PosterDataFiles(g);
       PlantedLink(g, "LOGNOW.TXT");
     },
     "",
     kAccessError,
     {.cause = "LOGNOW.TXT: Permission denied (a link of another user's to a file not theirs)"}},
    {"PosterMessagesAreAPlantedLink",
     Program::kPoster,
     PosterWith("KAVRO.DAT", PlantedLink),
     "",
     kAccessError,
     {.failsBeforeScreen = true,
      .cause = "KAVRO.DAT: Permission denied (a link of another user's to a file not theirs)"}},
    {"ConfigMessagesAreAPlantedLink",
     Program::kConfig,
     ConfigWith("KAVRO.DAT", PlantedLink),
     "a\n" + kRootLine + "\nx\n",
     kAccessError,
     {.failsBeforeScreen = true,
      .cause = "KAVRO.DAT: Permission denied (a link of another user's to a file not theirs)"}},
    {"ConfigNameIsAPlantedLink",
     Program::kConfig,
     ConfigWith("Kavro4.dat", PlantedLink),
     "z\n" + kRootLine + "\nx\n",
     kAccessError,
     {.failsBeforeScreen = true,
      .cause = "Kavro4.dat: Permission denied (a link of another user's to a file not theirs)"}},
    {"PosterNewsIsAPlantedDanglingLink",
     Program::kPoster,
     PosterWith("lognow.txt", PlantedDanglingLink),
     "",
     kAccessError,
     {.cause = "lognow.txt: No such file or directory (a link to a missing file, which is not created "
               "through it)"}},
    {"PosterNewsIsRootsDanglingLink",
     Program::kPoster,
     PosterWith("lognow.txt", RootsDanglingLink),
     "",
     kAccessError,
     {.cause = "lognow.txt: No such file or directory (a link to a missing file, which is not created "
               "through it)"}},
    {"ConfigMessagesAreAPlantedDanglingLink",
     Program::kConfig,
     ConfigWith("KAVRO.DAT", PlantedDanglingLink),
     "a\n" + kRootLine + "\nx\n",
     kAccessError,
     {.failsBeforeScreen = true,
      .cause = "KAVRO.DAT: No such file or directory (a link to a missing file, which is not created through "
               "it)"}},
    {"PosterNewsIsAPlantedHardLink",
     Program::kPoster,
     PosterWith("lognow.txt", PlantedHardLink),
     "",
     kAccessError,
     {.cause =
          "lognow.txt: Permission denied (a second name (hard link) in a directory that others may write)"}},
    {"ConfigMessagesAreAPlantedHardLink",
     Program::kConfig,
     ConfigWith("KAVRO.DAT", PlantedHardLink),
     "a\n" + kRootLine + "\nx\n",
     kAccessError,
     {.failsBeforeScreen = true,
      .cause =
          "KAVRO.DAT: Permission denied (a second name (hard link) in a directory that others may write)"}},
    // The sysop's own links are followed as before: root's to root's news
    // file kept elsewhere, the board user's to its own files, whoever runs
    // the program; a hard link of the board user's own in its directory.
    {"PosterFollowsRootsLinkToItsNewsFile",
     Program::kPoster,
     PosterWith("lognow.txt", OwnLink(0, [] { return kOldNews; })),
     "",
     nullptr,
     {.outsideChanges = Posted("lognow.txt")}},
    {"PosterFollowsNobodysLinkToItsNewsFile",
     Program::kPoster,
     PosterWith("lognow.txt", OwnLink(test_support::kNobody, [] { return kOldNews; })),
     "",
     nullptr,
     {.outsideChanges = Posted("lognow.txt")}},
    {"PosterRunByNobodyFollowsItsLink",
     Program::kPoster,
     PosterWith("lognow.txt", OwnLink(test_support::kNobody, [] { return kOldNews; })),
     "",
     nullptr,
     {.outsideChanges = Posted("lognow.txt"), .user = User::kNobody}},
    {"ConfigFollowsNobodysLinkToItsMessages",
     Program::kConfig,
     ConfigWith("KAVRO.DAT", OwnLink(test_support::kNobody, [] { return Messages(kSevenMessages); })),
     "A\nHello\nX\n",
     nullptr,
     {.outsideChanges =
          [](DirectorySnapshot& files) { files["KAVRO.DAT"].replace(0, 7, TextRecord("Hello")); }}},
    {"PosterTakesNobodysHardLinkInItsDirectory",
     Program::kPoster,
     PosterWith("lognow.txt",
                [](const Game& g, const char* name) {
                  g.WriteOutside(name, kOldNews);
                  GiveTo(g.Outside(name), test_support::kNobody);
                  MakeHardLink(g.Outside(name), g.Of(name));
                  GiveTo(g.path, test_support::kNobody);
                }),
     "",
     nullptr,
     {.changes = Posted("lognow.txt"), .outsideChanges = Posted("lognow.txt")}},
    // Run by the board user, a second name of its own file is refused too
    // where others may write the directory: any of them could have put it
    // there (a hard link to the board user's ~/.ssh/authorized_keys) for
    // the poster to append to. Nothing is written anywhere.
    {"PosterRunByNobodyRefusesItsOwnHardLinkInAGroupWritableDirectory",
     Program::kPoster,
     PosterWith("lognow.txt",
                [](const Game& g, const char* name) {
                  g.WriteOutside(name, kOldNews);
                  GiveTo(g.Outside(name), test_support::kNobody);
                  MakeHardLink(g.Outside(name), g.Of(name));
                  GiveTo(g.path, test_support::kNobody);
                  g.Mode(0775);
                }),
     "",
     kAccessError,
     {.user = User::kNobody,
      .cause =
          "lognow.txt: Permission denied (a second name (hard link) in a directory that others may write)"}},

    // Another program holds a file under a lease (a file server for its
    // clients): refused at once as a sharing violation, never waited for.
    {"PosterNewsFileUnderALease",
     Program::kPoster,
     PosterFiles,
     "",
     "Permission denied",
     {.leased = "lognow.txt", .cause = "lognow.txt: Resource temporarily unavailable"}},
    {"ConfigDataFileUnderAWriteLease",
     Program::kConfig,
     ConfigFiles,
     "",
     "Permission denied",
     {.failsBeforeScreen = true,
      .leased = "Kavro4.dat",
      .writeLease = true,
      .cause = "Kavro4.dat: Resource temporarily unavailable"}},
    {"PosterDataFileUnderAWriteLease",
     Program::kPoster,
     PosterFiles,
     "",
     "Permission denied",
     {.failsBeforeScreen = true,
      .leased = "KAVRO.DAT",
      .writeLease = true,
      .cause = "KAVRO.DAT: Resource temporarily unavailable"}},
    // Under a read lease a data file opens for reading only.
    {"ConfigDataFileUnderAReadLease",
     Program::kConfig,
     ConfigFiles,
     "A\nHello\n",
     kAccessError,
     {.leased = "KAVRO.DAT",
      .cause = "KAVRO.DAT: Resource temporarily unavailable (opened for reading only)"}},
    {"PosterReadsDataFilesUnderAReadLease",
     Program::kPoster,
     PosterFiles,
     "",
     nullptr,
     {.changes =
          [](DirectorySnapshot& files) {
            files["lognow.txt"] = kOldNews.substr(0, kOldNews.size() - 1) + Entry(kSameMessage);
          },
      .leased = "KAVRO.DAT"}},

    // The end of a redirected standard input at each kind of prompt ends
    // the program quietly. A last line that it cuts off before its line
    // end is an answer all the same, as line-oriented tools take it.
    {"ConfigInputEndsAtGuideQuestion",
     Program::kConfig,
     [](const Game&) {},
     "h\n",
     nullptr,
     {.changes = CreatedEmpty}},
    {"ConfigInputEndsAtPressReturn",
     Program::kConfig,
     [](const Game&) {},
     "h\ny\n",
     nullptr,
     {.changes = CreatedEmpty}},
    {"ConfigInputEndsAtLastPressReturn",
     Program::kConfig,
     [](const Game&) {},
     "h\ny\n" + Returns(8),
     nullptr,
     {.changes = CreatedEmpty}},
    {"ConfigInputEndsAtMenu", Program::kConfig, ConfigFiles, "", nullptr},
    {"ConfigInputEndsInMenuChoice", Program::kConfig, ConfigFiles, "A", nullptr},
    {"ConfigInputEndsAtMessage", Program::kConfig, ConfigFiles, "A\n", nullptr},
    {"ConfigInputEndsInMessage",
     Program::kConfig,
     ConfigFiles,
     "b\nHalf a mess",
     nullptr,
     {.changes =
          [](DirectorySnapshot& files) { files["KAVRO.DAT"].replace(128, 13, TextRecord("Half a mess")); }}},
    {"ConfigInputEndsAtChance", Program::kConfig, ConfigFiles, "Q\n", nullptr},
    {"ConfigInputEndsInChance",
     Program::kConfig,
     ConfigFiles,
     "q\n12",
     nullptr,
     {.changes = [](DirectorySnapshot& files) { files["Kavro3.dat"] = Chance(12); }}},
    // A piped answer that is refused ends the run there, status 1.
    {"ConfigRefusedPipedAnswer", Program::kConfig, ConfigFiles, "Q\n1,2\n5\n", nullptr, {.exitCode = 1}},
    {"ConfigInputEndsAtName", Program::kConfig, ConfigFiles, "Z\n", nullptr},
    {"ConfigInputEndsInName",
     Program::kConfig,
     ConfigFiles,
     "z\nNew Sys",
     nullptr,
     {.changes = [](DirectorySnapshot& files) { files["Kavro4.dat"] = TextRecord("New Sys"); }}},
};

// How the case's run gets standard output and error: apart, each a pipe
// of its own (as a scheduler gives them), or joined as `2>&1` joins them.
struct Wiring {
  const char* name;
  test_support::Streams streams;
};
const Wiring kWirings[] = {
    {"Apart", Streams::kPiped},
    {"JoinedInAFile", Streams::kJoinedFile},
    {"JoinedInAPipe", Streams::kJoinedPipe},
    {"JoinedInAJournalsSocket", Streams::kJoinedSocket},
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const Wiring& w, std::ostream* os) { *os << w.name; }

// What the run wrote, as the case's wiring takes it: apart, standard
// output ends with the report, in the log's one line end, and standard
// error (a pipe, as under a scheduler) is the failure's one line, which
// names the file and the reason; joined, that line alone stands last, in
// the report's place, once, dated where both go into a file.
void ExpectTheReport(const FaultCase& c, const Wiring& wiring, const RedirectedRun& run,
                     const std::string& game) {
  const Conditions& when = c.conditions;
  const bool joined = wiring.streams != Streams::kPiped;
  const std::string& line = joined ? run.output : run.errors;
  std::string cause = when.cause != nullptr ? when.cause : "";
  if (const size_t mark = cause.find("<game>"); mark != std::string::npos) cause.replace(mark, 6, game);
  EXPECT_TRUE(EndsWithCauseLine(line, c.program, when.cause != nullptr ? cause.c_str() : nullptr, c.report,
                                wiring.streams == Streams::kJoinedFile));
  EXPECT_EQ(ReportsIn(run.output, c.report, c.program), 1) << run.output;
  EXPECT_EQ(run.output.find('\r'), std::string::npos) << "one line end throughout:\n" << run.output;
  if (!joined) {
    EXPECT_TRUE(EndsWithReport(run.output, c.report, c.program));
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line:\n" << run.errors;
  }
  if (when.failsBeforeScreen) {
    // Only the report's empty line and its own, or the cause line.
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), joined ? 1 : 2)
        << "something was shown before the report:\n"
        << run.output;
  }
}

class FaultTest : public testing::TestWithParam<std::tuple<FaultCase, Wiring>> {};

TEST_P(FaultTest, EndsWithTheRightReportAndTheFilesAsTheyShouldBe) {
  const auto& [c, wiring] = GetParam();
  const Conditions& when = c.conditions;
  if (when.fileLimit > 0) SKIP_UNDER_EMULATION("a limit on open files");
  FaultPlace place;
  if (const std::string why = place.SetUp(when.disk, when.user); !why.empty()) SKIP_CASE(why);
  const Game& game = place.game();
  try {
    c.prepare(game);
  } catch (const std::runtime_error& refused) {
    // A link or file given to another user, a device node: root's rights.
    if (::geteuid() != 0) SKIP_CASE(std::string("setting the case up needs root: ") + refused.what());
    throw;
  }
  if (when.disk.full) {
    ASSERT_TRUE(place.FillUp()) << "the small disk has room left";
  }
  if (when.disk.readOnly) place.MakeReadOnly();
  const DirectorySnapshot before = test_support::DirectoryBytes(game.path);
  const DirectorySnapshot outsideBefore = test_support::DirectoryBytes(game.outside);

  std::vector<std::string> argv = place.Command(c.program);
  argv.insert(argv.end(), when.arguments.begin(), when.arguments.end());
  if (when.fileLimit > 0) {
    KeepDescriptorsFromChildren();
    argv = WithOpenFileLimit(when.fileLimit, argv);
  }
  std::optional<Lease> lease;
  if (when.leased != nullptr) {
    lease.emplace(game.Of(when.leased), when.writeLease);
    if (!lease->why().empty()) SKIP_CASE(lease->why());
  }
  const RedirectedRun run =
      RunRedirected(argv, game.path, c.input, std::chrono::seconds(10), {}, wiring.streams);
  lease.reset();

  ASSERT_TRUE(run.finished) << "the program did not end; it wrote:\n" << run.output;
  // A scheduler or a script sees a failure report as a failure.
  EXPECT_EQ(run.exitCode, c.report != nullptr ? 1 : when.exitCode) << run.output;
  if (c.report != nullptr) {
    ExpectTheReport(c, wiring, run, game.path);
  } else {
    EXPECT_EQ(run.output.find(" in module "), std::string::npos) << run.output;
  }
  DirectorySnapshot expected = before;
  if (when.changes) when.changes(expected);
  EXPECT_TRUE(SameFiles(test_support::DirectoryBytes(game.path), expected));
  DirectorySnapshot expectedOutside = outsideBefore;
  if (when.outsideChanges) when.outsideChanges(expectedOutside);
  EXPECT_TRUE(SameFiles(test_support::DirectoryBytes(game.outside), expectedOutside)) << "beside the game";
}

// Standard streams as a careless start-up leaves them: output into a pipe
// whose reader has gone, output or input closed. The program does its work
// and ends with status 0 (1 after a failure); it is not killed by SIGPIPE,
// and no data file takes the place of a closed stream (to be drawn into,
// or read as keys).
TEST(StandardStreamsTest, ProgramsDoTheirWorkAndLeaveTheDataFilesAlone) {
  struct Case {
    const char* name;
    Streams streams;
    Program program;
    std::function<void(const Game&)> prepare;
    std::string input;
    std::function<void(DirectorySnapshot&)> changes;  // nullptr: nothing changes
    int status = 0;
  };
  const auto posted = [](DirectorySnapshot& files) {
    files["lognow.txt"] = kOldNews.substr(0, kOldNews.size() - 1) + Entry(kSameMessage);
  };
  const auto stored = [](DirectorySnapshot& files) { files["KAVRO.DAT"].replace(0, 7, TextRecord("Hello")); };
  // Message A holds what would work as typed keys: Z, Enter, a name, Enter.
  const auto keysInMessage = [](const Game& g) {
    ConfigFiles(g);
    g.Write("KAVRO.DAT", Messages({"\nZ\nIntruder\n"}));
  };
  const Case cases[] = {
      {"poster, output gone", Streams::kOutputGone, Program::kPoster, PosterFiles, "", posted},
      {"KAVROCFG, output gone", Streams::kOutputGone, Program::kConfig, ConfigFiles, "A\nHello\nX\n", stored},
      {"poster, output closed", Streams::kOutputClosed, Program::kPoster, PosterFiles, "", posted},
      {"poster, output closed, failing", Streams::kOutputClosed, Program::kPoster,
       [](const Game& g) {
         PosterDataFiles(g);
         g.Directory("lognow.txt");
       },
       "", nullptr, 1},
      {"KAVROCFG, output closed", Streams::kOutputClosed, Program::kConfig, ConfigFiles, "A\nHello\nX\n",
       stored},
      {"KAVROCFG, input closed", Streams::kInputClosed, Program::kConfig, keysInMessage, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultPlace place;
    ASSERT_EQ(place.SetUp({}, User::kRoot), "");
    c.prepare(place.game());
    DirectorySnapshot expected = test_support::DirectoryBytes(place.game().path);
    if (c.changes) c.changes(expected);
    const RedirectedRun run = RunRedirected(place.Command(c.program), place.game().path, c.input,
                                            std::chrono::seconds(10), {}, c.streams);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, c.status);
    EXPECT_TRUE(SameFiles(test_support::DirectoryBytes(place.game().path), expected));
  }
}

// Output that cannot be written (/dev/full, as a log on a full disk is) is
// a failure once the run's work is done: the post is made, the record
// stored, and the stream that still works gets one line naming the one
// that failed, status 1. (A reader gone away is none: above.)
TEST(StandardStreamsTest, OutputThatCannotBeWrittenIsAFailure) {
  struct Case {
    const char* name;
    const char* redirect;  // for the shell that starts the program
    Program program;
    std::function<void(const Game&)> prepare;
    std::string input;
    std::function<void(DirectorySnapshot&)> changes;  // nullptr: nothing changes
    const char* line;                                 // the line the other stream gets
    std::vector<std::string> arguments = {};
  };
  const auto posted = [](DirectorySnapshot& files) {
    files["lognow.txt"] = kOldNews.substr(0, kOldNews.size() - 1) + Entry(kSameMessage);
  };
  const auto stored = [](DirectorySnapshot& files) { files["KAVRO.DAT"].replace(0, 7, TextRecord("Hello")); };
  const auto damaged = [](const Game& g) {
    PosterFiles(g);
    g.Write("KAVRO.DAT", DamagedTextRecord(127));
  };
  const Case cases[] = {
      {"poster, output full", ">/dev/full", Program::kPoster, PosterFiles, "", posted,
       "KAVRO: standard output: No space left on device (lines of the run were lost)\n"},
      {"KAVROCFG, output full", ">/dev/full", Program::kConfig, ConfigFiles, "A\nHello\nX\n", stored,
       "KAVROCFG: standard output: No space left on device (lines of the run were lost)\n"},
      {"poster, --help into a full output",
       ">/dev/full",
       Program::kPoster,
       PosterFiles,
       "",
       nullptr,
       "KAVRO: standard output: No space left on device (lines of the run were lost)\n",
       {"--help"}},
      {"poster failing, its diagnostic line into a full standard error", "2>/dev/full", Program::kPoster,
       damaged, "", nullptr, "KAVRO: standard error: No space left on device (lines of the run were lost)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultPlace place;
    ASSERT_EQ(place.SetUp({}, User::kRoot), "");
    c.prepare(place.game());
    DirectorySnapshot expected = test_support::DirectoryBytes(place.game().path);
    if (c.changes) c.changes(expected);
    std::vector<std::string> argv = {"sh", "-c", std::string("exec \"$@\" ") + c.redirect, "sh"};
    for (const std::string& arg : place.Command(c.program)) argv.push_back(arg);
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const RedirectedRun run = RunRedirected(argv, place.game().path, c.input);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    const std::string& other = std::string(c.redirect).starts_with("2>") ? run.output : run.errors;
    EXPECT_TRUE(other.ends_with(c.line)) << other;
    EXPECT_TRUE(SameFiles(test_support::DirectoryBytes(place.game().path), expected));
  }
}

// A planted link swapped with the board user's own link to its news file,
// over and over, while KAVRO runs again and again as root: every run posts
// through the board user's link or ends with the report, and root's file
// never changes.
TEST(PlantedLinkTest, ALinkSwappedWhileThePosterRunsNeverGetsPast) {
  if (::geteuid() != 0) SKIP_CASE("run as root: the links are the user nobody's, which only root can make");
  FaultPlace place;
  if (const std::string why = place.SetUp({}, User::kRoot); !why.empty()) SKIP_CASE(why);
  const Game& g = place.game();
  PosterDataFiles(g);
  g.WriteOutside("lognow.txt", "");
  GiveTo(g.Outside("lognow.txt"), test_support::kNobody);
  MakeSymlink(g.Outside("lognow.txt"), g.Of("lognow.txt"), test_support::kNobody);
  PlantedLink(g, "planted");
  // At least kRuns runs, and more until each way has been met kMet times
  // (a busy machine may hold the swapping process back), up to kMostRuns.
  constexpr int kRuns = 100;
  constexpr int kMet = 10;
  constexpr int kMostRuns = 1000;
  int posted = 0, refused = 0;
  {
    const test_support::RepeatingChild swapper([&] {
      ::renameat2(AT_FDCWD, g.Of("planted").c_str(), AT_FDCWD, g.Of("lognow.txt").c_str(), RENAME_EXCHANGE);
    });
    for (int i = 0; i < kMostRuns && (i < kRuns || posted < kMet || refused < kMet); ++i) {
      const RedirectedRun run = RunRedirected(place.Command(Program::kPoster), g.path, "");
      ASSERT_TRUE(run.finished) << run.output;
      if (run.output.find(" in module ") == std::string::npos) {
        EXPECT_EQ(run.exitCode, 0);
        ++posted;
      } else {
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(EndsWithReport(run.output, kAccessError, Program::kPoster));
        ++refused;
      }
    }
  }
  EXPECT_EQ(test_support::FileBytes(g.Outside("passwd")), kRootsFile);
  std::string entries;
  for (int i = 0; i < posted; ++i) entries += Entry(kSameMessage);
  EXPECT_EQ(test_support::FileBytes(g.Outside("lognow.txt")), entries);
  EXPECT_GT(posted, 0) << "the board user's link was never met";
  EXPECT_GT(refused, 0) << "the planted link was never met";
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest,
                         testing::Combine(testing::ValuesIn(kCases), testing::ValuesIn(kWirings)),
                         [](const testing::TestParamInfo<FaultTest::ParamType>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
