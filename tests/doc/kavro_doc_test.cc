// The sysop's manual must read on an 80-column DOS screen as well as in a
// modern terminal, must keep covering what the programs can tell a sysop,
// and must say what the programs really do: where it makes a claim that a
// program can show (how often the guide asks, the separator's bytes, what
// the draw can reach, how to mend a damaged file), the claim is read from
// the manual's own words and checked against the programs.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/console/program_exit.h"
#include "config/guide.h"
#include "config/main_menu.h"
#include "config/menu_commands.h"
#include "config/product_texts.h"
#include "poster/entry_warnings.h"
#include "poster/lord_codes.h"
#include "poster/news_log.h"
#include "poster/random_source.h"
#include "poster/time_of_day.h"
#include "tests/support/config_test_rig.h"
#include "tests/support/expected_guide.h"
#include "tests/support/expected_menu.h"
#include "tests/support/expected_poster.h"
#include "tests/support/failures.h"
#include "tests/support/file_bytes.h"
#include "tests/support/held_files.h"
#include "tests/support/log_dates.h"
#include "tests/support/process_info.h"
#include "tests/support/program_run.h"
#include "tests/support/records.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/screen_matchers.h"

namespace {

using test_support::FileBytes;
using test_support::ScratchDir;
using test_support::SetFileBytes;
using test_support::TextOfRecord;
using test_support::TextRecord;
using namespace std::string_literals;

std::string Manual() {
  std::ifstream in(KAVRO_DOC_FILE, std::ios::binary);
  EXPECT_TRUE(in) << KAVRO_DOC_FILE;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every run of blanks and line ends made one space, so that a claim reads
// the same wherever the manual breaks its lines.
std::string Collapsed(const std::string& text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\r' || c == '\n') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::string Readme() {
  std::ifstream in(KAVRO_README_FILE, std::ios::binary);
  EXPECT_TRUE(in) << KAVRO_README_FILE;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A text's lines, without their line ends (CR LF or LF).
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> ManualLines() { return LinesOf(Manual()); }

// The one example line of the manual that begins so (and holds that),
// without its indent.
std::string ExampleLine(const std::string& begins, const std::string& holds = "") {
  std::vector<std::string> found;
  for (const std::string& line : ManualLines()) {
    if (line.starts_with("    " + begins) && line.find(holds) != std::string::npos)
      found.push_back(line.substr(4));
  }
  EXPECT_EQ(found.size(), 1u) << "example lines beginning with " << begins << " and holding " << holds;
  return found.empty() ? "" : found.front();
}

// A claim's shape is its words as the manual writes them, with {} for a
// word or number to be read (letters and digits) and {*} for any text up
// to the words that follow it in the shape.
struct ShapeMatch {
  std::size_t end = 0;
  std::vector<std::string> read;
};

std::optional<ShapeMatch> MatchAt(const std::string& text, std::size_t at, std::string_view shape) {
  ShapeMatch match;
  std::size_t i = at;
  while (!shape.empty()) {
    if (shape.starts_with("{}")) {
      std::size_t j = i;
      while (j < text.size() && std::isalnum(static_cast<unsigned char>(text[j]))) ++j;
      if (j == i) return std::nullopt;
      match.read.push_back(text.substr(i, j - i));
      i = j;
      shape.remove_prefix(2);
    } else if (shape.starts_with("{*}")) {
      shape.remove_prefix(3);
      const std::string_view after = shape.substr(0, shape.find('{'));
      const std::size_t j = after.empty() ? text.size() : text.find(after, i);
      if (j == std::string::npos) return std::nullopt;
      match.read.push_back(text.substr(i, j - i));
      i = j;
    } else {
      if (i >= text.size() || text[i] != shape.front()) return std::nullopt;
      ++i;
      shape.remove_prefix(1);
    }
  }
  match.end = i;
  return match;
}

// What every claim of that shape in the manual's prose reads, in order.
std::vector<std::vector<std::string>> Claims(std::string_view shape) {
  const std::string prose = Collapsed(Manual());
  std::vector<std::vector<std::string>> claims;
  for (std::size_t at = 0; at < prose.size(); ++at) {
    if (const std::optional<ShapeMatch> match = MatchAt(prose, at, shape)) {
      claims.push_back(match->read);
      at = match->end - 1;
    }
  }
  return claims;
}

// What the first claim of that shape reads; a failure when there is none.
std::vector<std::string> Claim(std::string_view shape) {
  const std::vector<std::vector<std::string>> claims = Claims(shape);
  if (claims.empty()) {
    ADD_FAILURE() << "the manual makes no claim of the form " << shape;
    return {};
  }
  return claims.front();
}

int NumberWord(const std::string& word) {
  static const std::map<std::string, int> kWords = {{"one", 1},  {"two", 2},  {"three", 3},   {"four", 4},
                                                    {"five", 5}, {"six", 6},  {"seven", 7},   {"eight", 8},
                                                    {"nine", 9}, {"ten", 10}, {"eleven", 11}, {"twelve", 12}};
  const auto it = kWords.find(word);
  if (it == kWords.end()) ADD_FAILURE() << "not a number word: " << word;
  return it == kWords.end() ? -1 : it->second;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct ShellRun {
  int status = -1;
  std::string output;  // standard output
  std::string errors;  // standard error
};

std::string Folder(std::string path) { return path.erase(path.rfind('/')); }

// A command as a sysop types it, in the current directory, with this
// build's KAVROCFG and KAVRO first on the PATH.
ShellRun RunShell(const std::string& command) {
  const std::string bin = Folder(KAVROCFG_BINARY) + "':'" + Folder(KAVRO_BINARY);
  // Standard error into a file of its own, outside the game directory; the
  // command runs where the test stands all the same.
  const std::filesystem::path here = std::filesystem::current_path();
  const ScratchDir errorsDir;
  std::filesystem::current_path(here);
  const std::string errorsFile = errorsDir.PathOf("errors");
  const std::string line =
      "PATH='" + bin + "':/usr/bin:/bin; export PATH; { " + command + "\n} 2>'" + errorsFile + "'";
  ShellRun run;
  FILE* pipe = ::popen(line.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
  } else {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The manual quotes the lines as a terminal shows them: a file dates
  // them.
  run.errors = test_support::Undated(FileBytes(errorsFile).value_or(""));
  return run;
}

TEST(KavroDoc, IsPlainDosTextOf79Columns) {
  const std::string doc = Manual();
  ASSERT_FALSE(doc.empty());
  ASSERT_EQ(doc.substr(doc.size() - 2), "\r\n") << "the last line needs its line end";
  int line = 1;
  std::size_t start = 0;
  for (std::size_t i = 0; i < doc.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(doc[i]);
    if (c == '\r') {
      ASSERT_TRUE(i + 1 < doc.size() && doc[i + 1] == '\n') << "line " << line << ": CR without LF";
      EXPECT_LE(i - start, 79u) << "line " << line << " is " << (i - start) << " characters long";
      EXPECT_TRUE(i == start || doc[i - 1] != ' ') << "line " << line << " ends in a blank";
      ++i;
      ++line;
      start = i + 1;
    } else if (c == '\n') {
      ADD_FAILURE() << "line " << line << ": LF without CR";
      ++line;
      start = i + 1;
    } else {
      EXPECT_TRUE(c >= 0x20 && c < 0x7F)
          << "line " << line << ": byte " << int{c} << " is not printable ASCII";
    }
  }
}

TEST(KavroDoc, NamesWhatTheProgramsShowAndUse) {
  const std::string doc = Manual();
  const std::vector<std::string> musts = {
      // Every failure message.
      "Bad record length",
      "Disk full",
      "Permission denied",
      "Path/File access error",
      "Too many files",
      "Hit any key to return to system",
      // The data files and the news file, as spelled on disk.
      "KAVRO.DAT",
      "Kavro2.Dat",
      "Kavro3.dat",
      "Kavro4.dat",
      "lognow.txt",
      // The start-up: the line after the change of directory, and its Linux
      // forms, a daily timer among them, run as the board's user.
      "CD\\BBS\\LORD\r\n    KAVRO\r\n",
      "WorkingDirectory=",
      "User=",
      "OnCalendar=",
      "RandomizedDelaySec=",
      "crontab -e",
      // Installing: a stripped install, the package, a board's own build.
      "cmake --install build --strip",
      "cpack -G DEB",
      "-DKAVRO_SUPPORT_BOARD=",
      // The console's own answers and the key for terminals without Ctrl+End.
      "Redo from start",
      "Overflow",
      "*Break*",
      "Ctrl+K",
      "double quotes",
  };
  for (const std::string& must : musts) EXPECT_NE(doc.find(must), std::string::npos) << must;
  // Every menu command has its entry.
  for (const char* command :
       {"\r\n  A to G   ", "\r\n  Q        ", "\r\n  Z        ", "\r\n  H        ", "\r\n  X        "}) {
    EXPECT_NE(doc.find(command), std::string::npos) << command;
  }
}

// The manual's script for the guide, run as it stands by the real program:
// it asks "Press Return" as often as the manual says, and the script has
// just the lines it needs: H at the menu, one for the question, one for
// each wait, and X.
// How many of the guide's wait prompts the output shows, each kind of
// prompt counted once however many pages ask it.
std::size_t PromptsIn(const std::string& output) {
  const std::vector<std::string> all = guide_test::PagePrompts();
  std::vector<std::string> kinds;
  for (const std::string& prompt : all)
    if (std::find(kinds.begin(), kinds.end(), prompt) == kinds.end()) kinds.push_back(prompt);
  std::size_t count = 0;
  for (const std::string& prompt : kinds) count += Count(output, prompt);
  return count;
}

TEST(KavroDoc, TheGuideAsksPressReturnAsOftenAsItSaysAndItsScriptReadsItToItsEnd) {
  const std::vector<std::string> claim = Claim("ask \"Press Return\" {} times");
  ASSERT_EQ(claim.size(), 1u);
  const std::size_t waits = NumberWord(claim[0]);
  const std::string script = ExampleLine("printf 'h\\ny");
  ASSERT_TRUE(script.ends_with("\\nx\\n' | KAVROCFG")) << script;
  EXPECT_EQ(Count(script, "\\n"), 3 + waits) << "H, the opening question, the waits and X: " << script;

  {
    ScratchDir dir;
    const ShellRun run = RunShell(script);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(PromptsIn(run.output), waits) << run.output;
    const std::size_t lastWait = run.output.rfind(guide_test::PagePrompts().back());
    ASSERT_NE(lastWait, std::string::npos);
    EXPECT_NE(run.output.find(config_test::MenuFile().Tagged("tail").back().text, lastWait),
              std::string::npos)
        << "no menu after the guide";
    EXPECT_EQ(FileBytes("Kavro2.Dat"), TextRecord("JUICY!!")) << "the guide was not read to its end";
  }
  {
    // Without X and one wait short: the input ends at the last wait,
    // before the marker.
    ScratchDir dir;
    std::string shorter = script;
    shorter.erase(shorter.rfind("\\nx\\n"), 5);
    const ShellRun run = RunShell(shorter);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(PromptsIn(run.output), waits) << run.output;
    EXPECT_EQ(FileBytes("Kavro2.Dat"), "") << run.output;
  }
}

// The one indented example of a text that runs from a line beginning with
// `first` to the next line ending with `last`, its indent cut, as the
// shell is to read it.
std::string ExampleBlock(const std::vector<std::string>& lines, const std::string& first,
                         const std::string& last) {
  std::vector<std::string> found;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].starts_with("    " + first)) continue;
    std::string block;
    for (std::size_t j = i; j < lines.size() && lines[j].starts_with("    "); ++j) {
      block += lines[j].substr(4);
      if (lines[j].ends_with(last)) {
        found.push_back(block);
        break;
      }
      block += "\n";
    }
  }
  EXPECT_EQ(found.size(), 1u) << "examples from " << first << " to " << last;
  return found.empty() ? "" : found.front();
}

// A scripted set-up of a fresh game directory "lord", run exactly as the
// document writes it, in an empty directory: it makes "lord", stores
// everything it answers (all seven
// messages, the chance and the name, each answer behind its menu letter,
// quotes around a text with a comma taken off), leaves the guide unread
// and the current directory alone.
void ExpectTheScriptSetsUpAFreshDirectory(const std::string& script) {
  const std::string head = "mkdir -p lord\n";
  ASSERT_TRUE(script.starts_with(head + "printf '%s\\n' ")) << script;
  const std::string tail = " | KAVROCFG lord";
  ASSERT_TRUE(script.ends_with(tail)) << script;
  ScratchDir dir;
  const ShellRun run = RunShell(script);
  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_NE(run.output.find("Thanks for using this fine product!"), std::string::npos) << run.output;

  // What the script answers, as the shell makes its lines.
  const std::vector<std::string> answers =
      LinesOf(RunShell(script.substr(head.size(), script.size() - head.size() - tail.size())).output);
  std::array<std::optional<std::string>, 7> messages;
  std::optional<float> chance;
  std::optional<std::string> name;
  auto unquoted = [](std::string text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    return text;
  };
  ASSERT_FALSE(answers.empty());
  EXPECT_EQ(answers.back(), "x") << "the script leaves by the exit screen";
  for (std::size_t i = 0; i + 1 < answers.size(); i += 2) {
    const std::string& letter = answers[i];
    const std::string& answer = answers[i + 1];
    if (letter.size() == 1 && letter[0] >= 'a' && letter[0] <= 'g') {
      messages[letter[0] - 'a'] = unquoted(answer);
    } else if (letter == "q") {
      chance = std::stof(answer);
    } else if (letter == "z") {
      name = unquoted(answer);
    } else {
      ADD_FAILURE() << "line " << i + 1 << " of the answers is no menu letter: " << letter;
    }
  }
  const std::string stored = FileBytes("lord/KAVRO.DAT").value_or("");
  for (int k = 1; k <= 7; ++k) {
    ASSERT_TRUE(messages[k - 1].has_value()) << "the script leaves message " << k << " out";
    EXPECT_FALSE(messages[k - 1]->empty());
    EXPECT_EQ(TextOfRecord(stored, k), *messages[k - 1]) << "message " << k;
  }
  ASSERT_TRUE(chance.has_value()) << "the script sets no chance";
  std::string chanceBytes(4, '\0');
  std::memcpy(chanceBytes.data(), &*chance, 4);
  EXPECT_EQ(FileBytes("lord/Kavro3.dat"), chanceBytes);
  ASSERT_TRUE(name.has_value()) << "the script sets no name";
  EXPECT_EQ(FileBytes("lord/Kavro4.dat"), TextRecord(*name));
  EXPECT_EQ(FileBytes("lord/Kavro2.Dat"), "") << "the guide is left for a terminal";
  EXPECT_EQ(test_support::DirectoryBytes("."), (test_support::DirectorySnapshot{{"lord", "<dir>"}}));
}

TEST(KavroDoc, ItsScriptedSetUpStoresEverySetting) {
  ExpectTheScriptSetsUpAFreshDirectory(ExampleBlock(ManualLines(), "mkdir -p lord", "| KAVROCFG lord"));
}

TEST(Readme, ItsScriptedSetUpStoresEverySetting) {
  ExpectTheScriptSetsUpAFreshDirectory(ExampleBlock(LinesOf(Readme()), "mkdir -p lord", "| KAVROCFG lord"));
}

std::string ManualPage(const std::string& name) {
  std::ifstream in(std::string(KAVRO_MANUAL_PAGES) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The messages the manual and the README quote for a mistyped directory,
// options that cannot go together and a refused answer are the ones the
// programs write.
TEST(KavroDoc, TheMessagesOfTheCommandLineAndOfAScriptAreTheProgramsOwn) {
  ScratchDir dir;
  const ShellRun missing = RunShell("KAVRO /bbs/lord");
  EXPECT_EQ(missing.status, 2);
  const ShellRun comma = RunShell("printf 'a\\nGold, gems and glory\\nx\\n' | KAVROCFG");
  EXPECT_EQ(comma.status, 1);
  const ShellRun tooLong = RunShell("printf 'q\\n%0261d\\nx\\n' 7 | KAVROCFG");
  EXPECT_EQ(tooLong.status, 1);
  const ShellRun record = RunShell("printf 'a\\n%0130d\\nx\\n' 7 | KAVROCFG");
  EXPECT_EQ(record.status, 1);
  const ShellRun secondMessage = RunShell("printf 'a\\nHello\\nWorld\\nx\\n' | KAVROCFG");
  EXPECT_EQ(secondMessage.status, 1);
  const ShellRun euro = RunShell("printf 'a\\n\\342\\202\\254\\nx\\n' | KAVROCFG");
  EXPECT_EQ(euro.status, 1);
  const ShellRun utf16 = RunShell("printf '\\377\\376a\\000\\n\\000x\\000\\n\\000' | KAVROCFG");
  EXPECT_EQ(utf16.status, 1);
  const ShellRun clash = RunShell("KAVRO --preview --post");
  EXPECT_EQ(clash.status, 2);
  // KAVRO(1) quotes the preview's clash too.
  const std::string clashMessage = clash.errors.substr(0, clash.errors.find('\n'));
  EXPECT_NE(Collapsed(ManualPage("KAVRO.1")).find(clashMessage), std::string::npos)
      << "not quoted: " << clashMessage;
  for (const std::string& text : {Collapsed(Manual()), Collapsed(Readme())}) {
    for (const ShellRun* run : {&missing, &comma, &tooLong, &record, &secondMessage, &euro, &utf16, &clash}) {
      ASSERT_TRUE(run->errors.ends_with("\n"));
      const std::string message = run->errors.substr(0, run->errors.size() - 1);
      EXPECT_NE(text.find(message), std::string::npos) << "not quoted: " << message;
    }
  }
}

// Every option a program's usage lists is told of in the manual, its
// manual page and the README: an option is added to all of them at once.
TEST(ManualPages, EveryOptionOfTheUsageIsDocumented) {
  for (const auto& [program, page] : {std::pair{"KAVRO", "KAVRO.1"}, std::pair{"KAVROCFG", "KAVROCFG.1"}}) {
    SCOPED_TRACE(program);
    const ShellRun help = RunShell(std::string(program) + " --help");
    ASSERT_EQ(help.status, 0);
    std::vector<std::string> options;
    for (std::size_t at = help.output.find("\n  -"); at != std::string::npos;
         at = help.output.find("\n  -", at + 1)) {
      const std::size_t end = help.output.find_first_of(" ,\n", at + 3);
      options.push_back(help.output.substr(at + 3, end - at - 3));
    }
    ASSERT_GE(options.size(), 2u) << help.output;  // -h and --version at least
    const std::string manualPage = ManualPage(page);
    for (const std::string& option : options) {
      if (option == "-h") continue;  // told with --help
      EXPECT_NE(Manual().find(option), std::string::npos) << option << " in KAVRO.DOC";
      EXPECT_NE(Readme().find(option), std::string::npos) << option << " in README.md";
      // mdoc writes the option's dashes after Fl: --post is "Fl -post".
      EXPECT_NE(manualPage.find("Fl " + option.substr(1)), std::string::npos) << option << " in " << page;
    }
  }
}

// Each way of running a program that its usage gives (but the one of
// -h, --help and --version, which the documents give for both at once)
// stands as an example line in KAVRO.DOC and in the README: an option
// that cannot go with another shows on a line of its own there too.
TEST(ManualPages, TheDocumentsGiveTheUsagesSynopsis) {
  for (const char* program : {"KAVRO", "KAVROCFG"}) {
    SCOPED_TRACE(program);
    const ShellRun help = RunShell(std::string(program) + " --help");
    ASSERT_EQ(help.status, 0);
    std::vector<std::string> synopsis;
    for (const std::string& line : LinesOf(help.output)) {
      const std::size_t at = line.find(std::string(program) + " ");
      if (!(line.starts_with("Usage: ") || line.starts_with("       ")) || at == std::string::npos) break;
      if (line.find("--version") == std::string::npos) synopsis.push_back(line.substr(at));
    }
    ASSERT_FALSE(synopsis.empty()) << help.output;
    for (const auto& [name, lines] :
         {std::pair{"KAVRO.DOC", ManualLines()}, std::pair{"README.md", LinesOf(Readme())}}) {
      for (const std::string& form : synopsis) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), "    " + form), lines.end())
            << form << " in " << name;
      }
    }
  }
}

