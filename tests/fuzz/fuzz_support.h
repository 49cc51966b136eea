// Helpers shared by the fuzz targets: a scratch directory for the database file the reader
// opens, and the checks every decoded subsection must pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "database/database_file.h"
#include "database/help_types.h"

// What the reader's database routines work on, kept by each target for the whole run.
struct ReaderData {
  ProgramPath path;
  RecordBuffer buffer;
  Byte title[kTitleWidth];
  SubsectionDirectory directory;
  TextBuffer text;
  LinkTable links;
};

// A private directory (in /dev/shm when there is one), made on first use, removed at exit.
const std::string& ScratchDirectory();

// Writes size bytes as the file name in the scratch directory; returns its full name.
std::string WriteScratchFile(const char* name, const std::uint8_t* data, std::size_t size);

// Makes the scratch directory the program's directory of a fresh in-memory platform.
void UseScratchAsProgramDirectory();

// Aborts, naming the broken rule, unless text and links are what the rest of the reader relies
// on: counts within storage, every reference on a line that exists, the table ordered by line
// and column.
void CheckDecoded(const TextBuffer& text, const LinkTable& links);
