// The real KAVRO.EXE and KAVROCFG.EXE under Wine with their standard
// streams redirected, as a start-up batch file with a log, a scheduler's
// task or a script's pipe runs them.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/files/windows/file_lock.h"
#include "tests/support/expected_menu.h"
#include "tests/support/expected_preview.h"
#include "tests/support/failures.h"
#include "tests/support/file_bytes.h"
#include "tests/support/records.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/windows/plain_output.h"
#include "tests/support/windows/program_runs.h"

namespace {

using namespace test_support;
using namespace std::string_literals;
using Files = std::map<std::string, std::string>;

class WindowsProgramTest : public testing::Test {
 protected:
  WindowsRun RunKavro(Redirection redirection = Redirection::kPipes) {
    return RunRedirected(KAVRO_BINARY, dir_.path(), "", redirection);
  }
  WindowsRun RunKavrocfg(std::string_view answers) {
    return RunRedirected(KAVROCFG_BINARY, dir_.path(), answers);
  }

  ScratchDir dir_;
};

const std::string kMessages =
    TextRecords(std::vector<std::string>(7, "`%Big news`2 today"), Layout::kLastEndsFile);

// The output of a posting run that hit: the poster's screen as rows, then
// its last line "KAVRO: posted message X to FILE in DIRECTORY" naming the
// file as the disk names it (and the directory, where one is given), and
// first the files the run made (`made`), "KAVRO: created MADE and posted".
testing::AssertionResult ShowsAPostInto(const std::string& output, const std::string& file,
                                        const std::string& directory = "", const std::string& made = "") {
  std::vector<std::string> lines = Lines(output);
  if (lines.empty()) return testing::AssertionFailure() << "no output";
  const std::string outcome = lines.back();
  lines.pop_back();
  if (lines != PosterLines(true))
    return testing::AssertionFailure() << "not the poster's screen:\n" << output;
  const std::string to = " to " + file + " in ";
  const std::string posted =
      "KAVRO: " + (made.empty() ? "" : "created " + made + " and ") + "posted message ";
  if (!outcome.starts_with(posted) || outcome.find(to) != posted.size() + 1 ||
      (!directory.empty() && !outcome.ends_with(to + directory))) {
    return testing::AssertionFailure() << "last line: " << outcome;
  }
  return testing::AssertionSuccess();
}

// A game copied from DOS keeps its news as LOGNOW.TXT with an end-of-file
// mark: the entry goes over the mark, under that name, and nothing else
// changes.
TEST_F(WindowsProgramTest, ThePosterPostsOverTheMarkOfLOGNOW_TXT) {
  const Files before = {{"KAVRO.DAT", kMessages},
                        {"Kavro3.dat", ChanceRecord(1, Layout::kLastEndsFile)},
                        {"LOGNOW.TXT", "`2Yesterday's news\r\n\x1A"}};
  for (const auto& [name, bytes] : before) SetFileBytes(name, bytes);
  const WindowsRun run = RunKavro();
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_TRUE(ShowsAPostInto(run.output, "LOGNOW.TXT"));
  Files after = before;
  after["LOGNOW.TXT"] = "`2Yesterday's news\r\n" + Entry("`%Big news`2 today");
  EXPECT_EQ(DirectoryBytes(), after);
}

// The bytes of the file at an offset (as many as there are, up to size).
std::string BytesAt(HANDLE file, std::int64_t offset, DWORD size) {
  std::string bytes(size, '?');
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!::ReadFile(file, bytes.data(), size, &got, &at)) got = 0;
  bytes.resize(got);
  return bytes;
}