// The manual pages' footer gives the version as --version does: mdoc's
// .Os takes the system and its release, so a release of more than one
// word is quoted as one, or the footer loses its last word.
TEST(ManualPages, TheirFooterGivesTheVersionAsTheProgramsDo) {
  for (const auto& [program, page] : {std::pair{"KAVRO", "KAVRO.1"}, std::pair{"KAVROCFG", "KAVROCFG.1"}}) {
    SCOPED_TRACE(page);
    std::vector<std::string> arguments;
    for (const std::string& line : LinesOf(ManualPage(page))) {
      if (!line.starts_with(".Os ")) continue;
      // Roff's arguments: words, or a quoted text with its spaces.
      for (std::size_t at = 4; at < line.size();) {
        if (line[at] == ' ') {
          ++at;
        } else if (line[at] == '"') {
          const std::size_t end = line.find('"', at + 1);
          arguments.push_back(line.substr(at + 1, end - at - 1));
          at = end == std::string::npos ? line.size() : end + 1;
        } else {
          const std::size_t end = std::min(line.find(' ', at), line.size());
          arguments.push_back(line.substr(at, end - at));
          at = end;
        }
      }
    }
    ASSERT_EQ(arguments.size(), 2u) << "the .Os line's system and release";
    EXPECT_EQ(arguments[0], "KAVRO");
    const std::string placeholder = "@KAVRO_VERSION_TEXT@";  // filled in by the install
    EXPECT_EQ(arguments[1], placeholder);
    const ShellRun version = RunShell(std::string(program) + " --version");
    EXPECT_EQ(version.output, std::string(program) + " " + KAVRO_VERSION_TEXT + "\n");
  }
}

