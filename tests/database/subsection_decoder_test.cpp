/*
 * Decodes hand-written streams and checks the resulting title, lines and references, along with
 * how records are fetched on the way. DecodeBody puts a title before a body, installs it as a new
 * database and decodes it; StreamPlacementTest puts streams at chosen file offsets to exercise
 * record changes and the record held in the buffer; StreamEvents drives the underlying
 * StreamReader directly. Lines, columns, references, records and subsections count from 1,
 * positions within a record from 0. The last test sends the writer's output through the decoder
 * and expects the same text and references back.
 */
#include "database/subsection_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "database/database_fixture.h"

using namespace std::string_literals;

namespace {

const std::string kEnd = "\xFC";  // line end
// Ends the stream; text that reaches it without an FCh does not become a line.
const std::string kStop = "\xFF";

// ─ rules around ДОПОЛНИТЕЛЬНАЯ  ИНФОРМАЦИЯ in columns 26 to 51.
const std::string kSeparator = std::string(25, '\xC4') +
                               "\x84\x8E\x8F\x8E\x8B\x8D\x88\x92\x85\x8B\x9C\x8D\x80\x9F  "
                               "\x88\x8D\x94\x8E\x90\x8C\x80\x96\x88\x9F" +
                               std::string(27, '\xC4');

std::string Blanks(int n) {
  return std::string(n, ' ');
}

// The decoded line as expected: text placed at column, blank padded to 78.
std::string At(int column, const std::string& text) {
  std::string line = Blanks(column - 1) + text;
  // Resizing cuts as well as pads, so a line of 78 characters comes back unchanged and At can be
  // applied to one that is already padded.
  line.resize(78, ' ');
  return line;
}

struct LineCase {
  std::string body;                // the stream after the title's FCh
  std::vector<std::string> lines;  // the expected lines, in full
  const char* what;
};

class DecoderTest : public DatabaseTest {
 protected:
  // Each call installs and opens a file over the last one, so a loop can run case after case on
  // the same state.
  void DecodeBody(const std::string& body) {
    OpenStream("Title" + kEnd + body);
    Decode(1);
  }
  void ExpectLink(int k, int target, int length, int line, int column) {
    // A failing ASSERT leaves only this helper, not the test; it keeps the checks below off an
    // entry that was not filled.
    ASSERT_GE(state->links.count, k);
    const LinkEntry& e = state->links.entries[k];
    EXPECT_EQ(e.target, target) << "link " << k;
    EXPECT_EQ(e.length, length) << "link " << k;
    EXPECT_EQ(e.line, line) << "link " << k;
    EXPECT_EQ(e.column, column) << "link " << k;
  }
};

TEST_F(DecoderTest, BuildsLinesOfExactly78Columns) {
  const std::string seventy(70, 'a');
  const std::string full(78, 'z');
  // A code from F0h to FAh stands for FCh minus the code in blanks: F5h is 7, so b lands in column
  // 8. Centred text of n characters, counted between its outer blanks, starts at column 39 - n / 2
  // in whole numbers, but not below 1: 3 characters give 38, 76 give 1, and 78 would give 0 and
  // stay at 1. Literals are split after an escape where the next letter is a hex digit such as a
  // or b, which the escape would swallow.
  const LineCase cases[] = {
      {"abc" + kEnd + kStop, {At(1, "abc")}, "a plain line"},
      {kEnd + kEnd + kStop, {At(1, ""), At(1, "")}, "empty lines"},
      {std::string(80, 'x') + "yz" + kEnd + "b" + kEnd + kStop,
       {std::string(78, 'x'), At(1, "b")},
       "characters past column 78 dropped, the line end still counts"},
      {"a\xF0"
       "b" +
           kEnd + kStop,
       {At(1, "a" + Blanks(12) + "b")},
       "F0h: 12 blanks"},
      {"a\xFA"
       "b" +
           kEnd + kStop,
       {At(1, "a  b")},
       "FAh: 2 blanks"},
      {"\xF5"
       "b" +
           kEnd + kStop,
       {At(8, "b")},
       "a run at the line's start"},
      {seventy +
           "\xF0"
           "x" +
           kEnd + kStop,
       {At(1, seventy)},
       "a run past column 78 stops there"},
      {"\xFE"
       "abc" +
           kEnd + kStop,
       {At(38, "abc")},
       "3 characters centred: 38 to 40"},
      {"\xFE" + full + kEnd + kStop, {full}, "78 characters centred stay at 1 to 78"},
      {"\xFE" + std::string(76, 'q') + kEnd + kStop,
       {At(1, std::string(76, 'q'))},
       "76 characters start in column 1"},
      {"\xFE\xF0\xF0" + kEnd + kStop, {At(1, "")}, "a centred blank line stays blank"},
      {"\xFE\xF0"
       "a b\xFA" +
           kEnd + kStop,
       {At(38, "a b")},
       "only the text between blanks moves"},
      {"a\xFD\xFE" + kEnd + kStop, {At(1, "a\xFD\xFE")}, "FDh, FEh after a character"},
      {"\xFA\xFE\xFD" + kEnd + kStop, {At(3, "\xFE\xFD")}, "FEh, FDh after a run of blanks"},
      {"\xFB\x01\x00\x01\xFE"s
       "ab" +
           kEnd + kStop,
       {At(38, "ab")},
       "a reference fills no column: FEh after it is still a mark"},
      {"a" + kEnd + "b" + kStop, {At(1, "a")}, "the unfinished last line is dropped"},
      {"\xFE\xFE"
       "abc" +
           kEnd + "abc" + kEnd + kStop,
       {At(38, "abc"), At(1, "abc")},
       "the centring mark holds for its own line only"},
  };
  for (const LineCase& c : cases) {
    DecodeBody(c.body);
    // Checked before the loop, which reads as many rows as the case expects.
    ASSERT_EQ(state->text.count, static_cast<int>(c.lines.size())) << c.what;
    for (std::size_t k = 0; k < c.lines.size(); ++k) {
      EXPECT_EQ(Line(static_cast<int>(k) + 1), c.lines[k]) << c.what << ", line " << k + 1;
    }
  }
}

TEST_F(DecoderTest, TakesTheTitleUpToTheFirstLineEnd) {
  struct Case {
    std::string title;
    std::string expected;
  };
  // Only FCh ends a title, so the other codes come through as characters, and a long title loses
  // what lies past 78. The line x behind it shows that the body still begins at the right byte.
  const Case cases[] = {
      {std::string(100, 't'), std::string(78, 't')},
      {"a\xF0\xFB\xFD\xFE\xFF"
       "b",
       "a\xF0\xFB\xFD\xFE\xFF"
       "b"},  // codes are characters there
      {"", ""},
  };
  for (const Case& c : cases) {
    OpenStream(c.title + kEnd + "x" + kEnd + kStop);
    Decode(1);
    EXPECT_EQ(Title(), c.expected);
    EXPECT_EQ(state->text.count, 1);
    EXPECT_EQ(Trimmed(1), "x");
  }
}

TEST_F(DecoderTest, ReadsReferences) {
  struct Case {
    std::string body;
    LinkEntry expected;  // target, length, line, column
    const char* what;
  };
  // The target is a signed 16-bit value, low byte first: FCh FFh is FFFCh, so -4. The length is a
  // signed byte, stored as 0 when negative. Literals with a 00h byte need the s suffix, because a
  // plain one would end there when made into a string. In a centred line the column shifts with
  // the text: 3 + 12 + 1 = 16 characters start at 39 - 8 = 31. In the last case x moves from
  // column 73 to 39, and column 1 less 34 is held at 1.
  const Case cases[] = {
      {"ab\xFB\x05\x01\x07"
       "chain..",
       {261, 7, 1, 3},
       "target 0105h, 7 characters"},
      {"\xFB\xFC\xFF\x05"
       "abc",
       {-4, 5, 1, 1},
       "FCh and FFh as target bytes"},
      {"\xFB\x01\x00\xFC"s
       "abc",
       {1, 0, 1, 1},
       "FCh as the length: -4 counts as 0"},
      {"\xFB\x01\x00\xFF"s
       "abc",
       {1, 0, 1, 1},
       "FFh as the length"},
      {"\xFB\x00\x00\x7F"s
       "abc",
       {0, 127, 1, 1},
       "target 0: no information"},
      {"\xF0\xF0\xFB\x02\x00\x03"s
       "abc",
       {2, 3, 1, 25},
       "after blank runs"},
      {std::string(78, 'a') + "\xFB\x02\x00\x01"s, {2, 1, 1, 79}, "after a full line"},
      {"\xFE\xF0\xFB\x02\x00\x03"s
       "abc",
       {2, 3, 1, 38},
       "in a centred line it moves with its chain"},
      {"\xFE\xFB\x02\x00\x03"s
       "abc\xF0"
       "d",
       {2, 3, 1, 31},
       "centred, moved right"},
      {"\xFE\xF0\xF0\xF0\xF0\xF0\xFB\x02\x00\x03"s
       "abc",
       {2, 3, 1, 38},
       "centred, moved left"},
      {"\xFE\xFB\x02\x00\x03"s
       "\xF0\xF0\xF0\xF0\xF0\xF0"
       "x",
       {2, 3, 1, 1},
       "a chain of blanks moved out of the line stays at column 1"},
  };
  for (const Case& c : cases) {
    DecodeBody(c.body + kEnd + kStop);
    ASSERT_EQ(state->links.count, 1) << c.what;
    const LinkEntry& e = state->links.entries[1];
    EXPECT_EQ(e.target, c.expected.target) << c.what;
    EXPECT_EQ(e.length, c.expected.length) << c.what;
    EXPECT_EQ(e.line, c.expected.line) << c.what;
    EXPECT_EQ(e.column, c.expected.column) << c.what;
  }
}

TEST_F(DecoderTest, NumbersReferencesByLineAndDropsThoseOfTheUnfinishedLine) {
  DecodeBody(
      "\xFB\x01\x00\x01"s
      "a" +
      kEnd + kEnd +
      "b\xFB\x02\x00\x01"s
      "c\xFB\x03\x00\x01"s
      "d" +
      kEnd +
      "\xFB\x04\x00\x01"s
      "e" +
      kStop);
  EXPECT_EQ(state->text.count, 3);
  ASSERT_EQ(state->links.count, 3);
  ExpectLink(1, 1, 1, 1, 1);
  ExpectLink(2, 2, 1, 3, 2);
  ExpectLink(3, 3, 1, 3, 3);
}

std::string MainLines(int count) {
  std::string body;
  for (int k = 1; k <= count; ++k)
    body += "main " + std::to_string(k) + kEnd;
  return body;
}

// Line k reads "block k!" with a reference at column 7, just before the number, to target 100 + k
// and of length 2. The target's high byte is fixed at 0, so 100 + k has to stay below 256.
std::string BlockLines(int count) {
  std::string body;
  for (int k = 1; k <= count; ++k) {
    body +=
        "\xFD"
        "block \xFB" +
        std::string(1, static_cast<char>(100 + k)) + "\x00\x02"s + std::to_string(k) + "!" + kEnd;
  }
  return body;
}

TEST_F(DecoderTest, PlacesTheBlockBehindASeparator) {
  struct Case {
    int main_lines;
    int block_lines;
    int separator;
  };
  const Case cases[] = {{5, 3, 19}, {18, 3, 19}, {17, 3, 19}, {30, 2, 31}, {0, 1, 21}};
  const std::string& separator = kSeparator;
  for (const Case& c : cases) {
    // Block lines may come anywhere among the main lines: here the first one leads.
    std::string block = BlockLines(c.block_lines);
    std::size_t first_end = block.find(kEnd) + 1;
    std::string body = block;
    if (c.main_lines > 0) {
      // The first main line, with its reference to 9, comes after a block line in the stream, yet
      // that reference has to be number 1: references are numbered by their place in the finished
      // text, main lines before the block.
      body = block.substr(0, first_end) +
             "\xFB\x09\x00\x01"s
             "m" +
             kEnd + MainLines(c.main_lines - 1) + block.substr(first_end);
    }
    DecodeBody(body + kStop);
    const int s = c.separator;
    ASSERT_EQ(state->text.count, s + c.block_lines) << c.main_lines << "+" << c.block_lines;
    // The lines between the text and the separator are blank, such as 6 to 18 for 5 main lines and
    // 3 block lines.
    for (int k = c.main_lines + 1; k < s; ++k)
      EXPECT_EQ(Trimmed(k), "") << "line " << k;
    EXPECT_EQ(Line(s), separator);
    for (int k = 1; k <= c.block_lines; ++k) {
      EXPECT_EQ(Trimmed(s + k), "block " + std::to_string(k) + "!");
    }
    int main_links = c.main_lines > 0 ? 1 : 0;
    ASSERT_EQ(state->links.count, main_links + c.block_lines);
    if (main_links == 1) ExpectLink(1, 9, 1, 1, 1);
    for (int k = 1; k <= c.block_lines; ++k)
      ExpectLink(main_links + k, 100 + k, 2, s + k, 7);
  }
}

TEST_F(DecoderTest, NoBlockNoSeparator) {
  DecodeBody(MainLines(3) + kStop);
  EXPECT_EQ(state->text.count, 3);
}

TEST_F(DecoderTest, DropsWhatItsStorageCannotHold) {
  struct Case {
    std::string body;
    int lines;
    int links;
    int last_link_line;
    const char* what;
  };
  std::string many_lines;
  for (int k = 1; k <= 230; ++k)
    many_lines +=
        "\xFB\x01\x00\x01"s
        "x" +
        kEnd;
  std::string many_links;
  for (int k = 1; k <= 300; ++k)
    many_links +=
        "\xFB\x01\x00\x01"s
        "x";
  many_links += kEnd + "y" + kEnd;  // 300 marks on line 1 (the characters past 78 dropped)
  // A single block line with 20 references, so that the limit of 16 block references is met apart
  // from the limit of 16 block lines.
  std::string wide_block = "\xFD";
  for (int k = 1; k <= 20; ++k)
    wide_block +=
        "\xFB\x01\x00\x01"s
        "x";
  wide_block += kEnd;
  const Case cases[] = {
      {many_lines, 218, 218, 218, "lines past 218"},
      {many_links, 2, 256, 1, "references past 256"},
      {BlockLines(20), 22, 16, 22, "block lines past 16"},
      {wide_block, 22, 16, 22, "block references past 16"},
      {MainLines(218) + BlockLines(3), 218, 0, 0, "no room for the block"},
      {MainLines(210) + BlockLines(10), 218, 7, 218, "the block cut at line 218"},
  };
  for (const Case& c : cases) {
    DecodeBody(c.body + kStop);
    EXPECT_EQ(state->text.count, c.lines) << c.what;
    ASSERT_EQ(state->links.count, c.links) << c.what;
    // Entries count from 1, so without references there is no last entry to look at.
    if (c.links > 0) {
      EXPECT_EQ(state->links.entries[c.links].line, c.last_link_line) << c.what;
    }
  }
}

// Read only as far as anything is shown, a stream gives the same text and references as read to
// its end; and past its 218th main line nothing more is read, so that a stream whose rest runs
// past the file is shown all the same.
TEST_F(DecoderTest, TheShownPartIsTheWholeText) {
  std::string linked;
  for (int k = 1; k <= 230; ++k)
    linked +=
        "\xFB\x01\x00\x01"s
        "x" +
        kEnd;
  // The last body has no FFh: its shown part is complete after 218 of the 300 main lines, whereas
  // a full decode runs on past the end of the file.
  const std::string bodies[] = {
      linked + kStop,
      MainLines(218) + BlockLines(3) + kStop,
      MainLines(210) + BlockLines(10) + kStop,
      BlockLines(20) + MainLines(5) + kStop,
      MainLines(3) + kStop,
      MainLines(300) + BlockLines(2) + "unfinished",
  };
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body.substr(0, 20));
    OpenStream("Title" + kEnd + body);
    std::int16_t record = state->directory.entries[1].record;
    DecodeShownPart(record, state->directory.entries[1].position, state->buffer, state->text,
                    state->links);
    // Copies are needed because Decode below writes into the same state->text and state->links.
    const auto shown_text = std::make_unique<TextBuffer>(state->text);
    const auto shown_links = std::make_unique<LinkTable>(state->links);
    const bool ends = body.back() == kStop.back();
    if (!ends) {
      EXPECT_NE(ExpectFailure([&] { Decode(1); }), "");  // read to its end, it fails
      EXPECT_EQ(shown_text->count, kMaxLines);
      continue;
    }
    Decode(1);
    ASSERT_EQ(shown_text->count, state->text.count);
    for (int k = 1; k <= state->text.count; ++k)
      EXPECT_EQ(std::memcmp(shown_text->lines[k], state->text.lines[k], kLineWidth), 0) << k;
    ASSERT_EQ(shown_links->count, state->links.count);
    for (int k = 1; k <= state->links.count; ++k) {
      EXPECT_EQ(shown_links->entries[k].line, state->links.entries[k].line) << k;
      EXPECT_EQ(shown_links->entries[k].column, state->links.entries[k].column) << k;
    }
  }
}

