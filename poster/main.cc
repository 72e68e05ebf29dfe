#include "common/program/program.h"
#include "poster/posting_run.h"

int main() { return RunProgram("KAVRO   ", RunPoster); }
