#ifndef KAVRO_TESTS_FAULT_REPORTS_H_
#define KAVRO_TESTS_FAULT_REPORTS_H_

// The failure report and the failure's one line as the fault suite reads
// them from the programs' plain output, where every line ends in LF.

#include <gtest/gtest.h>

#include <string>

#include "tests/fault/game_files.h"

// Whether the output ends with the report: an empty line, the message,
// the module, the address XXXX:XXXX, a line end; nothing after it, since
// no terminal waits for a key.
testing::AssertionResult EndsWithReport(const std::string& output, const std::string& message,
                                        Program program);

// Whether the text ends with the failure's one line, which standard error
// gets and which stands in the report's place where standard output is the
// same place: the program, the cause (`cause`, or nothing) and the report
// as one line; with `dated`, the local date and time before it.
testing::AssertionResult EndsWithCauseLine(const std::string& text, Program program, const char* cause,
                                           const std::string& message, bool dated = false);

// How often the report's message with its module stands in the text.
int ReportsIn(const std::string& text, const std::string& message, Program program);

#endif  // KAVRO_TESTS_FAULT_REPORTS_H_
