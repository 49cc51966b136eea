// The help database file: where it is, opening it, its header and its directory, and the
// reading of its fixed 2048-byte records.
#pragma once

#include <cstdint>

#include "database/database_format.h"
#include "database/help_types.h"

// The one buffer through which every record of the database is read, with the record it holds
// (set by ReadRecord). A buffer made empty (RecordBuffer{}, or zeroed) holds none.
struct RecordBuffer {
  Byte bytes[kRecordSize];  // bytes[0] is the record's first byte (position 1)
  std::int16_t record;      // 0 = none
  std::uint32_t opening;    // of the database opened as the opening-th, counted from 1
};

// Room for the longest path the system can open, plus the database name.
inline constexpr int kPathCapacity = 4096 + 16;

// The program's directory (text[0] .. text[length - 1], ending with '/') and, after
// OpenDatabase, the database name behind it.
struct ProgramPath {
  std::int16_t length;  // of the directory
  Byte text[kPathCapacity];
};

// Fills path with the directory of the program file; length -1 when its path cannot be had.
void LocateProgramDirectory(ProgramPath& path);

// Opens directory + "zor.#h#" for reading; status := -1 if it cannot be opened, else unchanged.
void OpenDatabase(ProgramPath& path, std::int16_t& status);

// Opens the database file name (any path) for reading in place of the one open before;
// status := -1 if it cannot be opened or is not a regular file, else unchanged. errno says why:
// EISDIR for a directory, EINVAL for any other file that is not a regular one.
void OpenDatabaseFile(const char* name, std::int16_t& status);

// The same for a descriptor already open (a duplicate of standard input, for the tool), named
// name in messages; the descriptor is the database's from then on, or closed.
void OpenDatabaseDescriptor(int descriptor, const char* name, std::int16_t& status);

// Opens the file under the open database's name again, in place of the one open, when it would
// show (CheckDatabaseStart); otherwise the one open stays, and false. Records read before count
// as another database's after a reopening.
bool ReopenDatabaseFile();

// Why the database open now would end the reader at once, before its first screen, or null
// when it would not: the file is shorter than the header record, the directory runs past its
// end, or subsection 1 has no text or its stream starts outside the file ("not a help
// database", with the hint to build it when the file looks like a source's text). Reads no
// record into any RecordBuffer.
const char* CheckDatabaseStart();

// Reads the header and the directory: the 32 title characters, N, and entries 1 to N (up to
// 4096; later entries stay empty). A negative N counts as 0. The buffer counts as holding no
// record afterwards, so that the first decode reads afresh.
void ReadDirectory(RecordBuffer& buffer, Byte title[kTitleWidth], SubsectionDirectory& directory);

// Reads record number record (1-based) of the open database into buffer. Any failure (no such
// record, a short read) ends the program with the I/O error report.
void ReadRecord(std::int16_t record, RecordBuffer& buffer);

// Whether buffer holds record number record of the database open now.
bool HoldsRecord(const RecordBuffer& buffer, std::int16_t record);

// How many databases have been opened in this run, the one open now included: what a copy of
// the open database's contents is compared with to know that it is still that database's.
std::uint32_t DatabaseOpening();

// The size in bytes of the database open now, or -1 when it cannot be had.
long long DatabaseFileSize();

// Reads up to count bytes from offset of the database open now into bytes; returns how many it
// read (fewer only at the end of the file), or -1 when the read fails. Never ends the program.
int ReadDatabaseBytes(long long offset, Byte* bytes, int count);

// Ends the program with the I/O error report for a read of the open database.
[[noreturn]] void FailDatabaseRead(const char* reason);
