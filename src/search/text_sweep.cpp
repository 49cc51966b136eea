#include "search/text_sweep.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "database/database_file.h"
#include "database/database_format.h"
#include "database/subsection_decoder.h"
#include "display/char_fields.h"
#include "search/line_match.h"

namespace {

// A place where streams begin: every subsection whose entry names that byte of the file.
struct SweptStart {
  long long offset;
  int next_member;  // the next start the same walk reads; 0 = none
  int next_main;    // the next start on the walk's list of those without a matching main line
  int next_block;   // and without a matching block line
  int main_base;    // its own count of main lines, less the walk's
  int block_base;
  int main_match;  // its first matching main line, in its own count; 0 = none
  int block_match;
  bool title_match;
  bool holds;  // its text holds the pattern
};

// One reading of a stream, for every start whose reading came to the same state.
struct Walk {
  StreamReader reader;
  bool alive;
  bool decided;    // the title or line being read can change no more and has been looked at
  int main_lines;  // ended so far
  int block_lines;
  int members;  // the starts it reads for
  int member_count;
  int main_waiting;  // of those, the ones that have had no matching main line yet
  int block_waiting;
};

// What a record holds for a walk that enters it with reference_state (0 to 3): the bytes that
// are codes in that reading, the others being references' data.
struct RecordReading {
  bool known;
  bool ends_line;  // an FCh or FFh
  bool fills;      // a character or a run of blanks (FDh and FEh are characters but at a
                   // line's beginning)
  bool block_mark;
  bool centre_mark;
  int reference_state;  // at the record's end
};

// What the sweep is doing: looking for the pattern's piece anywhere in the file (no stream can
// hold the pattern without), or reading the streams.
enum class Phase { kLooking, kReading, kComplete };

constexpr int kStepRecords = 64;
constexpr int kWindowRecords = 32;
constexpr int kTableSize = 2 * 4096;  // a power of 2, twice the walks there can be

struct Sweep {
  Phase phase;
  LinePattern pattern;
  int length;
  const Byte* piece;  // the pattern's longest part without a blank
  int piece_length;
  Byte piece_small, piece_capital;              // the characters that fold to the piece's first
  std::uint16_t start_of[kMaxSubsections + 1];  // subsection -> start; 0 = none or damaged
  SweptStart starts[kMaxSubsections + 1];       // starts[1 .. start_count], by offset
  int start_count;
  Walk walks[kMaxSubsections + 1];  // walks[k] begins with starts[k]
  std::uint16_t live[kMaxSubsections];
  int live_count;
  int next_start;         // the first start not yet begun
  long long record;       // the record read next
  long long last_record;  // the last whole record of the file that a stream can reach
  bool piece_found;
  std::uint16_t table[kTableSize];  // live walks by the hash of their state, at a record's end
  std::uint16_t used[kTableSize];
  // The record read now, as each reading of references takes it.
  RecordReading readings[4];
  // Whole lines in which the pattern cannot begin, as stored, are passed over by their codes
  // alone; allowed unless the pattern has a character that is a code in the stored lines.
  bool passing_lines;
  int core_begin;  // the pattern but for its blanks at either end
  int core_end;
  Byte other_case[kLineWidth];          // of each character of the pattern
  std::int8_t blanks_from[kLineWidth];  // how many blanks follow on from each place of it
  // What the byte after the core's first may be, but for a reference's mark: one of two
  // characters, or a code from lowest_code to highest_code (blank runs that fit).
  Byte second_small, second_capital, lowest_code, highest_code;
  bool lines_known;                           // the two below, for the record read now
  std::uint64_t stops[kRecordSize / 64];      // its bytes from FBh up (not blank runs)
  std::uint64_t may_begin[kRecordSize / 64];  // where the core may begin as stored
  // Records read a window at a time.
  Byte window[kWindowRecords * kRecordSize];
  long long window_first;
  int window_records;
};

Sweep sweep;

// Where the pattern's subsections begin, before they are sorted: offset, subsection.
struct PendingStart {
  long long offset;
  std::int16_t number;
};
PendingStart pending[kMaxSubsections];

long long RecordOf(long long offset) {
  return offset / kRecordSize + 1;
}

// The bytes of a record of the file (kRecordSize of them), or null when it cannot be read.
const Byte* RecordBytes(long long record) {
  Sweep& s = sweep;
  if (record >= s.window_first && record < s.window_first + s.window_records) {
    return s.window + (record - s.window_first) * kRecordSize;
  }
  s.window_records = 0;
  if (record < 1 || record > s.last_record) return nullptr;
  const int count =
      static_cast<int>(std::min<long long>(kWindowRecords, s.last_record - record + 1));
  const int got = ReadDatabaseBytes((record - 1) * kRecordSize, s.window, count * kRecordSize);
  if (got < kRecordSize) return nullptr;  // failed, or cut short since the search began
  s.window_first = record;
  s.window_records = got / kRecordSize;
  return s.window;
}

// The first of bytes[from..end) that is a or b, else end; sixteen at a time where the processor
// has SSE2.
int NextOfEither(const Byte* bytes, int from, int end, Byte a, Byte b) {
  int n = from;
#if defined(__SSE2__)
  const __m128i as = _mm_set1_epi8(static_cast<char>(a));
  const __m128i bs = _mm_set1_epi8(static_cast<char>(b));
  for (; n + 16 <= end; n += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + n));
    const int found =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, as), _mm_cmpeq_epi8(chunk, bs)));
    if (found != 0) return n + __builtin_ctz(static_cast<unsigned>(found));
  }
