// ovrin-db: compiles, dumps, checks and decompiles help databases of the reader.
#include <iostream>

#include "ovrin-db/commands.h"

int main(int argc, char** argv) {
  Arguments args(argv + 1, argv + argc);
  int status = RunTool(args, std::cout, std::cerr);
  std::cout.flush();
  return status;
}