// A news file over 4 GiB (sparse here: it takes no room) is posted into
// at its end-of-file mark or its end, past every 32-bit offset.
TEST_F(WindowsProgramTest, ThePosterPostsIntoANewsFileOver4GiB) {
  const std::string old = "`2Yesterday's news\r\n";
  const std::string entry = Entry("`%Big news`2 today");
  constexpr std::int64_t kHole = (std::int64_t{5} << 30) + 17;  // zeros before the game's last line
  for (const bool marked : {true, false}) {
    SCOPED_TRACE(marked ? "ends in a mark" : "ends in text");
    SetFileBytes("KAVRO.DAT", kMessages);
    SetFileBytes("Kavro3.dat", ChanceRecord(1, Layout::kLastEndsFile));
    const std::string tail = old + (marked ? "\x1A" : "");
    HANDLE file = ::CreateFileW(L"lognow.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(kHole);
    at.OffsetHigh = static_cast<DWORD>(kHole >> 32);
    DWORD written = 0;
    const bool wrote = ::WriteFile(file, tail.data(), static_cast<DWORD>(tail.size()), &written, &at);
    ::CloseHandle(file);
    ASSERT_TRUE(wrote && written == tail.size()) << ::GetLastError();

    const WindowsRun run = RunKavro();
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(ShowsAPostInto(run.output, "lognow.txt"));

    file = ::CreateFileW(L"lognow.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size{};
    ::GetFileSizeEx(file, &size);
    const std::int64_t entryAt = kHole + static_cast<std::int64_t>(old.size());
    EXPECT_EQ(size.QuadPart, entryAt + static_cast<std::int64_t>(entry.size()));
    // The game's line, then the entry in place of the mark; nothing at
    // the start or at the offset cut to 32 bits.
    EXPECT_EQ(BytesAt(file, kHole, static_cast<DWORD>(old.size() + entry.size() + 8)), old + entry);
    EXPECT_EQ(BytesAt(file, 0, 4096), std::string(4096, '\0'));
    EXPECT_EQ(BytesAt(file, entryAt & 0xFFFFFFFF, static_cast<DWORD>(entry.size())),
              std::string(entry.size(), '\0'));
    ::CloseHandle(file);
    ASSERT_TRUE(::DeleteFileW(L"lognow.txt"));
  }
}

// As a scheduler's task runs it, with nowhere to write and nothing to read.
TEST_F(WindowsProgramTest, ThePosterRunsWithBothStreamsOnNul) {
  const WindowsRun run = RunKavro(Redirection::kNul);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(DirectoryBytes(), (Files{{"KAVRO.DAT", ""}, {"Kavro3.dat", ""}, {"lognow.txt", Entry("")}}));
}

TEST_F(WindowsProgramTest, PipedAnswersStoreTheMessagesAndTheChance) {
  SetFileBytes("Kavro2.Dat", TextRecord("JUICY!!"));
  const WindowsRun run = RunKavrocfg("a\r\nHello there\r\nc\r\n\"Caf\xC3\xA9, open\"\r\nq\r\n2.5\r\nx\r\n");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(DirectoryBytes(),
            (Files{{"KAVRO.DAT", Records({TextRecord("Hello there"), "", TextRecord("Caf\x82, open")},
                                         Layout::kLastEndsFile)},
                   {"Kavro2.Dat", TextRecord("JUICY!!")},
                   {"Kavro3.dat", ChanceRecord(2.5f, Layout::kLastEndsFile)},
                   {"Kavro4.dat", ""}}));
  // The menu went out as text: its header and the stored message in it.
  EXPECT_NE(run.output.find(config_test::MenuFile().At(3).text), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Hello there"), std::string::npos) << run.output;
}

// The end of the input ends the program, after the last line it cut off.
TEST_F(WindowsProgramTest, TheEndOfTheInputEndsTheProgram) {
  SetFileBytes("Kavro2.Dat", TextRecord("JUICY!!"));
  const WindowsRun run = RunKavrocfg("a\r\nHalf a message");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0u);
  // The last line, which the end cut off before its line end, is an
  // answer; the end of the input then ends the program at the menu.
  EXPECT_EQ(FileBytes("KAVRO.DAT"), TextRecord("Half a message"));
  EXPECT_NE(run.output.find("A) Half a message"), std::string::npos) << run.output;
}

// The command line on Windows: the version and the help touch nothing, a
// game folder named is worked in as if the program had been started there,
// a second one is a usage error (status 2); a refused piped answer ends
// the run with status 1.
TEST_F(WindowsProgramTest, TheCommandLine) {
  WindowsRun run = RunRedirectedWith(KAVRO_BINARY, "--version", dir_.path(), "");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(run.output, std::string("KAVRO ") + KAVRO_VERSION_TEXT + "\r\n");
  run = RunRedirectedWith(KAVROCFG_BINARY, "--help", dir_.path(), "");
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_TRUE(run.output.starts_with("Usage: KAVROCFG [GAME-DIRECTORY]")) << run.output;
  EXPECT_EQ(DirectoryBytes(), Files{}) << "no file for --version or --help";

  ASSERT_TRUE(::CreateDirectoryW(L"LORD", nullptr));
  const std::string game = dir_.path() + "/LORD";
  run = RunRedirectedWith(KAVRO_BINARY, "\"" + game + "\"", "C:/", "");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(DirectoryBytes(game), (Files{{"KAVRO.DAT", ""}, {"Kavro3.dat", ""}, {"lognow.txt", Entry("")}}));

  run = RunRedirectedWith(KAVRO_BINARY, "one two", dir_.path(), "");
  EXPECT_EQ(run.exitCode, 2u);
  run = RunRedirectedWith(KAVRO_BINARY, "\"" + dir_.path() + "/missing\"", dir_.path(), "");
  EXPECT_EQ(run.exitCode, 2u);
  // A slash and a word that is no folder is an option typed the Windows
  // way, told so with the way to the usage; a path of folders that is not
  // there is a missing folder still. None makes a file.
  const struct {
    const char* arguments;
    const char* error;
  } mistakes[] = {
      {"/post", "KAVRO: /post: unknown option (KAVRO /? tells the usage)\r\n"},
      {"/version", "KAVRO: /version: unknown option (KAVRO /? tells the usage)\r\n"},
      {"--post /dry-run", "KAVRO: /dry-run: unknown option (KAVRO /? tells the usage)\r\n"},
      {"--bogus", "KAVRO: --bogus: unknown option (KAVRO /? tells the usage)\r\n"},
      // A preview posts nothing: asking it to post or to try a post is a
      // mistake, the Windows way too.
      {"--preview --post", "KAVRO: --post: cannot be given with --preview (KAVRO /? tells the usage)\r\n"},
      {"--dry-run --preview a",
       "KAVRO: --preview: cannot be given with --dry-run (KAVRO /? tells the usage)\r\n"},
      {"--preview /post", "KAVRO: /post: unknown option (KAVRO /? tells the usage)\r\n"},
      {"/BBS/LORD", "KAVRO: /BBS/LORD: No such directory\r\n"},
  };
  for (const auto& mistake : mistakes) {
    SCOPED_TRACE(mistake.arguments);
    run = RunRedirectedWith(KAVRO_BINARY, mistake.arguments, dir_.path(), "");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2u);
    EXPECT_EQ(run.errors, mistake.error);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(DirectoryBytes(), (Files{{"LORD", "<dir>"}}));
  }

  SetFileBytes("LORD/Kavro2.Dat", TextRecord("JUICY!!"));
  run = RunRedirectedWith(KAVROCFG_BINARY, "LORD", dir_.path(), "q\r\nnot a number\r\n");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 1u) << run.output;
  EXPECT_EQ(FileBytes("LORD/Kavro3.dat"), "");
}

