// The start of ovrin-db and the program file's path, on POSIX.
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstring>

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
