#include "ovrin-db/database_copy.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "database/database_file.h"
#include "database/subsection_decoder.h"
#include "ovrin-db/tool_files.h"

DatabaseCopy::~DatabaseCopy() {
  if (!made) return;
  std::remove((directory + "zor.#h#").c_str());
  rmdir(directory.c_str());
}

bool OpenDatabaseCopy(const std::string& bytes, DatabaseCopy& copy, std::string& reason) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/ovrin-db-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    reason = "cannot make a temporary directory";
    return false;
  }
  copy.directory = pattern + "/";
  copy.made = true;
  if (!WriteWholeFile(copy.directory + "zor.#h#", bytes, reason)) return false;
  if (copy.directory.size() + 16 > static_cast<std::size_t>(kPathCapacity)) {
    reason = "the temporary directory's name is too long";
    return false;
  }
  ProgramPath path{};
  path.length = static_cast<std::int16_t>(copy.directory.size());
  copy.directory.copy(reinterpret_cast<char*>(path.text), copy.directory.size());
  std::int16_t status = 0;
  OpenDatabase(path, status);
  if (status != 0) {
    reason = "cannot open the copy of the database";
    return false;
  }
  return true;
}

void DecodeScannedSubsection(const ScannedSubsection& subsection, TextBuffer& text,
                             LinkTable& links) {
  RecordBuffer buffer{};
  std::int16_t record = static_cast<std::int16_t>(subsection.record);
  DecodeSubsection(record, static_cast<std::int16_t>(subsection.position), buffer, text, links);
}