// Subsection 1 placed at a file offset; subsection 2 lies in record 1 as well.
class StreamPlacementTest : public DecoderTest {
 protected:
  // BuildDatabase refuses streams that overlap each other or the directory, so start has to lie at
  // 102 or later, behind two directory entries, and the stream has to keep clear of 200 to 208,
  // the 9 bytes of subsection 2.
  WriterDatabase Placed(long start, const std::string& body) {
    WriterDatabase database;
    WriterSubsection s;
    s.number = 1;
    s.raw = "Title" + kEnd + body + kStop;
    s.start = start;
    WriterSubsection other;
    other.number = 2;
    other.raw = "Other" + kEnd + "x" + kEnd + kStop;
    other.start = 200;
    database.subsections = {s, other};
    return database;
  }
};

TEST_F(StreamPlacementTest, FollowsTheStreamAcrossRecords) {
  std::string body;
  for (int k = 1; k <= 100; ++k)
    body += std::string(60, static_cast<char>('A' + k % 26)) + kEnd;
  struct Case {
    long start;
    int record;  // the directory entry written, or 0 for the layout's own
    int position;
    int last_record;
  };
  // The stream is 6 bytes of title, 100 * 61 of lines and the FFh, 6107 in all. From offset 2047
  // its last byte is at 8153, which lies in record 4. Position 2048, one past the end of a record,
  // is still a valid entry and means the first byte of the next record.
  const Case cases[] = {
      {2047, 0, 0, 4},          // the second byte comes from record 2
      {2048, 1, 2048, 4},       // position 2048: the first byte of record 2
      {2048, 0, 0, 4},          // the same place as record 2, position 0
      {3 * 2048 - 1, 0, 0, 6},  // 6100 bytes from the last byte of record 2
  };
  for (const Case& c : cases) {
    WriterDatabase database = Placed(c.start, body);
    if (c.record != 0) database.entries = {{1, c.record, c.position}};
    Install(database);
    Open();
    // Decode would keep its record to itself. Calling the decoder directly lets the test see from
    // record which one was read last.
    std::int16_t record = state->directory.entries[1].record;
    DecodeSubsection(record, state->directory.entries[1].position, state->buffer, state->text,
                     state->links);
    EXPECT_EQ(Title(), "Title") << c.start;
    ASSERT_EQ(state->text.count, 100) << c.start;
    for (int k = 1; k <= 100; ++k) {
      ASSERT_EQ(Trimmed(k), std::string(60, static_cast<char>('A' + k % 26))) << c.start;
    }
    EXPECT_EQ(record, c.last_record) << c.start;
  }
}

