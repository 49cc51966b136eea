// What the text search must find, taken the slow and plain way: a subsection decoded by the
// reader's own routines and every line of its text looked at.
#pragma once

#include <cstdint>
#include <memory>

#include "database/database_file.h"
#include "database/subsection_decoder.h"
#include "search/text_search.h"
#include "support/memory_platform.h"

// Whether the text of subsection number of the database open now (title and lines, not the
// separator) holds pattern[0..length); false when it has none, or when its stream cannot be read
// whole (the decoder's failed read, ProgramExit on the in-memory platform).
inline bool DecodedTextHolds(const SubsectionDirectory& directory, int number, const Byte* pattern,
                             int length) {
  const DirectoryEntry& entry = directory.entries[number];
  if (entry.record == 0) return false;
  static const auto buffer = std::make_unique<RecordBuffer>();
  static const auto text = std::make_unique<TextBuffer>();
  static const auto links = std::make_unique<LinkTable>();
  std::int16_t record = entry.record;
  try {
    DecodeSubsection(record, entry.position, *buffer, *text, *links);
  } catch (const ProgramExit&) {
    return false;
  }
  const int separator = LastSeparatorLine();
  for (int line = 0; line <= text->count; ++line) {
    if (line != 0 && line == separator) continue;
    const Byte* bytes = line == 0 ? text->title : text->lines[line];
    if (FindInLine(bytes, kLineWidth, pattern, length, 1, kLineWidth + 1, true) != 0) return true;
  }
  return false;
}
