#ifndef KAVRO_COMMON_CONSOLE_SHOWN_TEXT_H_
#define KAVRO_COMMON_CONSOLE_SHOWN_TEXT_H_

#include <string>
#include <string_view>

// Text from outside the program (a directory named on the command line, a
// file's name, the current directory's) as a message shows it on a
// terminal or in a log: every control byte, and every byte that is no
// UTF-8 (a terminal could take it for one of the 8-bit controls), as a
// backslash and three octal digits ("\033" for ESC), so that no name can
// move, recolour or retitle the sysop's terminal or split a log's line.
// Printable characters, UTF-8 ones beyond ASCII too (a folder named in
// Cyrillic), stay as they are.
std::string ShownText(std::string_view bytes);

#endif  // KAVRO_COMMON_CONSOLE_SHOWN_TEXT_H_
