// Writes help databases in the reader's file format: for ovrin-db and for test fixtures.
// Unlike the reader this allocates freely.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "database/help_types.h"

// A reference inside a line: its chain starts at column (1-based, in the line's text as given,
// before any centring) and is length characters long.
struct WriterLink {
  int target = 0;
  int length = 0;
  int column = 1;
};

struct WriterLine {
  std::string text;  // code page 866 bytes, at most 78 columns
  bool centred = false;
  bool block = false;  // a line of the additional-information block
  std::vector<WriterLink> links;
};

struct WriterSubsection {
  int number = 0;     // 1 to 4096
  std::string title;  // code page 866
  std::vector<WriterLine> lines;
  std::string raw;  // when not empty: the stream's bytes exactly as given, lines ignored
  long start = -1;  // file offset of the stream's first byte; -1: the next free byte
};

// A directory entry written as given, over the one the layout made (a position of 2048, a
// record past the end of the file, ...).
struct WriterEntry {
  int number = 0;  // 1 to the number of entries written
  int record = 0;
  int position = 0;
};

struct WriterDatabase {
  std::string title;  // up to 32 characters, blank padded
  int count = -1;     // N; -1: the highest subsection number. The directory holds at least
                      // N entries and at least one for each subsection.
  std::vector<WriterSubsection> subsections;  // numbers without one have no text (record 0)
  std::vector<WriterEntry> entries;
};

// A subsection or database the format cannot hold (a byte that would read as a code, a stream
// placed over another, ...).
struct WriterError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The byte stream of one subsection: title, FCh, the lines with their codes, FFh. Runs of 2 to
// 12 blanks become blank-run codes.
std::string EncodeStream(const WriterSubsection& subsection);

// The whole file: header, directory and streams, padded to whole records.
std::string BuildDatabase(const WriterDatabase& database);

// BuildDatabase into a file; throws WriterError if it cannot be written.
void WriteDatabaseFile(const WriterDatabase& database, const std::string& path);