// The preview into a pipe: the entries as lines with the codes taken out,
// each glyph in UTF-8, then the warnings; status 0; nothing changed, the
// news file not even opened while another program holds it unshared.
TEST_F(WindowsProgramTest, ThePreviewIsPlainLinesAndChangesNothing) {
  SetFileBytes("KAVRO.DAT", TextRecords(preview_test::EveryCodeMessages(), Layout::kLastEndsFile));
  SetFileBytes("lognow.txt", "Old news\r\n\x1A");
  const Files before = DirectoryBytes();
  const HANDLE other =
      ::CreateFileW(L"lognow.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  const WindowsRun run = RunRedirectedWith(KAVRO_BINARY, "--preview", dir_.path(), "");
  ::CloseHandle(other);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0u) << run.errors;
  std::vector<std::string> want = preview_test::PreviewLines();
  for (const std::string& line : preview_test::PreviewWarnings()) want.push_back(line);
  EXPECT_EQ(Lines(run.output), want) << run.output;
  EXPECT_EQ(DirectoryBytes(), before);
}

// /? is how Windows users ask for help: the help as --help prints it,
// status 0, nothing touched, from either program and wherever it stands.
TEST_F(WindowsProgramTest, SlashQuestionMarkPrintsTheHelp) {
  for (const char* program : {KAVRO_BINARY, KAVROCFG_BINARY}) {
    SCOPED_TRACE(program);
    const WindowsRun help = RunRedirectedWith(program, "--help", dir_.path(), "");
    ASSERT_TRUE(help.finished);
    ASSERT_TRUE(help.output.starts_with("Usage: ")) << help.output;
    EXPECT_NE(help.output.find(" /? | -h | --help | --version\r\n"), std::string::npos) << help.output;
    // The README's steps copy only the programs out of the ZIP's folder,
    // where the manual stays.
    EXPECT_TRUE(help.output.ends_with("\r\nThe sysop's manual, KAVRO.DOC (in " KAVRO_WINDOWS_ZIP_FOLDER
                                      ", the folder the\r\nZIP unpacks), tells the rest.\r\n"))
        << help.output;
    for (const char* arguments : {"/?", "/? --bogus", "\"C:\\BBS\\LORD\" /?"}) {
      SCOPED_TRACE(arguments);
      const WindowsRun run = RunRedirectedWith(program, arguments, dir_.path(), "x\r\n");
      ASSERT_TRUE(run.finished);
      EXPECT_EQ(run.exitCode, 0u);
      EXPECT_EQ(run.output, help.output);
    }
  }
  EXPECT_EQ(DirectoryBytes(), Files{});
}

