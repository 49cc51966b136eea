#include "database/database_writer.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "database/database_format.h"

namespace {

[[noreturn]] void Refuse(const WriterSubsection& subsection, const std::string& what) {
  throw WriterError("subsection " + std::to_string(subsection.number) + ": " + what);
}

void AppendWord(std::string& out, int value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void PutWord(std::string& file, long offset, int value) {
  file[offset] = static_cast<char>(value & 0xFF);
  file[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// A run of blanks as the shortest codes: 12 at a time, a single blank as itself.
void AppendBlanks(std::string& out, int count) {
  while (count > 0) {
    int run = std::min(count, kLongestBlankRun);
    if (run == 1) {
      out += ' ';
    } else {
      out += static_cast<char>(BlankRunCode(run));
    }
    count -= run;
  }
}

void AppendLink(std::string& out, const WriterSubsection& subsection, const WriterLink& link) {
  if (link.target < -32768 || link.target > 65535) Refuse(subsection, "reference target too large");
  if (link.length < -128 || link.length > 255) Refuse(subsection, "reference length too large");
  out += static_cast<char>(kLinkMark);
  AppendWord(out, link.target);
  out += static_cast<char>(link.length & 0xFF);
}

void AppendLine(std::string& out, const WriterSubsection& subsection, const WriterLine& line) {
  const std::string& text = line.text;
  const int width = static_cast<int>(text.size());
  // One look at every byte first, which the compiler can make a few at a time.
  bool any_code = false;
  for (char c : text)
    any_code = any_code || ReadsAsCode(static_cast<Byte>(c));
  for (std::size_t k = 0; any_code && k < text.size(); ++k) {
    auto byte = static_cast<Byte>(text[k]);
    if (ReadsAsCode(byte)) {
      Refuse(subsection, "line byte " + std::to_string(byte) + " would read as a code");
    }
  }
  if (width > 0) {
    auto first = static_cast<Byte>(text[0]);
    if (IsLineMark(first)) {
      Refuse(subsection, "a line cannot begin with byte " + std::to_string(first));
    }
  }
  for (const WriterLink& link : line.links) {
    if (link.column < 1 || link.column > width + 1)
      Refuse(subsection, "reference outside its line");
  }
  // In the order of their columns: a copy only for a line whose references are not.
  auto by_column = [](const WriterLink& a, const WriterLink& b) { return a.column < b.column; };
  std::vector<WriterLink> sorted;
  if (!std::is_sorted(line.links.begin(), line.links.end(), by_column)) {
    sorted = line.links;
    std::stable_sort(sorted.begin(), sorted.end(), by_column);
  }
  const std::vector<WriterLink>& links = sorted.empty() ? line.links : sorted;

  if (line.block) out += static_cast<char>(kBlockMark);
  if (line.centred) out += static_cast<char>(kCentreMark);
  std::size_t next_link = 0;
  int blanks = 0;  // blanks not yet written, ending before column
  for (int column = 1; column <= width + 1; ++column) {
    bool link_here = next_link < links.size() && links[next_link].column == column;
    if (column > width && !link_here) break;  // trailing blanks need no codes: lines are padded
    bool blank = column <= width && text[column - 1] == ' ';
    if (blank && !link_here) {
      ++blanks;
      continue;
    }
    AppendBlanks(out, blanks);
    blanks = 0;
    while (next_link < links.size() && links[next_link].column == column) {
      AppendLink(out, subsection, links[next_link]);
      ++next_link;
    }
    if (column > width) break;
    if (blank) {
      blanks = 1;  // a reference may start a run of blanks
      continue;
    }
    // The characters up to the next blank or reference, at once.
    const int stop =
        next_link < links.size() ? std::min(links[next_link].column, width + 1) : width + 1;
    const void* next_blank =
        stop - 1 > column
            ? std::memchr(text.data() + column, ' ', static_cast<std::size_t>(stop - 1 - column))
            : nullptr;
    const int end = next_blank == nullptr
                        ? stop
                        : static_cast<int>(static_cast<const char*>(next_blank) - text.data()) + 1;
    out.append(text, static_cast<std::size_t>(column - 1), static_cast<std::size_t>(end - column));
    column = end - 1;
  }
  out += static_cast<char>(kLineEndCode);
}

struct Placement {
  long start;
  long end;  // one past the last byte
  int number;
};

}  // namespace

std::string EncodeStream(const WriterSubsection& subsection) {
  if (!subsection.raw.empty()) return subsection.raw;
  std::string out;
  std::size_t size = subsection.title.size() + 2;
  for (const WriterLine& line : subsection.lines)
    size += line.text.size() + 3 + 4 * line.links.size();
  out.reserve(size);
  for (char c : subsection.title) {
    if (static_cast<Byte>(c) == kLineEndCode) Refuse(subsection, "title byte FCh ends the title");
  }
  out += subsection.title;
  out += static_cast<char>(kLineEndCode);
  for (const WriterLine& line : subsection.lines)
    AppendLine(out, subsection, line);
  out += static_cast<char>(kStreamEndCode);
  return out;
}

std::string BuildDatabase(const WriterDatabase& database) {
  if (database.subsections.size() > static_cast<std::size_t>(kMaxSubsections)) {
    throw WriterError("more than 4096 subsections");
  }
  if (database.title.size() > static_cast<std::size_t>(kTitleWidth)) {
    throw WriterError("database title longer than 32 characters");
  }
  int highest = 0;
  std::vector<bool> seen(kMaxSubsections + 1, false);
  for (const WriterSubsection& s : database.subsections) {
    if (s.number < 1 || s.number > kMaxSubsections) Refuse(s, "number outside 1 to 4096");
    if (seen[s.number]) Refuse(s, "number given twice");
    seen[s.number] = true;
    highest = std::max(highest, s.number);
  }
  int count = database.count == -1 ? highest : database.count;
  if (count < -32768 || count > 32767) throw WriterError("subsection count too large");
  const int entries = std::max(count, highest);
  const long directory_end = EntryOffset(entries + 1);  // where one more entry would begin

  std::vector<std::string> streams;
  streams.reserve(database.subsections.size());
  for (const WriterSubsection& s : database.subsections)
    streams.push_back(EncodeStream(s));

  std::vector<Placement> fixed;
  for (std::size_t i = 0; i < streams.size(); ++i) {
    const WriterSubsection& s = database.subsections[i];
    if (s.start == -1) continue;
    if (s.start < 0) Refuse(s, "negative stream offset");
    if (s.start < directory_end) Refuse(s, "the directory would overrun this stream");
    fixed.push_back({s.start, s.start + static_cast<long>(streams[i].size()), s.number});
  }
  std::vector<Placement> placed;
  long cursor = directory_end;
  for (std::size_t i = 0; i < streams.size(); ++i) {
    const WriterSubsection& s = database.subsections[i];
    long size = static_cast<long>(streams[i].size());
    long start = s.start;
    if (start == -1) {
      start = cursor;
      // The next free byte: past every placed stream it would run into.
      for (bool moved = true; moved;) {
        moved = false;
        for (const Placement& p : fixed) {
          if (start < p.end && p.start < start + size) {
            start = p.end;
            moved = true;
          }
        }
      }
    }
    placed.push_back({start, start + size, s.number});
    cursor = start + size;
  }
  std::vector<Placement> sorted = placed;
  std::sort(sorted.begin(), sorted.end(),
            [](const Placement& a, const Placement& b) { return a.start < b.start; });
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i].start < sorted[i - 1].end) {
      throw WriterError("streams of subsections " + std::to_string(sorted[i - 1].number) + " and " +
                        std::to_string(sorted[i].number) + " overlap");
    }
  }

