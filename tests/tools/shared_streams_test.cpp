// The scan reads every stream alongside the others and lets readings that reach the same line
// go on as one; the decoder's partial reading passes over what cannot be shown and finds a long
// line's end once. Both must give each entry exactly what reading its stream alone gives: here
// entries begin at every few bytes of two streams that hold every kind of line.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/database_format.h"
#include "database/subsection_decoder.h"
#include "ovrin-db/database_scan.h"
#include "support/memory_platform.h"
#include "support/scratch_directory.h"

namespace {

std::string Link(int target, int length) {
  std::string bytes = "\xFB";
  bytes += static_cast<char>(target & 0xFF);
  bytes += static_cast<char>(target >> 8 & 0xFF);
  bytes += static_cast<char>(length);
  return bytes;
}

// A stream with short, long, centred and additional lines, references of every kind (negative,
// overlapping, past column 78, more than a subsection keeps), blank runs, lines longer than a
// record, and enough lines to pass 218.
std::string Stream(int seed) {
  std::string s = "Title " + std::to_string(seed) + "\xFC";
  for (int line = 1; line <= 240; ++line) {
    std::string text;
    switch ((line + seed) % 9) {
      case 0:
        text =
            "\xFE"
            "centred " +
            std::to_string(line);
        break;
      case 1:
        text =
            "\xFD"
            "block " +
            Link(line % 7 + 1, 5) + "chain";
        break;
      case 2:
        text = std::string(100, 'x') + Link(2, 3) + "abc";
        break;
      case 3:
        text = Link(3, -2) + "ab" + Link(4, 5) + "\xF2" + Link(5, 2) + "cd";
        break;
      case 4:
        for (int k = 0; k < 40; ++k)
          text += Link(k % 9 + 1, 0);
        text += "links";
        break;
      case 5:
        if (line % 4 == 1) {
          text = std::string(3000, 'y');
          for (int k = 0; k < 600; ++k)
            text += Link(6, 1) + "z";
        }
        break;
      default:
        text = "plain " + std::to_string(line) + " \xF0 after a run";
    }
    s += text + "\xFC";
  }
  return s + "tail without end\xFF";
}

struct TwoStreams {
  std::string file;
  std::vector<long> starts;  // where entries begin
};

TwoStreams MakeFile() {
  TwoStreams t;
  const int entries = kMaxSubsections;
  t.file.assign(static_cast<std::size_t>(EntryOffset(entries + 1)), '\0');
  t.file.replace(kTitleOffset, 6, "Shared");
  t.file[kCountOffset] = static_cast<char>(entries & 0xFF);
  t.file[kCountOffset + 1] = static_cast<char>(entries >> 8);
  for (int seed = 0; seed < 2; ++seed) {
    const long offset = static_cast<long>(t.file.size());
    t.file += Stream(seed);
    for (long at = offset; at < static_cast<long>(t.file.size()) && t.starts.size() < 4000;
         at += seed == 0 ? 37 : 53)
      t.starts.push_back(at);
    t.starts.push_back(offset);  // and one entry more at each stream's first byte
  }
  t.file.resize((t.file.size() + kRecordSize - 1) / kRecordSize * kRecordSize, '\xFF');
  return t;
}

void SetEntry(std::string& file, int k, long offset) {
  const long record = offset / kRecordSize + 1;
  const long position = offset % kRecordSize;
  file[EntryOffset(k)] = static_cast<char>(record & 0xFF);
  file[EntryOffset(k) + 1] = static_cast<char>(record >> 8);
  file[EntryOffset(k) + 2] = static_cast<char>(position & 0xFF);
  file[EntryOffset(k) + 3] = static_cast<char>(position >> 8);
}

// The reports about a subsection's own stream, without those that depend on the others.
std::vector<std::string> OwnReports(const DiagnosticList& list, int k) {
  std::vector<std::string> reports;
  for (const Diagnostic& d : list) {
    if (d.subsection != k) continue;
    if (d.message.find("unreachable") != std::string::npos ||
        d.message.find("reference to subsection") != std::string::npos ||
        d.message.find("into the stream of") != std::string::npos ||
        d.message.find("main menu") != std::string::npos)
      continue;
    reports.push_back(d.message);
  }
  return reports;
}

TEST(SharedStreams, EachEntryScansAsItsStreamAlone) {
  TwoStreams t = MakeFile();
  std::string together = t.file;
  for (std::size_t i = 0; i < t.starts.size(); ++i)
    SetEntry(together, static_cast<int>(i + 1), t.starts[i]);
  ScannedDatabase all;
  DiagnosticList all_reports;
  ASSERT_TRUE(ScanDatabase("f", together, all, all_reports));
  for (std::size_t i = 0; i < t.starts.size(); i += 7) {
    const int k = static_cast<int>(i + 1);
    SCOPED_TRACE("subsection " + std::to_string(k) + " at " + std::to_string(t.starts[i]));
    std::string alone_file = t.file;
    SetEntry(alone_file, k, t.starts[i]);
    ScannedDatabase alone;
    DiagnosticList alone_reports;
    ASSERT_TRUE(ScanDatabase("f", alone_file, alone, alone_reports));
    const ScannedSubsection& a = all.subsections[k];
    const ScannedSubsection& b = alone.subsections[k];
    EXPECT_EQ(a.readable, b.readable);
    EXPECT_EQ(a.end, b.end);
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.title_length, b.title_length);
    EXPECT_EQ(a.main_lines, b.main_lines);
    EXPECT_EQ(a.block_lines, b.block_lines);
    EXPECT_EQ(a.links, b.links);
    EXPECT_EQ(a.block_links, b.block_links);
    EXPECT_EQ(a.main_centred, b.main_centred);
    EXPECT_EQ(a.block_centred, b.block_centred);
    EXPECT_EQ(a.targets, b.targets);
    EXPECT_EQ(a.unfinished_line, b.unfinished_line);
    EXPECT_EQ(OwnReports(all_reports, k), OwnReports(alone_reports, k));
  }
}

