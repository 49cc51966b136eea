// How the tool ends, on every system: the platform functions the database reading code ends the
// process with, with no terminal to give back and failures reported as ovrin-db's own.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "display/platform.h"

void ExitProcess(int status) {
  std::cout.flush();
  std::exit(status);
}

void FailIo(const char* operation, const char* file, int error, const char* reason) {
  std::cout.flush();
  std::fprintf(stderr, "ovrin-db: %s %s: %s\n", operation, file,
               error != 0 ? std::strerror(error) : reason);
  std::exit(1);
}
