// Both real programs under real faults, one row of the table per case: a
// full disk and one without a free inode (tmpfs in a private mount
// namespace), refused permissions (the unprivileged user nobody), no free
// file handle, damaged records, data files that are directories, FIFOs or
// dangling links, and the end of a redirected standard input at each kind
// of prompt. Every case must end with exit status 0 and the right failure
// report (or none), and leave the files as the row says: where a write
// failed, byte-identical to before.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/fault/fault_conditions.h"
#include "tests/pty_session.h"
#include "tests/scratch_dir.h"

namespace {

// A case that this machine cannot set up is skipped, saying why; where
// KAVRO_FAULTS_MUST_RUN is set (CI, which runs as root) it fails instead.
#define SKIP_FAULT(reason)                                                   \
  do {                                                                       \
    if (std::getenv("KAVRO_FAULTS_MUST_RUN") != nullptr) FAIL() << (reason); \
    GTEST_SKIP() << (reason);                                                \
  } while (false)

enum class Program { kConfig, kPoster };
enum class User { kRoot, kNobody };

// Where the game directory lives: a plain directory, or a tmpfs of its own
// with these mount options, filled up before the run when `full`.
struct Disk {
  const char* options = nullptr;
  bool full = false;
};

// The game directory as a row prepares it.
struct Game {
  std::string path;
  std::string Of(const std::string& name) const { return path + "/" + name; }
  void Write(const std::string& name, std::string_view bytes, unsigned mode = 0644) const {
    WriteFileWithMode(Of(name), bytes, mode);
  }
  void Directory(const std::string& name) const { std::filesystem::create_directory(Of(name)); }
  void Fifo(const std::string& name) const { MakeFifo(Of(name)); }
  void Link(const std::string& name, const std::string& target) const { MakeSymlink(target, Of(name)); }
  void Mode(unsigned mode) const { ::chmod(path.c_str(), mode); }
};

struct FaultCase {
  const char* name;
  Program program;
  std::function<void(const Game&)> prepare;
  std::string input;   // standard input, which ends after these bytes
  const char* report;  // the failure message; nullptr: the program ends without one
  // What the run changes in the game directory; nullptr: nothing at all.
  std::function<void(DirectorySnapshot&)> changes = nullptr;
  Disk disk = {};
  User user = User::kRoot;
  int fileLimit = 0;               // at most this many open files; 0: no limit of ours
  bool failsBeforeScreen = false;  // the report is all the program writes
};

// --- Data files, byte for byte --------------------------------------------

constexpr int kRecordLength = 128;

std::string TextRecord(std::string_view text) {
  std::string bytes = {static_cast<char>(text.size() & 0xFF), static_cast<char>(text.size() >> 8)};
  return bytes.append(text);
}

// Records laid out at their offsets; the file ends after the last one.
std::string Records(const std::vector<std::string>& records) {
  std::string bytes;
  for (size_t k = 0; k < records.size(); ++k) {
    bytes.resize(k * kRecordLength, '\0');
    bytes += records[k];
  }
  return bytes;
}

std::string Messages(const std::vector<std::string>& texts) {
  std::vector<std::string> records;
  for (const std::string& text : texts) records.push_back(TextRecord(text));
  return Records(records);
}

const std::vector<std::string> kSevenMessages = {"News A", "News B", "News C", "News D",
                                                 "News E", "News F", "News G"};
const std::string kSameMessage = "`%Big news`2 today";

std::string Chance(float value) {
  unsigned char bytes[4];
  std::memcpy(bytes, &value, sizeof bytes);  // the machines we run on are little-endian
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// A length field above 126, as a damaged file holds it.
std::string DamagedTextRecord(unsigned length) {
  std::string bytes = {static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)};
  return bytes + std::string(126, 'x');
}

const std::string kSeparator = "`.                             `2- `1-`9=`3-`!=`%\xE9`!=`3-`9=`1- `2-";
std::string Entry(const std::string& message) { return "  " + message + "\r\n" + kSeparator + "\r\n"; }

const std::string kOldNews = "`2Yesterday's news\r\n\x1A";

// KAVROCFG's four files, the guide already read: it starts at the menu.
void ConfigFiles(const Game& game, unsigned mode = 0644) {
  game.Write("KAVRO.DAT", Messages(kSevenMessages), mode);
  game.Write("Kavro2.Dat", TextRecord("JUICY!!"), mode);
  game.Write("Kavro3.dat", Chance(10), mode);
  game.Write("Kavro4.dat", TextRecord("Sysop"), mode);
}

// KAVRO's data files with a chance of 1, which makes every run post.
void PosterDataFiles(const Game& game, unsigned mode = 0644) {
  game.Write("KAVRO.DAT", Messages(std::vector<std::string>(7, kSameMessage)), mode);
  game.Write("Kavro3.dat", Chance(1), mode);
}

void PosterFiles(const Game& game, unsigned mode = 0644) {
  PosterDataFiles(game, mode);
  game.Write("lognow.txt", kOldNews, 0666);
}

// The four files that KAVROCFG creates empty in an empty directory.
void CreatedEmpty(DirectorySnapshot& files) {
  for (const char* name : {"KAVRO.DAT", "Kavro2.Dat", "Kavro3.dat", "Kavro4.dat"}) files[name] = "";
}

std::string Returns(int n) { return std::string(static_cast<size_t>(n), '\n'); }
// The guide's opening question answered, then its nine Press Returns.
const std::string kWholeGuide = "y\n" + Returns(9);

constexpr Disk kFullDisk = {"size=64k,mode=0755", true};
// The tmpfs root, the game directory and two files.
constexpr Disk kFourInodes = {"size=64k,nr_inodes=4,mode=0755", false};

// --- The table ------------------------------------------------------------

const FaultCase kCases[] = {
    // A full disk: a write that needs a new block of its file is refused
    // whole, and the file keeps its bytes.
    {"ConfigDiskFullOnMessage", Program::kConfig,
     [](const Game& g) {
       ConfigFiles(g);
       g.Write("KAVRO.DAT", "");
     },
     "A\nHello\n", "Disk full", nullptr, kFullDisk},
    {"ConfigDiskFullOnChance", Program::kConfig,
     [](const Game& g) {
       ConfigFiles(g);
       g.Write("Kavro3.dat", "");
     },
     "Q\n10\n", "Disk full", nullptr, kFullDisk},
    {"ConfigDiskFullOnName", Program::kConfig,
     [](const Game& g) {
       ConfigFiles(g);
       g.Write("Kavro4.dat", "");
     },
     "Z\nNew Sysop\n", "Disk full", nullptr, kFullDisk},
    {"ConfigDiskFullOnGuideMarker", Program::kConfig,
     [](const Game& g) {
       ConfigFiles(g);
       g.Write("Kavro2.Dat", "");
     },
     kWholeGuide, "Disk full", nullptr, kFullDisk},
    // A record inside the file's last block needs no new space.
    {"ConfigFullDiskStillTakesARecordInItsBlock", Program::kConfig, [](const Game& g) { ConfigFiles(g); },
     "A\nHello\nX\n", nullptr,
     [](DirectorySnapshot& files) { files["KAVRO.DAT"].replace(0, 7, TextRecord("Hello")); }, kFullDisk},
    {"PosterDiskFullOverEndOfFileMark", Program::kPoster,
     [](const Game& g) {
       PosterFiles(g);
       // The mark is the last byte of the news file's first block, so the
       // entry written over it runs into a block the disk cannot give.
       g.Write("lognow.txt", std::string(4093, 'n') + "\r\n\x1A", 0666);
     },
     "", "Disk full", nullptr, kFullDisk},
    {"PosterDiskFullOnEmptyNewsFile", Program::kPoster,
     [](const Game& g) {
       PosterFiles(g);
       g.Write("lognow.txt", "", 0666);
     },
     "", "Disk full", nullptr, kFullDisk},

    // No free inode: a missing file cannot be created.
    {"ConfigNoFreeInode", Program::kConfig,
     [](const Game& g) {
       g.Write("KAVRO.DAT", Messages(kSevenMessages));
       g.Write("Kavro2.Dat", TextRecord("JUICY!!"));
     },
     "", "Too many files", nullptr, kFourInodes, User::kRoot, 0, true},
    {"PosterNoFreeInodeForNewsFile", Program::kPoster, [](const Game& g) { PosterDataFiles(g); }, "",
     "Too many files", nullptr, kFourInodes},

    // Refused permissions, as the unprivileged user nobody: read-only data
    // files open for reading, and only a write to them fails.
    {"PosterReadsReadOnlyDataFiles",
     Program::kPoster,
     [](const Game& g) { PosterFiles(g, 0444); },
     "",
     nullptr,
     [](DirectorySnapshot& files) {
       files["lognow.txt"] = kOldNews.substr(0, kOldNews.size() - 1) + Entry(kSameMessage);
     },
     {},
     User::kNobody},
    {"ConfigReadOnlyMessages",
     Program::kConfig,
     [](const Game& g) { ConfigFiles(g, 0444); },
     "A\nHello\n",
     "Path/File access error",
     nullptr,
     {},
     User::kNobody},
    {"ConfigReadOnlyChance",
     Program::kConfig,
     [](const Game& g) { ConfigFiles(g, 0444); },
     "Q\n5\n",
     "Path/File access error",
     nullptr,
     {},
     User::kNobody},
    {"ConfigReadOnlyName",
     Program::kConfig,
     [](const Game& g) { ConfigFiles(g, 0444); },
     "Z\nNew Sysop\n",
     "Path/File access error",
     nullptr,
     {},
     User::kNobody},
    {"ConfigReadOnlyGuideMarker",
     Program::kConfig,
     [](const Game& g) {
       ConfigFiles(g, 0444);
       g.Write("Kavro2.Dat", "", 0444);
     },
     kWholeGuide,
     "Path/File access error",
     nullptr,
     {},
     User::kNobody},
    {"ConfigWriteOnlyName",
     Program::kConfig,
     [](const Game& g) {
       ConfigFiles(g);
       g.Write("Kavro4.dat", TextRecord("Sysop"), 0222);
     },
     "",
     "Path/File access error",
     nullptr,
     {},
     User::kNobody,
     0,
     true},
    {"ConfigDirectoryTakesNoFile",
     Program::kConfig,
     [](const Game& g) { g.Mode(0555); },
     "",
     "Path/File access error",
     nullptr,
     {},
     User::kNobody,
     0,
     true},
    {"PosterReadOnlyNewsFile",
     Program::kPoster,
     [](const Game& g) {
       PosterFiles(g);
       g.Write("lognow.txt", kOldNews, 0444);
     },
     "",
     "Path/File access error",
     nullptr,
     {},
     User::kNobody},
    {"PosterWriteOnlyMessages",
     Program::kPoster,
     [](const Game& g) {
       PosterFiles(g);
       g.Write("KAVRO.DAT", Messages(std::vector<std::string>(7, kSameMessage)), 0222);
     },
     "",
     "Path/File access error",
     nullptr,
     {},
     User::kNobody},
    {"PosterDirectoryTakesNoNewsFile",
     Program::kPoster,
     [](const Game& g) {
       PosterDataFiles(g);
       g.Mode(0555);
     },
     "",
     "Path/File access error",
     nullptr,
     {},
     User::kNobody},
    {"PosterDirectoryTakesNoDataFile",
     Program::kPoster,
     [](const Game& g) { g.Mode(0555); },
     "",
     "Path/File access error",
     nullptr,
     {},
     User::kNobody,
     0,
     true},

    // No free file handle: standard input, output and error, and one more
    // for the files the program opens one after the other.
    {"ConfigNoFreeFileHandle",
     Program::kConfig,
     [](const Game& g) { ConfigFiles(g); },
     "A\nHello\n",
     "Path/File access error",
     nullptr,
     {},
     User::kRoot,
     4,
     true},
    {"PosterNoFreeFileHandle",
     Program::kPoster,
     [](const Game& g) { PosterFiles(g); },
     "",
     "Path/File access error",
     nullptr,
     {},
     User::kRoot,
     4,
     true},
    {"PosterNoFreeFileHandleForNewsFile",
     Program::kPoster,
     [](const Game& g) { PosterFiles(g); },
     "",
     "Path/File access error",
     nullptr,
     {},
     User::kRoot,
     5},

    // Damaged records: a length above 126, found when the record is read.
    {"ConfigDamagedName",
     Program::kConfig,
     [](const Game& g) {
       ConfigFiles(g);
       g.Write("Kavro4.dat", DamagedTextRecord(127));
     },
     "A\nHello\n",
     "Bad record length",
     nullptr,
     {},
     User::kRoot,
     0,
     true},
    {"ConfigDamagedGuideMarker",
     Program::kConfig,
     [](const Game& g) {
       ConfigFiles(g);
       g.Write("Kavro2.Dat", DamagedTextRecord(0xFFFF));
     },
     "y\nA\nHello\n",
     "Bad record length",
     nullptr,
     {},
     User::kRoot,
     0,
     true},
    {"ConfigDamagedMessage", Program::kConfig,
     [](const Game& g) {
       ConfigFiles(g);
       std::string messages = Messages(kSevenMessages);
       messages.replace(4 * kRecordLength, 2, "\xC8\x00", 2);  // 200
       g.Write("KAVRO.DAT", messages);
     },
     "A\nHello\n", "Bad record length"},
    {"PosterDamagedLastMessage", Program::kPoster,
     [](const Game& g) {
       PosterFiles(g);
       std::string messages = Messages(std::vector<std::string>(7, kSameMessage));
       messages.replace(6 * kRecordLength, 2, "\x7F\x00", 2);  // 127
       g.Write("KAVRO.DAT", messages);
     },
     "", "Bad record length"},

    // Data files and news files that are not files.
    {"ConfigMessagesAreADirectory", Program::kConfig,
     [](const Game& g) {
       ConfigFiles(g);
       ::unlink(g.Of("KAVRO.DAT").c_str());
       g.Directory("KAVRO.DAT");
     },
     "A\nHello\n", "Path/File access error"},
    {"ConfigNameIsAFifo",
     Program::kConfig,
     [](const Game& g) {
       ConfigFiles(g);
       ::unlink(g.Of("Kavro4.dat").c_str());
       g.Fifo("Kavro4.dat");
     },
     "Z\nNew Sysop\n",
     "Path/File access error",
     nullptr,
     {},
     User::kRoot,
     0,
     true},
    {"ConfigChanceIsADanglingLink",
     Program::kConfig,
     [](const Game& g) {
       ConfigFiles(g);
       ::unlink(g.Of("Kavro3.dat").c_str());
       g.Link("Kavro3.dat", "gone/Kavro3.dat");
     },
     "Q\n5\n",
     "Path/File access error",
     nullptr,
     {},
     User::kRoot,
     0,
     true},
    {"PosterMessagesAreAFifo", Program::kPoster,
     [](const Game& g) {
       PosterFiles(g);
       ::unlink(g.Of("KAVRO.DAT").c_str());
       g.Fifo("KAVRO.DAT");
     },
     "", "Path/File access error"},
    {"PosterChanceIsADirectory",
     Program::kPoster,
     [](const Game& g) {
       PosterFiles(g);
       ::unlink(g.Of("Kavro3.dat").c_str());
       g.Directory("Kavro3.dat");
     },
     "",
     "Path/File access error",
     nullptr,
     {},
     User::kRoot,
     0,
     true},
    {"PosterChanceIsADanglingLink",
     Program::kPoster,
     [](const Game& g) {
       PosterFiles(g);
       ::unlink(g.Of("Kavro3.dat").c_str());
       g.Link("Kavro3.dat", "gone/Kavro3.dat");
     },
     "",
     "Path/File access error",
     nullptr,
     {},
     User::kRoot,
     0,
     true},
    {"PosterNewsIsAFifo", Program::kPoster,
     [](const Game& g) {
       PosterDataFiles(g);
       g.Fifo("lognow.txt");
     },
     "", "Path/File access error"},
    {"PosterNewsIsADirectory", Program::kPoster,
     [](const Game& g) {
       PosterDataFiles(g);
       g.Directory("lognow.txt");
     },
     "", "Path/File access error"},
    {"PosterNewsIsADanglingLink", Program::kPoster,
     [](const Game& g) {
       PosterDataFiles(g);
       g.Link("lognow.txt", "gone/lognow.txt");
     },
     "", "Path/File access error"},

    // The end of a redirected standard input at each kind of prompt ends
    // the program quietly; what was being typed is not stored.
    {"ConfigInputEndsAtGuideQuestion", Program::kConfig, [](const Game&) {}, "", nullptr, CreatedEmpty},
    {"ConfigInputEndsAtPressReturn", Program::kConfig, [](const Game&) {}, "y\n", nullptr, CreatedEmpty},
    {"ConfigInputEndsAtLastPressReturn", Program::kConfig, [](const Game&) {}, "y\n" + Returns(8), nullptr,
     CreatedEmpty},
    {"ConfigInputEndsAtMenu", Program::kConfig, [](const Game& g) { ConfigFiles(g); }, "", nullptr},
    {"ConfigInputEndsInMenuChoice", Program::kConfig, [](const Game& g) { ConfigFiles(g); }, "A", nullptr},
    {"ConfigInputEndsAtMessage", Program::kConfig, [](const Game& g) { ConfigFiles(g); }, "A\n", nullptr},
    {"ConfigInputEndsInMessage", Program::kConfig, [](const Game& g) { ConfigFiles(g); }, "b\nHalf a mess",
     nullptr},
    {"ConfigInputEndsAtChance", Program::kConfig, [](const Game& g) { ConfigFiles(g); }, "Q\n", nullptr},
    {"ConfigInputEndsInChance", Program::kConfig, [](const Game& g) { ConfigFiles(g); }, "q\n12", nullptr},
    {"ConfigInputEndsAfterRedoFromStart", Program::kConfig, [](const Game& g) { ConfigFiles(g); }, "Q\n1,2\n",
     nullptr},
    {"ConfigInputEndsAtName", Program::kConfig, [](const Game& g) { ConfigFiles(g); }, "Z\n", nullptr},
    {"ConfigInputEndsInName", Program::kConfig, [](const Game& g) { ConfigFiles(g); }, "z\nNew Sys", nullptr},
};

std::string ModuleName(Program program) { return program == Program::kConfig ? "KAVROCFG" : "KAVRO   "; }

bool IsHex(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// The report ends the output: CR LF, the message, the module, the address
// XXXX:XXXX, CR LF; nothing after it, since no terminal waits for a key.
testing::AssertionResult EndsWithReport(const std::string& output, const std::string& message,
                                        Program program) {
  const std::string opening = "\r\n" + message + " in module " + ModuleName(program) + " at address ";
  const size_t at = output.rfind(opening);
  if (at == std::string::npos || output.size() != at + opening.size() + 11) {
    return testing::AssertionFailure() << "no report \"" << message << "\" at the end of:\n" << output;
  }
  const std::string address = output.substr(at + opening.size(), 9);
  if (!IsHex(address.substr(0, 4)) || address[4] != ':' || !IsHex(address.substr(5, 4)) ||
      output.substr(output.size() - 2) != "\r\n") {
    return testing::AssertionFailure() << "malformed report at the end of:\n" << output;
  }
  return testing::AssertionSuccess();
}

// The programs, copied where the unprivileged user can run them: the build
// tree may lie in a directory that only root can enter.
std::string ProgramFor(Program program, User user, const ScratchDir& scratch) {
  const std::string built = program == Program::kConfig ? KAVROCFG_BINARY : KAVRO_BINARY;
  if (user == User::kRoot) return built;
  const std::string copy = scratch.PathOf(program == Program::kConfig ? "KAVROCFG" : "KAVRO");
  std::filesystem::copy_file(built, copy, std::filesystem::copy_options::overwrite_existing);
  ::chmod(copy.c_str(), 0755);
  return copy;
}

// Whether nobody can run a program in `scratch`: its path must be open to all.
bool NobodyCanEnter(const std::string& directory) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(::access(directory.c_str(), X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Which files differ, and where: a full news file is too long to print.
testing::AssertionResult SameFiles(const DirectorySnapshot& actual, const DirectorySnapshot& expected) {
  std::string differences;
  auto describe = [](const std::string& bytes) {
    if (bytes.size() <= 160) return testing::PrintToString(bytes);
    return std::to_string(bytes.size()) + " bytes ending in " +
           testing::PrintToString(bytes.substr(bytes.size() - 40));
  };
  for (const auto& [name, bytes] : expected) {
    const auto found = actual.find(name);
    if (found == actual.end()) {
      differences += name + ": missing\n";
    } else if (found->second != bytes) {
      const auto mismatch =
          std::mismatch(bytes.begin(), bytes.end(), found->second.begin(), found->second.end());
      differences += name + ": first difference at byte " + std::to_string(mismatch.first - bytes.begin()) +
                     "\n  expected " + describe(bytes) + "\n  actual   " + describe(found->second) + "\n";
    }
  }
  for (const auto& [name, bytes] : actual) {
    if (!expected.contains(name)) differences += name + ": not expected, holds " + describe(bytes) + "\n";
  }
  if (differences.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << differences;
}

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FaultTest : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultTest, EndsWithTheRightReportAndTheFilesAsTheyShouldBe) {
  const FaultCase& c = GetParam();
  ScratchDir scratch;
  std::string root = scratch.path();
  std::unique_ptr<SmallDisk> disk;
  if (c.disk.options != nullptr) {
    std::string why;
    if (!EnterPrivateMountNamespace(&why)) SKIP_FAULT(why);
    disk = std::make_unique<SmallDisk>(scratch.PathOf("disk"), c.disk.options);
    root = disk->path();
  }
  if (c.user == User::kNobody) {
    if (::geteuid() != 0) SKIP_FAULT("running as the unprivileged user nobody needs root");
    ::chmod(scratch.path().c_str(), 0755);
    if (!NobodyCanEnter(scratch.path())) {
      SKIP_FAULT("the user nobody cannot reach " + scratch.path() +
                 "; set TMPDIR to a directory open to all");
    }
  }
  const Game game{root + "/game"};
  ASSERT_EQ(::mkdir(game.path.c_str(), 0755), 0);
  c.prepare(game);
  if (c.disk.full) {
    ASSERT_EQ(FillUp(root), 0u) << "the small disk has room left";
  }
  const DirectorySnapshot before = Snapshot(game.path);

  std::vector<std::string> argv = {ProgramFor(c.program, c.user, scratch)};
  if (c.user == User::kNobody) argv = AsNobody(argv);
  if (c.fileLimit > 0) {
    KeepDescriptorsFromChildren();
    argv = WithOpenFileLimit(c.fileLimit, argv);
  }
  const RedirectedRun run = RunRedirected(argv, game.path, c.input);

  // A FIFO or a lock must never keep the program waiting.
  ASSERT_TRUE(run.finished) << "the program did not end; it wrote:\n" << run.output;
  EXPECT_EQ(run.exitCode, 0) << run.output;
  if (c.report != nullptr) {
    EXPECT_TRUE(EndsWithReport(run.output, c.report, c.program));
    if (c.failsBeforeScreen) {
      EXPECT_EQ(run.output.find("\r\n"), 0u) << "something was shown before the report:\n" << run.output;
      EXPECT_EQ(run.output.find("\r\n", 2), run.output.size() - 2) << run.output;
    }
  } else {
    EXPECT_EQ(run.output.find(" in module "), std::string::npos) << run.output;
  }
  DirectorySnapshot expected = before;
  if (c.changes) c.changes(expected);
  EXPECT_TRUE(SameFiles(Snapshot(game.path), expected));
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

}  // namespace
