#ifndef KAVRO_COMMON_CONSOLE_FIELD_PARSER_H_
#define KAVRO_COMMON_CONSOLE_FIELD_PARSER_H_

#include <optional>
#include <string>
#include <string_view>

// The two kinds of typed field. A line holds exactly one field; anything
// more, or anything that is not a field of the kind, is refused so that the
// console can ask again.

// A text field: blanks before it skipped; either a quoted text (the closing
// quote optional, only blanks after it) or the text up to the end of the
// line with trailing spaces cut, in which a comma is refused. A blank line
// gives the empty text.
std::optional<std::string> ParseTextField(std::string_view line);
// Why ParseTextField refused the line, in words for someone who wrote it.
std::string_view TextFieldRefusal(std::string_view line);

struct NumberField {
  enum class Status { kValue, kRefused, kOverflow };
  Status status = Status::kRefused;
  float value = 0;  // meaningful with kValue only
};

// A number field: an optional sign, digits with at most one point, and an
// optional exponent of E or D (either case) with an optional sign and at
// least one digit. Spaces and tabs anywhere in it are skipped ("1 2" is 12).
// A blank line gives 0. The value is rounded to single precision; one too
// large for it is kOverflow, one too small becomes 0. Type marks (12!) and
// &H/&O forms are refused.
NumberField ParseNumberField(std::string_view line);
// Why ParseNumberField refused the line (not for kOverflow).
std::string_view NumberFieldRefusal(std::string_view line);

#endif  // KAVRO_COMMON_CONSOLE_FIELD_PARSER_H_
