#include "database/subsection_decoder.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "database/database_file.h"
#include "database/database_format.h"
#include "display/char_fields.h"
#include "display/cp866.h"

namespace {

// The working storage of one decode, besides the stream being read.
struct Decoder {
  TextBuffer& text;
  LinkTable& links;
  int first_link;        // the first reference of the line being read, main list
  int first_block_link;  // and block list
};

TextLine block_lines[kMaxBlockLines + 1];
int block_line_count;
LinkEntry block_links[kMaxBlockLinks + 1];
int block_link_count;
int separator_line;  // of the last decode; 0 = none

// A reference read: the entry goes to the list of its line's kind, unless that list is full.
void AddLink(Decoder& d, const StreamReader& reader) {
  LinkEntry entry{};
  entry.target = reader.link.target;
  // A negative length would highlight nothing sensible.
  entry.length = std::max<std::int16_t>(0, reader.link.length);
  entry.column = static_cast<std::int16_t>(reader.link.column);
  if (reader.block) {
    entry.line = static_cast<std::int16_t>(block_line_count + 1);
    if (block_link_count < kMaxBlockLinks) block_links[++block_link_count] = entry;
  } else {
    entry.line = static_cast<std::int16_t>(d.text.count + 1);
    if (d.links.count < kMaxLinks) d.links.entries[++d.links.count] = entry;
  }
}

void EndLine(Decoder& d, const StreamReader& reader) {
  TextLine centred;
  int shift = 0;
  const Byte* line = LayOutLine(reader, centred, shift);
  // References of a centred line move with their characters.
  LinkEntry* moved = reader.block ? block_links : d.links.entries;
  int from = reader.block ? d.first_block_link : d.first_link;
  int to = reader.block ? block_link_count : d.links.count;
  for (int k = from; k <= to; ++k) {
    moved[k].column = static_cast<std::int16_t>(std::max(1, moved[k].column + shift));
  }
  if (reader.block) {
    if (block_line_count < kMaxBlockLines) {
      std::memcpy(block_lines[++block_line_count], line, kLineWidth);
    }
  } else if (d.text.count < kMaxLines) {
    std::memcpy(d.text.lines[++d.text.count], line, kLineWidth);
  }
  d.first_link = d.links.count + 1;
  d.first_block_link = block_link_count + 1;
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
  separator_line = separator;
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

// Only the columns filled or skipped can hold anything but blanks.
void StartStreamLine(StreamReader& r) {
  std::memset(r.line, kBlank, static_cast<std::size_t>(r.column));
  r.column = 0;
  r.dropped = 0;
  r.centred = false;
  r.block = false;
  r.line_ended = false;
}

// Characters into the line, those past column 78 dropped.
void PutCharacters(StreamReader& r, const Byte* characters, int count) {
  int n = std::min(count, kLineWidth - r.column);
  if (n > 0) {
    std::memcpy(r.line + r.column, characters, n);
    r.column += n;
  }
  r.dropped += count - n;
}

// The title's bytes up to FCh or the end of the record; returns whether FCh was met.
bool TakeTitleRun(StreamReader& r) {
  const Byte* from = r.bytes + r.position;
  const int left = kRecordSize - r.position;
  const auto* end = static_cast<const Byte*>(std::memchr(from, kLineEndCode, left));
  const int run = end != nullptr ? static_cast<int>(end - from) : left;
  PutCharacters(r, from, run);
  r.position += run;
  if (end == nullptr) return false;
  ++r.position;
  return true;
}

// How many of the count bytes from bytes on are plain characters (below F0h) before the first
// code; sixteen at a time where the processor has SSE2 (every x86-64, Windows' too).
int PlainRunLength(const Byte* bytes, int count) {
  int n = 0;
#if defined(__SSE2__)
  const __m128i last_plain = _mm_set1_epi8(static_cast<char>(kFirstBlankRun - 1));
  for (; n + 16 <= count; n += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + n));
    // A byte is plain where the unsigned maximum of it and EFh is EFh.
    const int plain =
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(chunk, last_plain), last_plain));
    if (plain != 0xFFFF) return n + __builtin_ctz(static_cast<unsigned>(~plain));
  }
#endif
  while (n < count && bytes[n] < kFirstBlankRun)
    ++n;
  return n;
}

// Characters come in runs between codes: a run that lies in the record is copied into the
// line at once. Returns false when the next byte is no plain character (or lies in the next
// record).
bool TakePlainRun(StreamReader& r) {
  const int run = PlainRunLength(r.bytes + r.position, kRecordSize - r.position);
  if (run == 0) return false;
  PutCharacters(r, r.bytes + r.position, run);
  r.position += run;
  return true;
}

