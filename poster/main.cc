#include "common/program/program.h"
#include "poster/posting_run.h"

// On Windows the command line in UTF-16 (wmain, linked with -municode).
#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return RunProgram("KAVRO   ", argc, argv, RunPoster); }
#else
int main(int argc, char** argv) { return RunProgram("KAVRO   ", argc, argv, RunPoster); }
#endif
