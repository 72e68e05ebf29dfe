/*
 * Runs RunConfigProgram through RunProgram, whose result becomes the exit code.
 */
#include "common/program/program.h"
#include "config/config_program.h"

int main(int argc, char** argv) { return RunProgram("KAVROCFG", argc, argv, RunConfigProgram); }
