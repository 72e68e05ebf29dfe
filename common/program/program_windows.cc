// RunProgram on Windows: plain I/O for redirected streams.

#include <fcntl.h>
#include <io.h>
#include <unistd.h>

#include "common/program/program.h"
#include "common/program/steady_clock.h"
#include "common/terminal/plain_io.h"

namespace {

// Redirected streams on Windows are UTF-8: each byte goes out as its glyph,
// and answers that are not UTF-8 are taken as code page 437 bytes.
const Charset& RedirectedCharset() {
  static const Charset utf8 = Charset::Utf8();
  return utf8;
}

int RunPlain(std::string_view moduleName, const std::function<void(TextConsole&)>& body) {
  PlainKeys keys(STDIN_FILENO, false, nullptr, nullptr, &RedirectedCharset);
  PlainDisplay display(STDOUT_FILENO, &RedirectedCharset);
  SteadyClock clock;
  TextConsole console(display, keys, clock);
  RunBody(moduleName, console, {[&] { console.Present(); }, false, nullptr}, body);
  return 0;
}

}  // namespace

int RunProgram(std::string_view moduleName, const std::function<void(TextConsole&)>& body) {
  // The bytes as they are: the C runtime's text mode would make the
  // report's CR LF into CR CR LF and take Ctrl+Z in an answer for the end.
  ::_setmode(STDIN_FILENO, _O_BINARY);
  ::_setmode(STDOUT_FILENO, _O_BINARY);
  return RunPlain(moduleName, body);
}