// The documents say "as root" where a command needs root: a Debian
// without sudo has none to type.
TEST(ManualPages, TheDocumentsAskForRootNotForSudo) {
  const std::vector<std::pair<std::string, std::string>> documents = {
      {"KAVRO.DOC", Manual()},
      {"README.md", Readme()},
      {"KAVRO.1", ManualPage("KAVRO.1")},
      {"KAVROCFG.1", ManualPage("KAVROCFG.1")}};
  for (const auto& [name, text] : documents) {
    EXPECT_EQ(text.find("sudo "), std::string::npos) << name;
  }
}

// KAVROCFG(1)'s example, run as it stands but for the game directory,
// which is one of the test's; its messages for a refused answer and a
// usage error are the program's own.
TEST(ManualPages, TheExampleAndTheMessagesOfKavrocfgAreTheProgramsOwn) {
  const std::string page = ManualPage("KAVROCFG.1");
  std::string example;
  for (const std::string& line : LinesOf(page)) {
    if (line.starts_with("printf 'a\\en")) example = line;
  }
  ASSERT_FALSE(example.empty());
  for (std::size_t at; (at = example.find("\\e")) != std::string::npos;) example.erase(at + 1, 1);
  const std::string game = " /srv/bbs/lord";
  ASSERT_TRUE(example.ends_with("| KAVROCFG" + game)) << example;
  example.replace(example.size() - game.size(), game.size(), " lord");
  ScratchDir dir;
  ASSERT_EQ(::mkdir("lord", 0755), 0);
  const ShellRun run = RunShell(example);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(TextOfRecord(FileBytes("lord/KAVRO.DAT").value_or(""), 1), "Hail, warriors!");

  const ShellRun missing = RunShell("KAVROCFG /bbs/lord");
  const ShellRun comma = RunShell("printf 'a\\nGold, gems and glory\\nx\\n' | KAVROCFG");
  const std::string text = Collapsed(page);
  for (const ShellRun* refused : {&missing, &comma}) {
    const std::string message = refused->errors.substr(0, refused->errors.find('\n'));
    EXPECT_NE(text.find(message), std::string::npos) << "not quoted: " << message;
  }
}

