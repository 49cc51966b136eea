// ovrin-db: compiles, dumps, checks and decompiles help databases of the reader.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "ovrin-db/commands.h"
#include "ovrin-db/tool_platform.h"

int main(int argc, char** argv) {
  const Arguments args = StartTool(argc, argv);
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
