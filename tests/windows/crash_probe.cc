// A program for the tests of the console's way back: it takes the console
// as KAVROCFG does, shows a screen, and then fails as no program of ours
// should, its way chosen by its argument: "crash" raises an exception that
// nothing handles, "throw" throws what nothing catches (std::terminate).

#include <windows.h>

#include <cwchar>

#include "common/program/program.h"

int wmain(int argc, wchar_t** argv) {
  // The probe takes its own argument; RunProgram is given none.
  const bool crash = argc > 1 && std::wcscmp(argv[1], L"crash") == 0;
  const wchar_t* const programOnly[] = {argv[0]};
  static constexpr ProgramDescription kProbe = {.name = "PROBE", .moduleName = "PROBE", .showsCursor = true};
  return RunProgram(kProbe, 1, programOnly, [crash](TextConsole& console, const CommandLine&) {
    console.ClearScreen();
    console.SetColor(14);
    console.WriteLine("about to fail");
    console.Present();
    ::Sleep(300);
    if (crash) ::RaiseException(0xE0000001, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    throw 42;
  });
}
