#include "common/program/program.h"
#include "poster/posting_run.h"

int main(int argc, char** argv) { return RunProgram("KAVRO   ", argc, argv, RunPoster, false); }
