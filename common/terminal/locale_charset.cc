#include "common/terminal/locale_charset.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "common/console/cp437.h"

namespace {

// The codeset's name in lower case, without the dashes and underscores
// that spellings of one name differ by ("UTF-8", "utf8", "IBM_437").
std::string PlainName(std::string_view codeset) {
  std::string name;
  for (char c : codeset) {
    // ASCII only, as codeset names are, and without the locale's tables.
    if (c != '-' && c != '_') name.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return name;
}

bool IsUtf8Name(std::string_view codeset) { return PlainName(codeset) == "utf8"; }

bool IsAsciiName(std::string_view codeset) {
  const std::string name = PlainName(codeset);
  return name == "ansix3.41968" || name == "ascii" || name == "usascii" || name == "646";
}

// One conversion through iconv; nullopt when the target has no such
// character or the converter does not exist.
class Converter {
 public:
  Converter(const char* to, const char* from)
      : cd_(kConvertersTellCodesets ? iconv_open(to, from) : reinterpret_cast<iconv_t>(-1)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  std::optional<std::string> Convert(std::string_view input) {
    if (!ok()) return std::nullopt;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // initial shift state
    std::string in(input);
    char buffer[32];
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t inexact = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
    if (inexact != 0 || inLeft != 0) return std::nullopt;
    if (iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) return std::nullopt;
    return std::string(buffer, static_cast<size_t>(outPtr - buffer));
  }

 private:
  iconv_t cd_;
};

bool IsCp437Name(std::string_view codeset) {
  const std::string name = PlainName(codeset);
  return name == "ibm437" || name == "cp437" || name == "437" || name == "cspc8codepage437";
}

// Whether a terminal in this character set may take the bytes as a control.
// Terminals in an 8-bit character set take 0x80-0x9F as the C1 controls;
// a code-page-437 terminal (the Linux console outside UTF-8 mode) shows
// them as letters, all but 0x9B, which it still takes as CSI.
bool HasControlByte(std::string_view bytes, bool cp437) {
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return true;
    if (cp437 ? b == 0x9B : (b >= 0x80 && b <= 0x9F)) return true;
  }
  return false;
}

}  // namespace

Charset CharsetForCodeset(std::string_view codeset) {
  const Charset utf8 = Charset::Utf8();
  if (IsUtf8Name(codeset)) return utf8;
  const bool cp437 = IsCp437Name(codeset);
  // The programs' own tables, which are the converter's where there is one.
  if (!kConvertersTellCodesets && cp437) return Charset::Cp437();
  if (!kConvertersTellCodesets && IsAsciiName(codeset)) return Charset::Ascii();

  const std::string name(codeset);
  Converter toLocal(name.c_str(), "UTF-8");
  Converter fromLocal("UTF-32LE", name.c_str());
  std::array<std::string, 256> glyphs;
  std::array<std::int16_t, 256> typed;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    typed[b] = utf8.TypedByte(byte) ? static_cast<std::int16_t>(*utf8.TypedByte(byte)) : -1;
    std::optional<std::string> local = toLocal.Convert(utf8.Glyph(byte));
    if (local && !local->empty() && !HasControlByte(*local, cp437)) {
      glyphs[b] = *local;
    } else {
      glyphs[b] = std::string(1, Cp437AsciiLookalike(byte));
    }
    if (b < 0x80) continue;
    std::optional<std::string> wide = fromLocal.Convert(std::string(1, static_cast<char>(b)));
    if (!wide || wide->size() != 4) continue;
    const auto* u = reinterpret_cast<const unsigned char*>(wide->data());
    const char32_t ch = u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<char32_t>(u[3]) << 24);
    if (auto cp = Cp437ByteOf(ch)) typed[b] = *cp;
  }
  return Charset::SingleByte(IsAsciiName(codeset), glyphs, typed);
}

std::optional<Charset> CharsetForLocaleName(std::string_view name) {
  if (name == "C" || name == "POSIX") return Charset::Ascii();
  // language[_territory][.codeset][@modifier]; a path names locale files,
  // whose codeset only they can tell.
  if (name.find('/') != std::string_view::npos) return std::nullopt;
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string_view codeset = name.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  if (IsUtf8Name(codeset)) return Charset::Utf8();
  return std::nullopt;
}

const Charset& LocaleCharset() {
  static const Charset charset = [] {
    // The locale's name as setlocale(LC_CTYPE, "") finds it; none is C.
    std::string_view name = "C";
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value != nullptr && *value != '\0') {
        name = value;
        break;
      }
    }
    if (std::optional<Charset> named = CharsetForLocaleName(name)) return *named;
    locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) return Charset::Ascii();
    std::string codeset = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    return CharsetForCodeset(codeset);
  }();
  return charset;
}
