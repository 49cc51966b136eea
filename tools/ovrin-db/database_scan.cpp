#include "ovrin-db/database_scan.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <unordered_map>

#include "base/file_calls.h"
#include "database/database_file.h"
#include "database/database_format.h"
#include "database/subsection_decoder.h"
#include "display/printable_text.h"
#include "ovrin-db/commands.h"
#include "ovrin-db/text_codes.h"
#include "ovrin-db/tool_files.h"

namespace {

// A directory entry names records 1 to 32767; nothing after them is ever read.
constexpr long kAddressableBytes = static_cast<long>(INT16_MAX) * kRecordSize;

// Fills into with count bytes from offset (all inside the scanned size); false on a read error.
bool ReadAt(const DatabaseBytes& in, long offset, long count, Byte* into) {
  if (in.fd < 0) {
    std::memcpy(into, in.bytes.data() + offset, static_cast<std::size_t>(count));
    return true;
  }
  while (count > 0) {
    long got = ::ReadAt(in.fd, into, static_cast<std::size_t>(count), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = EIO;  // cut short since its size was taken
      return false;
    }
    into += got;
    offset += got;
    count -= got;
  }
  return true;
}

int Word(const std::string& bytes, long offset) {
  return FileWord(static_cast<Byte>(bytes[offset]), static_cast<Byte>(bytes[offset + 1]));
}

long RecordOf(long offset) {
  return offset / kRecordSize + 1;
}

// What the reading of a stream found, for every entry that names its first byte.
struct StreamFacts {
  bool readable = false;
  std::string error;  // why the stream cannot be read whole
  long end = 0;
  std::string title;
  int title_length = 0;
  int main_lines = 0;
  int block_lines = 0;
  int links = 0;
  int block_links = 0;
  std::bitset<kMaxLines> main_centred;
  std::bitset<kMaxBlockLines> block_centred;
  std::vector<std::int16_t> targets;
  std::vector<std::string> line_warnings;  // the first kLineWarningsListed
  int line_warning_count = 0;
  bool unfinished_line = false;
};

// A place where streams begin. The walk that reads for it may read for others too: its counts
// are its own less the walk's, and it is threaded through the walk's lists by the next fields.
struct ScanStart {
  long offset = 0;
  StreamFacts facts;
  int next_member = -1;
  int next_main = -1;     // on the list of those still keeping main lines' marks
  int next_block = -1;    // additional lines' marks
  int next_targets = -1;  // references' targets
  int next_warned = -1;   // warnings about lines
  int main_base = 0;
  int block_base = 0;
  int links_base = 0;
  int block_links_base = 0;
  int warnings_base = 0;
};

using NextField = int ScanStart::*;

// One reading of a stream, for every start whose reading has come to the same line of the file.
struct ScanWalk {
  StreamReader reader;
  bool alive = false;
  long line_begin = -1;  // where the line being read began; -1 in the title
  int main_lines = 0;    // ended so far
  int block_lines = 0;
  int links = 0;
  int block_links = 0;
  int warnings = 0;
  // The references of the line being read.
  int line_links = 0;
  bool negative = false;
  bool past_end = false;
  bool overlap = false;
  int covered_to = 0;
  std::vector<std::int16_t> line_targets;  // the first 256
  int members = -1;
  int member_count = 0;
  int want_main = -1;
  int want_block = -1;
  int want_targets = -1;
  int want_warned = -1;
};

// What a record holds for a reading that enters it with reference_state (0 to 3), when it holds
// nothing but references: then a walk in a line passes it in one step.
struct LinkRun {
  bool known = false;
  bool only_links = false;
  int count = 0;  // references whose length byte it holds
  int min_length = 0;
  int max_length = 0;
  int positive = 0;
  int reference_state = 0;  // at its end
};

constexpr int kWindowRecords = 32;

struct Scan {
  const std::string* file;
  const DatabaseBytes* in;
  long readable;
  std::vector<ScanStart> starts;  // by offset
  std::vector<ScanWalk> walks;    // walks[k] begun by starts[k]
  std::vector<int> live;
  std::vector<Byte> window;
  long window_first = 0;  // its first record, 0 = none
  LinkRun runs[4];
};

void Append(Scan& scan, int& list, NextField next, int start) {
  scan.starts[start].*next = list;
  list = start;
}

// Moves the list from onto the front of into.
void Join(Scan& scan, int& into, int& from, NextField next) {
  for (int k = from; k != -1;) {
    const int after = scan.starts[k].*next;
    Append(scan, into, next, k);
    k = after;
  }
  from = -1;
}

// Calls keep(start) for every start on a list and drops those it returns false for.
template <typename Keep>
void Visit(Scan& scan, int& list, NextField next, Keep keep) {
  int* link = &list;
  while (*link != -1) {
    ScanStart& start = scan.starts[*link];
    if (keep(start)) {
      link = &(start.*next);
    } else {
      *link = start.*next;
    }
  }
}

// The bytes of a record (kRecordSize of them), or null when they cannot be read.
const Byte* RecordBytes(Scan& scan, long record) {
  const long offset = (record - 1) * kRecordSize;
  if (scan.in->fd < 0) return reinterpret_cast<const Byte*>(scan.in->bytes.data()) + offset;
  if (scan.window_first > 0 && record >= scan.window_first &&
      record < scan.window_first + kWindowRecords) {
    const long at = (record - scan.window_first) * kRecordSize;
    if (at + kRecordSize <= static_cast<long>(scan.window.size())) return scan.window.data() + at;
  }
  const long count = std::min<long>(kWindowRecords * kRecordSize, scan.readable - offset);
  scan.window.resize(static_cast<std::size_t>(count));
  scan.window_first = 0;
  if (!ReadAt(*scan.in, offset, count, scan.window.data())) return nullptr;
  scan.window_first = record;
  return scan.window.data();
}

const LinkRun& LinkRunOf(Scan& scan, const Byte* bytes, int reference_state) {
  LinkRun& run = scan.runs[reference_state];
  if (run.known) return run;
  run = LinkRun{};
  run.known = true;
  run.only_links = true;
  run.min_length = INT_MAX;
  run.max_length = INT_MIN;
  int state = reference_state;
  for (int i = 0; i < kRecordSize && run.only_links; ++i) {
    const Byte b = bytes[i];
    if (state == 3) {
      const int length = static_cast<std::int8_t>(b);
      ++run.count;
      run.min_length = std::min(run.min_length, length);
      run.max_length = std::max(run.max_length, length);
      run.positive += length > 0;
      state = 0;
    } else if (state > 0) {
      ++state;
    } else if (b == kLinkMark) {
      state = 1;
    } else {
      run.only_links = false;  // a character, a mark or a code
    }
  }
  run.reference_state = state;
  return run;
}

// The reading ends for every start it reads for: the stream is whole, or cannot be read (error).
void EndWalk(Scan& scan, ScanWalk& w, long end, const std::string& error) {
  w.alive = false;
  const StreamReader& r = w.reader;
  for (int k = w.members; k != -1; k = scan.starts[k].next_member) {
    ScanStart& start = scan.starts[k];
    StreamFacts& f = start.facts;
    f.end = end;
    f.error = error;
    f.readable = error.empty();
    // A title cut short still names the subsection (in the title, a walk reads for one start).
    if (r.in_title) f.title.assign(r.line, r.line + r.column);
    f.main_lines = start.main_base + w.main_lines;
    f.block_lines = start.block_base + w.block_lines;
    f.links = start.links_base + w.links;
    f.block_links = start.block_links_base + w.block_links;
    f.line_warning_count = start.warnings_base + w.warnings;
    f.unfinished_line = r.column > 0 || r.centred || r.block || w.line_links > 0;
  }
}

// A line has ended: counted, and what the starts keep of it kept.
void EndLine(Scan& scan, ScanWalk& w) {
  const StreamReader& r = w.reader;
  const bool block = r.block;
  w.links += w.line_links;
  if (block) {
    w.block_links += w.line_links;
    ++w.block_lines;
    Visit(scan, w.want_block, &ScanStart::next_block, [&](ScanStart& start) {
      const int n = start.block_base + w.block_lines;
      if (n <= kMaxBlockLines) start.facts.block_centred[n - 1] = r.centred;
      return n < kMaxBlockLines;
    });
  } else {
    ++w.main_lines;
    Visit(scan, w.want_main, &ScanStart::next_main, [&](ScanStart& start) {
      const int n = start.main_base + w.main_lines;
      if (n <= kMaxLines) start.facts.main_centred[n - 1] = r.centred;
      return n < kMaxLines;
    });
  }
  if (!w.line_targets.empty()) {
    Visit(scan, w.want_targets, &ScanStart::next_targets, [&](ScanStart& start) {
      std::vector<std::int16_t>& targets = start.facts.targets;
      const std::size_t room = kMaxLinks - targets.size();
      const std::size_t taken = std::min(room, w.line_targets.size());
      targets.insert(targets.end(), w.line_targets.begin(), w.line_targets.begin() + taken);
      return targets.size() < kMaxLinks;
    });
  }
  std::vector<std::string> problems;
  if (r.dropped > 0) {
    problems.push_back(" is longer than 78 columns; " + std::to_string(r.dropped) +
                       " characters are not shown");
  }
  if (w.negative) problems.push_back(": reference with a negative length");
  if (w.past_end) problems.push_back(": reference runs past column 78");
  if (w.overlap) problems.push_back(": references overlap");
  if (!problems.empty()) {
    w.warnings += static_cast<int>(problems.size());
    Visit(scan, w.want_warned, &ScanStart::next_warned, [&](ScanStart& start) {
      const int n = block ? start.block_base + w.block_lines : start.main_base + w.main_lines;
      const std::string where = (block ? "additional line " : "line ") + std::to_string(n);
      std::vector<std::string>& listed = start.facts.line_warnings;
      for (const std::string& problem : problems) {
        if (listed.size() < kLineWarningsListed) listed.push_back(where + problem);
      }
      return listed.size() < kLineWarningsListed;
    });
  }
  w.line_links = 0;
  w.negative = w.past_end = w.overlap = false;
  w.covered_to = 0;
  w.line_targets.clear();
}

// Passes a record that holds only references in one step, for a walk inside a line whose first
// 256 targets it has: nothing in it changes more than the counts. True when it did.
bool PassLinks(Scan& scan, ScanWalk& w, const Byte* bytes) {
  StreamReader& r = w.reader;
  if (r.in_title || r.line_ended || w.line_targets.size() < kMaxLinks) return false;
  const LinkRun& run = LinkRunOf(scan, bytes, r.reference_state);
  if (!run.only_links) return false;
  if (run.count > 0) {
    // Every one stands at the same column, nothing being filled between them.
    const int column = r.column + 1;
    const int end = column + std::max(run.max_length, 0) - 1;
    w.line_links += run.count;
    w.negative = w.negative || run.min_length < 0;
    w.past_end = w.past_end || end > kLineWidth;
    w.overlap = w.overlap || run.positive >= 2 || (run.positive == 1 && w.covered_to >= column);
    w.covered_to = std::max(w.covered_to, end);
  }
  r.reference_state = run.reference_state;
  r.position = kRecordSize;
  return true;
}

// Reads on through a record from position; false when the walk has ended.
bool Advance(Scan& scan, ScanWalk& w, const Byte* bytes, int position, long record) {
  StreamReader& r = w.reader;
  r.bytes = bytes;
  r.position = position;
  const long record_start = (record - 1) * kRecordSize;
  if (position == 0 && PassLinks(scan, w, bytes)) {
    if (record_start + kRecordSize >= scan.readable) {
      EndWalk(scan, w, scan.readable, "stream runs past the end of the file");
      return false;
    }
    return true;
  }
  for (;;) {
    switch (ReadStream(r)) {
      case StreamEvent::kRecordEnd:
        if (record_start + kRecordSize >= scan.readable) {
          EndWalk(scan, w, scan.readable, "stream runs past the end of the file");
          return false;
        }
        return true;
      case StreamEvent::kTitleEnd: {
        StreamFacts& f = scan.starts[w.members].facts;
        f.title.assign(r.line, r.line + r.column);
        f.title_length = r.column + r.dropped;
        w.line_begin = record_start + r.position;
        break;
      }
      case StreamEvent::kLink: {
        ++w.line_links;
        if (w.line_targets.size() < kMaxLinks) w.line_targets.push_back(r.link.target);
        const int end = r.link.column + std::max<int>(r.link.length, 0) - 1;
        w.negative = w.negative || r.link.length < 0;
        w.past_end = w.past_end || end > kLineWidth;
        w.overlap = w.overlap || (r.link.length > 0 && r.link.column <= w.covered_to);
        w.covered_to = std::max(w.covered_to, end);
        break;
      }
      case StreamEvent::kLineEnd:
        EndLine(scan, w);
        w.line_begin = record_start + r.position;
        break;
      case StreamEvent::kStreamEnd:
        EndWalk(scan, w, record_start + r.position, "");
        return false;
    }
  }
}

// Walk from joins walk into, both having read the same line from its beginning on: the starts of
// from go on with into, counted their own way.
void Merge(Scan& scan, int into, int from) {
  if (scan.walks[from].member_count > scan.walks[into].member_count) {
    std::swap(scan.walks[into], scan.walks[from]);  // the fewer starts are the ones moved
  }
  ScanWalk& a = scan.walks[into];
  ScanWalk& b = scan.walks[from];
  for (int k = b.members; k != -1; k = scan.starts[k].next_member) {
    ScanStart& start = scan.starts[k];
    start.main_base += b.main_lines - a.main_lines;
    start.block_base += b.block_lines - a.block_lines;
    start.links_base += b.links - a.links;
    start.block_links_base += b.block_links - a.block_links;
    start.warnings_base += b.warnings - a.warnings;
  }
  Join(scan, a.members, b.members, &ScanStart::next_member);
  Join(scan, a.want_main, b.want_main, &ScanStart::next_main);
  Join(scan, a.want_block, b.want_block, &ScanStart::next_block);
  Join(scan, a.want_targets, b.want_targets, &ScanStart::next_targets);
  Join(scan, a.want_warned, b.want_warned, &ScanStart::next_warned);
  a.member_count += b.member_count;
  b.alive = false;
}

// At a record's end: the walks that read the same line from its beginning go on as one.
void MergeLiveWalks(Scan& scan, std::unordered_map<long, int>& by_line) {
  by_line.clear();
  std::size_t kept = 0;
  for (const int k : scan.live) {
    const long line = scan.walks[k].line_begin;
    if (line >= 0) {
      const auto [place, added] = by_line.emplace(line, k);
      if (!added) {
        Merge(scan, place->second, k);
        continue;
      }
    }
    scan.live[kept++] = k;
  }
  scan.live.resize(kept);
}

void BeginWalk(Scan& scan, int k, const Byte* bytes, long record) {
  ScanWalk& w = scan.walks[k];
  w = ScanWalk{};
  w.alive = true;
  w.members = w.want_main = w.want_block = w.want_targets = w.want_warned = k;
  w.member_count = 1;
  const int position = static_cast<int>(scan.starts[k].offset - (record - 1) * kRecordSize);
  StartStream(w.reader, bytes, position);
  if (Advance(scan, w, bytes, position, record)) scan.live.push_back(k);
}

// Reads every stream of scan.starts, all alongside, record after record.
void ReadStreams(Scan& scan) {
  std::unordered_map<long, int> by_line;
  std::size_t next = 0;
  long record = 0;
  while (next < scan.starts.size() || !scan.live.empty()) {
    // No stream is read between here and the next start.
    if (scan.live.empty()) record = std::max(record, RecordOf(scan.starts[next].offset));
    const Byte* bytes = RecordBytes(scan, record);
    if (bytes == nullptr) {
      // Neither the streams read now nor those still to begin can be read on.
      const std::string error = std::string("cannot read the stream: ") + std::strerror(errno);
      for (const int k : scan.live)
        EndWalk(scan, scan.walks[k], (record - 1) * kRecordSize, error);
      for (; next < scan.starts.size(); ++next) {
        scan.walks[next].members = static_cast<int>(next);
        EndWalk(scan, scan.walks[next], (record - 1) * kRecordSize, error);
      }
      scan.live.clear();
      return;
    }
    for (LinkRun& run : scan.runs)
      run.known = false;
    std::size_t kept = 0;
    for (const int k : scan.live) {
      if (Advance(scan, scan.walks[k], bytes, 0, record)) scan.live[kept++] = k;
    }
    scan.live.resize(kept);
    while (next < scan.starts.size() && RecordOf(scan.starts[next].offset) == record) {
      BeginWalk(scan, static_cast<int>(next), bytes, record);
      ++next;
    }
    MergeLiveWalks(scan, by_line);
    ++record;
  }
}

void CheckStream(const std::string& file, const ScannedSubsection& s, const StreamFacts& f,
                 DiagnosticList& diagnostics) {
  auto error = [&](const std::string& m) {
    ReportInDatabase(diagnostics, file, s.number, Severity::kError, m);
  };
  auto warn = [&](const std::string& m) {
    ReportInDatabase(diagnostics, file, s.number, Severity::kWarning, m);
  };
  if (s.title_length > kLineWidth) {
    warn("title is " + std::to_string(s.title_length) + " characters long; only 78 are shown");
  }
  for (const std::string& warning : f.line_warnings)
    warn(warning);
  if (f.line_warning_count > static_cast<int>(f.line_warnings.size())) {
    warn(std::to_string(f.line_warning_count - static_cast<int>(f.line_warnings.size())) +
         " more warnings about its lines are not listed");
  }
  if (s.unfinished_line) warn("the last line has no line end and is not shown");
  const int total = DecodedLineCount(s.main_lines, s.block_lines);
  if (total > kMaxLines) {
    error("subsection has " + std::to_string(total) + " lines, more than 218");
  }
  if (s.links > kMaxLinks) {
    error("subsection has " + std::to_string(s.links) + " references, more than 256");
  }
  if (s.block_lines > kMaxBlockLines) {
    error("subsection has " + std::to_string(s.block_lines) + " additional lines, more than 16");
  }
  if (s.block_links > kMaxBlockLinks) {
    error("subsection has " + std::to_string(s.block_links) +
          " additional references, more than 16");
  }
}

}  // namespace

