// ovrin-scale-db: writes the hostile databases of scale_databases.h for the tests and bench/run.
//   ovrin-scale-db NAME FILE    the database NAME into FILE
//   ovrin-scale-db --list       every NAME, a tab and what it is, one a line
//   ovrin-scale-db --words NAME its absent, hidden and present words (UTF-8), one a line
#include <cstdio>
#include <fstream>
#include <string>

#include "scale/scale_databases.h"

int main(int argc, char** argv) {
  const std::string first = argc >= 2 ? argv[1] : "";
  if (argc == 2 && first == "--list") {
    for (const ScaleDatabase& database : ScaleDatabases())
      std::printf("%s\t%s\n", database.name, database.what);
    return 0;
  }
  const ScaleDatabase* database = argc == 3 ? FindScaleDatabase(argv[2]) : nullptr;
  if (first == "--words" && database != nullptr) {
    std::printf("%s\n%s\n%s\n", database->absent, database->hidden, database->present);
    return 0;
  }
  database = argc == 3 ? FindScaleDatabase(first) : nullptr;
  if (database == nullptr) {
    std::fprintf(stderr, "usage: ovrin-scale-db NAME FILE | --list | --words NAME\n");
    return 2;
  }
  const std::string bytes = database->bytes();
  std::ofstream out(argv[2], std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "ovrin-scale-db: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