// Where the manual quotes the programs' own words to say what really
// happens, the words are the programs' own, as their screens show them.
TEST(KavroDoc, TheFixedTextsItCorrectsAreTheProgramsOwnWords) {
  ScratchDir dir;
  std::string shown;
  {
    config_test::Rig rig;
    rig.keys.Answer(std::vector<std::string>(20, ""));
    ConfigProgramSettings config;
    ASSERT_EQ(RunGuide(rig.console, config), GuideResult::kFinished);
    config_test::Rig chance;
    chance.keys.Answer({"2"});
    ChangePostingChance(chance.console, config);
    for (const auto* waits : {&rig.keys.waits, &chance.keys.waits}) {
      for (const config_test::Wait& wait : *waits) {
        for (int row = 1; row <= kScreenRows; ++row) shown += wait.screen.RowText(row) + "\n";
      }
    }
  }
  shown = Collapsed(shown);
  const std::string prose = Collapsed(Manual());
  for (const char* quote : {
           "\"Set them up simply by typing the number and pressing Return!\"",
           "\"one of them will automatically display at the top of the LORD news file every day\"",
           "\"There are defaults to these and they do not have to be changed.\"",
           "\"every time someone enters\"",
       }) {
    EXPECT_NE(prose.find(quote), std::string::npos) << "the manual no longer quotes " << quote;
    const std::string words = std::string(quote + 1, std::strlen(quote) - 2);
    EXPECT_NE(shown.find(words), std::string::npos) << "no program shows " << words;
  }
}