namespace {

// Why a file is no database: the hint to build it for a text, which is likely a source.
std::string NotADatabase(const DatabaseBytes& in) {
  Byte start[512];
  const long count = std::min<long>(in.size, sizeof start);
  const bool text =
      ReadAt(in, 0, count, start) && LooksLikeText(reinterpret_cast<const char*>(start), count);
  return text ? kNotADatabase : kNotADatabaseNorText;
}

}  // namespace

bool ScanDatabase(const std::string& file, std::string_view bytes, ScannedDatabase& database,
                  DiagnosticList& diagnostics) {
  DatabaseBytes in;
  in.bytes = bytes;
  in.size = static_cast<long>(bytes.size());
  return ScanDatabase(file, in, database, diagnostics);
}

bool ScanDatabase(const std::string& file, const DatabaseBytes& in, ScannedDatabase& database,
                  DiagnosticList& diagnostics) {
  database = ScannedDatabase{};
  database.size = in.size;
  database.readable = std::min(database.size / kRecordSize * kRecordSize, kAddressableBytes);
  if (database.readable < kRecordSize) {
    ReportInDatabase(diagnostics, file, 0, Severity::kError, NotADatabase(in));
    return false;
  }
  // The header and the directory: at most 4096 entries, in the first records.
  std::string bytes(
      static_cast<std::size_t>(
          std::min(database.readable,
                   EntryOffset(kMaxSubsections + 1) / kRecordSize * kRecordSize + kRecordSize)),
      '\0');
  if (!ReadAt(in, 0, static_cast<long>(bytes.size()), reinterpret_cast<Byte*>(bytes.data()))) {
    ReportInDatabase(diagnostics, file, 0, Severity::kError,
                     std::string("cannot read the header: ") + std::strerror(errno));
    return false;
  }
  database.title = bytes.substr(kTitleOffset, kTitleWidth);
  database.count = Word(bytes, kCountOffset);
  if (database.count < 1) {
    ReportInDatabase(diagnostics, file, 0, Severity::kError, NotADatabase(in));
    return false;
  }
  if (database.count > kMaxSubsections && database.readable >= EntryOffset(2)) {
    // Text has its count bytes far beyond 4096; with subsection 1 outside the file too, it is
    // no database at all.
    const long first = StreamOffset(Word(bytes, EntryOffset(1)), Word(bytes, EntryOffset(1) + 2));
    if (Word(bytes, EntryOffset(1)) < 1 || first >= database.readable) {
      ReportInDatabase(diagnostics, file, 0, Severity::kError, NotADatabase(in));
      return false;
    }
  }
  if (database.count > kMaxSubsections) {
    ReportInDatabase(diagnostics, file, 0, Severity::kError,
                     "subsection count " + std::to_string(database.count) + " is more than 4096");
  }
  database.entries = std::min(database.count, kMaxSubsections);
  const long directory_end = EntryOffset(database.entries + 1);
  if (directory_end > database.readable) {
    ReportInDatabase(diagnostics, file, 0, Severity::kError,
                     NotADatabase(in) + ": its directory of " + std::to_string(database.entries) +
                         " entries runs past the end of the file");
    return false;
  }
  if (database.size > kAddressableBytes) {
    ReportInDatabase(diagnostics, file, 0, Severity::kWarning,
                     "the bytes after record 32767 (" +
                         std::to_string(database.size - kAddressableBytes) +
                         ") cannot be named by the directory and are not read");
  } else if (database.readable != database.size) {
    ReportInDatabase(diagnostics, file, 0, Severity::kWarning,
                     "the last " + std::to_string(database.size - database.readable) +
                         " bytes do not fill a record and cannot be read");
  }
  database.subsections.resize(database.entries + 1);
  // Where the streams begin, each place once, in the order of the file; then every one read.
  Scan scan;
  scan.file = &file;
  scan.in = &in;
  scan.readable = database.readable;
  std::vector<long> offsets;
  for (int k = 1; k <= database.entries; ++k) {
    ScannedSubsection& s = database.subsections[k];
    s.number = k;
    const long entry = EntryOffset(k);
    s.record = Word(bytes, entry);
    s.position = Word(bytes, entry + 2);
    if (s.record < 1 || s.position < 0 || s.position > kRecordSize) continue;
    s.offset = StreamOffset(s.record, s.position);
    if (s.offset < database.readable) offsets.push_back(s.offset);
  }
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  scan.starts.resize(offsets.size());
  scan.walks.resize(offsets.size());
  for (std::size_t i = 0; i < offsets.size(); ++i)
    scan.starts[i].offset = offsets[i];
  ReadStreams(scan);

  std::map<long, int> starts;  // stream offset -> first subsection starting there
  for (int k = 1; k <= database.entries; ++k) {
    ScannedSubsection& s = database.subsections[k];
    if (s.record == 0) continue;
    s.has_text = true;
    auto error = [&](const std::string& m) {
      ReportInDatabase(diagnostics, file, k, Severity::kError, m);
    };
    if (s.record < 0 || s.position < 0 || s.position > kRecordSize) {
      error("directory entry (record " + std::to_string(s.record) + ", position " +
            std::to_string(s.position) + ") is not a place in a file");
      continue;
    }
    if (s.offset >= database.readable) {
      error("directory entry (record " + std::to_string(s.record) + ", position " +
            std::to_string(s.position) + ") lies outside the file");
      continue;
    }
    if (s.offset < directory_end) {
      ReportInDatabase(diagnostics, file, k, Severity::kWarning,
                       "stream begins inside the header or the directory");
    }
    const StreamFacts& f =
        scan.starts[std::lower_bound(offsets.begin(), offsets.end(), s.offset) - offsets.begin()]
            .facts;
    s.readable = f.readable;
    s.end = f.end;
    s.title = f.title;
    s.title_length = f.title_length;
    s.main_lines = f.main_lines;
    s.block_lines = f.block_lines;
    s.links = f.links;
    s.block_links = f.block_links;
    s.main_centred = f.main_centred;
    s.block_centred = f.block_centred;
    s.targets = f.targets;
    s.unfinished_line = f.unfinished_line;
    if (!f.readable) error(f.error);
    if (s.readable) CheckStream(file, s, f, diagnostics);
    starts.emplace(s.offset, k);
  }
  // A stream without its end byte runs into the bytes of the next one.
  for (int k = 1; k <= database.entries; ++k) {
    const ScannedSubsection& s = database.subsections[k];
    if (!s.readable) continue;
    auto inside = starts.upper_bound(s.offset);
    if (inside != starts.end() && inside->first < s.end) {
      ReportInDatabase(diagnostics, file, k, Severity::kError,
                       "stream runs past its end into the stream of subsection " +
                           std::to_string(inside->second));
    }
  }
  if (!database.subsections[1].has_text) {
    ReportInDatabase(diagnostics, file, 1, Severity::kError,
                     "subsection 1, the main menu, has no text");
  }
  // References and reachability.
  std::vector<bool> reached(database.entries + 1, false);
  std::vector<int> work;
  if (database.subsections[1].readable) {
    reached[1] = true;
    work.push_back(1);
  }
  // Each target once per subsection: the subsection that named a target last, by target.
  std::vector<int> named_by(1 << 16, 0);
  for (int k = 1; k <= database.entries; ++k) {
    const ScannedSubsection& s = database.subsections[k];
    if (!s.readable) continue;
    for (const int target : s.targets) {
      int& last = named_by[static_cast<std::size_t>(target - INT16_MIN)];
      if (target == 0 || last == k) continue;
      last = k;
      if (target < 0 || target > database.entries) {
        ReportInDatabase(
            diagnostics, file, k, Severity::kWarning,
            "reference to subsection " + std::to_string(target) + ", which does not exist");
      } else if (!database.subsections[target].has_text) {
        ReportInDatabase(
            diagnostics, file, k, Severity::kWarning,
            "reference to subsection " + std::to_string(target) + ", which has no text");
      }
    }
  }
  while (!work.empty()) {
    int k = work.back();
    work.pop_back();
    for (const int t : database.subsections[k].targets) {
      if (t < 1 || t > database.entries || reached[t]) continue;
      if (!database.subsections[t].readable) continue;
      reached[t] = true;
      work.push_back(t);
    }
  }
  for (int k = 2; k <= database.entries; ++k) {
    if (database.subsections[k].readable && !reached[k]) {
      ReportInDatabase(diagnostics, file, k, Severity::kWarning, "unreachable from subsection 1");
    }
  }
  return true;
}