#endif
  while (n < end && bytes[n] != a && bytes[n] != b)
    ++n;
  return n;
}

const RecordReading& ReadingOf(const Byte* bytes, int reference_state) {
  RecordReading& reading = sweep.readings[reference_state];
  if (reading.known) return reading;
  reading = RecordReading{};
  reading.known = true;
  int data = reference_state == 0 ? 0 : 4 - reference_state;  // data bytes still to come
  for (int i = 0; i < kRecordSize; ++i) {
    const Byte b = bytes[i];
    if (data > 0) {
      --data;
    } else if (b == kLinkMark) {
      data = 3;
    } else if (b == kLineEndCode || b == kStreamEndCode) {
      reading.ends_line = true;
    } else if (b == kBlockMark) {
      reading.block_mark = true;
    } else if (b == kCentreMark) {
      reading.centre_mark = true;
    } else {
      reading.fills = true;
    }
  }
  reading.reference_state = data == 0 ? 0 : 4 - data;
  return reading;
}

// Takes a whole record for a walk in one step when nothing in it can change what the walk finds:
// a complete title or line that no line end reaches, a line that only references (and marks,
// at its beginning) pass through. True when it did.
bool PassRecord(Walk& w, const Byte* bytes) {
  StreamReader& r = w.reader;
  if (r.in_title) {
    return w.decided && std::memchr(bytes, kLineEndCode, kRecordSize) == nullptr;
  }
  const RecordReading& reading = ReadingOf(bytes, r.reference_state);
  if (reading.ends_line) return false;
  if (!w.decided) {
    // (A line ended at the end of the record before has been begun: the reader begins the next
    // one before it gives the record's end.)
    if (reading.fills) return false;
    if (r.column > 0 && (reading.block_mark || reading.centre_mark)) return false;
    if (reading.block_mark) r.block = true;
    if (reading.centre_mark) r.centred = true;
  }
  r.reference_state = reading.reference_state;
  return true;
}

// Whether a line of the text (78 characters) holds the pattern.
bool LineHolds(const Byte* line) {
  // (A pattern of blanks alone is held nowhere.)
  return sweep.piece_length > 0 && LineHoldsPattern(line, sweep.pattern);
}

// The title or line the walk reads is complete: looked at, and a match told to the starts that
// wait for one.
void Decide(Walk& w, bool title) {
  w.decided = true;
  TextLine centred;
  int shift = 0;
  const Byte* line = title ? w.reader.line : LayOutLine(w.reader, centred, shift);
  if (!LineHolds(line)) return;
  Sweep& s = sweep;
  if (title) {
    for (int k = w.members; k != 0; k = s.starts[k].next_member)
      s.starts[k].title_match = true;
  } else if (w.reader.block) {
    for (int k = w.block_waiting; k != 0; k = s.starts[k].next_block)
      s.starts[k].block_match = s.starts[k].block_base + w.block_lines + 1;
    w.block_waiting = 0;
  } else {
    for (int k = w.main_waiting; k != 0; k = s.starts[k].next_main)
      s.starts[k].main_match = s.starts[k].main_base + w.main_lines + 1;
    w.main_waiting = 0;
  }
}