// The body of ReadStream, taken into the decoder's own loop: a call for every event would
// cost the decoder a twentieth of its speed.
[[gnu::always_inline]] inline StreamEvent NextEvent(StreamReader& r) {
  if (r.line_ended) StartStreamLine(r);
  for (;;) {
    if (r.position >= kRecordSize) return StreamEvent::kRecordEnd;
    if (r.in_title) {
      if (!TakeTitleRun(r)) continue;
      r.in_title = false;
      r.line_ended = true;
      return StreamEvent::kTitleEnd;
    }
    if (r.reference_state == 0 && TakePlainRun(r)) continue;
    const Byte byte = r.bytes[r.position++];
    switch (r.reference_state) {
      case 1:
        r.target_low = byte;
        r.reference_state = 2;
        continue;
      case 2:
        r.link.target = FileWord(r.target_low, byte);
        r.reference_state = 3;
        continue;
      case 3:
        r.link.length = static_cast<std::int8_t>(byte);
        r.link.column = r.column + 1;
        r.reference_state = 0;
        return StreamEvent::kLink;
      default:
        break;
    }
    if (byte == kLinkMark) {
      r.reference_state = 1;
    } else if (IsBlankRun(byte)) {
      r.column = std::min(kLineWidth, r.column + BlankRunLength(byte));
    } else if (IsLineMark(byte) && r.column == 0) {
      (byte == kBlockMark ? r.block : r.centred) = true;
    } else if (byte == kLineEndCode) {
      r.line_ended = true;
      return StreamEvent::kLineEnd;
    } else if (byte == kStreamEndCode) {
      return StreamEvent::kStreamEnd;
    } else {
      PutCharacters(r, &byte, 1);
    }
  }
}

}  // namespace

int LastSeparatorLine() {
  return separator_line;
}

void StartStream(StreamReader& reader, const Byte* bytes, int position) {
  reader.bytes = bytes;
  reader.position = position;
  reader.in_title = true;
  reader.reference_state = 0;
  reader.column = kLineWidth;  // the whole line blanked
  StartStreamLine(reader);
}

StreamEvent ReadStream(StreamReader& reader) {
  return NextEvent(reader);
}

int CentringShift(const TextLine& line) {
  int first = FindNotChar(line, kBlank, 1, kLineWidth, 1);
  if (first <= 0) return 0;
  int last = FindNotChar(line, kBlank, kLineWidth, 1, -1);
  int start = (77 - (last - first + 1)) / 2 + 1;
  return start - first;
}

const Byte* LayOutLine(const StreamReader& reader, TextLine spare, int& shift) {
  shift = 0;
  // The line as read is blank past its last column already: most lines go as they are.
  if (!reader.centred) return reader.line;
  FillChars(kBlank, spare, kLineWidth);
  const int first = FindNotChar(reader.line, kBlank, 1, kLineWidth, 1);
  if (first <= 0) return spare;
  const int last = FindNotChar(reader.line, kBlank, kLineWidth, 1, -1);
  shift = CentringShift(reader.line);
  CopyChars(reader.line + first - 1, spare + first + shift - 1,
            static_cast<std::int16_t>(last - first + 1));
  return spare;
}

