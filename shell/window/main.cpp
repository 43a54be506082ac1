/*
 * Passes the command line to RunApplication, whose result becomes the exit code.
 */
#include "shell/window/Application.h"

int main(int argc, char** argv) { return RunApplication(argc, argv); }