// The separator line as the manual spells it (with # for its one byte
// that is no ASCII) is the line the poster writes, and its list of colour
// codes is the line's.
TEST(KavroDoc, TheSeparatorLineAndItsCodesAreTheOnesKavroWrites) {
  std::string line = ExampleLine("`.", "`2-");  // not the preview's, whose codes are taken out
  const std::size_t hash = line.find('#');
  ASSERT_NE(hash, std::string::npos) << line;
  const std::vector<std::string> byte = Claim("where # stands for the single byte 0x{},");
  ASSERT_EQ(byte.size(), 1u);
  line[hash] = static_cast<char>(std::stoi(byte[0], nullptr, 16));
  EXPECT_EQ(line, kSeparatorLine);
  EXPECT_EQ(NewsEntry(""), "  \r\n" + line + "\r\n") << "the entry's second line";

  // "... in this order: `., `2, ... and `2;" up to the first ; that ends it.
  const std::vector<std::string> list = Claim("holds {} codes, in this order: {*};");
  ASSERT_EQ(list.size(), 2u);
  std::vector<std::string> listed;
  for (std::size_t at = list[1].find('`'); at != std::string::npos; at = list[1].find('`', at + 2)) {
    listed.push_back(list[1].substr(at, 2));
  }
  std::vector<std::string> written;
  const std::string entry = NewsEntry("");
  for (std::size_t at = entry.find('`'); at != std::string::npos; at = entry.find('`', at + 2)) {
    written.push_back(entry.substr(at, 2));
  }
  EXPECT_EQ(listed, written);
  EXPECT_EQ(static_cast<std::size_t>(NumberWord(list[0])), written.size());
}

// The drawn value of every hundredth of a second of a day, as a run that
// starts then draws it.
const std::vector<float>& DrawValuesOfTheDay() {
  static const std::vector<float> values = [] {
    std::vector<float> all;
    all.reserve(24 * 60 * 60 * 100);
    for (int hour = 0; hour < 24; ++hour) {
      for (int minute = 0; minute < 60; ++minute) {
        for (int second = 0; second < 60; ++second) {
          for (int hundredths = 0; hundredths < 100; ++hundredths) {
            RandomSource random;
            random.Seed(SecondsSinceMidnight({hour, minute, second, hundredths}));
            all.push_back(random.NextValue());
          }
        }
      }
    }
    return all;
  }();
  return values;
}

// Of the day's hundredths, those at which a run with this chance posts.
long PostingHundredths(float chance) {
  long hits = 0;
  for (float value : DrawValuesOfTheDay()) hits += IsHit(DrawNumber(value, chance), chance);
  return hits;
}

// One run in how many, over a day of runs.
double OneRunIn(float chance) {
  const long hits = PostingHundredths(chance);
  return hits == 0 ? INFINITY : static_cast<double>(DrawValuesOfTheDay().size()) / hits;
}

TEST(KavroDoc, TheChancesItSaysCanPostAreTheOnesThatDo) {
  const std::vector<float>& values = DrawValuesOfTheDay();
  const std::vector<std::string> ways = Claim("can start the numbers in only {} different ways");
  ASSERT_EQ(ways.size(), 1u);
  std::vector<float> distinct = values;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  EXPECT_EQ(distinct.size(), std::stoul(ways[0]));
  const std::vector<std::string> largest = Claim("the largest of the 65536 is {} / {}");
  ASSERT_EQ(largest.size(), 2u);
  EXPECT_EQ(distinct.back(), std::stof(largest[0]) / std::stof(largest[1]));

  const std::vector<std::string> range =
      Claim("every chance from {} to {} posts about one run in {}, and a chance above {} never posts");
  ASSERT_EQ(range.size(), 4u);
  const float from = std::stof(range[0]), to = std::stof(range[1]), limit = std::stof(range[3]);
  EXPECT_EQ(to, limit);
  EXPECT_GT(PostingHundredths(limit), 0) << "chance " << limit << " posts";
  EXPECT_EQ(PostingHundredths(limit + 1), 0) << "chance " << limit + 1 << " never posts";
  EXPECT_EQ(PostingHundredths(float{RandomSource::kModulus}), 0);
  for (float chance : {from, std::round((from + to) / 2), to}) {
    EXPECT_EQ(PostingHundredths(chance), PostingHundredths(from)) << chance;
  }
  EXPECT_NEAR(OneRunIn(from), std::stod(range[2]), std::stod(range[2]) / 100);

  const std::vector<std::string> exact = Claim("(chance {}: one run in {})");
  ASSERT_EQ(exact.size(), 2u);
  EXPECT_EQ(std::lround(OneRunIn(std::stof(exact[0]))), std::stol(exact[1]));
  const std::vector<std::string> about = Claim("chance {} posts about one run in {}");
  ASSERT_EQ(about.size(), 2u);
  EXPECT_NEAR(OneRunIn(std::stof(about[0])), std::stod(about[1]), std::stod(about[1]) / 100);

  // A damaged chance file: NAN never posts, INF on every run.
  EXPECT_NE(Collapsed(Manual()).find("NAN (which never posts) or INF (which posts on every run)"),
            std::string::npos);
  EXPECT_EQ(PostingHundredths(NAN), 0);
  EXPECT_EQ(PostingHundredths(INFINITY), static_cast<long>(values.size()));
}

// "from 04:33 on up to two hundredths in a row start the numbers the same
// way, from 09:06 on up to four, ...": before the first time every
// hundredth draws its own value.
TEST(KavroDoc, TheClockIsReadAsCoarselyAsItSays) {
  std::vector<std::pair<long, int>> periods = {{0, 1}};  // start (hundredths), longest run of equal draws
  for (const std::vector<std::string>& claim : Claims("from {}:{} on up to {}")) {
    periods.push_back({(std::stol(claim[0]) * 60 + std::stol(claim[1])) * 60 * 100, NumberWord(claim[2])});
  }
  ASSERT_EQ(periods.size(), 4u) << "three times of day, each with its longest run";
  const std::vector<float>& values = DrawValuesOfTheDay();
  for (std::size_t p = 0; p < periods.size(); ++p) {
    const long begin = periods[p].first;
    const long end = p + 1 < periods.size() ? periods[p + 1].first : static_cast<long>(values.size());
    int longest = 0;
    int run = 0;
    for (long i = begin; i < end; ++i) {
      run = i > begin && values[i] == values[i - 1] ? run + 1 : 1;
      longest = std::max(longest, run);
    }
    EXPECT_EQ(longest, periods[p].second) << "from hundredth " << begin << " of the day";
  }
}

