// The help databases and the key session the benchmarks run on, generated with the database
// writer so that every run measures the same bytes. Like the writer, this allocates freely.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/database_writer.h"

// 4096 subsections of 40 to 120 lines with blank runs, centred lines, references and an
// additional-information block; nearly every stream is longer than a record and crosses one.
WriterDatabase MaximalDatabase();

// Subsection 1: 200 lines with 66 references; reference 1 leads to subsection 2, which has no
// text, references 2 to 12 form a menu on lines 2 to 12 (one per line, column 5), the others
// stand two to a line further down. Subsections 3 to 13 hold a page of text each.
WriterDatabase ViewerDatabase();

// The number of stream bytes of all subsections, as EncodeStream writes them.
long StreamBytes(const WriterDatabase& database);

// One key of the scripted session: its PC key code and its name for tmux send-keys.
struct SessionKey {
  std::uint16_t code;
  const char* tmux_name;
};

// 10 000 cursor and paging keys: a cycle of 100 (Down, Right, PgDn, Up, Left, PgUp, End, Home)
// repeated, which walks subsection 1 of ViewerDatabase up and down without leaving it.
std::vector<SessionKey> SessionKeys();
