// The sysop's manual must read on an 80-column DOS screen as well as in a
// modern terminal, and must keep covering what the programs can tell a
// sysop.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string Manual() {
  std::ifstream in(KAVRO_DOC_FILE, std::ios::binary);
  EXPECT_TRUE(in) << KAVRO_DOC_FILE;
  return std::string(std::istreambuf_iterator<char>(in), {});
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
      // The start-up: the line after the change of directory, and its Linux forms.
      "CD\\BBS\\LORD\r\n    KAVRO\r\n",
      "WorkingDirectory=",
      "cmake --install",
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

}  // namespace
