#include "common/program/program.h"
#include "config/config_program.h"

namespace {

constexpr ProgramDescription kConfig = {
    .name = "KAVROCFG",
    .moduleName = "KAVROCFG",
    .about =
        "Writes the seven news messages that KAVRO posts, the chance it posts\n"
        "with, and the sysop's name into the game directory's data files.\n",
    .options = {},
    .closing =
        "\n"
        "With standard input not a terminal each line is one typed answer and the\n"
        "first-run guide is not shown.\n"
        "Exit status: 0 at the end; 1 after a failure report or when a piped\n"
        "answer is refused; 2 for a usage error.\n",
    .showsCursor = true,
    // A person is using it: the failure report waits for their key.
    .reportKeyWaitSeconds = std::nullopt,
};

void Run(TextConsole& console, const CommandLine&) { RunConfigProgram(console); }

}  // namespace

// On Windows the command line in UTF-16 (wmain, linked with -municode).
#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return RunProgram(kConfig, argc, argv, Run); }
#else
int main(int argc, char** argv) { return RunProgram(kConfig, argc, argv, Run); }
#endif