TEST_F(StreamPlacementTest, ShowsASubsectionOfTheHeldRecordWithoutReadingTheFile) {
  std::string name = Install(Placed(1000, "one" + kEnd));
  Open();
  Decode(1);
  // With the file emptied, reading record 1 again would fail, so Decode(2) can succeed only from
  // the record still in the buffer.
  std::filesystem::resize_file(name, 0);
  Decode(2);
  EXPECT_EQ(Title(), "Other");
  EXPECT_EQ(Trimmed(1), "x");
}

TEST_F(StreamPlacementTest, ReadsTheRecordAgainAfterTheDirectory) {
  // Offset 2148 is position 100 of record 2. ReadDirectory later puts record 1 into the buffer, so
  // if record 2 still passed for the held one, the second Decode would take bytes of record 1 for
  // the stream.
  Install(Placed(2048 + 100, "two" + kEnd));
  Open();
  Decode(1);
  ReadDirectory(state->buffer, state->title, state->directory);  // record 1 into the buffer
  Decode(1);
  EXPECT_EQ(Title(), "Title");
  EXPECT_EQ(Trimmed(1), "two");
}

TEST_F(StreamPlacementTest, ReadsTheRecordOfANewlyOpenedDatabase) {
  Install(Placed(2048 + 100, "old" + kEnd));
  Open();
  Decode(1);
  // Both files have the same layout, so the record number alone cannot tell that the held record
  // is out of date. Open would also run ReadDirectory, which replaces the held record and so hides
  // the case; OpenDatabase alone is not given the buffer.
  Install(Placed(2048 + 100, "new" + kEnd));
  OpenDatabase(state->path, state->status);
  ASSERT_EQ(state->status, 0);
  Decode(1);  // the same directory entry, in the new file
  EXPECT_EQ(Trimmed(1), "new");
}

