// Helpers shared by the fuzz targets: a scratch file for the database the reader's routines
// open, and the checks every decoded subsection must pass.
#pragma once

#include <cstddef>
#include <cstdint>

#include "database/database_file.h"
#include "database/help_types.h"

// What the reader's database routines work on, kept by each target for the whole run.
struct ReaderData {
  RecordBuffer buffer;
  Byte title[kTitleWidth];
  SubsectionDirectory directory;
  TextBuffer text;
  LinkTable links;
};

// Writes size bytes as the database file in a private directory (in /dev/shm when there is one,
// removed at exit) and opens it, on a fresh in-memory platform, for the reader's routines;
// aborts if that cannot be done.
void OpenScratchDatabase(const std::uint8_t* data, std::size_t size);

// Aborts, naming the broken rule, unless text and links are what the rest of the reader relies
// on: counts within storage, every reference on a line that exists, the table ordered by line
// and column.
void CheckDecoded(const TextBuffer& text, const LinkTable& links);