// The walk has read its stream's end (whole) or cannot read on: what its starts' texts hold,
// laid out as the decoder lays them out.
void EndWalk(Walk& w, bool whole) {
  w.alive = false;
  for (int k = w.members; k != 0; k = sweep.starts[k].next_member) {
    SweptStart& start = sweep.starts[k];
    const int main = std::min(kMaxLines, start.main_base + w.main_lines);
    const int block = std::min(kMaxBlockLines, start.block_base + w.block_lines);
    bool holds = start.title_match || (start.main_match >= 1 && start.main_match <= main);
    // A block line is shown when it fits below the separator.
    if (!holds && start.block_match >= 1 && start.block_match <= block) {
      holds = start.block_match <= kMaxLines - FilledMainLines(main, block) - 1;
    }
    start.holds = whole && holds;
  }
}

// Whether the pattern but for its blanks at either end may begin at bytes[at] as the lines store
// it: characters compared, a blank of it matched by blanks and blank-run codes that make up its
// run of blanks exactly, references passed over: 1 yes, 0 no, -1 when the bytes end before that
// is known. Wherever a line holds the pattern, that is true from the byte of its first character
// on, however references are aligned before.
int CoreAt(const Byte* bytes, int at, int end) {
  const Sweep& s = sweep;
  const Byte* text = s.pattern.text;
  for (int k = s.core_begin; k < s.core_end;) {
    if (at >= end) return -1;
    const Byte b = bytes[at];
    if (b == kLinkMark) {
      at += 4;
    } else if (b == text[k] || b == s.other_case[k]) {
      ++k;
      ++at;
    } else if (text[k] == kBlank && IsBlankRun(b) && BlankRunLength(b) <= s.blanks_from[k]) {
      k += BlankRunLength(b);
      ++at;
    } else {
      return 0;
    }
  }
  return 1;
}

// Where the record's bytes from FBh up stand, and where the core may begin in it: the places of
// its first character that the next byte does not rule out, sixteen at a time where the
// processor has SSE2, then each looked at.
void KnowLines(const Byte* bytes) {
  Sweep& s = sweep;
  s.lines_known = true;
  const Byte first_small = s.pattern.text[s.core_begin];
  const Byte first_capital = s.other_case[s.core_begin];
#if defined(__SSE2__)
  const __m128i last_filling = _mm_set1_epi8(static_cast<char>(kLastBlankRun));
  const __m128i firsts_a = _mm_set1_epi8(static_cast<char>(first_small));
  const __m128i firsts_b = _mm_set1_epi8(static_cast<char>(first_capital));
  const __m128i seconds_a = _mm_set1_epi8(static_cast<char>(s.second_small));
  const __m128i seconds_b = _mm_set1_epi8(static_cast<char>(s.second_capital));
  const __m128i link = _mm_set1_epi8(static_cast<char>(kLinkMark));
  const __m128i lowest = _mm_set1_epi8(static_cast<char>(s.lowest_code));
  const __m128i highest = _mm_set1_epi8(static_cast<char>(s.highest_code));
  const bool runs = s.lowest_code <= s.highest_code;
  for (int word = 0; word < kRecordSize / 64; ++word) {
    std::uint64_t stops = 0;
    std::uint64_t may = 0;
    for (int k = 0; k < 4; ++k) {
      const int at = word * 64 + k * 16;
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
      // No place of the line that holds the record's last byte needs to be known: that line
      // goes on into the next record, and is read.
      const __m128i next = at + 16 == kRecordSize
                               ? _mm_srli_si128(here, 1)
                               : _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 1));
      const int filling =
          _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(here, last_filling), last_filling));
      const __m128i firsts =
          _mm_or_si128(_mm_cmpeq_epi8(here, firsts_a), _mm_cmpeq_epi8(here, firsts_b));
      __m128i seconds =
          _mm_or_si128(_mm_cmpeq_epi8(next, seconds_a),
                       _mm_or_si128(_mm_cmpeq_epi8(next, seconds_b), _mm_cmpeq_epi8(next, link)));
      if (runs) {
        seconds =
            _mm_or_si128(seconds, _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(next, lowest), next),
                                                _mm_cmpeq_epi8(_mm_min_epu8(next, highest), next)));
      }
      const int begins = _mm_movemask_epi8(_mm_and_si128(firsts, seconds));
      stops |= static_cast<std::uint64_t>(~filling & 0xFFFF) << (k * 16);
      may |= static_cast<std::uint64_t>(begins) << (k * 16);
    }
    s.stops[word] = stops;
    s.may_begin[word] = may;
  }
