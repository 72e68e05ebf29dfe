// The version resource of KAVRO.EXE and KAVROCFG.EXE as Explorer's
// Properties, Details reads it (GetFileVersionInfoW, VerQueryValueW): the
// product, each program's own description, the project's version, the
// one --version prints as well, and LICENSE's copyright line.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "tests/support/windows/program_runs.h"

namespace {

using namespace test_support;

struct VersionResource {
  VS_FIXEDFILEINFO fixed{};
  std::map<std::string, std::string> strings;  // the first translation's, as UTF-8
};

// Gives nullopt when the block, its fixed part or its translation can't be read. A missing string
// is no failure here: its name is just left out of the map.
std::optional<VersionResource> ReadVersionResource(const std::wstring& file) {
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return std::nullopt;
  std::vector<char> block(size);
  if (!::GetFileVersionInfoW(file.c_str(), 0, size, block.data())) return std::nullopt;
  VersionResource resource;
  void* value = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(block.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO))
    return std::nullopt;
  resource.fixed = *static_cast<const VS_FIXEDFILEINFO*>(value);
  if (!::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length) || length < 4)
    return std::nullopt;
  const WORD* translation = static_cast<const WORD*>(value);
  wchar_t table[64];
  // Language 0x0409 with code page 0x04B0 gives \StringFileInfo\040904b0\, to which each name is
  // appended. The zero padding matters, as the table's name is eight hex digits.
  std::swprintf(table, 64, L"\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);
  for (const char* name : {"CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
                           "OriginalFilename", "ProductName", "ProductVersion"}) {
    const std::wstring query = table + std::wstring(name, name + std::char_traits<char>::length(name));
    // A length of 0 must not get past this test, or the unsigned length - 1 below would wrap
    // round.
    if (::VerQueryValueW(block.data(), query.c_str(), &value, &length) && length > 0) {
      // The length counts the terminating NUL.
      resource.strings[name] = Utf8(std::wstring_view(static_cast<const wchar_t*>(value), length - 1));
    }
  }
  return resource;
}

// LICENSE's "Copyright (c) ..." line.
std::string LicenseCopyright() {
  // If the file can't be opened, the first getline fails and the result is empty, which the test's
  // assertion catches.
  std::ifstream license(KAVRO_LICENSE_FILE);
  std::string line;
  while (std::getline(license, line)) {
    if (line.starts_with("Copyright (c) ")) return line;
  }
  return "";
}

TEST(VersionResource, EachProgramCarriesTheProductItsDescriptionTheVersionAndTheCopyright) {
  const std::string version = KAVRO_PROJECT_VERSION;
  unsigned major = 0, minor = 0, patch = 0, tweak = 0;
  // Two parts are enough; those not given stay 0, so "1.2" is checked as 1.2.0.0.
  ASSERT_GE(std::sscanf(version.c_str(), "%u.%u.%u.%u", &major, &minor, &patch, &tweak), 2) << version;
  const std::string copyright = LicenseCopyright();
  ASSERT_FALSE(copyright.empty()) << "LICENSE names no holder";
  ScratchDir dir;
  std::map<std::string, std::string> descriptions;
  for (const auto& [program, name] :
       {std::pair{KAVRO_BINARY, "KAVRO"}, std::pair{KAVROCFG_BINARY, "KAVROCFG"}}) {
    SCOPED_TRACE(name);
    const std::optional<VersionResource> resource = ReadVersionResource(WindowsPath(program));
    ASSERT_TRUE(resource.has_value()) << "no version resource";
    const VS_FIXEDFILEINFO& fixed = resource->fixed;
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    // Each half holds two 16-bit parts: 1.2 becomes 0x00010002.
    EXPECT_EQ(fixed.dwFileVersionMS, major << 16 | minor);
    EXPECT_EQ(fixed.dwFileVersionLS, patch << 16 | tweak);
    EXPECT_EQ(fixed.dwProductVersionMS, fixed.dwFileVersionMS);
    EXPECT_EQ(fixed.dwProductVersionLS, fixed.dwFileVersionLS);
    EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_APP));
    // A copy that isn't const, because operator[] inserts an empty string for a missing name,
    // which then fails its check below.
    std::map<std::string, std::string> strings = resource->strings;
    EXPECT_EQ(strings["ProductName"], "KAVRO");
    EXPECT_EQ(strings["CompanyName"], "The KAVRO project");
    EXPECT_EQ(strings["FileVersion"], version);
    EXPECT_EQ(strings["ProductVersion"], version);
    EXPECT_EQ(strings["InternalName"], name);
    EXPECT_EQ(strings["OriginalFilename"], std::string(name) + ".EXE");
    EXPECT_EQ(strings["LegalCopyright"], copyright);
    EXPECT_NE(strings["FileDescription"].find("KAVRO"), std::string::npos) << strings["FileDescription"];
    descriptions[name] = strings["FileDescription"];
    // The version that the program itself says.
    const WindowsRun run = RunRedirectedWith(program, "--version", dir.path(), "");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.output, std::string(name) + " " + strings["FileVersion"] + "\r\n");
  }
  // "KAVRO" is also found within "KAVROCFG", so the search in the loop can't tell one description
  // from the other.
  EXPECT_NE(descriptions["KAVRO"], descriptions["KAVROCFG"]) << "each program says what it is";
}

}  // namespace