TEST_F(StreamPlacementTest, ReadsTheRecordIntoAFreshBuffer) {
  Install(Placed(2048 + 100, "two" + kEnd));
  Open();
  // Brings record 2 into state->buffer, which must not make it count as held for another buffer.
  Decode(1);
  // Another buffer, holding nothing yet: the same entry must be read into it.
  auto fresh = std::make_unique<RecordBuffer>();
  std::int16_t record = state->directory.entries[1].record;
  DecodeSubsection(record, state->directory.entries[1].position, *fresh, state->text, state->links);
  EXPECT_EQ(Title(), "Title");
  EXPECT_EQ(Trimmed(1), "two");
}

TEST_F(StreamPlacementTest, ReadsAgainAfterAFailedRead) {
  // Subsection 3 starts in record 2, of which the file holds only the part that the read puts
  // over subsection 1's bytes in the buffer.
  WriterDatabase database = Placed(120, "one" + kEnd);
  WriterSubsection broken;
  broken.number = 3;
  broken.raw = std::string(300, 'z');
  broken.start = 2048;
  database.subsections.push_back(broken);
  std::string file = BuildDatabase(database);
  // Record 2 keeps just its first 300 bytes, the z's. The failing read puts them over buffer
  // positions 0 to 299, and subsection 1 has its 11 bytes at 120 to 130. If the buffer still
  // passed for record 1 after that, the last Decode(1) would find z's there.
  file.resize(2048 + 300);
  Install(file);
  Open();
  Decode(1);
  ExpectFailure([&] { Decode(3); });
  Decode(1);
  EXPECT_EQ(Title(), "Title");
  EXPECT_EQ(Trimmed(1), "one");
}

