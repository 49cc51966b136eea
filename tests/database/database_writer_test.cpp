/*
 * Checks the streams and whole files that the writer produces against bytes worked out by hand,
 * without going through the decoder. Plain and Subsection build small inputs, EncodeStream turns
 * one subsection into its stream, and BuildDatabase joins header, directory and streams into a
 * file whose 16-bit fields Word reads back. File offsets count from 0, record and subsection
 * numbers from 1. Input that the format cannot express has to end in a WriterError.
 */
#include "database/database_writer.h"

#include <gtest/gtest.h>

#include "database/database_fixture.h"

namespace {

WriterLine Plain(const std::string& text, std::vector<WriterLink> links = {}) {
  WriterLine line;
  line.text = text;
  line.links = std::move(links);
  return line;
}

WriterSubsection Subsection(int number, std::vector<WriterLine> lines, std::string title = "T") {
  WriterSubsection s;
  s.number = number;
  s.title = std::move(title);
  s.lines = std::move(lines);
  return s;
}

// Low byte first: 34h 12h gives 1234h. The casts keep a byte of 80h or more from sign-extending
// into the high bits.
int Word(const std::string& file, long offset) {
  return static_cast<unsigned char>(file[offset]) | static_cast<unsigned char>(file[offset + 1])
                                                        << 8;
}

TEST(EncodeStream, WritesCodesForBlanksMarksAndReferences) {
  struct Case {
    WriterLine line;
    std::string expected;  // the line's bytes, FCh included
    const char* what;
  };
  WriterLine centred = Plain("ab");
  centred.centred = true;
  WriterLine block = Plain("ab");
  block.block = true;
  WriterLine both = Plain("x");
  both.block = true;
  both.centred = true;
  // A run of n blanks, 2 to 12, is the one byte FCh - n: 3 blanks give F9h, 12 give F0h. A
  // reference is FBh, target low byte, target high byte, length, so target 261 (0105h) becomes 5,
  // 1. It stands before the character at its column and cuts a run there: 4 blanks with a
  // reference at column 3 become one blank, the reference, then F9h for the other 3.
  const Case cases[] = {
      {Plain("a b"), Bytes({'a', ' ', 'b', 0xFC}), "a single blank is itself"},
      {Plain("a  b"), Bytes({'a', 0xFA, 'b', 0xFC}), "2 blanks: FAh"},
      {Plain("a" + std::string(12, ' ') + "b"), Bytes({'a', 0xF0, 'b', 0xFC}), "12 blanks: F0h"},
      {Plain("a" + std::string(13, ' ') + "b"), Bytes({'a', 0xF0, ' ', 'b', 0xFC}), "13: 12 + 1"},
      {Plain("a" + std::string(26, ' ') + "b"), Bytes({'a', 0xF0, 0xF0, 0xFA, 'b', 0xFC}),
       "26: 12 + 12 + 2"},
      {Plain("ab   "), Bytes({'a', 'b', 0xFC}), "trailing blanks need no codes"},
      {Plain("   ab"), Bytes({0xF9, 'a', 'b', 0xFC}), "leading blanks"},
      {Plain(""), Bytes({0xFC}), "an empty line"},
      {centred, Bytes({0xFE, 'a', 'b', 0xFC}), "centred"},
      {block, Bytes({0xFD, 'a', 'b', 0xFC}), "block"},
      {both, Bytes({0xFD, 0xFE, 'x', 0xFC}), "both marks"},
      {Plain("a\xFD\xFE"), Bytes({'a', 0xFD, 0xFE, 0xFC}), "FDh, FEh inside a line"},
      {Plain("see it", {{261, 2, 5}}), Bytes({'s', 'e', 'e', ' ', 0xFB, 5, 1, 2, 'i', 't', 0xFC}),
       "reference before its chain"},
      {Plain("a    b", {{3, 4, 3}}), Bytes({'a', ' ', 0xFB, 3, 0, 4, 0xF9, 'b', 0xFC}),
       "a reference splits a run of blanks"},
      {Plain("ab", {{7, 0, 3}}), Bytes({'a', 'b', 0xFB, 7, 0, 0, 0xFC}), "at the line's end"},
      {Plain("ab", {{2, 1, 2}, {1, 1, 1}}), Bytes({0xFB, 1, 0, 1, 'a', 0xFB, 2, 0, 1, 'b', 0xFC}),
       "references in column order"},
      {Plain("ab", {{-1, -1, 1}}), Bytes({0xFB, 0xFF, 0xFF, 0xFF, 'a', 'b', 0xFC}),
       "negative target and length"},
  };
  for (const Case& c : cases) {
    WriterSubsection s = Subsection(1, {c.line}, "Title");
    EXPECT_EQ(EncodeStream(s), "Title\xFC" + c.expected + "\xFF") << c.what;
  }
}

TEST(EncodeStream, RawStreamIsTakenVerbatim) {
  // Once raw is set, neither the title nor the lines reach the stream.
  WriterSubsection s = Subsection(1, {Plain("ignored")});
  s.raw = Bytes({0xFC, 0xF0, 0xFB, 0xFF});
  EXPECT_EQ(EncodeStream(s), s.raw);
}

TEST(EncodeStream, RefusesWhatWouldReadAsACode) {
  // The literal is split because the letter a would otherwise be read as part of the hex escape.
  // FDh at the start of a line means block, so text may not begin with it.
  WriterLine block_first = Plain(
      "\xFD"
      "a");
  WriterLine centre_first = Plain(
      "\xFE"
      "a");
  // Even behind the line's own centring mark, a leading FEh would be read as a mark again and not
  // as text.
  centre_first.centred = true;
  const WriterSubsection cases[] = {
      Subsection(1, {Plain("a\xF0")}),  // CP866 Ё
      Subsection(1, {Plain("a\xF1")}),  // ё
      Subsection(1, {Plain("a\xFA")}),
      Subsection(1, {Plain("a\xFB")}),
      Subsection(1, {Plain("a\xFC")}),
      Subsection(1, {Plain("a\xFF")}),
      Subsection(1, {block_first}),
      Subsection(1, {centre_first}),
      Subsection(1, {Plain("a")}, "ti\xFCtle"),
      Subsection(1, {Plain("ab", {{1, 1, 4}})}),  // reference past the line's end
      Subsection(1, {Plain("ab", {{1, 1, 0}})}),
      Subsection(1, {Plain("ab", {{70000, 1, 1}})}),
      Subsection(1, {Plain("ab", {{1, 300, 1}})}),
  };
  for (const WriterSubsection& s : cases) {
    EXPECT_THROW(EncodeStream(s), WriterError) << s.title << " " << s.lines[0].text;
  }
  // The title may hold every other byte: only FCh ends it.
  EXPECT_NO_THROW(EncodeStream(Subsection(1, {}, "\xF0\xFB\xFD\xFE\xFF")));
}

TEST(BuildDatabase, LaysOutHeaderDirectoryAndStreams) {
  WriterDatabase database;
  database.title = "Help";
  // The highest number, 3, sets the directory's size. Subsection 3 comes first, so its 5 bytes (T,
  // FCh, c, FCh, FFh) start at 94 + 12 = 106 and subsection 1 follows at 111.
  database.subsections = {Subsection(3, {Plain("c")}), Subsection(1, {Plain("a")})};
  std::string file = BuildDatabase(database);
  ASSERT_EQ(file.size(), 2048u);
  EXPECT_EQ(file.substr(32, 32), "Help" + std::string(28, ' '));
  EXPECT_EQ(Word(file, 66), 3);
  const long first = 94 + 3 * 4;  // streams start behind the directory, in the order given
  EXPECT_EQ(Word(file, 94 + 8), 1);
  EXPECT_EQ(Word(file, 94 + 10), first);
  EXPECT_EQ(Word(file, 94 + 4), 0);  // subsection 2 has no text
  EXPECT_EQ(Word(file, 94 + 6), 0);
  std::string three = EncodeStream(database.subsections[0]);
  EXPECT_EQ(file.substr(first, three.size()), three);
  EXPECT_EQ(Word(file, 94), 1);
  EXPECT_EQ(Word(file, 96), first + static_cast<long>(three.size()));
}

TEST(BuildDatabase, PlacesStreamsAtGivenOffsetsAcrossRecords) {
  WriterDatabase database;
  WriterSubsection far = Subsection(1, {Plain("x")});
  // Offset 8191 is the last byte of record 4. Stream 1 is 5 bytes long, so 4 of them spill into
  // record 5 and stream 2 begins there at position 4.
  far.start = 3 * 2048 + 2047;
  WriterSubsection next = Subsection(2, {Plain("y")});
  database.subsections = {far, next};
  std::string file = BuildDatabase(database);
  EXPECT_EQ(file.size(), 5u * 2048);  // padded to whole records
  EXPECT_EQ(Word(file, 94), 4);
  EXPECT_EQ(Word(file, 96), 2047);
  EXPECT_EQ(Word(file, 98), 5);  // the next free byte behind stream 1
  EXPECT_EQ(Word(file, 100), static_cast<int>(EncodeStream(far).size()) - 1);
}

TEST(BuildDatabase, SplitsTheEntryAtTheRecordBoundary) {
  WriterDatabase database;
  // Entry 489 begins at 94 + 488 * 4 = 2046, so its record word fills the last two bytes of record
  // 1 and its position word opens record 2.
  database.count = 489;
  database.entries = {{489, 0x1234, 0x0567}};
  std::string file = BuildDatabase(database);
  EXPECT_EQ(Word(file, 2046), 0x1234);
  EXPECT_EQ(Word(file, 2048), 0x0567);
}

TEST(BuildDatabase, RefusesWhatTheFormatCannotHold) {
  auto at = [](int number, long start) {
    WriterSubsection s = Subsection(number, {Plain("abc")});
    s.start = start;
    return s;
  };
  // Each stream from at is 7 bytes (T, FCh, abc, FCh, FFh): from 300 it runs to 306, so a start at
  // 302 collides, while 307, used by touching below, does not.
  WriterDatabase overlap;
  overlap.subsections = {at(1, 300), at(2, 302)};
  WriterDatabase overrun;  // the directory of 100 entries ends at 494
  overrun.count = 100;
  overrun.subsections = {at(1, 400)};
  WriterDatabase twice;
  twice.subsections = {at(1, -1), at(1, -1)};
  WriterDatabase zero;
  zero.subsections = {at(0, -1)};
  WriterDatabase too_high;
  too_high.subsections = {at(4097, -1)};
  WriterDatabase too_many;
  // The numbers stay within 1 to 4096, so none is out of range by itself; k = 1 and k = 4097 both
  // give 2.
  for (int k = 1; k <= 4097; ++k)
    too_many.subsections.push_back(Subsection(k % 4096 + 1, {}));
  WriterDatabase long_title;
  // One more than the 32 bytes of the title field.
  long_title.title = std::string(33, 'x');
  WriterDatabase bad_line;
  bad_line.subsections = {Subsection(1, {Plain("\xF1")})};
  const WriterDatabase* cases[] = {&overlap,  &overrun,  &twice,      &zero,
                                   &too_high, &too_many, &long_title, &bad_line};
  for (const WriterDatabase* d : cases)
    EXPECT_THROW(BuildDatabase(*d), WriterError);
  // Streams that only touch are fine.
  WriterDatabase touching;
  touching.subsections = {at(1, 300),
                          at(2, 300 + static_cast<long>(EncodeStream(at(1, 0)).size()))};
  EXPECT_NO_THROW(BuildDatabase(touching));
}

TEST(WriteDatabaseFile, ReportsAFileThatCannotBeCreated) {
  EXPECT_THROW(WriteDatabaseFile(WriterDatabase{}, "/nonexistent-directory/zor.#h#"), WriterError);
}

}  // namespace