int ReadAndScanDatabase(const std::string& command, const std::string& file, bool with_warnings,
                        ScannedDatabase& database, int& errors, std::ostream& err) {
  errors = 0;
  std::string reason;
  DatabaseBytes in;
  in.fd = OpenDatabaseInput(file, in.size, reason);
  if (in.fd < 0) {
    err << "ovrin-db " << command << ": cannot read " << EscapeNonPrinting(file) << ": " << reason
        << '\n';
    return kExitUsage;
  }
  DiagnosticList diagnostics;
  bool readable = ScanDatabase(file, in, database, diagnostics);
  close(in.fd);
  DiagnosticList shown;
  for (const Diagnostic& d : diagnostics) {
    if (d.severity == Severity::kError) ++errors;
    if (with_warnings || d.severity == Severity::kError) shown.push_back(d);
  }
  PrintDiagnostics(shown, err);
  return readable ? kExitOk : kExitFailed;
}

namespace {

// The subsections decoded last, by the place their stream begins: entries that share a stream
// are decoded once while it stays here.
constexpr int kDecodesKept = 16;

struct KeptDecode {
  long offset = -1;
  TextBuffer text;
  LinkTable links;
};

struct DecodeCache {
  KeptDecode kept[kDecodesKept];
  int next = 0;  // the one replaced next
};

DecodeCache& Decodes() {
  static auto* cache = new DecodeCache();
  return *cache;
}

}  // namespace