TEST_F(StreamPlacementTest, ReportsAStreamThatCannotBeRead) {
  struct Case {
    int record;
    int position;
    std::string body;
    const char* reason;
  };
  // Records start at 1 and a position may be 0 to 2048, so 2049 and -1 are the nearest values
  // outside. These entries replace the one the layout would write, which lets a well-formed file
  // point to places that do not exist; record 9 is past the end of a file of one record.
  const Case cases[] = {
      {0, 0, "", "no such record"},  // a subsection without text
      {-2, 0, "", "no such record"},
      {1, 2049, "", "stream position outside its record"},
      {1, -1, "", "stream position outside its record"},
      {9, 0, "", "record past the end of the file"},
      {1, 1000, "\xFB", "record past the end of the file"},  // no FFh: runs to the file's end
  };
  for (const Case& c : cases) {
    WriterDatabase database = Placed(1000, "x" + kEnd);
    // The case's body serves just as a switch. The stream put in its place is 1506 bytes without
    // FFh: from offset 1000 it ends in record 2, and reading on from there asks for a record 3
    // that the file does not have.
    if (!c.body.empty()) database.subsections[0].raw = "Title" + kEnd + std::string(1500, 'x');
    database.entries = {{1, c.record, c.position}};
    std::string name = Install(database);
    Open();
    EXPECT_EQ(ExpectFailure([&] { Decode(1); }), "ovrin: read " + name + ": " + c.reason)
        << c.record << "/" << c.position;
  }
}