// The command line comes as Windows keeps it, in UTF-16: a folder named
// outside the ANSI code page, C:\BBS\Дракон, is the one worked in, and a
// message that names such a folder gives its name as it is, in UTF-8
// into a pipe.
TEST_F(WindowsProgramTest, AFolderNamedInCyrillicIsTheOneWorkedIn) {
  const std::wstring name = L"\u0414\u0440\u0430\u043a\u043e\u043d";  // Дракон
  ASSERT_TRUE(::CreateDirectoryW(name.c_str(), nullptr));
  const std::string game = Utf8(WindowsPath(dir_.path()) + L"\\" + name);
  ASSERT_TRUE(::SetCurrentDirectoryW(name.c_str()));
  SetFileBytes("KAVRO.DAT", kMessages);
  SetFileBytes("Kavro3.dat", ChanceRecord(1, Layout::kLastEndsFile));
  ASSERT_TRUE(::SetCurrentDirectoryW(L".."));

  const WindowsRun run = RunRedirectedWith(KAVRO_BINARY, "\"" + game + "\"", "C:\\", "");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  // The last line names the folder as it is, in UTF-8.
  EXPECT_TRUE(ShowsAPostInto(run.output, "lognow.txt", game, "lognow.txt"));
  ASSERT_TRUE(::SetCurrentDirectoryW(name.c_str()));
  EXPECT_EQ(DirectoryBytes(), (Files{{"KAVRO.DAT", kMessages},
                                     {"Kavro3.dat", ChanceRecord(1, Layout::kLastEndsFile)},
                                     {"lognow.txt", Entry("`%Big news`2 today")}}));
  ASSERT_TRUE(::SetCurrentDirectoryW(L".."));

  // KAVROCFG too, its answers stored there; then a folder that is not there.
  const WindowsRun config =
      RunRedirectedWith(KAVROCFG_BINARY, "\"" + game + "\"", "C:\\", "z\r\nSam\r\nx\r\n");
  ASSERT_TRUE(config.finished);
  EXPECT_EQ(config.exitCode, 0u) << config.output;
  ASSERT_TRUE(::SetCurrentDirectoryW(name.c_str()));
  EXPECT_EQ(FileBytes("Kavro4.dat"), TextRecord("Sam"));
  ASSERT_TRUE(::SetCurrentDirectoryW(L".."));
  const std::string missing = game + "\\\xD0\x9D\xD0\xB5\xD1\x82";  // Нет
  const WindowsRun refused =
      RunRedirectedWith(KAVRO_BINARY, "\"" + missing + "\"", dir_.path(), "", Redirection::kOnePipe);
  ASSERT_TRUE(refused.finished);
  EXPECT_EQ(refused.exitCode, 2u);
  EXPECT_EQ(refused.output, "KAVRO: " + missing + ": No such directory\r\n");
  EXPECT_EQ(DirectoryBytes(), (Files{{Utf8(name), "<dir>"}}));
}

