// Decoding a subsection's byte stream into its title, lines and references; and the reading of
// a stream as stored, which the decoder builds on and ovrin-db's scan shares.
#pragma once

#include <cstdint>

#include "database/database_file.h"
#include "database/help_types.h"

// Decodes the stream that starts position bytes into record (both from a DirectoryEntry) into
// text and links, reading the records that buffer does not hold. record is advanced as the
// stream crosses record boundaries. Storage is never overrun: lines, references and block
// entries beyond capacity are dropped, and so are the references of dropped lines. A record
// below 1, a position outside 0 to 2048 or a record that cannot be read ends the program with
// the I/O error report.
void DecodeSubsection(std::int16_t& record, std::int16_t position, RecordBuffer& buffer,
                      TextBuffer& text, LinkTable& links);

// The same, but read only as far as anything of the stream can be shown: up to the end of the
// 218th main line at most. For a stream known to lie whole in the file, since the rest is not
// read (ovrin-db, which has scanned it before, reads each subsection so).
void DecodeShownPart(std::int16_t& record, std::int16_t position, RecordBuffer& buffer,
                     TextBuffer& text, LinkTable& links);

// How far a centred line's characters, and its references, move on the screen: its text, from
// the first to the last non-blank column of the stored line (blank padded), goes to the middle
// of the 78 columns. 0 for a line of blanks.
int CentringShift(const TextLine& line);

// The separator line of the subsection decoded last (the line before its additional-information
// block), or 0 when it has none.
int LastSeparatorLine();

// A reference as stored.
struct StreamLink {
  std::int16_t target;
  std::int8_t length;  // the length byte, signed
  int column;          // the column after the last one filled or skipped, before any centring
};

// What ReadStream stops at.
enum class StreamEvent {
  kRecordEnd,  // every byte of the record is used: give the next one
  kTitleEnd,   // the title is in line
  kLink,       // a reference, in link
  kLineEnd,    // a line is in line
  kStreamEnd,  // FFh; what the unfinished line holds stays in line
};

// A stream being read, over records the caller gives it one after the other: the title and
// each line as stored (columns filled or skipped, marks), before centring and block layout.
struct StreamReader {
  const Byte* bytes;  // the record being read, kRecordSize bytes
  int position;       // bytes of it used, 0 to 2048
  TextLine line;      // the title or line being read: columns 1 to column, blank padded
  int column;         // columns filled or skipped, 0 to 78
  int dropped;        // characters past column 78
  bool centred;       // the line's marks
  bool block;
  StreamLink link;      // the reference read last
  bool in_title;        // until the first FCh only FCh is a code
  bool line_ended;      // the next read begins a new line
  int reference_state;  // 0 = none; 1 to 3 = that data byte of a reference comes next
  Byte target_low;
};

// Starts reading the stream that begins position bytes (0 to 2048) into the record bytes.
void StartStream(StreamReader& reader, const Byte* bytes, int position);

// Reads on to the next event. At kRecordEnd set bytes to the next record and position to 0
// before reading on; after kStreamEnd there is nothing more.
StreamEvent ReadStream(StreamReader& reader);

// The line being read (or the title) as the decoder puts it into the text (78 characters):
// centred into spare when so marked, else the line as read, from column 1 and blank padded.
// shift: how far its characters moved.
const Byte* LayOutLine(const StreamReader& reader, TextLine spare, int& shift);