#else
  for (int word = 0; word < kRecordSize / 64; ++word) {
    std::uint64_t stops = 0;
    std::uint64_t may = 0;
    for (int k = 0; k < 64; ++k) {
      const Byte b = bytes[word * 64 + k];
      stops |= static_cast<std::uint64_t>(b > kLastBlankRun) << k;
      may |= static_cast<std::uint64_t>(b == first_small || b == first_capital) << k;
    }
    s.stops[word] = stops;
    s.may_begin[word] = may;
  }
#endif
  for (int word = 0; word < kRecordSize / 64; ++word) {
    for (std::uint64_t bits = s.may_begin[word]; bits != 0; bits &= bits - 1) {
      const int bit = __builtin_ctzll(bits);
      if (CoreAt(bytes, word * 64 + bit, kRecordSize) == 0) {
        s.may_begin[word] &= ~(std::uint64_t{1} << bit);
      }
    }
  }
}

// The first place at or after at in the record that marks holds, else kRecordSize.
int NextMarked(const std::uint64_t* marks, int at) {
  if (at >= kRecordSize) return kRecordSize;
  int word = at >> 6;
  std::uint64_t bits = marks[word] & (~std::uint64_t{0} << (at & 63));
  while (bits == 0) {
    if (++word == kRecordSize / 64) return kRecordSize;
    bits = marks[word];
  }
  return word * 64 + __builtin_ctzll(bits);
}

// From the beginning of a line, passes over the whole lines in the record that the pattern cannot
// begin in: only their kind counts, since none of them can hold it. Stops at the beginning of
// any other line (one that ends the stream or runs into the next record among them), to be read.
void PassLines(Walk& w) {
  Sweep& s = sweep;
  StreamReader& r = w.reader;
  if (!s.passing_lines) return;
  if (!s.lines_known) KnowLines(r.bytes);
  const int may_begin = NextMarked(s.may_begin, r.position);
  bool block = false;
  bool filled = false;  // a column filled or skipped: marks are characters from there on
  for (int at = r.position; at < kRecordSize;) {
    // Characters and blank runs between fill columns, and nothing else.
    const int code = NextMarked(s.stops, at);
    if (code >= kRecordSize) return;
    filled = filled || code > at;
    const Byte b = r.bytes[code];
    at = code + 1;
    if (b == kLinkMark) {
      at += 3;
    } else if (IsLineMark(b)) {
      block = block || (!filled && b == kBlockMark);
    } else if (b == kLineEndCode && may_begin > code) {
      ++(block ? w.block_lines : w.main_lines);
      r.position = at;
      block = false;
      filled = false;
    } else {
      return;
    }
  }
}

// Reads on through a record from position; false when the walk has ended.
bool Advance(Walk& w, const Byte* bytes, int position) {
  StreamReader& r = w.reader;
  r.bytes = bytes;
  r.position = position;
  for (;;) {
    switch (ReadStream(r)) {
      case StreamEvent::kRecordEnd:
        // A full title or line can change no more: looked at now, so that walks reading on in
        // it are alike whatever it holds.
        if (!w.decided && !r.line_ended && r.column >= kLineWidth) Decide(w, r.in_title);
        return true;
      case StreamEvent::kTitleEnd:
        if (!w.decided) Decide(w, true);
        w.decided = false;
        PassLines(w);
        break;
      case StreamEvent::kLink:
        break;
      case StreamEvent::kLineEnd:
        if (!w.decided) Decide(w, false);
        w.decided = false;
        ++(r.block ? w.block_lines : w.main_lines);
        PassLines(w);
        break;
      case StreamEvent::kStreamEnd:
        EndWalk(w, true);
        return false;
    }
  }
}

// What decides a walk's future: the part of the stream it reads in, how the next byte is
// taken, and the title or line being read, as far as it can still change.
struct Future {
  bool title;
  int reference_state;
  bool decided;
  int column;
  bool centred;
  bool block;
};

