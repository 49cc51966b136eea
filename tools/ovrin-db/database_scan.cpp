#include "ovrin-db/database_scan.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <set>

#include "base/file_calls.h"
#include "database/database_file.h"
#include "database/database_format.h"
#include "database/subsection_decoder.h"
#include "ovrin-db/commands.h"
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

// Follows one stream as the decoder reads it, recording its title and lines as stored.
void FollowStream(const std::string& file, const DatabaseBytes& bytes, long readable,
                  ScannedSubsection& s, DiagnosticList& diagnostics) {
  Byte record[kRecordSize];
  long record_start = StreamOffset(s.record, 0);
  auto read_failed = [&] {
    ReportInDatabase(diagnostics, file, s.number, Severity::kError,
                     std::string("cannot read the stream: ") + std::strerror(errno));
    s.end = record_start;
  };
  if (!ReadAt(bytes, record_start, kRecordSize, record)) return read_failed();
  StreamReader reader;
  StartStream(reader, record, s.position);
  ScannedLine line;
  for (;;) {
    switch (ReadStream(reader)) {
      case StreamEvent::kRecordEnd:
        record_start += kRecordSize;
        if (record_start >= readable) {
          ReportInDatabase(diagnostics, file, s.number, Severity::kError,
                           "stream runs past the end of the file");
          // A title cut short still names the subsection.
          if (reader.in_title) s.title.assign(reader.line, reader.line + reader.column);
          s.end = readable;
          return;
        }
        if (!ReadAt(bytes, record_start, kRecordSize, record)) return read_failed();
        reader.bytes = record;
        reader.position = 0;
        break;
      case StreamEvent::kTitleEnd:
        s.title.assign(reader.line, reader.line + reader.column);
        s.title_length = reader.column + reader.dropped;
        break;
      case StreamEvent::kLink:
        line.links.push_back({reader.link.target, reader.link.length, reader.link.column});
        break;
      case StreamEvent::kLineEnd:
        line.text.assign(reader.line, reader.line + reader.column);
        line.centred = reader.centred;
        line.block = reader.block;
        line.dropped = reader.dropped;
        s.lines.push_back(std::move(line));
        line = ScannedLine{};
        break;
      case StreamEvent::kStreamEnd:
        s.unfinished_line =
            reader.column > 0 || reader.centred || reader.block || !line.links.empty();
        s.end = record_start + reader.position;
        return;
    }
  }
}

