#include "database/subsection_decoder.h"

#include <algorithm>
#include <cstring>

#include "database/database_file.h"
#include "database/database_format.h"
#include "display/char_fields.h"
#include "display/cp866.h"

namespace {

// The working storage of one decode.
struct Decoder {
  std::int16_t& record;
  int position;  // bytes of the record already used, 0 to 2048
  RecordBuffer& buffer;
  TextBuffer& text;
  LinkTable& links;
  TextLine building;
  int column;  // columns filled or skipped, 0 to 78
  bool centred;
  bool block;
  int reference_state;  // 0 = none; 1 to 3 = that data byte comes next
  Byte target_low;
  LinkEntry* open_link;  // the entry the marker fills; nullptr when it was dropped
  int first_link;        // the first reference of the line being built, main list
  int first_block_link;  // and block list
};

TextLine block_lines[kMaxBlockLines + 1];
int block_line_count;
LinkEntry block_links[kMaxBlockLinks + 1];
int block_link_count;

Byte NextByte(Decoder& d) {
  if (++d.position > kRecordSize) {
    d.position = 1;
    if (d.record == INT16_MAX) FailDatabaseRead("record past the end of the file");
    ++d.record;
    ReadRecord(d.record, d.buffer);
  }
  return d.buffer.bytes[d.position - 1];
}

void PutCharacter(Decoder& d, Byte character) {
  if (d.column >= kLineWidth) return;  // beyond column 78: dropped
  d.building[d.column] = character;
  ++d.column;
}

void StartLine(Decoder& d) {
  FillChars(kBlank, d.building, kLineWidth);
  d.column = 0;
  d.centred = false;
  d.block = false;
  d.first_link = d.links.count + 1;
  d.first_block_link = block_link_count + 1;
}

// A reference's target is complete: the entry goes to the list of the line's kind, unless that
// list is full.
void OpenLink(Decoder& d, Byte target_high) {
  d.open_link = nullptr;
  LinkEntry entry{};
  entry.target = FileWord(d.target_low, target_high);
  entry.column = static_cast<std::int16_t>(d.column + 1);
  if (d.block) {
    entry.line = static_cast<std::int16_t>(block_line_count + 1);
    if (block_link_count >= kMaxBlockLinks) return;
    block_links[++block_link_count] = entry;
    d.open_link = &block_links[block_link_count];
  } else {
    entry.line = static_cast<std::int16_t>(d.text.count + 1);
    if (d.links.count >= kMaxLinks) return;
    d.links.entries[++d.links.count] = entry;
    d.open_link = &d.links.entries[d.links.count];
  }
}

void EndLine(Decoder& d) {
  TextLine line;
  FillChars(kBlank, line, kLineWidth);
  int shift = 0;
  if (d.centred) {
    int first = FindNotChar(d.building, kBlank, 1, kLineWidth, 1);
    if (first > 0) {
      int last = FindNotChar(d.building, kBlank, kLineWidth, 1, -1);
      int n = last - first + 1;
      int start = (77 - n) / 2 + 1;
      CopyChars(d.building + first - 1, line + start - 1, static_cast<std::int16_t>(n));
      shift = start - first;
    }
  } else {
    CopyChars(d.building, line, static_cast<std::int16_t>(d.column));
  }
  // References of a centred line move with their characters.
  LinkEntry* moved = d.block ? block_links : d.links.entries;
  int from = d.block ? d.first_block_link : d.first_link;
  int to = d.block ? block_link_count : d.links.count;
  for (int k = from; k <= to; ++k) {
    moved[k].column = static_cast<std::int16_t>(std::max(1, moved[k].column + shift));
  }
  if (d.block) {
    if (block_line_count < kMaxBlockLines) {
      std::memcpy(block_lines[++block_line_count], line, kLineWidth);
    }
  } else if (d.text.count < kMaxLines) {
    std::memcpy(d.text.lines[++d.text.count], line, kLineWidth);
  }
  StartLine(d);
}

// Room for one more line: its number, or 0 when the buffer is full.
int AppendLine(TextBuffer& text) {
  if (text.count >= kMaxLines) return 0;
  ++text.count;
  FillChars(kBlank, text.lines[text.count], kLineWidth);
  return text.count;
}

void EndSubsection(Decoder& d) {
  TextBuffer& text = d.text;
  LinkTable& links = d.links;
  // References of lines that were dropped (the unfinished last one, those past the storage) go
  // with them; such lines come last.
  while (links.count > 0 && links.entries[links.count].line > text.count) {
    --links.count;
  }
  while (block_link_count > 0 && block_links[block_link_count].line > block_line_count) {
    --block_link_count;
  }
  if (block_line_count == 0) return;
  const int filled = FilledMainLines(text.count, block_line_count);
  while (text.count < filled)
    AppendLine(text);
  int separator = AppendLine(text);
  if (separator == 0) return;
  FillChars(kSeparatorRule, text.lines[separator], kLineWidth);
  std::memcpy(text.lines[separator] + kSeparatorColumn - 1, kSeparatorText.bytes,
              kSeparatorText.length);
  for (int k = 1; k <= block_link_count; ++k) {
    LinkEntry entry = block_links[k];
    int line = separator + entry.line;
    if (line > kMaxLines || links.count >= kMaxLinks) break;
    entry.line = static_cast<std::int16_t>(line);
    links.entries[++links.count] = entry;
  }
  for (int k = 1; k <= block_line_count; ++k) {
    int line = AppendLine(text);
    if (line == 0) break;
    std::memcpy(text.lines[line], block_lines[k], kLineWidth);
  }
}

// One byte of the body; returns false at the end of the subsection.
bool TakeBodyByte(Decoder& d, Byte byte) {
  switch (d.reference_state) {
    case 1:
      d.target_low = byte;
      d.reference_state = 2;
      return true;
    case 2:
      OpenLink(d, byte);
      d.reference_state = 3;
      return true;
    case 3:
      if (d.open_link != nullptr) {
        // A negative length would highlight nothing sensible.
        d.open_link->length = std::max<std::int16_t>(0, static_cast<std::int8_t>(byte));
      }
      d.reference_state = 0;
      return true;
    default:
      break;
  }
  if (byte == kLinkMark) {
    d.reference_state = 1;
  } else if (IsBlankRun(byte)) {
    d.column = std::min(kLineWidth, d.column + BlankRunLength(byte));
  } else if (IsLineMark(byte) && d.column == 0) {
    if (byte == kBlockMark) {
      d.block = true;
    } else {
      d.centred = true;
    }
  } else if (byte == kLineEndCode) {
    EndLine(d);
  } else if (byte == kStreamEndCode) {
    EndSubsection(d);
    return false;
  } else {
    PutCharacter(d, byte);
  }
  return true;
}

// Characters come in runs between codes: a run that lies in the record held is copied into the
// line at once, the characters past column 78 dropped. Returns false when the next byte is no
// plain character (or lies in the next record).
bool TakePlainRun(Decoder& d) {
  const Byte* bytes = d.buffer.bytes;
  int end = d.position;
  while (end < kRecordSize && bytes[end] < kFirstBlankRun)
    ++end;
  int run = end - d.position;
  if (run == 0) return false;
  int n = std::min(run, kLineWidth - d.column);
  if (n > 0) {
    std::memcpy(d.building + d.column, bytes + d.position, n);
    d.column += n;
  }
  d.position = end;
  return true;
}

}  // namespace

void DecodeSubsection(std::int16_t& record, std::int16_t position, RecordBuffer& buffer,
                      TextBuffer& text, LinkTable& links) {
  if (position < 0 || position > kRecordSize)
    FailDatabaseRead("stream position outside its record");
  text.count = 0;
  links.count = 0;
  block_line_count = 0;
  block_link_count = 0;
  FillChars(kBlank, text.title, kLineWidth);
  Decoder d{record, position, buffer, text, links, {}, 0, false, false, 0, 0, nullptr, 1, 1};
  if (!HoldsRecord(buffer, record)) ReadRecord(record, buffer);

  StartLine(d);
  for (Byte byte = NextByte(d); byte != kLineEndCode; byte = NextByte(d))
    PutCharacter(d, byte);
  std::memcpy(text.title, d.building, kLineWidth);
  StartLine(d);

  for (;;) {
    if (d.reference_state == 0 && TakePlainRun(d)) continue;
    if (!TakeBodyByte(d, NextByte(d))) break;
  }
}