Future FutureOf(const Walk& w) {
  const StreamReader& r = w.reader;
  Future f{r.in_title, r.reference_state, w.decided, 0, false, false};
  if (w.decided) {
    f.block = !r.in_title && r.block;
  } else if (!r.line_ended) {
    f.column = r.column;
    f.centred = r.centred;
    f.block = r.block;
  }
  return f;
}

bool SameFuture(const Walk& a, const Walk& b) {
  const Future x = FutureOf(a);
  const Future y = FutureOf(b);
  return x.title == y.title && x.reference_state == y.reference_state && x.decided == y.decided &&
         x.column == y.column && x.centred == y.centred && x.block == y.block &&
         std::memcmp(a.reader.line, b.reader.line, x.column) == 0;
}

std::uint32_t FutureHash(const Walk& w) {
  const Future f = FutureOf(w);
  std::uint32_t hash = 2166136261u;
  auto mix = [&hash](std::uint32_t value) { hash = (hash ^ value) * 16777619u; };
  mix(f.title | f.decided << 1 | f.centred << 2 | f.block << 3 | f.reference_state << 4);
  mix(static_cast<std::uint32_t>(f.column));
  for (int c = 0; c < f.column; ++c)
    mix(w.reader.line[c]);
  return hash;
}

// Walk from joins walk into: its starts go on with the same stream, counted their own way.
void Merge(int into, int from) {
  Sweep& s = sweep;
  Walk& a = s.walks[into];
  Walk& b = s.walks[from];
  for (int k = b.members; k != 0;) {
    SweptStart& start = s.starts[k];
    const int next = start.next_member;
    start.main_base += b.main_lines - a.main_lines;
    start.block_base += b.block_lines - a.block_lines;
    start.next_member = a.members;
    a.members = k;
    k = next;
  }
  for (int k = b.main_waiting; k != 0;) {
    const int next = s.starts[k].next_main;
    s.starts[k].next_main = a.main_waiting;
    a.main_waiting = k;
    k = next;
  }
  for (int k = b.block_waiting; k != 0;) {
    const int next = s.starts[k].next_block;
    s.starts[k].next_block = a.block_waiting;
    a.block_waiting = k;
    k = next;
  }
  a.member_count += b.member_count;
  b.alive = false;
}

// At a record's end: walks in the same state read on as one.
void MergeLiveWalks() {
  Sweep& s = sweep;
  int used = 0;
  int kept = 0;
  for (int i = 0; i < s.live_count; ++i) {
    int walk = s.live[i];
    std::uint32_t slot = FutureHash(s.walks[walk]) & (kTableSize - 1);
    bool merged = false;
    while (s.table[slot] != 0) {
      const int other = s.table[slot];
      if (SameFuture(s.walks[other], s.walks[walk])) {
        // The smaller list of starts is the one moved: the walks, alike from here on, change
        // places when the other is the smaller.
        if (s.walks[walk].member_count > s.walks[other].member_count) {
          std::swap(s.walks[walk], s.walks[other]);
        }
        Merge(other, walk);
        merged = true;
        break;
      }
      slot = (slot + 1) & (kTableSize - 1);
    }
    if (merged) continue;
    s.table[slot] = static_cast<std::uint16_t>(walk);
    s.used[used++] = static_cast<std::uint16_t>(slot);
    s.live[kept++] = static_cast<std::uint16_t>(walk);
  }
  for (int i = 0; i < used; ++i)
    s.table[s.used[i]] = 0;
  s.live_count = kept;
}

void BeginWalk(int k, const Byte* bytes, int position) {
  Sweep& s = sweep;
  Walk& w = s.walks[k];
  w = Walk{};
  w.alive = true;
  w.members = k;
  w.member_count = 1;
  w.main_waiting = k;
  w.block_waiting = k;
  StartStream(w.reader, bytes, position);
  if (Advance(w, bytes, position)) s.live[s.live_count++] = static_cast<std::uint16_t>(k);
}

// Every stream still read, and every one not yet begun, runs past what the file holds.
void EndAllDamaged() {
  Sweep& s = sweep;
  for (int i = 0; i < s.live_count; ++i)
    EndWalk(s.walks[s.live[i]], false);
  s.live_count = 0;
  for (int k = s.next_start; k <= s.start_count; ++k) {
    s.starts[k].holds = false;
  }
  s.next_start = s.start_count + 1;
  s.phase = Phase::kComplete;
}