void CheckStream(const std::string& file, const ScannedSubsection& s, DiagnosticList& diagnostics) {
  auto error = [&](const std::string& m) {
    ReportInDatabase(diagnostics, file, s.number, Severity::kError, m);
  };
  auto warn = [&](const std::string& m) {
    ReportInDatabase(diagnostics, file, s.number, Severity::kWarning, m);
  };
  if (s.title_length > kLineWidth) {
    warn("title is " + std::to_string(s.title_length) + " characters long; only 78 are shown");
  }
  int main_lines = 0;
  int block_lines = 0;
  int links = 0;
  int block_links = 0;
  int main_number = 0;
  int block_number = 0;
  for (const ScannedLine& line : s.lines) {
    int number = line.block ? ++block_number : ++main_number;
    std::string where = (line.block ? "additional line " : "line ") + std::to_string(number);
    (line.block ? block_lines : main_lines) += 1;
    links += static_cast<int>(line.links.size());
    if (line.block) block_links += static_cast<int>(line.links.size());
    if (line.dropped > 0) {
      warn(where + " is longer than 78 columns; " + std::to_string(line.dropped) +
           " characters are not shown");
    }
    int covered_to = 0;
    for (const ScannedLink& link : line.links) {
      if (link.length < 0) warn(where + ": reference with a negative length");
      int end = link.column + std::max(link.length, 0) - 1;
      if (end > kLineWidth) warn(where + ": reference runs past column 78");
      if (link.length > 0 && link.column <= covered_to) warn(where + ": references overlap");
      covered_to = std::max(covered_to, end);
    }
  }
  if (s.unfinished_line) warn("the last line has no line end and is not shown");
  int total = DecodedLineCount(main_lines, block_lines);
  if (total > kMaxLines) {
    error("subsection has " + std::to_string(total) + " lines, more than 218");
  }
  if (links > kMaxLinks) {
    error("subsection has " + std::to_string(links) + " references, more than 256");
  }
  if (block_lines > kMaxBlockLines) {
    error("subsection has " + std::to_string(block_lines) + " additional lines, more than 16");
  }
  if (block_links > kMaxBlockLinks) {
    error("subsection has " + std::to_string(block_links) + " additional references, more than 16");
  }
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
    ReportInDatabase(diagnostics, file, 0, Severity::kError, kNotADatabase);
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
    ReportInDatabase(diagnostics, file, 0, Severity::kError, kNotADatabase);
    return false;
  }
  if (database.count > kMaxSubsections && database.readable >= EntryOffset(2)) {
    // Text has its count bytes far beyond 4096; with subsection 1 outside the file too, it is
    // no database at all.
    const long first = StreamOffset(Word(bytes, EntryOffset(1)), Word(bytes, EntryOffset(1) + 2));
    if (Word(bytes, EntryOffset(1)) < 1 || first >= database.readable) {
      ReportInDatabase(diagnostics, file, 0, Severity::kError, kNotADatabase);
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
                     std::string(kNotADatabase) + ": its directory of " +
                         std::to_string(database.entries) +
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
  std::map<long, int> starts;  // stream offset -> first subsection starting there
  for (int k = 1; k <= database.entries; ++k) {
    ScannedSubsection& s = database.subsections[k];
    s.number = k;
    long entry = EntryOffset(k);
    s.record = Word(bytes, entry);
    s.position = Word(bytes, entry + 2);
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
    s.offset = StreamOffset(s.record, s.position);
    if (s.offset >= database.readable) {
      error("directory entry (record " + std::to_string(s.record) + ", position " +
            std::to_string(s.position) + ") lies outside the file");
      continue;
    }
    if (s.offset < directory_end) {
      ReportInDatabase(diagnostics, file, k, Severity::kWarning,
                       "stream begins inside the header or the directory");
    }
    std::size_t errors = diagnostics.size();
    FollowStream(file, in, database.readable, s, diagnostics);
    s.readable = diagnostics.size() == errors;
    if (s.readable) CheckStream(file, s, diagnostics);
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
  std::set<std::pair<int, int>> reported;
  for (int k = 1; k <= database.entries; ++k) {
    const ScannedSubsection& s = database.subsections[k];
    if (!s.readable) continue;
    for (const ScannedLine& line : s.lines) {
      for (const ScannedLink& link : line.links) {
        if (link.target == 0 || !reported.insert({k, link.target}).second) continue;
        if (link.target < 0 || link.target > database.entries) {
          ReportInDatabase(
              diagnostics, file, k, Severity::kWarning,
              "reference to subsection " + std::to_string(link.target) + ", which does not exist");
        } else if (!database.subsections[link.target].has_text) {
          ReportInDatabase(
              diagnostics, file, k, Severity::kWarning,
              "reference to subsection " + std::to_string(link.target) + ", which has no text");
        }
      }
    }
  }
  while (!work.empty()) {
    int k = work.back();
    work.pop_back();
    for (const ScannedLine& line : database.subsections[k].lines) {
      for (const ScannedLink& link : line.links) {
        int t = link.target;
        if (t < 1 || t > database.entries || reached[t]) continue;
        if (!database.subsections[t].readable) continue;
        reached[t] = true;
        work.push_back(t);
      }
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
    err << "ovrin-db " << command << ": cannot read " << file << ": " << reason << '\n';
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

bool OpenScannedDatabase(const std::string& file, std::string& reason) {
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
  RecordBuffer buffer{};
  auto record = static_cast<std::int16_t>(subsection.record);
  DecodeSubsection(record, static_cast<std::int16_t>(subsection.position), buffer, text, links);
}