// The events of a stream read from two records, the first split bytes at the end of record 1
// (at position 2048 when split is 0), the rest from the beginning of record 2.
std::string StreamEvents(const std::string& stream, int split) {
  std::vector<Byte> records(2 * kRecordSize, 0);
  std::copy(stream.begin(), stream.begin() + split, records.begin() + kRecordSize - split);
  std::copy(stream.begin() + split, stream.end(), records.begin() + kRecordSize);
  StreamReader reader;
  StartStream(reader, records.data(), kRecordSize - split);
  std::string events;
  for (;;) {
    // The reader does no input of its own. At kRecordEnd the caller hands it the next record by
    // setting bytes and position and calls again, and the reader has to carry on where it stopped,
    // even between the bytes of a reference.
    StreamEvent event = ReadStream(reader);
    // Taken before the switch, as column is the number of characters in the line so far, also when
    // a link is reported in the middle of it.
    const std::string line(reinterpret_cast<const char*>(reader.line), reader.column);
    const std::string dropped = " +" + std::to_string(reader.dropped) + "\n";
    switch (event) {
      case StreamEvent::kRecordEnd:
        // Asking for a third record means that the FFh was missed; returning here makes the
        // comparison fail and keeps the loop from running on.
        if (reader.bytes != records.data()) return events + "past record 2\n";
        reader.bytes = records.data() + kRecordSize;
        reader.position = 0;
        break;
      case StreamEvent::kTitleEnd:
        events += "title '" + line + "'" + dropped;
        break;
      case StreamEvent::kLink:
        events += "link " + std::to_string(reader.link.target) + " " +
                  std::to_string(reader.link.length) + " at " + std::to_string(reader.link.column) +
                  "\n";
        break;
      case StreamEvent::kLineEnd:
        events += std::string("line ") + (reader.centred ? "centred " : "") +
                  (reader.block ? "block " : "") + "'" + line + "'" + dropped;
        break;
      case StreamEvent::kStreamEnd:
        return events + "end '" + line + "'\n";
    }
  }
}

