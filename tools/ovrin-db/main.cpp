// ovrin-db: compiles, dumps, checks and decompiles help databases of the reader.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "ovrin-db/commands.h"

int main(int argc, char** argv) {
  // A full file system, a file size limit or a closed pipe is a write error to report, not a
  // signal to die of with a half-written file.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  Arguments args(argv + 1, argv + argc);
  int status = RunTool(args, std::cout, std::cerr);
  std::cout.flush();
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0 || !std::cout;
  if (failed) {
    const int error = errno;
    ReportWriteFailure("standard output", error != 0 ? std::strerror(error) : "write error",
                       std::cerr);
    if (status == kExitOk || status == kExitFailed) status = kExitUsage;
  }
  return status;
}