// A folder named that is a file, or none at all: a usage error that names
// it, its control bytes escaped (a name must not retitle the console or
// forge a log's line), status 2, nothing made.
TEST_F(WindowsProgramTest, ANamedFolderThatIsNoneIsAUsageErrorShownEscaped) {
  SetFileBytes("file.txt", "not a folder");
  const struct {
    std::string argument;
    std::string said;
  } cases[] = {
      {"file.txt", "file.txt: Not a directory"},
      {"gone\\lord", "gone\\lord: No such directory"},
      {"\x1b]0;title\a\x1b[31mRED", "\\033]0;title\\007\\033[31mRED: No such directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    const WindowsRun run =
        RunRedirectedWith(KAVRO_BINARY, "\"" + c.argument + "\"", dir_.path(), "", Redirection::kOnePipe);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2u);
    EXPECT_EQ(run.output, "KAVRO: " + c.said + "\r\n");
    EXPECT_EQ(DirectoryBytes(), (Files{{"file.txt", "not a folder"}}));
  }
}

// An answers file, as `KAVROCFG < ANSWERS.TXT` reads it, in each encoding
// the manual tells of: UTF-8 (with or without the mark Notepad may put
// first) stored as the PC's bytes, a character the PC lacks ending the run
// at its line; the ANSI code page's bytes stored as the same bytes, which
// are other characters on the PC; code page 437 as it is; UTF-16 (as
// Notepad's "Unicode" and PowerShell 5.1's > write it) and UTF-32 named as
// such at once.
TEST_F(WindowsProgramTest, AnAnswersFileIsTakenAsItsEncodingSays) {
  const std::string utf16 =
      "\xFF\xFE"
      "a\0\r\0\n\0C\0a\0f\0\xE9\0\r\0\n\0x\0\r\0\n\0"s;
  const std::string refusedUtf16 = "KAVROCFG: input line 1: UTF-16 text (save the answers as UTF-8)";
  const struct {
    const char* encoding;
    std::string file;
    std::optional<std::string> stored;  // message A, where the run ends well
    std::string error = "";             // else the line it ends with
  } cases[] = {
      {"UTF-8", "a\r\nCaf\xC3\xA9 !\r\nx\r\n", "Caf\x82 !"},
      {"UTF-8 with its mark",
       "\xEF\xBB\xBF"
       "a\r\nCaf\xC3\xA9\r\nx\r\n",
       "Caf\x82"},
      {"UTF-8 with a character the PC lacks", "a\r\nCaf\xC3\xA9 \xE2\x82\xAC!\r\nx\r\n", std::nullopt,
       "KAVROCFG: input line 2: Key refused (an answer holds only characters of code page 437)"},
      {"Windows-1252", "a\r\nCaf\xE9 \x80!\r\nx\r\n", "Caf\xE9 \x80!"},
      {"code page 437", "a\r\nCaf\x82\r\nx\r\n", "Caf\x82"},
      {"UTF-16", utf16, std::nullopt, refusedUtf16},
      {"UTF-16 without its mark", utf16.substr(2), std::nullopt, refusedUtf16},
      {"UTF-16 big-endian", "\xFE\xFF\0a\0\r\0\n\0x\0\r\0\n"s, std::nullopt, refusedUtf16},
      {"UTF-32", "\xFF\xFE\0\0a\0\0\0\r\0\0\0\n\0\0\0"s, std::nullopt,
       "KAVROCFG: input line 1: UTF-32 text (save the answers as UTF-8)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    ScratchDir game;
    const WindowsRun run = RunRedirected(KAVROCFG_BINARY, game.path(), c.file, Redirection::kAnswersFile);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, c.stored ? 0u : 1u) << run.output;
    EXPECT_EQ(FileBytes("KAVRO.DAT"), c.stored ? TextRecord(*c.stored) : "");
    if (!c.stored) {
      EXPECT_TRUE(run.output.ends_with("\r\n" + c.error + "\r\n")) << run.output;
    }
  }
}

