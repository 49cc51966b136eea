// Writes the generated benchmark databases and lists the key session, for the terminal runs of
// bench/run: ovrin-bench-db viewer FILE | maximal FILE | keys.
#include <cstdio>
#include <cstring>
#include <exception>

#include "bench_databases.h"

int main(int argc, char** argv) {
  try {
    if (argc == 3 && std::strcmp(argv[1], "viewer") == 0) {
      WriteDatabaseFile(ViewerDatabase(), argv[2]);
      return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "maximal") == 0) {
      WriteDatabaseFile(MaximalDatabase(), argv[2]);
      return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "keys") == 0) {
      for (const SessionKey& key : SessionKeys())
        std::printf("%s\n", key.tmux_name);
      return 0;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ovrin-bench-db: %s\n", error.what());
    return 1;
  }
  std::fprintf(stderr, "usage: ovrin-bench-db viewer FILE | maximal FILE | keys\n");
  return 2;
}
