// ovrin-db search and refs: their listings, -i and -c, the exit statuses, and a database at
// every limit of the format.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/cp866.h"
#include "ovrin-db/text_codes.h"
#include "tools/tool_test_support.h"

namespace {

// UTF-8 test text as the code page 866 bytes a database holds.
std::string Cp(const std::string& utf8) {
  // One byte is added for each decoded character, so a column in the expected listings counts
  // characters of the text, not bytes of its UTF-8 form.
  std::string out;
  for (const DecodedCharacter& c : DecodeUtf8(utf8))
    out += static_cast<char>(UnicodeToCp866(c.code));
  return out;
}

// Centring is kept as a flag while the text and its references stay as written. A reference's
// column therefore counts within the unpadded text: column 7 of the centred line below comes out
// as column 37 in the listing, after 30 leading blanks.
WriterLine CentredLine(const std::string& text, std::vector<WriterLink> links) {
  WriterLine line = Line(text, std::move(links));
  line.centred = true;
  return line;
}

// 1 has plain, centred and block lines, references to 2 and 4 and a control code; 2 repeats
// letters and refers to itself; 3 has no text; 4 holds the separator's words as its own text.
WriterDatabase ListingDatabase() {
  // The count says 4 but three subsections are added. Number 3 is left out on purpose, and the
  // refs case "none" uses it as a target that exists in the directory and that nothing refers to.
  WriterDatabase db;
  db.title = "Listing";
  db.count = 4;
  // Each reference is given as target, length and column: {2, 4, 7} covers "beta" in the first
  // line and leads to 2. The literal after \x01 is split because the 'a' of "alpha" is a
  // hexadecimal digit and would otherwise become part of the escape. The final true puts the last
  // line in the block, which the listings number 22 although three main lines precede it.
  WriterSubsection one =
      Subsection(1, {
                        Line("Alpha beta ALPHA alpha", {{2, 4, 7}}),
                        CentredLine(Cp("Кошка КОШКА кошка"), {{4, 5, 7}}),
                        Line("x\x01"
                             "alpha -x",
                             {}),
                        Line("alpha in the block", {{2, 5, 1}, {4, 5, 14}}, true),
                    });
  one.title = Cp("Меню alpha");
  db.subsections.push_back(one);
  WriterSubsection two = Subsection(2, {Line("aaaaa", {{2, 5, 1}})});
  two.title = Cp("Ёж ёж");  // Ё cannot stand in a line, where F0h is a code, but in a title
  db.subsections.push_back(two);
  db.subsections.push_back(Subsection(4, {Line(Cp("ДОПОЛНИТЕЛЬНАЯ  ИНФОРМАЦИЯ"), {{1, 3, 1}})}));
  return db;
}

// One run of the tool with everything it must print. Standard output is compared whole, standard
// error by a part of it, since its messages may hold a path that differs between runs.
struct ListingCase {
  const char* what;
  Arguments args;  // "DB" stands for the listing database's file, "NONE" for a missing one
  int status;
  std::vector<std::string> out;  // the lines of standard output, "DB" for the file's path
  const char* err;               // a part of standard error; "" for nothing at all
};

// Without this, googletest would print a failing parameter as raw bytes.
void PrintTo(const ListingCase& c, std::ostream* out) {
  *out << c.what;
}

// Replaces a leading "DB" and nothing else, so the same letters later in a line stay as they are.
std::string Replaced(const std::string& text, const std::string& file) {
  std::string out = text;
  if (out.starts_with("DB")) out = file + out.substr(2);
  return out;
}

class Listing : public testing::TestWithParam<ListingCase> {};

// The database is built and written afresh for each case. Status 0 stands for something listed, 1
// for a valid request that finds nothing, and 2 for a bad request or an unreadable file.
TEST_P(Listing, PrintsItsLinesAndStatus) {
  const ListingCase& c = GetParam();
  ScratchDirectory dir;
  const std::string file = dir.Write("db", BuildDatabase(ListingDatabase()));
  Arguments args;
  // The path for "NONE" lies in the new scratch directory, where nothing but "db" has been
  // written, so reading it must fail.
  for (const std::string& arg : c.args)
    args.push_back(arg == "DB" ? file : arg == "NONE" ? dir.path + "none" : arg);
  ToolRun run = RunOvrinDb(args);
  EXPECT_EQ(run.status, c.status) << run.err;
  std::string expected;
  for (const std::string& line : c.out)
    expected += Replaced(line, file) + "\n";
  EXPECT_EQ(run.out, expected);
  // An empty err is a demand, not a wildcard: searching for "" would succeed in whatever was
  // printed, so silence is checked by equality instead.
  if (std::string(c.err).empty()) {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Search, Listing,
    testing::Values(
        ListingCase{"case_kept",
                    {"search", "DB", "alpha"},
                    0,
                    {"DB:1:0:6: Меню alpha", "DB:1:1:18: Alpha beta ALPHA alpha",
                     "DB:1:3:3: x\\x01alpha -x", "DB:1:22:1: alpha in the block"},
                    ""},
        ListingCase{"ignore_case",
                    {"search", "-i", "DB", "ALPHA"},
                    0,
                    {"DB:1:0:6: Меню alpha", "DB:1:1:1: Alpha beta ALPHA alpha",
                     "DB:1:1:12: Alpha beta ALPHA alpha", "DB:1:1:18: Alpha beta ALPHA alpha",
                     "DB:1:3:3: x\\x01alpha -x", "DB:1:22:1: alpha in the block"},
                    ""},
        ListingCase{"cyrillic_case_kept",
                    {"search", "DB", "кошка"},
                    0,
                    {"DB:1:2:43:                               Кошка КОШКА кошка"},
                    ""},
        ListingCase{"cyrillic_ignore_case",
                    {"search", "--ignore-case", "DB", "кОшКа"},
                    0,
                    {"DB:1:2:31:                               Кошка КОШКА кошка",
                     "DB:1:2:37:                               Кошка КОШКА кошка",
                     "DB:1:2:43:                               Кошка КОШКА кошка"},
                    ""},
        ListingCase{"yo_ignore_case",
                    {"search", "-i", "DB", "ёЖ"},
                    0,
                    {"DB:2:0:1: Ёж ёж", "DB:2:0:4: Ёж ёж"},
                    ""},
        ListingCase{"matches_do_not_overlap",
                    {"search", "DB", "aa"},
                    0,
                    {"DB:2:1:1: aaaaa", "DB:2:1:3: aaaaa"},
                    ""},
        ListingCase{"control_code_in_the_pattern",
                    {"search", "DB", "x\x01"},
                    0,
                    {"DB:1:3:1: x\\x01alpha -x"},
                    ""},
        ListingCase{"count", {"search", "-c", "-i", "DB", "a"}, 0, {"DB:1:13", "DB:2:5"}, ""},
        ListingCase{
            "count_long_after_the_file", {"search", "DB", "--count", "alpha"}, 0, {"DB:1:4"}, ""},
        ListingCase{"separator_is_no_text",
                    {"search", "DB", "ИНФОРМАЦИЯ"},
                    0,
                    {"DB:4:1:17: ДОПОЛНИТЕЛЬНАЯ  ИНФОРМАЦИЯ"},
                    ""},
        ListingCase{"pattern_after_double_dash",
                    {"search", "DB", "--", "-x"},
                    0,
                    {"DB:1:3:9: x\\x01alpha -x"},
                    ""},
        ListingCase{"nothing_found", {"search", "DB", "omega"}, 1, {}, ""},
        ListingCase{"case_decides", {"search", "DB", "КОШКА КОШКА"}, 1, {}, ""},
        ListingCase{"not_in_cp866",
                    {"search", "DB", "a€b"},
                    2,
                    {},
                    "character '€' (U+20AC) is not in code page 866"},
        ListingCase{"empty_pattern", {"search", "DB", ""}, 2, {}, "empty or only blanks"},
        ListingCase{"blank_pattern", {"search", "DB", "   "}, 2, {}, "empty or only blanks"},
        ListingCase{"unknown_option", {"search", "-x", "DB", "a"}, 2, {}, "unknown option '-x'"},
        ListingCase{"unknown_long_option",
                    {"search", "--exact", "DB", "a"},
                    2,
                    {},
                    "unknown option '--exact'"},
        ListingCase{"no_pattern", {"search", "DB"}, 2, {}, "needs a database file and a pattern"},
        ListingCase{"two_patterns", {"search", "DB", "a", "b"}, 2, {}, "one database"},
        ListingCase{"missing_file", {"search", "NONE", "a"}, 2, {}, "cannot read"}),
    [](const testing::TestParamInfo<ListingCase>& info) { return info.param.what; });

// Here the text after the column is the reference's own, not the whole line. Target 4096 is in
// range although this database declares 4 subsections, so it finds nothing and gives 1, while 0
// and 4097 are refused with 2. Some names repeat those of the other suite, which is allowed
// because the prefixes Search and Refs keep them apart.
INSTANTIATE_TEST_SUITE_P(
    Refs, Listing,
    testing::Values(
        ListingCase{"plain_centred_and_block",
                    {"refs", "DB", "4"},
                    0,
                    {"DB:1:2:37: КОШКА", "DB:1:22:14: block"},
                    ""},
        ListingCase{"from_several_subsections_and_itself",
                    {"refs", "DB", "2"},
                    0,
                    {"DB:1:1:7: beta", "DB:1:22:1: alpha", "DB:2:1:1: aaaaa"},
                    ""},
        ListingCase{"to_the_main_menu", {"refs", "DB", "1"}, 0, {"DB:4:1:1: ДОП"}, ""},
        ListingCase{"none", {"refs", "DB", "3"}, 1, {}, ""},
        ListingCase{"past_the_directory", {"refs", "DB", "4096"}, 1, {}, ""},
        ListingCase{"zero", {"refs", "DB", "0"}, 2, {}, "'0' is not a subsection number"},
        ListingCase{"too_high", {"refs", "DB", "4097"}, 2, {}, "not a subsection number"},
        ListingCase{"not_a_number", {"refs", "DB", "2x"}, 2, {}, "not a subsection number"},
        ListingCase{"no_target", {"refs", "DB"}, 2, {}, "needs a database file"},
        ListingCase{"unknown_option", {"refs", "-i", "DB", "2"}, 2, {}, "unknown option '-i'"},
        ListingCase{"missing_file", {"refs", "NONE", "2"}, 2, {}, "cannot read"}),
    [](const testing::TestParamInfo<ListingCase>& info) { return info.param.what; });

// A subsection whose stream runs past the end of the file is named and skipped; the others are
// still listed, and the status says the listing is not whole.
TEST(Listing, SkipsADamagedSubsection) {
  // Index 1 is subsection 2, because the list starts at index 0. Its raw stream is six bytes, a
  // title, FCh and three letters. Starting at 6138 it ends at 6144, exactly three times 2048, with
  // no end mark and no room for one.
  WriterDatabase db = ListingDatabase();
  db.subsections.pop_back();  // so that the damaged stream is the last in the file
  db.subsections[1].raw =
      "T2\xFC"
      "aaa";
  db.subsections[1].start = 2048 * 3 - 6;
  ScratchDirectory dir;
  const std::string file = dir.Write("damaged.db", BuildDatabase(db));
  struct Case {
    Arguments args;
    std::string out;
  };
  // Both queries have hits in subsection 1, so the listing must begin with them. Further lines may
  // follow, which is why the output is checked by its beginning.
  for (const Case& c : {Case{{"search", file, "alpha"}, file + ":1:0:6: "},
                        Case{{"refs", file, "2"}, file + ":1:1:7: beta\n"}}) {
    ToolRun run = RunOvrinDb(c.args);
    EXPECT_EQ(run.status, 2) << c.args[0];
    EXPECT_NE(run.err.find("subsection 2: the stream is damaged, skipped"), std::string::npos)
        << run.err;
    EXPECT_TRUE(run.out.starts_with(c.out)) << run.out;
    EXPECT_EQ(run.out.find(":2:"), std::string::npos) << run.out;
  }
}

// 4096 subsections of 218 lines and 256 references each, the last with a full block: every
// line and every reference is listed, and nothing faults.
TEST(Listing, DatabaseAtEveryLimit) {
  WriterDatabase db;
  db.title = "Limits";
  for (int n = 1; n <= kMaxSubsections; ++n) {
    WriterSubsection s;
    s.number = n;
    s.title = "S" + std::to_string(n);
    const bool block = n == kMaxSubsections;
    // The separator before the block takes a line of its own out of the 218. The last subsection
    // therefore has 217 lines of text, and its final block line is still numbered 218.
    const int main_lines = block ? kMaxLines - 1 - kMaxBlockLines : kMaxLines;
    int references = 0;
    for (int k = 1; k <= main_lines + (block ? kMaxBlockLines : 0); ++k) {
      WriterLine line;
      line.text = k == 100 ? "go here or there" : "go here";
      line.block = k > main_lines;
      // 38 lines with two references make 256 with the others' one.
      const int per_line = k <= kMaxLinks - kMaxLines ? 2 : 1;
      // The first reference covers "go" at column 1 and its target moves with n + k, staying
      // within 1 to 4096 through the remainder. The second covers "he" at column 4 and leads to 7.
      for (int r = 0; r < per_line && references < kMaxLinks; ++r, ++references)
        line.links.push_back({r == 0 ? 1 + (n + k) % kMaxSubsections : 7, 2, r == 0 ? 1 : 4});
      s.lines.push_back(line);
    }
    db.subsections.push_back(s);
  }
  ScratchDirectory dir;
  const std::string file = dir.Write("limits.db", BuildDatabase(db));

  ToolRun search = RunOvrinDb({"search", "-c", file, "there"});
  ASSERT_EQ(search.status, 0) << search.err;
  EXPECT_EQ(std::count(search.out.begin(), search.out.end(), '\n'), kMaxSubsections);
  EXPECT_NE(search.out.find(file + ":4096:1\n"), std::string::npos);

  // Every main and block line once; the separator of the last subsection not at all.
  ToolRun lines = RunOvrinDb({"search", "--count", file, "go"});
  ASSERT_EQ(lines.status, 0) << lines.err;
  // The whole output is compared, which also fixes the order of the subsections and shows that
  // none is missing or listed twice.
  std::string expected_counts;
  for (int n = 1; n <= kMaxSubsections; ++n) {
    expected_counts += file + ":" + std::to_string(n) + ":" +
                       std::to_string(n == kMaxSubsections ? kMaxLines - 1 : kMaxLines) + "\n";
  }
  EXPECT_EQ(lines.out, expected_counts);
  ToolRun last = RunOvrinDb({"search", file, "go here"});
  EXPECT_NE(last.out.find(file + ":4096:218:1: go here\n"), std::string::npos);

  ToolRun refs = RunOvrinDb({"refs", file, "7"});
  ASSERT_EQ(refs.status, 0) << refs.err;
  // The second references, to 7, and the first ones that lead there by (n + k) % 4096.
  int expected = 0;
  // Counted the same way as the references were laid: 38 second ones per subsection, plus the
  // first ones with (n + k) % 4096 equal to 6, such as n = 1 with k = 5, or n = 4096 with k = 6.
  // The comparison adds 1 or 0.
  for (int n = 1; n <= kMaxSubsections; ++n) {
    expected += kMaxLinks - kMaxLines;
    const int lines_here = n == kMaxSubsections ? kMaxLines - 1 : kMaxLines;
    for (int k = 1; k <= lines_here; ++k)
      expected += 1 + (n + k) % kMaxSubsections == 7;
  }
  EXPECT_EQ(std::count(refs.out.begin(), refs.out.end(), '\n'), expected);
  EXPECT_NE(refs.out.find(file + ":4096:38:4: he\n"), std::string::npos) << refs.out.substr(0, 400);
}

}  // namespace