// A piped line that cannot be taken ends the run with its line and why,
// status 1, before anything of that answer is stored; what came before
// stays stored.
TEST_F(WindowsProgramTest, APipedLineThatCannotBeTakenEndsTheRunWithItsLine) {
  const std::string menu = "Not a menu command (the menu takes one letter: A to G, X, H, Q or Z)";
  const struct {
    std::string answers;
    std::string error;
    bool first = true;  // message B, "First", is stored before
  } cases[] = {
      {"b\r\nFirst\r\nw\r\nx\r\n", "input line 3: " + menu},
      {"Hello\r\nx\r\n", "input line 1: " + menu, false},
      {"b\r\nFirst\r\nSecond\r\nx\r\n", "input line 3: " + menu},
      {"b\r\nFirst\r\na\r\n\xE2\x82\xAC\r\nx\r\n",
       "input line 4: Key refused (an answer holds only characters of code page 437)"},
      {"b\r\nFirst\r\nz\r\n" + std::string(127, 'n') + "\r\nx\r\n",
       "input line 4: Bad record length (a text of 127 characters, and its record holds 126)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    ScratchDir game;
    SetFileBytes("Kavro2.Dat", TextRecord("JUICY!!"));
    const WindowsRun run = RunRedirected(KAVROCFG_BINARY, game.path(), c.answers);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(run.errors, "KAVROCFG: " + c.error + "\r\n");
    EXPECT_EQ(DirectoryBytes(),
              (Files{{"KAVRO.DAT", c.first ? std::string(128, '\0') + TextRecord("First") : ""},
                     {"Kavro2.Dat", TextRecord("JUICY!!")},
                     {"Kavro3.dat", ""},
                     {"Kavro4.dat", ""}}));
  }
}

// Whitespace runs as one space, for texts the manual wraps.
std::string Collapsed(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\r' || c == '\n';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  return out;
}

// KAVRO.DOC's answers file for Windows, saved as Notepad saves it, sets up
// a fresh game folder with every setting; the manual's commands and the
// message it quotes are the program's own.
TEST_F(WindowsProgramTest, TheManualsAnswersFileSetsUpAGameFolder) {
  const std::optional<std::string> manual = FileBytes(KAVRO_DOC_FILE);
  ASSERT_TRUE(manual.has_value()) << KAVRO_DOC_FILE;
  const std::size_t start = manual->find("a line, as the script above has them:\r\n\r\n");
  const std::size_t end = manual->find("\r\n\r\nIn a Command Prompt", start);
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::string answers;
  std::size_t at = manual->find("\r\n\r\n", start) + 4;
  while (at < end) {
    const std::size_t lineEnd = manual->find("\r\n", at);
    const std::string line = manual->substr(at, lineEnd - at);
    ASSERT_TRUE(line.starts_with("    ")) << line;
    answers += line.substr(4) + "\r\n";
    at = lineEnd + 2;
  }
  ASSERT_TRUE(::CreateDirectoryW(L"LORD", nullptr));
  const WindowsRun run =
      RunRedirectedWith(KAVROCFG_BINARY, "LORD", dir_.path(), answers, Redirection::kAnswersFile);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_EQ(FileBytes("LORD/KAVRO.DAT"),
            TextRecords(
                std::vector<std::string>{
                    "A red dragon was seen over the forest today!", "Gold, gems and glory await the brave.",
                    "The inn serves free ale tonight.", "A stranger asks for you at the bar.",
                    "Seth Able sings a new song.", "The healers have run out of potions.",
                    "Violet smiles at every warrior today."},
                Layout::kLastEndsFile));
  EXPECT_EQ(FileBytes("LORD/Kavro3.dat"), ChanceRecord(10, Layout::kLastEndsFile));
  EXPECT_EQ(FileBytes("LORD/Kavro4.dat"), TextRecord("Sam the Sysop"));
  EXPECT_EQ(FileBytes("LORD/Kavro2.Dat"), "") << "the guide is left for the console";

  const std::string text = Collapsed(*manual);
  for (const char* must :
       {"KAVROCFG C:\\BBS\\LORD < ANSWERS.TXT", "$OutputEncoding = [System.Text.UTF8Encoding]::new($false)",
        "Get-Content -Encoding UTF8 ANSWERS.TXT | .\\KAVROCFG.EXE C:\\BBS\\LORD",
        "KAVROCFG: input line 1: UTF-16 text (save the answers as UTF-8)"}) {
    EXPECT_NE(text.find(must), std::string::npos) << must;
  }
}

// The report, exactly, and no wait with redirected streams.
TEST_F(WindowsProgramTest, ADamagedRecordIsReportedAndNothingIsWritten) {
  const Files before = {{"KAVRO.DAT", DamagedTextRecord(200)}, {"Kavro2.Dat", TextRecord("JUICY!!")}};
  for (const auto& [name, bytes] : before) SetFileBytes(name, bytes);
  const WindowsRun run = RunKavrocfg("x\r\n");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_EQ(SplitReport(run.output).report,
            "\r\nBad record length in module KAVROCFG at address XXXX:XXXX\r\n")
      << run.output;
  // Standard error, a pipe of its own, learns which record is damaged.
  EXPECT_EQ(WithoutAddress(run.errors),
            "KAVROCFG: KAVRO.DAT: record 1 gives a length of 200, above 126: a damaged record - "
            "Bad record length in module KAVROCFG at address XXXX:XXXX\r\n");
  Files after = before;
  after["Kavro3.dat"] = after["Kavro4.dat"] = "";
  EXPECT_EQ(DirectoryBytes(), after);
  ExpectTheFailureInALog(KAVROCFG_BINARY, "", dir_.path(), run);
  EXPECT_EQ(DirectoryBytes(), after);
}

// A batch file's log that takes both streams (`KAVROCFG > LOG.TXT 2>&1`),
// or a pipe that does (`KAVROCFG 2>&1 | MORE`), gets the failure's one
// line, which names the file and why, once, in the report's place: the
// report would stand there twice; in the file with the date and time.
TEST_F(WindowsProgramTest, ALogOfBothStreamsHoldsTheCauseLineOnce) {
  SetFileBytes("KAVRO.DAT", DamagedTextRecord(200));
  SetFileBytes("Kavro2.Dat", TextRecord("JUICY!!"));
  for (const Redirection redirection : {Redirection::kOneLog, Redirection::kOnePipe}) {
    const bool file = redirection == Redirection::kOneLog;
    SCOPED_TRACE(file ? "a log file" : "a pipe");
    const WindowsRun run = RunRedirected(KAVROCFG_BINARY, dir_.path(), "", redirection);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_TRUE(AllLinesEndInCrLf(run.output)) << run.output;
    const std::size_t end = run.output.rfind("\r\n", run.output.size() - 3);
    const std::string last = run.output.substr(end == std::string::npos ? 0 : end + 2);
    ASSERT_EQ(BeginsWithLogDate(last), file) << run.output;
    EXPECT_EQ(WithoutAddress(last.substr(file ? kLogDateLength : 0)),
              "KAVROCFG: KAVRO.DAT: record 1 gives a length of 200, above 126: a damaged record - "
              "Bad record length in module KAVROCFG at address XXXX:XXXX\r\n");
    EXPECT_EQ(run.output.find(" in module "), run.output.rfind(" in module ")) << run.output;
  }
}

// Another program holds a data file without sharing it.
TEST_F(WindowsProgramTest, AFileHeldByAnotherProgramIsPermissionDenied) {
  const Files before = {{"KAVRO.DAT", kMessages}, {"Kavro3.dat", ChanceRecord(1, Layout::kLastEndsFile)}};
  for (const auto& [name, bytes] : before) SetFileBytes(name, bytes);
  const HANDLE held = ::CreateFileW(L"Kavro3.dat", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const WindowsRun run = RunKavro();
  ExpectTheFailureInALog(KAVRO_BINARY, "", dir_.path(), run);
  ::CloseHandle(held);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_EQ(WithoutAddress(run.output), "\r\nPermission denied in module KAVRO    at address XXXX:XXXX\r\n");
  // The file, then Windows' own words for the sharing violation.
  EXPECT_TRUE(run.errors.starts_with("KAVRO: Kavro3.dat: ")) << run.errors;
  EXPECT_TRUE(WithoutAddress(run.errors)
                  .ends_with(" - Permission denied in module KAVRO    at address XXXX:XXXX\r\n"))
      << run.errors;
  EXPECT_EQ(DirectoryBytes(), before);
}

// Another node's poster keeps its lock on the news file for longer than a
// writer needs: the run gives up after its wait, having written nothing.
TEST_F(WindowsProgramTest, ALockHeldLongerThanTheWaitEndsTheRunWithNothingWritten) {
  const Files before = {{"KAVRO.DAT", kMessages},
                        {"Kavro3.dat", ChanceRecord(1, Layout::kLastEndsFile)},
                        {"lognow.txt", "`2Yesterday's news\r\n\x1A"}};
  for (const auto& [name, bytes] : before) SetFileBytes(name, bytes);
  const HANDLE other = ::CreateFileW(L"lognow.txt", GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  OVERLAPPED range{};
  range.OffsetHigh = static_cast<DWORD>(kLockOffset >> 32);
  constexpr DWORD kLengthHigh = static_cast<DWORD>(kLockLength >> 32);
  ASSERT_TRUE(
      ::LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 0, kLengthHigh, &range));
  const auto start = std::chrono::steady_clock::now();
  const WindowsRun run = RunKavro();
  const auto waited = std::chrono::steady_clock::now() - start;
  ExpectTheFailureInALog(KAVRO_BINARY, "", dir_.path(), run);
  ::UnlockFileEx(other, 0, 0, kLengthHigh, &range);
  ::CloseHandle(other);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 1u);
  const PlainReport report = SplitReport(run.output);
  std::vector<std::string> shown = PosterLines(true);
  shown.resize(poster_test::HitLineRow());
  EXPECT_EQ(report.screen, shown);
  EXPECT_EQ(report.report, "\r\nPermission denied in module KAVRO    at address XXXX:XXXX\r\n");
  EXPECT_TRUE(run.errors.starts_with("KAVRO: lognow.txt: ")) << run.errors;
  EXPECT_NE(run.errors.find(" (held by another program's lock for 2 s) - Permission denied in module KAVRO "),
            std::string::npos)
      << run.errors;
  // The wait for the lock, not a refusal at once (a guard, not a measure).
  EXPECT_GE(waited, std::chrono::milliseconds(1500));
  EXPECT_EQ(DirectoryBytes(), before);
}

}  // namespace
