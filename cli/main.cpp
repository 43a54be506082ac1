/*
 * Passes the arguments after the program name to RunCli and returns its status.
 */
#include <iostream>

#include "cli/Cli.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return wayfind::cli::RunCli(args, std::cout, std::cerr);
}
