// Decoding a subsection's byte stream into its title, lines and references.
#pragma once

#include <cstdint>

#include "database/database_file.h"
#include "database/help_types.h"

// Decodes the stream that starts position bytes into record (both from a DirectoryEntry) into
// text and links, reading the records that buffer does not hold. record is advanced as the
// stream crosses record boundaries. Storage is never
// overrun: lines, references and block entries beyond capacity are dropped, and so are the
// references of dropped lines. A record below 1, a position outside 0 to 2048 or a record that
// cannot be read ends the program with the I/O error report.
void DecodeSubsection(std::int16_t& record, std::int16_t position, RecordBuffer& buffer,
                      TextBuffer& text, LinkTable& links);
