#ifndef KAVRO_COMMON_CONSOLE_NUMBER_FORMAT_H_
#define KAVRO_COMMON_CONSOLE_NUMBER_FORMAT_H_

#include <string>

// The console's number format: a sign place (space or "-"), at most seven
// significant digits, exponent form for very large or small values, and no
// ".0" after a whole number. " 2.5", " .5", "-3", " 1E+07".
std::string FormatNumber(float value);

#endif  // KAVRO_COMMON_CONSOLE_NUMBER_FORMAT_H_