// The reading phase: one record for every walk, the walks begun in it, then the merge.
void ReadRecordOfStreams() {
  Sweep& s = sweep;
  if (s.live_count == 0) {
    if (s.next_start > s.start_count) {
      s.phase = Phase::kComplete;
      return;
    }
    // No stream is read between here and the next start.
    s.record = std::max(s.record, RecordOf(s.starts[s.next_start].offset));
  }
  const Byte* bytes = RecordBytes(s.record);
  if (bytes == nullptr) return EndAllDamaged();
  for (RecordReading& reading : s.readings)
    reading.known = false;
  s.lines_known = false;
  // One walk reads the record itself; several may pass it in one step, as far as they can.
  const bool passing = s.live_count > 1;
  int kept = 0;
  for (int i = 0; i < s.live_count; ++i) {
    const int walk = s.live[i];
    if ((passing && PassRecord(s.walks[walk], bytes)) || Advance(s.walks[walk], bytes, 0)) {
      s.live[kept++] = static_cast<std::uint16_t>(walk);
    }
  }
  s.live_count = kept;
  while (s.next_start <= s.start_count && RecordOf(s.starts[s.next_start].offset) == s.record) {
    const long long offset = s.starts[s.next_start].offset;
    BeginWalk(s.next_start, bytes, static_cast<int>(offset % kRecordSize));
    ++s.next_start;
  }
  MergeLiveWalks();
  ++s.record;
}

// Whether the piece follows at bytes[at], compared as it is (as a title holds it) or across
// references' marks (as a line does): 1 yes, 0 no, -1 when the bytes end before that is known.
int PieceAt(const Byte* bytes, int at, int end) {
  const Sweep& s = sweep;
  for (int k = 0; k < s.piece_length;) {
    if (at >= end) return -1;
    const Byte b = bytes[at];
    if (FoldCase(b) == s.piece[k]) {
      ++k;
      ++at;
    } else if (b == kLinkMark) {
      at += 4;
    } else {
      return 0;
    }
  }
  return 1;
}

// The looking phase: whether the piece is anywhere in the records a stream can be read from, a
// window of records at a time; a piece the window's end cuts short is looked at again from the
// record it begins in.
void LookForPiece() {
  Sweep& s = sweep;
  const Byte* bytes = s.record <= s.last_record ? RecordBytes(s.record) : nullptr;
  if (bytes == nullptr) {
    s.phase = Phase::kComplete;  // nowhere: no subsection can hold the pattern
    return;
  }
  const int records = static_cast<int>(s.window_first + s.window_records - s.record);
  const int end = records * kRecordSize;
  const bool at_end = s.record + records > s.last_record;  // nothing follows the window
  int resume = -1;
  for (int i = s.piece_found ? end : NextOfEither(bytes, 0, end, s.piece_small, s.piece_capital);
       i < end; i = NextOfEither(bytes, i + 1, end, s.piece_small, s.piece_capital)) {
    const int found = PieceAt(bytes, i, end);
    if (found > 0) s.piece_found = true;
    if (found < 0 && !at_end) resume = i;
    if (s.piece_found || resume >= 0) break;
  }
  if (s.piece_found || (resume >= 0 && resume < kRecordSize)) {
    // Found, or a piece longer than the window could tell: the streams are read.
    s.piece_found = true;
    s.phase = Phase::kReading;
    s.record = RecordOf(s.starts[1].offset);
    return;
  }
  if (resume < 0) {
    s.record += records;
    return;
  }
  // The window is read anew from the record the piece may begin in, so that it reaches further.
  s.record += resume / kRecordSize;
  s.window_records = 0;
}

}  // namespace