namespace {

// Where the long lines that a partial decode passed over end: by the file offset a line begins
// at (a line's reading from its beginning on is the same whoever reads it), the offset of its
// FCh or of the stream's FFh. Entries that share long lines, or begin inside them, read each once.
constexpr int kLineEndsKept = 4096;  // a power of 2
constexpr long long kLongLine = kRecordSize;

struct LineEnd {
  long long begin;  // -1 = none
  long long end;
};

struct LineEnds {
  std::uint32_t opening;  // the database they were found in
  LineEnd ends[kLineEndsKept];
};

LineEnds line_ends;

LineEnd& LineEndSlot(long long begin) {
  if (line_ends.opening != DatabaseOpening()) {
    line_ends.opening = DatabaseOpening();
    for (LineEnd& end : line_ends.ends)
      end = LineEnd{-1, -1};
  }
  const auto hash = static_cast<std::uint64_t>(begin) * 0x9E3779B97F4A7C15u;
  return line_ends.ends[hash >> 52 & (kLineEndsKept - 1)];
}

// Reads on through the record without events while nothing read can reach the text: references,
// whose entries have no room, and once every column is filled, characters and marks too. Stops
// before any other byte (the line's or stream's end among them) and at the record's end.
void SkimLine(StreamReader& r) {
  const bool filled = r.column >= kLineWidth;
  while (r.position < kRecordSize) {
    if (r.reference_state > 0) {
      r.reference_state = r.reference_state == 3 ? 0 : r.reference_state + 1;
      ++r.position;
      continue;
    }
    if (filled) {
      r.position += PlainRunLength(r.bytes + r.position, kRecordSize - r.position);
      if (r.position >= kRecordSize) return;
    }
    // References one after the other, whole in the record, at a step each.
    while (r.position + 4 <= kRecordSize && r.bytes[r.position] == kLinkMark)
      r.position += 4;
    if (r.position >= kRecordSize) return;
    const Byte byte = r.bytes[r.position];
    if (byte == kLinkMark) {
      r.reference_state = 1;
    } else if (!filled || byte == kLineEndCode || byte == kStreamEndCode) {
      return;
    }
    ++r.position;
  }
}

// DecodeSubsection, to the stream's end (whole) or only as far as anything can still be shown.
void Decode(std::int16_t& record, std::int16_t position, RecordBuffer& buffer, TextBuffer& text,
            LinkTable& links, bool whole) {
  if (position < 0 || position > kRecordSize)
    FailDatabaseRead("stream position outside its record");
  text.count = 0;
  links.count = 0;
  block_line_count = 0;
  block_link_count = 0;
  separator_line = 0;
  FillChars(kBlank, text.title, kLineWidth);
  if (!HoldsRecord(buffer, record)) ReadRecord(record, buffer);

  Decoder d{text, links, 1, 1};
  StreamReader reader;
  StartStream(reader, buffer.bytes, position);
  long long line_begin = -1;   // the file offset of the line being read
  long long skim_begin = -1;   // where passing over it began
  long long skim_record = -1;  // the key of the first record beginning it passed; -1 = none
  for (;;) {
    const long long record_start = (static_cast<long long>(record) - 1) * kRecordSize;
    // A partial decode passes over what of a line cannot be shown: once no more of its
    // references has room, its references, and once its columns are filled, all of it.
    if (!whole && !reader.in_title && !reader.line_ended &&
        (reader.block ? block_link_count >= kMaxBlockLinks : links.count >= kMaxLinks)) {
      const bool filled = reader.column >= kLineWidth;
      if (skim_begin < 0) skim_begin = record_start + reader.position;
      long long known_end = -1;
      if (filled && line_begin >= 0) {
        const LineEnd& known = LineEndSlot(line_begin);
        if (known.begin == line_begin) known_end = known.end;
      }
      // Passing over from a record's beginning depends on nothing but the bytes, the state of a
      // reference and whether the columns are filled: where one reading stopped, all do.
      if (reader.position == 0 && skim_record == -1) {
        const long long key = -2 - ((record_start * 4 + reader.reference_state) * 2 + filled);
        const LineEnd& known = LineEndSlot(key);
        if (known.begin == key) {
          known_end = std::max(known_end, known.end);
        } else {
          skim_record = key;
        }
      }
      if (known_end > record_start + reader.position) {
        const auto end_record = static_cast<std::int16_t>(known_end / kRecordSize + 1);
        if (end_record != record) {
          record = end_record;
          ReadRecord(record, buffer);
        }
        reader.bytes = buffer.bytes;
        reader.position = static_cast<int>(known_end % kRecordSize);
        reader.reference_state = 0;
      }
      SkimLine(reader);
      if (reader.position < kRecordSize && skim_record < -1) {
        const long long stop = (static_cast<long long>(record) - 1) * kRecordSize + reader.position;
        const long long from = (-2 - skim_record) / 8;
        if (stop - from >= kLongLine) LineEndSlot(skim_record) = LineEnd{skim_record, stop};
        skim_record = -1;
      }
    }
    const StreamEvent event = NextEvent(reader);
    if (event == StreamEvent::kLineEnd || event == StreamEvent::kStreamEnd) {
      const long long end =
          (static_cast<long long>(record) - 1) * kRecordSize + reader.position - 1;
      if (skim_begin >= 0 && line_begin >= 0 && end - skim_begin >= kLongLine) {
        LineEndSlot(line_begin) = LineEnd{line_begin, end};
      }
      skim_begin = -1;
      skim_record = -1;
      line_begin = end + 1;
    }
    switch (event) {
      case StreamEvent::kRecordEnd:
        if (record == INT16_MAX) FailDatabaseRead("record past the end of the file");
        ++record;
        ReadRecord(record, buffer);
        reader.position = 0;
        break;
      case StreamEvent::kTitleEnd:
        std::memcpy(text.title, reader.line, kLineWidth);
        line_begin = (static_cast<long long>(record) - 1) * kRecordSize + reader.position;
        break;
      case StreamEvent::kLink:
        AddLink(d, reader);
        break;
      case StreamEvent::kLineEnd:
        EndLine(d, reader);
        // With every main line the text holds, no later byte is shown: not even the block,
        // which no longer fits.
        if (!whole && !reader.block && text.count == kMaxLines) {
          EndSubsection(d);
          return;
        }
        break;
      case StreamEvent::kStreamEnd:
        EndSubsection(d);
        return;
    }
  }
}

}  // namespace

void DecodeSubsection(std::int16_t& record, std::int16_t position, RecordBuffer& buffer,
                      TextBuffer& text, LinkTable& links) {
  Decode(record, position, buffer, text, links, true);
}

void DecodeShownPart(std::int16_t& record, std::int16_t position, RecordBuffer& buffer,
                     TextBuffer& text, LinkTable& links) {
  Decode(record, position, buffer, text, links, false);
}
