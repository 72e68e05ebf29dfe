#include "common/program/program.h"
#include "config/config_program.h"

// On Windows the command line in UTF-16 (wmain, linked with -municode).
#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return RunProgram("KAVROCFG", argc, argv, RunConfigProgram); }
#else
int main(int argc, char** argv) { return RunProgram("KAVROCFG", argc, argv, RunConfigProgram); }
#endif
