/*
 * RunTool's result becomes the process exit status.
 */
#include <iostream>

#include "sqtool/Commands.h"

int main(int argc, char** argv) {
  // Skips argv[0], the program name.
  sqtool::Args args(argv + 1, argv + argc);
  return sqtool::RunTool(args, std::cout, std::cerr);
}