  long end = directory_end;
  for (const Placement& p : placed)
    end = std::max(end, p.end);
  long records = (end + kRecordSize - 1) / kRecordSize;
  if (records < 1) records = 1;
  if (records > 32767) throw WriterError("database larger than 32767 records");
  std::string file(records * kRecordSize, '\0');

  std::string title = database.title;
  title.resize(kTitleWidth, ' ');
  file.replace(kTitleOffset, kTitleWidth, title);
  PutWord(file, kCountOffset, count);
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const Placement& p = placed[i];
    long entry = EntryOffset(p.number);
    PutWord(file, entry, static_cast<int>(p.start / kRecordSize + 1));
    PutWord(file, entry + 2, static_cast<int>(p.start % kRecordSize));
    file.replace(p.start, streams[i].size(), streams[i]);
  }
  for (const WriterEntry& e : database.entries) {
    if (e.number < 1 || e.number > entries) {
      throw WriterError("directory entry " + std::to_string(e.number) + " outside the directory");
    }
    long entry = EntryOffset(e.number);
    PutWord(file, entry, e.record);
    PutWord(file, entry + 2, e.position);
  }
  return file;
}

void WriteDatabaseFile(const WriterDatabase& database, const std::string& path) {
  std::string file = BuildDatabase(database);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw WriterError("cannot create " + path);
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
  out.close();
  if (!out) throw WriterError("cannot write " + path);
}
