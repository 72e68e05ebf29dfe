#ifndef KAVRO_COMMON_TERMINAL_LOCALE_CHARSET_H_
#define KAVRO_COMMON_TERMINAL_LOCALE_CHARSET_H_

#include <string_view>

#include "common/plain/charset.h"

// The character sets of a POSIX system's locales, as its converter (iconv)
// tells them.

// For a codeset name as nl_langinfo(CODESET) gives it ("UTF-8", "IBM437",
// "ISO-8859-1", "ANSI_X3.4-1968").
Charset CharsetForCodeset(std::string_view codeset);

// For the character set of the locale the environment names, found on
// first use (building its tables takes a few hundred conversions) and kept
// for the rest of the run.
const Charset& LocaleCharset();

#endif  // KAVRO_COMMON_TERMINAL_LOCALE_CHARSET_H_