bool OpenScannedDatabase(const std::string& file, std::string& reason) {
  for (KeptDecode& kept : Decodes().kept)
    kept.offset = -1;
  std::int16_t status = 0;
  // Standard input is read in place as a file is, through a descriptor of its own: Windows has
  // no name for it that every system call takes.
  if (file == "-") {
    OpenDatabaseDescriptor(dup(STDIN_FILENO), file.c_str(), status);
  } else {
    OpenDatabaseFile(file.c_str(), status);
  }
  if (status == 0) return true;
  reason = std::strerror(errno);
  return false;
}

void DecodeScannedSubsection(const ScannedSubsection& subsection, TextBuffer& text,
                             LinkTable& links) {
  DecodeCache* cache = &Decodes();
  for (const KeptDecode& kept : cache->kept) {
    if (kept.offset == subsection.offset) {
      text = kept.text;
      links = kept.links;
      return;
    }
  }
  RecordBuffer buffer{};
  auto record = static_cast<std::int16_t>(subsection.record);
  // The scan found the whole stream in the file: what follows the last line shown is not read.
  DecodeShownPart(record, static_cast<std::int16_t>(subsection.position), buffer, text, links);
  KeptDecode& kept = cache->kept[cache->next];
  cache->next = (cache->next + 1) % kDecodesKept;
  kept.offset = subsection.offset;
  kept.text = text;
  kept.links = links;
}
