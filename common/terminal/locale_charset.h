#ifndef KAVRO_COMMON_TERMINAL_LOCALE_CHARSET_H_
#define KAVRO_COMMON_TERMINAL_LOCALE_CHARSET_H_

#include <optional>
#include <string_view>

#include "common/plain/charset.h"

// The character sets of a POSIX system's locales, as its converter (iconv)
// tells them.

// Whether the C library's converters tell the codesets other than UTF-8,
// code page 437 and ASCII (which the programs know themselves). Not in a
// program that carries its C library (linked statically: the 32-bit ARM
// package's, cmake/arm-linux-gnueabi.cmake): its converters are modules
// that only the shared C library can load (glibc's static dlopen of one
// crashes on ARM), so there such a codeset shows the ASCII look-alikes of
// the PC's characters and takes ASCII keys, as one no converter knows.
#ifdef KAVRO_STATIC_C_LIBRARY
inline constexpr bool kConvertersTellCodesets = false;
#else
inline constexpr bool kConvertersTellCodesets = true;
#endif

// For a codeset name as nl_langinfo(CODESET) gives it ("UTF-8", "IBM437",
// "ISO-8859-1", "ANSI_X3.4-1968").
Charset CharsetForCodeset(std::string_view codeset);

// The character set that a locale's name says by itself, if it does:
// "C.UTF-8" and "en_GB.utf8" say UTF-8, "C" and "POSIX" ASCII.
std::optional<Charset> CharsetForLocaleName(std::string_view name);

// For the locale that the environment names for characters (LC_ALL,
// LC_CTYPE, LANG, the first one set), found on first use and kept for the
// rest of the run. Where the name says the character set, that is taken
// without loading the locale (as terminal multiplexers do); otherwise the
// locale's own codeset, through the converter (building its tables takes
// a few hundred conversions).
const Charset& LocaleCharset();

#endif  // KAVRO_COMMON_TERMINAL_LOCALE_CHARSET_H_
