#ifndef KAVRO_COMMON_WINDOWS_CONSOLE_CONSOLE_STREAMS_H_
#define KAVRO_COMMON_WINDOWS_CONSOLE_CONSOLE_STREAMS_H_

#include <windows.h>

#include <functional>
#include <string_view>

#include "common/console/keys.h"

// The standard streams on Windows, as the program's wiring asks about them.

// Whether the handle is a console's (its screen buffer, or its input).
bool IsConsole(HANDLE handle);

// Whether the two handles write to one place, where a line written to both
// would stand there twice: one object (`2>&1`, into a file, a pipe or NUL
// alike), or one file on disk opened twice (`>log 2>>log`).
bool SameOutput(HANDLE a, HANDLE b);

// Whether the handle is a file on disk (a log that `>>` appends to), not a
// console, a pipe or a device such as NUL.
bool IsDiskFile(HANDLE handle);

// UTF-8 text to a console with WriteConsoleW, in UTF-16, which shows every
// character whatever the console's code page (a folder named in Cyrillic
// as it is), each line feed with the console's own line end before it
// (its cursor back to the left). False where nothing was written: the
// handle is no console, or the text no UTF-8 the system converts.
bool WriteConsoleText(HANDLE console, std::string_view text);

// A standard handle that whoever started the program left invalid (or
// none) becomes NUL, so that no handle value the program opens later is
// ever taken for it. (The C runtime already keeps its own descriptor of it
// closed: reads end the input, writes go nowhere.)
void SecureStandardStreams();

// Typed answers from the console in its own line mode, while the output
// goes elsewhere: the characters in code page 437 for the run, Ctrl+C and
// Ctrl+Break to onBreak (which must be safe on the system's thread); the
// code page put back at the end, a crash included.
class ConsoleLineInput {
 public:
  explicit ConsoleLineInput(void (*onBreak)());
  ~ConsoleLineInput();
  ConsoleLineInput(const ConsoleLineInput&) = delete;
  ConsoleLineInput& operator=(const ConsoleLineInput&) = delete;

  // Takes the next key with `next` (which reads the console's lines) on
  // the thread that made this. Ctrl+C or Ctrl+Break meanwhile, once
  // onBreak has run, cuts short the console's read of a line, which a
  // console may go on with until Enter (Wine's does); nothing but that read
  // is ever cut short, no file's.
  KeyEvent NextKey(const std::function<KeyEvent()>& next);
};

#endif  // KAVRO_COMMON_WINDOWS_CONSOLE_CONSOLE_STREAMS_H_
