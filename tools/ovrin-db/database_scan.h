// Reading a database file's bytes without the reader's I/O: the header, the directory and each
// subsection's stream as stored (before centring and block layout), read with the decoder's own
// ReadStream, with every problem of the format found on the way. Every stream is read alongside
// the others, record after record, and readings that have come to the same line of the file go
// on as one: however many entries name one stream, or wherever inside another they begin, the
// file is read about once, and no more is kept of a stream than the reader can show (the rest
// counted). The scan never reads past the last record a directory entry can name and never ends
// the process; decoding a subsection it found readable goes through the reader's I/O.
#pragma once

#include <bitset>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "database/help_types.h"
#include "ovrin-db/diagnostics.h"

// At most this many warnings about the lines of one subsection are listed; the rest are counted.
inline constexpr int kLineWarningsListed = 20;

struct ScannedSubsection {
  int number = 0;
  int record = 0;
  int position = 0;
  bool has_text = false;  // record other than 0
  bool readable = false;  // has text and its whole stream lies in the file
  long offset = 0;        // of the first byte
  long end = 0;           // one past the FFh, or the file's readable size
  std::string title;      // first 78 title bytes
  int title_length = 0;   // all title bytes
  // Every line the stream ends, of each kind, and the references on them.
  int main_lines = 0;
  int block_lines = 0;
  int links = 0;
  int block_links = 0;
  // Of the lines the reader can keep (the first 218 main, the first 16 additional): which are
  // marked centred.
  std::bitset<kMaxLines> main_centred;
  std::bitset<kMaxBlockLines> block_centred;
  std::vector<std::int16_t> targets;  // of the first 256 references on ended lines
  bool unfinished_line = false;       // bytes between the last FCh and FFh
};

struct ScannedDatabase {
  long size = 0;                               // bytes in the file
  long readable = 0;                           // bytes in whole records, up to record 32767
  std::string title;                           // the 32 header bytes
  int count = 0;                               // N as stored (16-bit signed)
  int entries = 0;                             // directory entries read: N within 0 to 4096
  std::vector<ScannedSubsection> subsections;  // [k] for subsection k; [0] unused
};

// What the scan reads: bytes in memory, or an open file (fd 0 or more) of size bytes.
struct DatabaseBytes {
  std::string_view bytes;
  int fd = -1;
  long size = 0;
};

// The message for a file that cannot be a database: one that looks like a text, and any other.
inline constexpr char kNotADatabase[] =
    "not a help database (is it a source? build it with ovrin-db build)";
inline constexpr char kNotADatabaseNorText[] = "not a help database";

// Scans bytes as a database; problems go to diagnostics with file as their place and the
// subsection concerned. Returns false if the header or directory cannot be read at all (then
// no subsection is scanned).
bool ScanDatabase(const std::string& file, const DatabaseBytes& bytes, ScannedDatabase& database,
                  DiagnosticList& diagnostics);
bool ScanDatabase(const std::string& file, std::string_view bytes, ScannedDatabase& database,
                  DiagnosticList& diagnostics);

// Opens file (a regular file only) and scans it for the subcommand command, printing the
// scan's errors on err (and its warnings when with_warnings); a file that cannot be opened is
// reported there as well. Returns 0 when the header and directory could be scanned, else the
// exit status: kExitUsage when the file cannot be opened or read, kExitFailed when it is no
// database. errors receives the number of errors found.
int ReadAndScanDatabase(const std::string& command, const std::string& file, bool with_warnings,
                        ScannedDatabase& database, int& errors, std::ostream& err);

// Opens file, read and scanned before, for the reader's decoder, in place of the database
// opened before; on failure returns false with the reason.
bool OpenScannedDatabase(const std::string& file, std::string& reason);

// Decodes a subsection of the database opened last. Only for a subsection the scan found
// readable, whose stream lies whole in the file: then no read can fail.
void DecodeScannedSubsection(const ScannedSubsection& subsection, TextBuffer& text,
                             LinkTable& links);
