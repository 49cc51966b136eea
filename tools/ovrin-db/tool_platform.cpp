// The few platform functions the database reading code calls, for a command-line tool: no
// terminal to give back, failures reported as ovrin-db's own.
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "display/platform.h"
#include "ovrin-db/tool_platform.h"

Arguments StartTool(int argc, char** argv) {
  // A full file system, a file size limit or a closed pipe is a write error to report, not a
  // signal to die of with a half-written file.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  return Arguments(argv + 1, argv + argc);
}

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