// What the manual tells a sysop to do with a damaged data file works, its
// commands run as they stand.
TEST(KavroDoc, ItsRepairsOfADamagedFileWork) {
  ScratchDir dir;
  const std::string damaged = "\xC8\x00"s;  // a length of 200
  const std::string messages = test_support::Records(
      {TextRecord("First"), damaged + "garbled", TextRecord("Third")}, test_support::Layout::kLastEndsFile);
  SetFileBytes("KAVRO.DAT", messages);
  SetFileBytes("Kavro2.Dat", TextRecord("JUICY!!"));

  // Every start ends before a command can be typed.
  ShellRun run = RunShell("printf 'x\\n' | KAVROCFG");
  EXPECT_NE(run.output.find("Bad record length in module KAVROCFG"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Thanks for using"), std::string::npos) << run.output;

  // The listing shows the damaged record's length.
  run = RunShell(ExampleLine("od "));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "1: 5\n2: 200\n3: 5\n");

  // Emptying record 2 keeps the others.
  run = RunShell(ExampleLine("printf '\\0\\0' | dd "));
  EXPECT_EQ(run.status, 0) << run.output;
  std::string mended = messages;
  mended[128] = mended[129] = '\0';
  EXPECT_EQ(FileBytes("KAVRO.DAT"), mended);
  run = RunShell("printf 'x\\n' | KAVROCFG");
  EXPECT_NE(run.output.find("Thanks for using"), std::string::npos) << run.output;

  // A damaged name: the report comes before anything is shown; the file
  // moved away as the manual says, the program starts with an empty name.
  SetFileBytes("Kavro4.dat", damaged);
  run = RunShell("printf 'x\\n' | KAVROCFG");
  EXPECT_EQ(test_support::WithoutAddress(run.output),
            "\nBad record length in module KAVROCFG at address XXXX:XXXX\n");
  // The output is no terminal: standard error learns which record is
  // damaged, then the report.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(test_support::WithoutAddress(run.errors),
            "KAVROCFG: Kavro4.dat: record 1 gives a length of 200, above 126: a damaged record - "
            "Bad record length in module KAVROCFG at address XXXX:XXXX\n");
  const std::vector<std::string> move = Claim("file away ({*}) and start KAVROCFG again");
  ASSERT_EQ(move.size(), 1u);
  run = RunShell(move[0] + " && printf 'x\\n' | KAVROCFG");
  EXPECT_NE(run.output.find("Thanks for using"), std::string::npos) << run.output;
  EXPECT_EQ(FileBytes("Kavro4.dat"), "");
  EXPECT_EQ(FileBytes("Kavro4.bad"), damaged);
}

// The manual gives the version as the programs do (--version, the exit
// screen): the one version text of the build.
TEST(KavroDoc, GivesTheProgramsVersion) {
  const std::vector<std::string> version = Claim("The sysop's manual for KAVRO and KAVROCFG, version {*}. ");
  ASSERT_EQ(version.size(), 1u);
  EXPECT_EQ(version[0], KAVRO_VERSION_TEXT);
}

// The examples that ship (the Debian package's systemd units and crontab,
// the ZIP's batch file and PowerShell script) are the manual's, quoted
// whole: each line indented by four, the file's lines one after another.
TEST(KavroDoc, QuotesTheShippedExamplesWhole) {
  const std::string manual = Manual();
  for (const char* example : {"examples/kavro.service", "examples/kavro.timer", "examples/kavro.crontab",
                              "windows/KAVRODAY.BAT", "windows/KAVRODAY.PS1"}) {
    SCOPED_TRACE(example);
    std::ifstream in(std::string(KAVRO_PACKAGING_DIR) + "/" + example, std::ios::binary);
    ASSERT_TRUE(in);
    std::string quoted, line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      quoted += (line.empty() ? "" : "    " + line) + "\r\n";
    }
    ASSERT_FALSE(quoted.empty());
    EXPECT_NE(manual.find("\r\n\r\n" + quoted + "\r\n"), std::string::npos) << "not quoted whole:\n"
                                                                            << quoted;
  }
}

// The crontab's lines as cron runs them, each command with /bin/sh (no
// SHELL= of the example's may change that for the user's other lines):
// KAVRO runs, its log takes both streams, each run's outcome and a
// failure's cause dated there, and nothing is left over for cron to mail.
TEST(KavroDoc, TheCrontabsLinesLogEachRunAndTheCauseOfAFailure) {
  std::ifstream in(std::string(KAVRO_PACKAGING_DIR) + "/examples/kavro.crontab", std::ios::binary);
  ASSERT_TRUE(in);
  ScratchDir dir;
  ASSERT_EQ(::mkdir("lord", 0755), 0);
  const std::string game = dir.PathOf("lord");
  std::string script, line;
  int commands = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line.starts_with("#")) continue;
    for (std::size_t at; (at = line.find("@GAME_DIR@")) != std::string::npos;) line.replace(at, 10, game);
    EXPECT_FALSE(line.starts_with("SHELL=")) << line;
    if (!std::isdigit(static_cast<unsigned char>(line[0]))) {
      script += line + "\n";  // a setting of the environment
      continue;
    }
    // Cron ends the command at a bare %.
    for (std::size_t at = line.find('%'); at != std::string::npos; at = line.find('%', at + 1)) {
      EXPECT_TRUE(at > 0 && line[at - 1] == '\\') << "a bare % in " << line;
    }
    std::size_t at = 0;
    for (int field = 0; field < 5; ++field) at = line.find(' ', line.find_first_not_of(' ', at));
    script += line.substr(at + 1) + "\n";
    ++commands;
  }
  EXPECT_EQ(commands, 1);
  dir.Write("cron.sh", script);
  // The random delay is shuf's: a shuf that draws 0 keeps the test short.
  ASSERT_EQ(::mkdir("bin", 0755), 0);
  dir.Write("bin/shuf", "#!/bin/sh\necho 0\n");
  ASSERT_EQ(::chmod("bin/shuf", 0755), 0);
  const std::string run = "PATH=" + dir.PathOf("bin") + ":$PATH /bin/sh cron.sh";

  const ShellRun posted = RunShell(run);
  EXPECT_EQ(posted.status, 0) << posted.errors;
  EXPECT_EQ(posted.output + posted.errors, "") << "nothing for cron to mail";
  const std::string first = FileBytes("lord/kavro.log").value_or("");
  const std::vector<std::string> firstLines = LinesOf(first);
  ASSERT_FALSE(firstLines.empty());
  EXPECT_TRUE(test_support::BeginsWithLogDate(firstLines.back())) << first;
  EXPECT_TRUE(test_support::Undated(firstLines.back())
                  .starts_with("KAVRO: created KAVRO.DAT, Kavro3.dat and lognow.txt and posted message "))
      << first;

  // A news file that cannot be written: the dated cause ends the log.
  ASSERT_EQ(::unlink("lord/lognow.txt"), 0);
  ASSERT_EQ(::mkdir("lord/lognow.txt", 0755), 0);
  const ShellRun failed = RunShell(run);
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.output + failed.errors, "") << "nothing for cron to mail";
  const std::string log = FileBytes("lord/kavro.log").value_or("");
  ASSERT_TRUE(log.starts_with(first)) << log;
  const std::vector<std::string> lines = LinesOf(log.substr(first.size()));
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(test_support::BeginsWithLogDate(lines.back())) << log;
  const std::string cause = test_support::Undated(lines.back());
  EXPECT_TRUE(cause.starts_with("KAVRO: lognow.txt: ")) << log;
  EXPECT_NE(cause.find(" - Path/File access error in module KAVRO    at address "), std::string::npos) << log;
}

