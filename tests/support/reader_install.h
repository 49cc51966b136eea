// A copy of the reader with a database beside it, for the end-to-end tests: a copy rather than a
// link, since the reader finds its database beside its real file.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// Copies reader into directory (made if need be) and builds source there as zor.#h# with the
// tool. Returns the copy's path, or an empty path when the database could not be built.
inline std::filesystem::path InstallReader(const std::filesystem::path& directory,
                                           const char* reader, const char* tool,
                                           const char* source) {
  std::filesystem::create_directories(directory);
  const std::filesystem::path copy = directory / "ovrin";
  std::filesystem::copy_file(reader, copy);
  const std::string command = std::string("'") + tool + "' build '" + source + "' -o '" +
                              (directory / "zor.#h#").string() + "'";
  if (std::system(command.c_str()) != 0) return {};
  return copy;
}
