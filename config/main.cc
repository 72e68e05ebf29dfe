#include "common/program/program.h"
#include "config/config_program.h"

int main() { return RunProgram("KAVROCFG", RunConfigProgram); }
