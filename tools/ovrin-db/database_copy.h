// The reader's own decoder run over any database file: the reader opens its database by
// directory, so the bytes are copied under the reader's name into a private directory.
#pragma once

#include <string>

#include "database/help_types.h"
#include "ovrin-db/database_scan.h"

// A private copy of a database, opened for the decoder; removed with the object.
struct DatabaseCopy {
  std::string directory;  // ends with '/'
  bool made = false;
  DatabaseCopy() = default;
  DatabaseCopy(const DatabaseCopy&) = delete;
  DatabaseCopy& operator=(const DatabaseCopy&) = delete;
  ~DatabaseCopy();
};

// Writes bytes into a fresh copy and opens it as the database; on failure returns false with
// the reason.
bool OpenDatabaseCopy(const std::string& bytes, DatabaseCopy& copy, std::string& reason);

// Decodes a subsection of the open copy. Only for a subsection the scan found readable, whose
// stream lies whole in the file: then no read can fail.
void DecodeScannedSubsection(const ScannedSubsection& subsection, TextBuffer& text,
                             LinkTable& links);