void StartTextSweep(const SubsectionDirectory& directory, const Byte* pattern, int length) {
  Sweep& s = sweep;
  s.phase = Phase::kLooking;
  s.length = std::clamp(length, 0, kLineWidth);
  if (s.length > 0) PrepareLinePattern(pattern, s.length, s.pattern);
  const Byte* folded = s.pattern.text;
  // The longest part without a blank: every line that holds the pattern holds it as stored.
  s.piece = folded;
  s.piece_length = 0;
  for (int k = 0; k < s.length;) {
    if (folded[k] == kBlank) {
      ++k;
      continue;
    }
    int end = k;
    while (end < s.length && folded[end] != kBlank)
      ++end;
    if (end - k > s.piece_length) {
      s.piece = folded + k;
      s.piece_length = end - k;
    }
    k = end;
  }
  // The same but for its blanks at either end, for passing over lines.
  s.core_begin = 0;
  s.core_end = s.length;
  while (s.core_begin < s.core_end && folded[s.core_begin] == kBlank)
    ++s.core_begin;
  while (s.core_end > s.core_begin && folded[s.core_end - 1] == kBlank)
    --s.core_end;
  s.passing_lines = s.core_begin < s.core_end;
  for (int k = s.core_end - 1, blanks = 0; k >= s.core_begin; --k) {
    blanks = folded[k] == kBlank ? blanks + 1 : 0;
    s.blanks_from[k] = static_cast<std::int8_t>(blanks);
    s.passing_lines = s.passing_lines && folded[k] < kFirstBlankRun;
  }
  for (int k = 0; k < s.length; ++k)
    s.other_case[k] = OtherCase(folded[k]);
  // The byte after the core's first: anything when the core is one character long.
  s.second_small = s.second_capital = 0;
  s.lowest_code = 1;
  s.highest_code = 0;
  const int second = s.core_begin + 1;
  if (second >= s.core_end) {
    s.lowest_code = 0;
    s.highest_code = 255;
  } else if (folded[second] != kBlank) {
    s.second_small = folded[second];
    s.second_capital = s.other_case[second];
  } else {
    s.second_small = s.second_capital = kBlank;
    if (s.blanks_from[second] >= 2) {
      s.lowest_code = std::max(
          kFirstBlankRun, BlankRunCode(std::min<int>(s.blanks_from[second], kLongestBlankRun)));
      s.highest_code = kLastBlankRun;
    }
  }
  s.piece_small = s.piece_length > 0 ? s.piece[0] : 0;
  s.piece_capital = OtherCase(s.piece_small);
  s.piece_found = s.piece_length == 0;
  const long long size = DatabaseFileSize();
  s.last_record = std::min<long long>(size < 0 ? 0 : size / kRecordSize, INT16_MAX);
  s.window_first = 0;
  s.window_records = 0;
  std::memset(s.start_of, 0, sizeof s.start_of);

  // The places streams begin at, each once, in the order of the file.
  int count = 0;
  const int entries = std::min<int>(directory.count, kMaxSubsections);
  for (int k = 1; k <= entries; ++k) {
    const DirectoryEntry& entry = directory.entries[k];
    if (entry.record < 1 || entry.position < 0 || entry.position > kRecordSize) continue;
    const long long offset = StreamOffset(entry.record, entry.position);
    // The decoder reads the entry's record, then the one its first byte lies in.
    if (RecordOf(offset) > s.last_record) continue;
    pending[count++] = {offset, static_cast<std::int16_t>(k)};
  }
  std::sort(pending, pending + count, [](const PendingStart& a, const PendingStart& b) {
    return a.offset < b.offset || (a.offset == b.offset && a.number < b.number);
  });
  s.start_count = 0;
  for (int i = 0; i < count; ++i) {
    if (s.start_count == 0 || s.starts[s.start_count].offset != pending[i].offset) {
      SweptStart& start = s.starts[++s.start_count];
      start = SweptStart{};
      start.offset = pending[i].offset;
    }
    s.start_of[pending[i].number] = static_cast<std::uint16_t>(s.start_count);
  }
  s.live_count = 0;
  s.next_start = 1;
  s.record = s.start_count > 0 ? RecordOf(s.starts[1].offset) : 1;
  if (s.start_count == 0) s.phase = Phase::kComplete;
}

bool StepTextSweep() {
  for (long long first = sweep.record; sweep.phase != Phase::kComplete;) {
    // Counted by records passed, also over a gap without streams.
    if (sweep.record - first >= kStepRecords || sweep.record < first) break;
    if (sweep.phase == Phase::kLooking) {
      LookForPiece();
    } else {
      ReadRecordOfStreams();
    }
  }
  return sweep.phase != Phase::kComplete;
}

bool SweptHolds(int number) {
  if (!sweep.piece_found || number < 1 || number > kMaxSubsections) return false;
  return sweep.start_of[number] != 0 && sweep.starts[sweep.start_of[number]].holds;
}