TEST(ReadStream, GivesTheStreamAsStoredWhereverTheRecordEnds) {
  // The reader passes on what is stored: the length F9h comes out as -7, where the decoder would
  // store 0, and the centred line is not moved. Of the 80 characters in the title and in the last
  // full line, 78 are kept and 2 counted as dropped. The unfinished "rest" arrives with the end
  // event.
  const std::string stream = std::string(80, 'T') + kEnd + "\xFE\xFD" + "ab\xFB\x05\x01\xF9" +
                             "chain\xF0\xFEx" + kEnd + std::string(80, 'y') + kEnd + "rest" + kStop;
  const std::string expected = "title '" + std::string(78, 'T') + "' +2\n" +
                               "link 261 -7 at 3\n"
                               "line centred block 'abchain" +
                               Blanks(12) + "\xFEx' +0\n" + "line '" + std::string(78, 'y') +
                               "' +2\n" + "end 'rest'\n";
  // Both ends are included: at 0 the whole stream lies in record 2, and at its full 184 bytes it
  // ends exactly with record 1, so record 2 is not asked for.
  for (int split = 0; split <= static_cast<int>(stream.size()); ++split) {
    ASSERT_EQ(StreamEvents(stream, split), expected) << "split after byte " << split;
  }
}

TEST_F(DecoderTest, RoundTripsWhatTheWriterWrites) {
  struct Case {
    std::vector<WriterLine> lines;
    std::vector<std::string> expected;  // empty: the lines' own texts
  };
  auto plain = [](std::string text, std::vector<WriterLink> links = {}) {
    WriterLine line;
    line.text = std::move(text);
    line.links = std::move(links);
    return line;
  };
  auto marked = [](std::string text, bool centred, bool block) {
    WriterLine line;
    line.text = std::move(text);
    line.centred = centred;
    line.block = block;
    return line;
  };
  std::vector<std::string> with_block = {At(1, "text")};
  // Two block lines put the separator on 22 - 2 = 20, so the text is filled up to 19 lines first.
  // The block follows on 21 and 22, with the centred x in column 39.
  while (with_block.size() < 19)
    with_block.push_back("");
  with_block.push_back(kSeparator);
  with_block.push_back(At(1, "more"));
  with_block.push_back(At(39, "x"));
  std::string runs;
  for (int n = 1; n <= 14; ++n)
    runs += "x" + Blanks(n);
  // The cut leaves the runs of 1 to 11 blanks, 77 characters with their x's, and one more x, so
  // the line is full and does not end in blanks.
  runs.resize(78);
  const Case cases[] = {
      {{plain("Hello, world"), plain(""), plain("  two  blanks  ")}, {}},
      {{plain(runs)}, {}},
      {{plain("\x8F\xE0\xA8\xA2\xA5\xE2 \xAC\xA8\xE0")}, {}},  // Привет мир, CP866
      {{plain("see  here and there", {{12, 4, 6}, {300, 5, 15}, {0, 3, 10}})}, {}},
      {{plain("a\xFD\xFE"
              "b",
              {{7, 1, 2}})},
       {}},
      {{plain(std::string(78, '#'), {{1, 78, 1}})}, {}},
      {{marked("mid", true, false), plain("after")}, {At(38, "mid"), At(1, "after")}},
      {{plain("text"), marked("more", false, true), marked("x", true, true)}, with_block},
  };
  for (const Case& c : cases) {
    WriterSubsection s;
    s.number = 1;
    s.title = "Round trip";
    s.lines = c.lines;
    WriterDatabase database;
    database.subsections = {s};
    Install(database);
    Open();
    Decode(1);
    std::vector<std::string> expected = c.expected;
    // No expected lines means that the text comes back as given. Trailing blanks, which the writer
    // leaves out, return through the padding to 78 columns, so they compare equal too.
    if (expected.empty()) {
      for (const WriterLine& line : c.lines)
        expected.push_back(At(1, line.text));
    }
    EXPECT_EQ(Title(), "Round trip");
    ASSERT_EQ(state->text.count, static_cast<int>(expected.size())) << c.lines[0].text;
    for (std::size_t k = 0; k < expected.size(); ++k) {
      EXPECT_EQ(Line(static_cast<int>(k) + 1), At(1, expected[k])) << c.lines[0].text << " " << k;
    }
    // Plain lines keep their references as given.
    int n = 0;
    for (std::size_t k = 0; k < c.lines.size(); ++k) {
      std::vector<WriterLink> links = c.lines[k].links;
      // The writer puts references in column order, so links given as columns 6, 15, 10 are
      // decoded as 6, 10, 15. Sorting a copy the same way lets n follow the decoder's numbering.
      std::stable_sort(links.begin(), links.end(), [](const WriterLink& a, const WriterLink& b) {
        return a.column < b.column;
      });
      for (const WriterLink& link : links) {
        ++n;
        ASSERT_GE(state->links.count, n);
        ExpectLink(n, link.target, link.length, static_cast<int>(k) + 1, link.column);
      }
    }
    // Catches references beyond those given, which the loop above would not notice.
    EXPECT_EQ(state->links.count, n);
  }
}

}  // namespace
