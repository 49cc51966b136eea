// The sweep that tells which subsections hold a pattern against the decoder itself: on streams
// that entries name all at once, begin at every byte of, cross records in, break in the middle
// of, and read in every alignment of references' bytes, the sweep says a subsection holds the
// pattern exactly when its decoded text does.
#include "search/text_sweep.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/database_format.h"
#include "support/memory_platform.h"
#include "support/scratch_directory.h"
#include "support/test_bytes.h"
#include "support/text_holds.h"

namespace {

using namespace std::string_literals;

// A database file: the header, a directory of count entries, then the bytes of streams; the
// entries as given, by file offset.
std::string DatabaseOf(const std::string& streams, const std::vector<long>& offsets) {
  const int count = static_cast<int>(offsets.size());
  std::string file(static_cast<std::size_t>(EntryOffset(count + 1)), ' ');
  file[kCountOffset] = static_cast<char>(count & 0xFF);
  file[kCountOffset + 1] = static_cast<char>(count >> 8);
  const long base = static_cast<long>(file.size());
  for (int k = 1; k <= count; ++k) {
    const long offset = base + offsets[k - 1];
    const long at = EntryOffset(k);
    const int record = static_cast<int>(offset / kRecordSize + 1);
    const int position = static_cast<int>(offset % kRecordSize);
    file[at] = static_cast<char>(record & 0xFF);
    file[at + 1] = static_cast<char>(record >> 8);
    file[at + 2] = static_cast<char>(position & 0xFF);
    file[at + 3] = static_cast<char>(position >> 8);
  }
  file += streams;
  file.resize((file.size() + kRecordSize - 1) / kRecordSize * kRecordSize, '\xFF');
  return file;
}

std::vector<long> EveryOffset(long from, long to) {
  std::vector<long> offsets;
  for (long offset = from; offset < to && offsets.size() < kMaxSubsections; ++offset)
    offsets.push_back(offset);
  return offsets;
}

std::string Repeat(const std::string& part, int times) {
  std::string whole;
  for (int k = 0; k < times; ++k)
    whole += part;
  return whole;
}

struct SweepCase {
  const char* name;
  std::string streams;
  std::vector<long> offsets;  // of the entries, from the first byte after the directory
  std::vector<std::string> patterns;
};

void PrintTo(const SweepCase& c, std::ostream* out) {
  *out << c.name;
}

std::vector<SweepCase> SweepCases() {
  // A line with a reference inside a word, a centred one, one with blank runs, a block line.
  const std::string lines =
      "ab\xFB\x02\x00\x03xcdef\xFC"
      "\xFE  centre me\xFC"
      "x\xF5y\xF0z\xFC"
      "\xFD"
      "block abc\xFC"s;
  const std::string stream = "Title abc\xFC" + Repeat(lines, 60) + "tail\xFC\xFF";
  // References whose bytes are codes elsewhere: FCh, FFh and FBh as data, runs of FBh.
  const std::string coded = "T\xFC" +
                            Repeat(
                                "a\xFB\xFC\xFF\xFB"
                                "bc\xFB\xFB\xFB\xFB\xFB\xFB\xFB"
                                "def\xFC",
                                200) +
                            "\xFF";
  // More than 218 lines and more than 16 block lines, the words on the ones past the limits.
  std::string many = "Many\xFC";
  for (int line = 1; line <= 400; ++line) {
    many += line % 5 == 0 ? "\xFDword " + std::to_string(line) : "line " + std::to_string(line);
    if (line == 250) many += " late";
    if (line == 35) many += " blockish";
    many += "\xFC";
  }
  many += "\xFF";
  // A line far past 78 columns, the word beyond them, and one that ends the file unfinished.
  const std::string wide = "Wide\xFC" + std::string(100, 'q') + "far\xFC" + "near\xFC\xFF" +
                           "Cut\xFC" + std::string(5000, 'r') + "lost";
  // Readings in two alignments of a run of FBh that crosses a record: the first entry's link
  // takes "x", FCh and the run's first FBh; one that begins at "x" has a title that FCh ends and
  // reads the run from its first byte. After the run each skips another number of letters.
  const std::string aligned = "T\xFC\xFBx\xFC" + std::string(3001, '\xFB') + "abcdefgh\xFC\xFF";
  // Readings that are alike at a record's end but for the kind of the full line they are in: the
  // first entry's additional-information line, in which a reference's FCh begins the main line
  // of one that begins at "q". Then 218 main lines, the last holding the word: the 218th main
  // line of the first entry, the 219th of the other.
  const long directory = EntryOffset(kMaxSubsections + 1);
  const long boundary = (directory + 180) / kRecordSize * kRecordSize + kRecordSize;
  std::string kinds = "T" + std::string(boundary - directory - 180, '.') + "\xFC\xFD" +
                      std::string(80, 'a') + "\xFBq\xFCr" + std::string(100, 'b') + "\xFC";
  for (int line = 1; line <= kMaxLines; ++line)
    kinds += line == kMaxLines ? "endword\xFC" : "line\xFC";
  kinds += "\xFF";
  // Readings alike at a record's end but for the centring mark: the first entry's line is
  // centred, and its reference's length byte, FCh, ends the title of one that begins at "u".
  const long centred_at = (directory + 40) / kRecordSize * kRecordSize + kRecordSize;
  const std::string marks = "T" + std::string(centred_at - directory - 40, '.') +
                            "\xFC\xFE\xFBuv\xFC"
                            "abc" +
                            std::string(60, 'd') + "\xFC\xFF";
  // Records the sweep passes in one step for a reading that nothing in them can change but its
  // marks and its alignment: the first entry's line, begun with a reference in the record before,
  // then a record of FBh runs with one FEh, a centring mark in that reading, after which the
  // reading takes the references' bytes one later, into the next record's first letter. Then a
  // short line, or a record of letters without a line end.
  const long record_start = (directory + 6 + kRecordSize - 1) / kRecordSize * kRecordSize;
  const std::string passed_begin = "T" + std::string(record_start - directory - 6, '.') +
                                   "\xFC\xFB"
                                   "abc" +
                                   std::string(1000, '\xFB') + "\xFE" +
                                   std::string(kRecordSize - 1001, '\xFB');
  // The same, but the title ends with the record before: the line begins with the record.
  const std::string passed_fresh = "T" + std::string(record_start - directory - 2, '.') + "\xFC" +
                                   passed_begin.substr(record_start - directory) +
                                   "xneedle zz\xFC\xFF";
  // A line with letters before such a record, whose FEh is then a letter of it.
  const std::string passed_inside = "T" + std::string(record_start - directory - 6, '.') +
                                    "\xFC"
                                    "ab\xFB"
                                    "c" +
                                    std::string(1002, '\xFB') + "\xFE" +
                                    std::string(kRecordSize - 1003, '\xFB') + "123zz\xFC\xFF";
  // The same with FDh, and 218 main lines after, so that the marked line is not shown.
  std::string passed_marked = passed_begin;
  passed_marked[record_start - directory + 1000] = '\xFD';
  passed_marked += "xneedle zz\xFC";
  for (int line = 1; line <= kMaxLines; ++line)
    passed_marked += "main\xFC";
  passed_marked += "\xFF";
  const std::string passed_short = passed_begin +
                                   "xneedle zz\xFC"
                                   "main\xFC\xFF";
  const std::string passed_long = passed_begin + "xneedle" + std::string(kRecordSize - 7, 'c') +
                                  "zz\xFC"
                                  "main\xFC\xFF";
  // Lines passed over by their codes alone but where a pattern may begin as stored: blanks kept
  // as blanks and as blank-run codes, references among them, inside words and with codes for
  // data, FDh and FEh as marks and as letters, capitals, a line past 78 columns, and lines of the
  // additional-information block past the sixteen kept.
  std::string stored = "Stored\xFC";
  for (int line = 1; line <= 60; ++line) {
    stored += line % 3 == 0 ? "\xFB\x01\x00\x02\xFDinfo "s + std::to_string(line) + "\xFC"
                            : "plain words " + std::to_string(line) + "\xFC";
    if (line == 7)
      stored +=
          "ab\xF9"
          "cd ef\xFA"
          " gh\xFC"s;
    if (line == 11)
      stored +=
          "ab \xFB\x05\x00\x01\xFA"
          "cd\xFEx\xFC"s;
    if (line == 13)
      stored +=
          "\xFE\xFD"
          "centred  block\xFC"s;
    if (line == 17) stored += "x\xFB\x01\x00\x02yz w\xFC"s;
    if (line == 20) {
      stored += Cp866FromUtf8("ПРО") + "\xFB\x02\x00\x03"s + Cp866FromUtf8("П") + "\xF0" +
                Cp866FromUtf8(" ИСК") + "\xFC";
    }
    if (line == 23) stored += "q\xFB\xFC\xFC\xFCr s\xFC"s;
    if (line == 25) stored += "\xF5\xFDindented\xFC"s;
    if (line == 26)
      stored +=
          "\xFB\x01\x00\x02\xFE\xFD"
          "both marks\xFC"s;
    if (line == 29) stored += "wide" + std::string(80, 'w') + " tail\xFC";
    if (line == 57) stored += "\xFDlate info\xFC"s;
  }
  stored += "\xFF";
  // A word where records meet, its first letter the last byte of one, a reference after it in
  // the next, with lines before and after that cannot hold it.
  std::string meeting = "Meet\xFC";
  while (meeting.size() < 3 * kRecordSize)
    meeting += "line\xFC";
  meeting.resize(2 * kRecordSize - directory % kRecordSize - 2);
  meeting +=
      "\xFC"
      "c\xFB\x01\x00\x02ross  here\xFC"
      "last\xFC\xFF"s;
  // A word across the end of the first stretch of records looked through for the pattern (32
  // records from the first stream's), after a line of 65,000 characters; and the same word and
  // more, which is nowhere.
  const long window_end = 32 * kRecordSize - EntryOffset(3);
  const std::string across = "Across\xFC" + std::string(window_end - 13, 'f') +
                             "\xFC"
                             "f needle here\xFC" +
                             Repeat("filler\xFC", 100) + "\xFF";
  return {
      {"a_word_across_the_stretch_looked_through",
       across,
       {0, 40000},
       {"needle", "f needle", "needle here", "needles", "filler"}},
      {"lines_passed_by_their_codes",
       stored,
       EveryOffset(0, static_cast<long>(stored.size())),
       {"ab   cd ef   gh",
        "b   c",
        "ab cd",
        "cd ef",
        "ab   cd\xFEx",
        "\xFEx",
        "centred  block",
        "xyz w",
        Cp866FromUtf8("ПРОП" + std::string(13, ' ') + "иск"),
        Cp866FromUtf8("проп иск"),
        Cp866FromUtf8("п" + std::string(13, ' ') + "и"),
        "qr s",
        "\xFDindented",
        "       \xFDind",
        "both marks",
        "tail",
        "late info",
        "info 39",
        "info 45",
        "info 48",
        "info 3",
        "words 40",
        "  plain",
        "words 2  ",
        Cp866FromUtf8("Ё")}},
      {"words_where_records_meet",
       meeting,
       EveryOffset(0, static_cast<long>(meeting.size())),
       {"cross  here", "cross here", "ross", "c", "here", "last"}},
      {"records_passed_then_a_short_line",
       passed_short,
       EveryOffset(0, kMaxSubsections),
       {"xneedle", "needle", "  needle", "e zz", "main"}},
      {"records_passed_from_a_line_end",
       passed_fresh,
       EveryOffset(0, kMaxSubsections),
       {"  needle", "xneedle", "needle"}},
      {"records_passed_inside_a_line",
       passed_inside,
       EveryOffset(0, kMaxSubsections),
       {"ab\xFEzz", "abzz", "zz"}},
      {"records_passed_with_a_block_mark",
       passed_marked,
       EveryOffset(0, kMaxSubsections),
       {"needle", "main"}},
      {"records_passed_then_a_record_of_letters",
       passed_long,
       EveryOffset(0, kMaxSubsections),
       {"xneedle", "needle", "cccc", "zz"}},
      {"two_marks_of_a_line", marks, EveryOffset(0, kMaxSubsections), {"  abc", "abcd"}},
      {"two_alignments_of_a_run",
       aligned,
       EveryOffset(0, static_cast<long>(aligned.size())),
       {"abcde", "bcdef", "cdefg", "defgh", "efgh"}},
      {"two_kinds_of_full_lines", kinds, EveryOffset(0, kMaxSubsections), {"endword", "rbbb"}},
      {"every_entry_one_stream",
       stream,
       std::vector<long>(kMaxSubsections, 0),
       {"abc", "cdef", "centre", " centre me", "x     y", "block", "tail", "xc"}},
      {"an_entry_at_every_byte",
       stream,
       EveryOffset(0, static_cast<long>(stream.size())),
       {"abc", "cdef", "centre", " centre me", "x     y", "block", "tail", "e\xFC"}},
      {"references_of_codes", coded, EveryOffset(0, 4096), {"abc", "bcd", "def", "a", "\xFC", "T"}},
      {"past_the_limits",
       many,
       EveryOffset(0, static_cast<long>(many.size())),
       {"late", "word 5", "word 80", "word 85", "blockish", "line 218", "line 219", "Many"}},
      {"wide_and_cut",
       wide,
       EveryOffset(0, static_cast<long>(wide.size())),
       {"far", "near", "qqq", "rrr", "lost", "Cut"}},
  };
}

class TextSweep : public testing::TestWithParam<SweepCase> {};

TEST_P(TextSweep, HoldsWhatTheDecodedTextHolds) {
  const SweepCase& c = GetParam();
  ResetMemoryPlatform();
  ScratchDirectory directory;
  std::int16_t status = 0;
  OpenDatabaseFile(directory.Write("sweep.db", DatabaseOf(c.streams, c.offsets)).c_str(), status);
  ASSERT_EQ(status, 0);
  auto buffer = std::make_unique<RecordBuffer>();
  auto dir = std::make_unique<SubsectionDirectory>();
  Byte title[kTitleWidth];
  ReadDirectory(*buffer, title, *dir);
  for (const std::string& pattern : c.patterns) {
    SCOPED_TRACE(pattern);
    const auto* bytes = reinterpret_cast<const Byte*>(pattern.data());
    const int length = static_cast<int>(pattern.size());
    StartTextSweep(*dir, bytes, length);
    while (StepTextSweep()) {
    }
    int holding = 0;
    for (int k = 1; k <= dir->count; ++k) {
      const bool expected = DecodedTextHolds(*dir, k, bytes, length);
      ASSERT_EQ(SweptHolds(k), expected) << "subsection " << k;
      holding += expected ? 1 : 0;
    }
    RecordProperty(pattern, holding);
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, TextSweep, testing::ValuesIn(SweepCases()),
                         [](const testing::TestParamInfo<SweepCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
