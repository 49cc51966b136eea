#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <string>
#include <vector>

#include "ovrin-db/text_codes.h"
#include "tools/tool_test_support.h"

namespace {

// A count of zero or less gives an empty string.
std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int k = 0; k < times; ++k)
    out += text;
  return out;
}

struct DiagnosticCase {
  // Also becomes the test's name once characters other than letters and digits turn into
  // underscores, so two cases must still differ after that replacement.
  const char* what;
  std::string source;
  // Both numbers start at 1 and the column counts characters, not bytes: in "дом № 5" the sign is
  // at column 5, though the three Cyrillic letters before it take six bytes.
  std::string place;    // "line:col"
  std::string message;  // a part of the message
};

// Names the case instead of dumping its bytes.
void PrintTo(const DiagnosticCase& c, std::ostream* out) {
  *out << c.what;
}

class BuildDiagnostics : public testing::TestWithParam<DiagnosticCase> {};

// Status 1 stands for errors in the source text; the command-line tests below expect 2 for a run
// that could not start properly.
TEST_P(BuildDiagnostics, ReportsFileLineColumnAndFails) {
  const DiagnosticCase& c = GetParam();
  ScratchDirectory dir;
  std::string source = dir.Write("case.ovh", c.source);
  // File names are appended to dir.path without a separator, so the path has to end with one.
  ToolRun run = RunOvrinDb({"build", source, "-o", dir.path + "out.db"});
  EXPECT_EQ(run.status, 1);
  // Searching for path, place and "error:" as one string ties the place to this file. The message
  // is searched for separately, so its wording around the quoted part may change freely.
  EXPECT_NE(run.err.find(source + ":" + c.place + ": error: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  EXPECT_TRUE(dir.Read("out.db").empty()) << "nothing is written after an error";
}

const std::string kMain = "@section main\n";

INSTANTIATE_TEST_SUITE_P(
    EveryKind, BuildDiagnostics,
    testing::Values(
        DiagnosticCase{"not in cp866", kMain + "abc \u2603\n", "2:5", "not in code page 866"},
        DiagnosticCase{"tab", kMain + "a\tb\n", "2:2", "tab"},
        DiagnosticCase{"invalid utf8", kMain + "ab\xC3(\n", "2:3", "invalid UTF-8"},
        DiagnosticCase{"reads as a code", kMain + "Ёлка\n", "2:1", "cannot be stored"},
        DiagnosticCase{"numero sign", kMain + "дом № 5\n", "2:5", "cannot be stored"},
        DiagnosticCase{"square first", kMain + "■ пункт\n", "2:1", "cannot start a line"},
        DiagnosticCase{"square first in a reference", kMain + "[■](main)\n", "2:2",
                       "cannot start a line"},
        DiagnosticCase{"line too long", kMain + std::string(79, 'a') + "\n", "2:79",
                       "more than 78"},
        DiagnosticCase{"long after centring trim", kMain + "@centre " + std::string(80, 'b') + "\n",
                       "2:87", "more than 78"},
        DiagnosticCase{"unknown name", kMain + "see [there](nowhere)\n", "2:13",
                       "unknown name 'nowhere'"},
        DiagnosticCase{"reference too long",
                       kMain + std::string(70, 'a') + "[bbbbbbbbbbbb](main)\n", "2:71",
                       "past the 78 columns"},
        DiagnosticCase{"unmatched bracket", kMain + "a ] b\n", "2:3", "']' without a reference"},
        DiagnosticCase{"reference not closed", kMain + "a [b c\n", "2:3", "closing ']'"},
        DiagnosticCase{"target missing", kMain + "a [b] c\n", "2:6", "expected '('"},
        DiagnosticCase{"number too large", kMain + "[b](#4097)\n", "2:5", "0 to 4096"},
        DiagnosticCase{"too many lines", kMain + Repeat("x\n", 219), "220:1", "more than 218"},
        DiagnosticCase{"too many lines with a block",
                       kMain + Repeat("x\n", 214) + "@extra\n" + Repeat("y\n", 4), "215:1",
                       "more than 218"},
        DiagnosticCase{"too many references", kMain + Repeat("[a](main)\n", 257), "258:1",
                       "more than 256 references"},
        DiagnosticCase{"too many additional lines", kMain + "@extra\n" + Repeat("y\n", 17), "19:1",
                       "more than 16"},
        DiagnosticCase{"too many additional references",
                       kMain + "@extra\n" + Repeat("[a](main) [b](main)\n", 9), "11:1",
                       "more than 16 additional references"},
        DiagnosticCase{"too many subsections",
                       Repeat("@section s\n", 1) +
                           [] {
                             std::string s;
                             for (int k = 2; k <= 4097; ++k)
                               s += "@section s" + std::to_string(k) + "\n";
                             return s;
                           }(),
                       "4097:10", "more than 4096"},
        DiagnosticCase{"duplicate name", kMain + "@section keys\n@section main\n", "3:10",
                       "duplicate name 'main'"},
        DiagnosticCase{"duplicate number", "@section a #3\n@section b #3\n", "2:10",
                       "number 3 already given"},
        DiagnosticCase{"database title too long",
                       "@database " + std::string(33, 'T') + "\n" + kMain, "1:43", "more than 32"},
        DiagnosticCase{"subsection title too long", "@section main: " + std::string(79, 't') + "\n",
                       "1:94", "more than 78"},
        DiagnosticCase{"text outside", "text\n" + kMain, "1:1", "outside a subsection"},
        DiagnosticCase{"unknown directive", kMain + "@centr x\n", "2:1", "unknown directive"},
        DiagnosticCase{"no main", "@empty main #1\n@section a #2\n", "1:8", "has no text"}),
    [](const testing::TestParamInfo<DiagnosticCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name, so "not in
      // cp866" becomes not_in_cp866.
      std::string name;
      for (char c : std::string(info.param.what))
        name += std::isalnum(c) ? c : '_';
      return name;
    });

// The three errors differ in kind: a character that cannot be stored, a reference to an unknown
// name, and a name already used in another file. Build must therefore carry on past the first one
// and into the next source, and names are shared between the sources of one build.
TEST(Build, ReportsEveryErrorNotOnlyTheFirst) {
  ScratchDirectory dir;
  std::string a = dir.Write("a.ovh", "@section main\nЁ\n[x](gone)\n");
  std::string b = dir.Write("b.ovh", "@section main\n");
  ToolRun run = RunOvrinDb({"build", a, b, "-o", dir.path + "out.db"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(a + ":2:1: error:"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(a + ":3:5: error:"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(b + ":1:10: error: duplicate name"), std::string::npos) << run.err;
}

TEST(Build, CommandLineProblems) {
  ScratchDirectory dir;
  // The first three runs lack, in turn, an output, a source and a known option.
  EXPECT_EQ(RunOvrinDb({"build", dir.path + "x.ovh"}).status, 2);
  EXPECT_EQ(RunOvrinDb({"build", "-o", dir.path + "x.db"}).status, 2);
  EXPECT_EQ(RunOvrinDb({"build", "--frobnicate"}).status, 2);
  // An unreadable source counts as a problem of the command line, hence 2 and not the 1 of a
  // faulty source. The message has no line or column, as nothing was read.
  ToolRun missing = RunOvrinDb({"build", dir.path + "none.ovh", "-o", dir.path + "x.db"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("none.ovh: error: cannot read the source file"), std::string::npos)
      << missing.err;
  ToolRun help = RunOvrinDb({"build", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: ovrin-db build"), std::string::npos);
  EXPECT_EQ(RunOvrinDb({"--help"}).status, 0);
  EXPECT_EQ(RunOvrinDb({"frobnicate"}).status, 2);
}

// Builds source into bytes, failing the test on any error.
std::string BuildBytes(const ScratchDirectory& dir, const std::string& source) {
  // The file names are fixed, so a second call with the same directory replaces the first
  // database; keep the returned bytes if both are needed.
  std::string file = dir.Write("round.ovh", source);
  ToolRun run = RunOvrinDb({"build", file, "-o", dir.path + "round.db"});
  // ASSERT_EQ cannot be used in a function that returns a value. After a failure the function goes
  // on, and the caller gets whatever can be read.
  EXPECT_EQ(run.status, 0) << run.err;
  return dir.Read("round.db");
}

TEST(Build, SourceToDatabaseToDecodedSubsections) {
  ScratchDirectory dir;
  std::string bytes = BuildBytes(dir,
                                 "@database Проба\n"
                                 "@section main: Меню\n"
                                 "Go [to keys](keys) or [nowhere](#0).   \n"
                                 "a            b [[x]] c\n"
                                 "\n"
                                 "@extra\n"
                                 "more [main](main)\n"
                                 "\n"
                                 "@section keys #3:  Клавиши\n"
                                 "[](gone) Ключ\n"
                                 "@text # not a comment\n"
                                 "@empty gone\n");
  // main was given no number in the source and is expected as 1.
  DecodedSubsection main = DecodeFromBytes(bytes, 1);
  EXPECT_EQ(Cp866ToUtf8(main.title), ShownAs("Меню"));
  ASSERT_EQ(main.lines.size(), 22u);  // 2 lines, filler to 20, separator 21, block 22
  EXPECT_EQ(main.lines[0], Padded("Go to keys or nowhere."));
  // A doubled bracket stands for one literal bracket and makes no reference, so this line adds
  // nothing to main.links. The run of blanks inside the line is kept.
  EXPECT_EQ(main.lines[1], Padded("a            b [x] c"));
  EXPECT_EQ(main.lines[2], Padded(""));
  EXPECT_EQ(main.lines[21], Padded("more main"));
  ASSERT_EQ(main.links.size(), 3u);
  EXPECT_EQ(main.links[0].target, 3);
  EXPECT_EQ(main.links[0].length, 7);
  EXPECT_EQ(main.links[0].line, 1);
  EXPECT_EQ(main.links[0].column, 4);
  EXPECT_EQ(main.links[1].target, 0);
  EXPECT_EQ(main.links[1].column, 15);
  EXPECT_EQ(main.links[2].target, 1);
  EXPECT_EQ(main.links[2].line, 22);
  EXPECT_EQ(main.links[2].column, 6);

  DecodedSubsection keys = DecodeFromBytes(bytes, 3);
  // One blank after the colon belongs to the syntax and is dropped; the second one is part of the
  // title.
  EXPECT_EQ(Cp866ToUtf8(keys.title), ShownAs(" Клавиши"));
  ASSERT_EQ(keys.lines.size(), 2u);
  EXPECT_EQ(Cp866ToUtf8(keys.lines[0]), ShownAs(" Ключ"));
  // @text takes the rest of the line as plain text, even when it starts with '#'.
  EXPECT_EQ(keys.lines[1], Padded("# not a comment"));
  ASSERT_EQ(keys.links.size(), 1u);
  // The reference stands before "@empty gone" in the source, so a name may be used ahead of its
  // declaration.
  EXPECT_EQ(keys.links[0].target, 2);  // gone: the lowest free number
  EXPECT_EQ(keys.links[0].length, 0);
}

struct CentredCase {
  // The source line exactly as written, directive included; the test puts it alone into main.
  std::string line;
  std::string shown;  // the centred text
  int column;         // of the reference after centring
  int length;
};

void PrintTo(const CentredCase& c, std::ostream* out) {
  *out << '"' << c.line << '"';
}

class CentredReference : public testing::TestWithParam<CentredCase> {};

// Centring moves the text after its brackets are gone, so the stored column must move with it;
// otherwise the highlight would cover the wrong characters.
TEST_P(CentredReference, HighlightCoversItsText) {
  const CentredCase& c = GetParam();
  ScratchDirectory dir;
  DecodedSubsection s = DecodeFromBytes(BuildBytes(dir, "@section main\n" + c.line + "\n"), 1);
  ASSERT_EQ(s.lines.size(), 1u);
  EXPECT_EQ(Cp866ToUtf8(s.lines[0]), ShownAs(c.shown));
  ASSERT_EQ(s.links.size(), 1u);
  EXPECT_EQ(s.links[0].column, c.column);
  EXPECT_EQ(s.links[0].length, c.length);
}

// In the second case the outer blanks are trimmed to "x ab", 4 characters, which start at (77 - 4)
// / 2 + 1 = 37 by integer division; the reference is two further on, at 39. In the third, "■ k"
// starts at (77 - 3) / 2 + 1 = 38 and its reference is at 40.
INSTANTIATE_TEST_SUITE_P(
    Lines, CentredReference,
    testing::Values(
        // "abc def": 7 characters from column (77 - 7) / 2 + 1 = 36.
        CentredCase{"@centre [abc](main) def", std::string(35, ' ') + "abc def", 36, 3},
        CentredCase{"@centre      x [ab](main)   ", std::string(36, ' ') + "x ab", 39, 2},
        // A blank keeps a leading square from reading as a mark; centring ignores the blank.
        CentredCase{"@centre ■ [k](main)", std::string(37, ' ') + "■ k", 40, 1}));

TEST(Decompile, RebuildsTheSampleDatabaseByteForByte) {
  ScratchDirectory dir;
  std::string original = dir.path + "sample.db";
  // Every source of the sample, in the sorted order in which the build compiles them.
  std::vector<std::string> arguments = {"build"};
  // The iteration order of a directory is unspecified, so the paths are sorted before use.
  for (const auto& entry : std::filesystem::directory_iterator(OVRIN_DATA_DIR)) {
    if (entry.path().extension() == ".ovh") arguments.push_back(entry.path().string());
  }
  // Starts after the first element to keep the "build" command in front. The -o pair is added only
  // after the sort, which would otherwise mix it in among the paths.
  std::sort(arguments.begin() + 1, arguments.end());
  // Stops here if the directory held no sources.
  ASSERT_GT(arguments.size(), 1u);
  arguments.insert(arguments.end(), {"-o", original});
  ToolRun build = RunOvrinDb(arguments);
  ASSERT_EQ(build.status, 0) << build.err;
  ToolRun decompile = RunOvrinDb({"decompile", original, "-o", dir.path + "back.ovh"});
  ASSERT_EQ(decompile.status, 0) << decompile.err;
  ToolRun rebuild = RunOvrinDb({"build", dir.path + "back.ovh", "-o", dir.path + "again.db"});
  ASSERT_EQ(rebuild.status, 0) << rebuild.err;
  EXPECT_EQ(dir.Read("sample.db"), dir.Read("again.db"));
}

// Each line here could lose something on the way back: text starting with '@', a reference made of
// blanks, @centre with nothing to centre, a leading square beside literal brackets, empty lines at
// the end of the text and of the block, a reference to a number this source does not declare, and
// an empty section with a number but no name.
TEST(Decompile, EdgeLinesRebuildIdentically) {
  ScratchDirectory dir;
  std::string original = BuildBytes(dir,
                                    "@section main: T\n"
                                    "@text @at the start\n"
                                    "[   ](main)\n"
                                    "@centre\n"
                                    "@centre ■ sq [[ ]]\n"
                                    "\n"
                                    "@text\n"
                                    "@extra\n"
                                    "@centre [x](#7)\n"
                                    "@text\n"
                                    "@empty #9\n");
  dir.Write("orig.db", original);
  ASSERT_EQ(RunOvrinDb({"decompile", dir.path + "orig.db", "-o", dir.path + "back.ovh"}).status, 0);
  ToolRun rebuild = RunOvrinDb({"build", dir.path + "back.ovh", "-o", dir.path + "again.db"});
  ASSERT_EQ(rebuild.status, 0) << rebuild.err << dir.Read("back.ovh");
  EXPECT_EQ(original, dir.Read("again.db")) << dir.Read("back.ovh");
}

// Whether text would print as itself on a terminal: no control byte but the line end.
bool Printable(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    // Without the cast, a platform with signed char would see bytes from 0x80 up as negative and
    // reject UTF-8 text such as Cyrillic. Tabs and carriage returns do count as unprintable.
    const auto b = static_cast<unsigned char>(c);
    return b == '\n' || (b >= 0x20 && b != 0x7F);
  });
}

// A name of someone else's, or a typo, cannot drive the author's terminal: every file name (and
// every word of the command line quoted back) goes into a message escaped.
TEST(NamesInMessages, AreEscapedInEveryCommand) {
  ScratchDirectory dir;
  // A valid source and its database let a command get as far as the bad word or path, so that the
  // failure comes from there.
  const std::string good = dir.Write("good.ovh", "@database D\n@section main: A\nword\n");
  ASSERT_EQ(RunOvrinDb({"build", good, "-o", dir.path + "good.db"}).status, 0);
  // On a terminal these sequences would set the window title and clear the screen.
  const std::string evil = "\x1B]0;PWN\x07\x1B[2J";
  // Only the control bytes are replaced, by \x and two hex digits; the characters between them
  // stay readable.
  const std::string shown = "\\x1B]0;PWN\\x07\\x1B[2J";
  const std::string missing = dir.path + evil;
  // Covers the name as an input file, an output path, a section argument, an option and the
  // command itself. One export-html entry uses the regular file good.ovh as a directory, so its
  // output cannot be created.
  const std::vector<Arguments> commands = {
      {"build", missing + ".ovh", "-o", dir.path + "x.db"},
      {"build", good, "-o", missing + "/x.db"},
      {"check", missing + ".ovh"},
      {"check", missing + ".db"},
      {"dump", missing + ".db"},
      {"dump", dir.path + "good.db", evil},
      {"decompile", missing + ".db", "-o", dir.path + "x.ovh"},
      {"export-html", missing + ".db", "-o", dir.path + "pages"},
      {"export-html", dir.path + "good.db", "-o", good + "/" + evil},
      {"export-html", dir.path + "good.db", evil, "-o", dir.path + "pages"},
      {"search", missing + ".db", "word"},
      {"refs", missing + ".db", "1"},
      {"refs", dir.path + "good.db", evil},
      {"view", "--at", evil, good},
      {"lsp", evil},
      {"build", "--" + evil, good},
      {"frobnicate" + evil},
  };
  for (const Arguments& args : commands) {
    SCOPED_TRACE(testing::PrintToString(args));
    ToolRun run = RunOvrinDb(args);
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(Printable(run.out + run.err)) << run.out << run.err;
    // Being printable is not enough: a message that dropped the name would pass the check above,
    // so its escaped form must be present too.
    EXPECT_NE(run.err.find(shown), std::string::npos) << run.err;
  }
}

#ifndef _WIN32
// The same where such a name is a file the command reads or writes (Windows has no such names).
TEST(NamesInMessages, AreEscapedInWhatACommandPrints) {
  ScratchDirectory dir;
  const std::string evil = "\x1B]0;PWN\x07\x1B[2J";
  const std::string shown = "\\x1B]0;PWN\\x07\\x1B[2J";
  const std::string source =
      dir.Write(evil + ".ovh", "@database D\n@section main: A\nword [again](main)\n");
  const std::string database = dir.path + evil + ".db";
  // Here the name belongs to real files, so the commands below have something to work on and the
  // name is looked for in their standard output instead of in an error.
  ASSERT_EQ(RunOvrinDb({"build", source, "-o", database}).status, 0);
  const std::vector<Arguments> commands = {
      {"dump", database},
      {"search", database, "word"},
      {"search", "-c", database, "word"},
      {"refs", database, "1"},
      {"decompile", database, "-o", "-"},
      {"export-html", database, "-o", dir.path + evil},
  };
  for (const Arguments& args : commands) {
    SCOPED_TRACE(testing::PrintToString(args));
    ToolRun run = RunOvrinDb(args);
    EXPECT_TRUE(Printable(run.out + run.err)) << run.out << run.err;
    EXPECT_NE(run.out.find(shown), std::string::npos) << run.out;
  }
  // The decompiled source names its database in a comment that stays one line.
  ToolRun back = RunOvrinDb({"decompile", database, "-o", dir.path + "back.ovh"});
  ASSERT_EQ(back.status, 0) << back.err;
  // If the name broke the comment over two lines, the remainder would be read as source text; a
  // clean build with identical bytes shows that it did not.
  ToolRun rebuilt = RunOvrinDb({"build", dir.path + "back.ovh", "-o", dir.path + "again.db"});
  ASSERT_EQ(rebuilt.status, 0) << rebuilt.err;
  EXPECT_EQ(dir.Read("again.db"), dir.Read(evil + ".db"));
}
#endif

}  // namespace