// The manual's account of a board's own build matches the exit screen.
TEST(KavroDoc, ItsAccountOfTheSupportBoardOptionIsTheExitScreens) {
  const std::vector<std::string> longest = Claim("at most {} characters long, the rest of the row");
  ASSERT_EQ(longest.size(), 1u);
  EXPECT_EQ(std::stoul(longest[0]), 80 - product_texts::kSupportLabel.size());
  const std::vector<std::string> lines = Claim("its last two lines say \"{*}\"");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], std::string(product_texts::kBoardHelpContactLines[3]) + " " +
                          std::string(product_texts::kBoardHelpContactLines[4]));
  EXPECT_NE(
      Collapsed(Manual()).find("shows \"" + std::string(product_texts::kSupportLabel) + "\" and your text"),
      std::string::npos);
}

// Two copies of KAVROCFG at once: the other copy stores a message, the
// chance and the name while this one's menu waits. The menu drawn again
// shows the new message, but the chance this copy read at its start, and
// so does its Z screen with the name, as the manual says.
TEST(KavroDoc, TwoCopiesOfKavrocfgShowWhatItSaysTheyShow) {
  const std::string prose = Collapsed(Manual());
  for (const char* claim : {
           "each main menu shows the messages as KAVRO.DAT holds them at the moment it is drawn",
           "The posting chance on the menu and the name on the Z screen are the ones that the copy read at "
           "its start or stored itself",
       }) {
    EXPECT_NE(prose.find(claim), std::string::npos) << "the manual no longer says: " << claim;
  }
  ScratchDir dir;
  SetFileBytes("KAVRO.DAT", TextRecord("old one"));
  SetFileBytes("Kavro3.dat", test_support::ChanceRecord(2, test_support::Layout::kLastEndsFile));
  SetFileBytes("Kavro4.dat", TextRecord("Old Sam"));
  config_test::Rig rig;
  rig.keys.Answer({"", "z"});  // the menu again, then Z; the input ends at the name
  rig.keys.Meanwhile(0, [] {
    ConfigProgramSettings other;
    other.SaveMessage(1, "new one");
    other.SavePostingChance(7);
    other.SaveSysopName("New Sam");
  });
  ConfigProgramSettings config;
  config.LoadSettings();
  EXPECT_THROW(RunMainMenu(rig.console, config), ProgramExit);
  ASSERT_EQ(rig.keys.waits.size(), 3u);
  EXPECT_TRUE(SameScreen(rig.keys.waits[1].screen, config_test::ExpectedMenu({"new one"}, " 2 ")));
  EXPECT_EQ(rig.keys.waits[2].screen.RowText(3).substr(0, 25), "Name is Currently Old Sam");
}

// With its streams redirected a program is ended by a signal as any
// program is: the statuses the manual gives are what a shell makes of the
// signals, here for KAVRO while it waits for another program's lock, which
// it has then not written to.
TEST(KavroDoc, TheStatusesAfterASignalWithoutTheScreenAreTheShells) {
  const std::vector<std::string> statuses = Claim(
      "a shell then sees 128 and the signal's number, {} for a hang-up, {} for Ctrl+C and {} for a "
      "termination signal");
  ASSERT_EQ(statuses.size(), 3u);
  const std::pair<int, std::string> signals[] = {
      {SIGHUP, statuses[0]}, {SIGINT, statuses[1]}, {SIGTERM, statuses[2]}};
  for (const auto& [sig, status] : signals) {
    SCOPED_TRACE(::strsignal(sig));
    ScratchDir dir;
    SetFileBytes("KAVRO.DAT", test_support::TextRecords(std::vector<std::string>(7, "News"),
                                                        test_support::Layout::kLastEndsFile));
    SetFileBytes("Kavro3.dat", test_support::ChanceRecord(1, test_support::Layout::kLastEndsFile));
    SetFileBytes("lognow.txt", "Old news\r\n");
    test_support::LockHeldElsewhere other(dir.PathOf("lognow.txt"));
    ASSERT_TRUE(other.held());
    const test_support::RedirectedRun run = test_support::RunRedirectedWatching(
        {KAVRO_BINARY}, dir.path(), [&](pid_t pid, const std::string& output) {
          // It has said that it posts and sleeps between its tries.
          if (output.find(poster_test::HitLine()) == std::string::npos) return false;
          if (test_support::ProcessState(pid) != 'S') return false;
          ::kill(pid, sig);
          return true;
        });
    other.Release();
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.termSignal, sig) << run.output;
    EXPECT_EQ(std::to_string(128 + run.termSignal), status);
    EXPECT_EQ(FileBytes("lognow.txt"), "Old news\r\n");
  }
}

// The messages of a preview example: "    A  text" lines, A to G, each
// once, from the first of them on.
std::vector<std::string> PreviewMessages(const std::vector<std::string>& lines) {
  std::vector<std::string> messages;
  for (const std::string& line : lines) {
    const char letter = static_cast<char>('A' + messages.size());
    if (messages.size() < 7 && line.starts_with("    " + std::string(1, letter) + "  ")) {
      messages.push_back(line.substr(7));
    }
  }
  EXPECT_EQ(messages.size(), 7u) << "a preview's seven messages";
  return messages;
}