// The decoder's partial reading, with long lines' ends found by the entries decoded before,
// shows what the whole reading shows.
TEST(SharedStreams, APartialDecodeShowsWhatTheWholeOneShows) {
  TwoStreams t = MakeFile();
  for (std::size_t i = 0; i < t.starts.size(); ++i)
    SetEntry(t.file, static_cast<int>(i + 1), t.starts[i]);
  ScratchDirectory directory;
  const std::string path = directory.Write("shared.db", t.file);
  ScannedDatabase database;
  DiagnosticList reports;
  ASSERT_TRUE(ScanDatabase(path, t.file, database, reports));
  std::string reason;
  ASSERT_TRUE(OpenScannedDatabase(path, reason)) << reason;
  auto whole = std::make_unique<TextBuffer>();
  auto whole_links = std::make_unique<LinkTable>();
  auto part = std::make_unique<TextBuffer>();
  auto part_links = std::make_unique<LinkTable>();
  int compared = 0;
  // Backwards, then forwards: the ends of long lines are found by one entry and used by others.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t n = 0; n < t.starts.size(); ++n) {
      const std::size_t i = pass == 0 ? t.starts.size() - 1 - n : n;
      const ScannedSubsection& s = database.subsections[i + 1];
      if (!s.readable) continue;
      SCOPED_TRACE("subsection " + std::to_string(i + 1));
      RecordBuffer buffer{};
      auto record = static_cast<std::int16_t>(s.record);
      DecodeSubsection(record, static_cast<std::int16_t>(s.position), buffer, *whole, *whole_links);
      RecordBuffer other{};
      record = static_cast<std::int16_t>(s.record);
      DecodeShownPart(record, static_cast<std::int16_t>(s.position), other, *part, *part_links);
      ASSERT_EQ(part->count, whole->count);
      EXPECT_EQ(std::string(part->title, part->title + kLineWidth),
                std::string(whole->title, whole->title + kLineWidth));
      for (int k = 1; k <= whole->count; ++k) {
        ASSERT_EQ(std::string(part->lines[k], part->lines[k] + kLineWidth),
                  std::string(whole->lines[k], whole->lines[k] + kLineWidth))
            << "line " << k;
      }
      ASSERT_EQ(part_links->count, whole_links->count);
      for (int k = 1; k <= whole_links->count; ++k) {
        const LinkEntry& x = part_links->entries[k];
        const LinkEntry& y = whole_links->entries[k];
        EXPECT_EQ(x.target, y.target);
        EXPECT_EQ(x.line, y.line);
        EXPECT_EQ(x.column, y.column);
        EXPECT_EQ(x.length, y.length);
      }
      ++compared;
    }
  }
  EXPECT_GT(compared, 100);
}

}  // namespace
