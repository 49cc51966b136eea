// The few platform functions the database reading code calls, for a command-line tool: no
// terminal to give back, failures reported as ovrin-db's own.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "display/platform.h"

int ProgramFilePath(char* buffer, int capacity) {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length < 0 || length > capacity) return -1;
  std::memcpy(buffer, path, static_cast<std::size_t>(length));
  return static_cast<int>(length);
}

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