// What KAVRO --preview writes into a pipe for these messages, the byte
// 0xE9 (UTF-8 there) as `theta`.
std::string PreviewOf(const std::vector<std::string>& messages, const std::string& theta) {
  ScratchDir dir;
  SetFileBytes("KAVRO.DAT", test_support::TextRecords(messages, test_support::Layout::kLastEndsFile));
  const ShellRun run = RunShell("KAVRO --preview | cat > PREVIEW.TXT");
  EXPECT_EQ(run.status, 0) << run.errors;
  std::string written = FileBytes("PREVIEW.TXT").value_or("");
  for (std::size_t at = 0; (at = written.find("\u0398", at)) != std::string::npos; at += theta.size()) {
    written.replace(at, 2, theta);
  }
  return written;
}

// The manual's and the README's pictures of a preview are what KAVRO writes
// for the messages they give.
TEST(KavroDoc, ItsPictureOfAPreviewIsWhatKavroWrites) {
  const std::vector<std::string> lines = ManualLines();
  const std::string picture = ExampleBlock(lines, "  The dragon wakes", "warnings");
  EXPECT_EQ(PreviewOf(PreviewMessages(lines), "#"), picture + "\n");
}

TEST(Readme, ItsPictureOfAPreviewIsWhatKavroWrites) {
  const std::vector<std::string> lines = LinesOf(Readme());
  const std::string picture = ExampleBlock(lines, "  The dragon wakes", "warnings");
  EXPECT_EQ(PreviewOf(PreviewMessages(lines), "\u0398"), picture + "\n");
}

// The codes the manual lists, and what it says they do, are the game's
// table that the preview follows.
TEST(KavroDoc, TheCodesItListsAreTheOnesThePreviewKnows) {
  std::map<std::string, std::string> listed;
  for (const std::string& line : ManualLines()) {
    // "    `1  dark blue           `9  light blue"
    if (line.size() < 30 || !line.starts_with("    `") || line.substr(6, 2) != "  " || !std::islower(line[8]))
      continue;
    const std::size_t second = line.find('`', 8);
    if (second == std::string::npos) continue;
    auto name = [](std::string text) {
      text.erase(text.find_last_not_of(' ') + 1);
      return text;
    };
    listed[line.substr(4, 2)] = name(line.substr(8, second - 8));
    listed[line.substr(second, 2)] = name(line.substr(second + 4));
  }
  const std::vector<std::string> backgrounds = Claim("the first eight of these colours: {*}. One more code");
  ASSERT_EQ(backgrounds.size(), 1u);
  for (std::size_t at = 0; at < backgrounds[0].size();) {
    std::size_t end = backgrounds[0].find(", ", at);
    if (end == std::string::npos) end = backgrounds[0].size();
    const std::string item = backgrounds[0].substr(at, end - at);  // "`r4 dark red"
    listed[item.substr(0, 3)] = item.substr(4);
    at = end + 2;
  }
  EXPECT_EQ(Claim("on the player's screen: `{} clears it.").at(0), "c");
  std::map<std::string, std::string> known;
  for (const LordCode& code : LordCodes()) {
    if (code.action != LordCode::Action::kClearScreen)
      known[std::string(code.code())] = std::string(code.meaning());
  }
  EXPECT_EQ(listed, known);
}

// Every warning the manual explains is one that KAVRO gives, and KAVRO
// gives no other: the manual's headings, a number as N and a code as `x.
TEST(KavroDoc, ItExplainsEveryWarningKavroGives) {
  std::set<std::string> explained;
  bool inList = false;
  for (const std::string& line : ManualLines()) {
    if (line.starts_with("The warnings, and how to mend them.")) inList = true;
    if (inList && line.starts_with("Commas:")) break;
    if (inList && line.size() > 2 && line.starts_with("  ") && line[2] != ' ')
      explained.insert(line.substr(2));
  }
  std::set<std::string> given;
  const std::vector<std::string> pitfalls = {
      "", std::string(90, 'w'), "a`c", "a`k", "a`", "`8a`2", "`^a`2", "`r1x"};
  for (const std::string& message : pitfalls) {
    for (const EntryWarning& warning : EntryWarnings('A', message)) {
      std::string text = warning.text;
      if (std::isdigit(static_cast<unsigned char>(text[0]))) text = "N" + text.substr(text.find(' '));
      if (text.starts_with("`") && text[1] != 'c') text[1] = 'x';
      given.insert(text);
    }
  }
  EXPECT_EQ(explained, given);
}

// Roff as the reader sees it: \(ga a backtick, \(*H the Theta, \& nothing.
std::string Unroffed(std::string text) {
  for (const auto& [roff, shown] :
       std::vector<std::pair<std::string, std::string>>{{"\\(ga", "`"}, {"\\(*H", "\u0398"}, {"\\&", ""}}) {
    for (std::size_t at = 0; (at = text.find(roff, at)) != std::string::npos; at += shown.size()) {
      text.replace(at, roff.size(), shown);
    }
  }
  return text;
}

// KAVRO(1)'s picture of a preview is what KAVRO writes for the three
// messages it gives (as A, B and C), with the command it gives.
TEST(ManualPages, KavrosPictureOfAPreviewIsWhatKavroWrites) {
  const std::vector<std::string> lines = LinesOf(ManualPage("KAVRO.1"));
  const auto from = std::find(lines.begin(), lines.end(), "For the messages");
  ASSERT_NE(from, lines.end());
  std::vector<std::string> messages;
  auto at = from + 1;
  for (; at != lines.end() && at->starts_with(".Ql ") && messages.size() < 3; ++at) {
    std::string message = Unroffed(at->substr(4));
    if (message.ends_with(" ,")) message.resize(message.size() - 2);
    messages.push_back(message);
    if (at + 1 != lines.end() && *(at + 1) == "and") ++at;
  }
  ASSERT_EQ(messages.size(), 3u);
  ASSERT_TRUE(at != lines.end() && at->starts_with(".Ql KAVRO --preview a b c | more")) << *at;
  std::string picture;
  while (at != lines.end() && !at->starts_with(".Bd -literal")) ++at;
  ASSERT_TRUE(at != lines.end()) << "no picture follows";
  for (++at; at != lines.end() && *at != ".Ed"; ++at) picture += Unroffed(*at) + "\n";
  ScratchDir dir;
  SetFileBytes("KAVRO.DAT", test_support::TextRecords(messages, test_support::Layout::kLastEndsFile));
  const ShellRun run = RunShell("KAVRO --preview a b c | cat > PREVIEW.TXT");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(FileBytes("PREVIEW.TXT"), picture);
}

}  // namespace
