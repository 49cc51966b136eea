// What ovrin-db says about sources: escapes for what would not print, one error for a file in an
// 8-bit code page, the way out for typography that cannot be stored, and hints for common slips.
#include <gtest/gtest.h>
#if __has_include(<iconv.h>)
#include <iconv.h>
#endif

#include <algorithm>
#include <string>
#include <vector>

#include "display/cp866.h"
#include "ovrin-db/source_format.h"
#include "ovrin-db/text_codes.h"
#include "support/scratch_directory.h"
#include "support/test_bytes.h"

namespace {

// The parsed database is kept beside the reports so that a test can check both what was said and
// what was stored.
struct Parsed {
  SourceDatabase database;
  DiagnosticList diagnostics;
  std::string report;  // every diagnostic as printed, one a line
};

// Diagnostics are joined in list order with a line end after each. Tests rely on this: a find that
// returns 0 means the first report, and a leading "\n" in a pattern means the start of a later
// one.
std::string Report(const DiagnosticList& diagnostics) {
  std::string out;
  for (const Diagnostic& d : diagnostics)
    out += FormatDiagnostic(d) + "\n";
  return out;
}

// Runs both stages on one source held in memory, under the name case.ovh. Compiling goes ahead
// even if parsing reported errors, and both stages write to the same list, so errors in the syntax
// and unknown names show up together. The compiled result is dropped.
Parsed ParseAndCompile(const std::string& text, SourceOptions options = {}) {
  Parsed parsed;
  ParseSource("case.ovh", 0, text, parsed.database, parsed.diagnostics, options);
  WriterDatabase out;
  CompileDatabase(parsed.database, out, parsed.diagnostics);
  parsed.report = Report(parsed.diagnostics);
  return parsed;
}

// The result is an int so that it compares with plain literals in the EXPECT macros without a
// signed and unsigned mismatch.
int Count(const DiagnosticList& diagnostics, Severity severity) {
  return static_cast<int>(
      std::count_if(diagnostics.begin(), diagnostics.end(),
                    [&](const Diagnostic& d) { return d.severity == severity; }));
}

// googletest accepts letters, digits and underscores in a parameter name, so other characters
// become underscores: "no-break space" turns into "no_break_space". Two cases of one suite must
// not differ in such characters alone, or their names would clash.
template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  std::string name;
  // The cast matters because isalnum is undefined for negative values, which a plain char can
  // hold.
  for (char c : std::string(info.param.what))
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// --- Escapes -------------------------------------------------------------------------------

struct EscapeCase {
  const char* what;
  // A std::string and not a C string, because one case has a NUL inside its source.
  std::string source;
  std::string shown;  // what the report must show instead of the raw characters
};

void PrintTo(const EscapeCase& c, std::ostream* out) {
  *out << c.what;
}

// Each case puts one kind of unprintable character into a place that an error message quotes: a
// subsection name, a directive or the name in a reference.
class EscapedInMessages : public testing::TestWithParam<EscapeCase> {};

// Someone else's source must not be able to drive the author's terminal through a message.
TEST_P(EscapedInMessages, NoControlCharacterReachesTheTerminal) {
  const EscapeCase& c = GetParam();
  Parsed parsed = ParseAndCompile("@section main\n" + c.source);
  ASSERT_TRUE(HasErrors(parsed.diagnostics));
  // Bytes from 80h up pass this loop, because Cyrillic text in a message is proper UTF-8 and must
  // stay readable. Control characters encoded with such bytes are looked for separately below.
  for (char byte : parsed.report) {
    // Where char is signed, bytes from 80h up would be negative and fail the comparison with 20h.
    auto b = static_cast<unsigned char>(byte);
    EXPECT_TRUE(b == '\n' || (b >= 0x20 && b != 0x7F))
        << "raw byte " << int(b) << " in " << parsed.report;
  }
  // U+009B and U+202E consist in UTF-8 of bytes the loop lets through, so their sequences are
  // searched for whole.
  EXPECT_EQ(parsed.report.find("\xC2\x9B"), std::string::npos) << "a raw C1 control";
  EXPECT_EQ(parsed.report.find("\xE2\x80\xAE"), std::string::npos) << "a raw bidi override";
  EXPECT_NE(parsed.report.find(c.shown), std::string::npos) << parsed.report;
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, EscapedInMessages,
    testing::Values(EscapeCase{"title sequence in a name", "@section \x1B]0;PWNED\x07: t\n",
                               "'\\x1B]0;PWNED\\x07' is not a valid subsection name"},
                    EscapeCase{"nul in a name", std::string("@section a\0b\n", 13), "'a\\0b'"},
                    EscapeCase{"del in a reference name", "[t](a\x7F)\n", "unknown name 'a\\x7F'"},
                    EscapeCase{"del in a directive", "@x\x7F y\n", "'@x\\x7F'"},
                    EscapeCase{"c1 control in a reference name", "[t](a\xC2\x9B\x32J)\n",
                               "'a\\x9B2J'"},
                    EscapeCase{"bidi override in a name", "[t](ab\xE2\x80\xAE)\n", "'ab\\u{202E}'"},
                    EscapeCase{"cyrillic stays as it is", "[t](глава\x1B)\n", "'глава\\x1B'"}),
    CaseName<EscapeCase>);

// --- A file in an 8-bit code page ----------------------------------------------------------

// A help text of some ninety lines, as an author would write it.
std::string RussianSource() {
  // The first line is plain ASCII and the second has its first Cyrillic letter at column 16, which
  // is the place the single-byte code page cases expect. Changing these two lines moves that
  // place.
  std::string text = "# Help\n@section main: Главное меню\n";
  for (int k = 1; k <= 30; ++k) {
    text += "  Выберите раздел и нажмите клавишу ввода, чтобы прочитать его.\n";
    text += "Текст справки пишется обычными строками, не длиннее семидесяти восьми знаков.\n";
    text += "  Ссылки выделяются цветом; стрелки переводят выделение.\n";
  }
  return text;
}

// The text converted by the C library, which knows these code pages independently of the tool.
bool Convert(const std::string& text, const char* code_page, std::string& out) {
#if !__has_include(<iconv.h>)
  (void)text, (void)code_page, (void)out;
  return false;  // no iconv (Windows): the cases skip themselves
#else
  // iconv_open takes the target encoding first and the source second. A converter the library does
  // not have gives false, and the test is then skipped, not failed.
  iconv_t converter = iconv_open(code_page, "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  // iconv takes a pointer to non-const input, so it works on a copy.
  std::string in = text;
  // Room for the largest result: in UTF-16 an ASCII byte becomes two and a two-byte Cyrillic
  // letter stays two, so twice the input is enough, and the extra 4 bytes leave space for a byte
  // order mark.
  out.assign(in.size() * 2 + 4, '\0');
  char* from = in.data();
  std::size_t from_left = in.size();
  char* to = out.data();
  std::size_t to_left = out.size();
  std::size_t done = iconv(converter, &from, &from_left, &to, &to_left);
  iconv_close(converter);
  // iconv lowers to_left by what it writes, so the buffer is cut to the bytes actually produced.
  out.resize(out.size() - to_left);
  // Both conditions are needed for a full conversion: no error returned and no input left over.
  return done != static_cast<std::size_t>(-1) && from_left == 0;
#endif
}

// The same text goes through every code page here; what differs is the name the tool must
// recognise from the bytes and the place where UTF-8 first fails.
struct EncodingCase {
  const char* what;
  const char* code_page;  // for iconv_open
  std::string named;      // as the report names it
  std::string place;      // of the first byte that is not UTF-8
};

void PrintTo(const EncodingCase& c, std::ostream* out) {
  *out << c.what;
}

class NotUtf8 : public testing::TestWithParam<EncodingCase> {};

// A text of some ninety lines in another encoding has thousands of bad bytes. The reader must get
// one error with the guessed code page and one note with a command to run, not a report for each
// byte.
TEST_P(NotUtf8, OneErrorNamingTheCodePageAndTheConversion) {
  const EncodingCase& c = GetParam();
  std::string bytes;
  if (!Convert(RussianSource(), c.code_page, bytes)) GTEST_SKIP() << "no iconv for " << c.code_page;
  ScratchDirectory dir;
  // The file is real because the suggested command contains its path and the path of the new file
  // beside it.
  std::string file = dir.Write("help.ovh", bytes);
  WriterDatabase out;
  DiagnosticList diagnostics;
  EXPECT_FALSE(CompileSourceFiles({file}, out, diagnostics));
  std::string report = Report(diagnostics);
  ASSERT_EQ(Count(diagnostics, Severity::kError), 1) << report;
  ASSERT_EQ(diagnostics.size(), 2u) << "the error and its note, nothing else: " << report;
  // Position 0 means that the report begins with this error, so its path, line and column are
  // checked exactly.
  EXPECT_EQ(report.find(file + c.place + "error: invalid UTF-8"), 0u) << report;
  EXPECT_NE(report.find("looks like " + c.named + "\n"), std::string::npos) << report;
  // The note stands at the same place as the error. The new name is the old one with "-utf8" put
  // before the extension, in the same directory, so the command does not overwrite its own input.
  EXPECT_NE(report.find(file + c.place + "note: convert it with: iconv -f " + c.named +
                        " -t UTF-8 " + file + " > " + dir.path + "help-utf8.ovh\n"),
            std::string::npos)
      << report;
}

INSTANTIATE_TEST_SUITE_P(EveryCodePage, NotUtf8,
                         // Line 2 is "@section main: Главное меню", its first Cyrillic letter at
                         // column 16; UTF-16 begins with its byte order mark.
                         testing::Values(EncodingCase{"cp1251", "CP1251", "CP1251", ":2:16: "},
                                         EncodingCase{"cp866", "CP866", "CP866", ":2:16: "},
                                         EncodingCase{"koi8r", "KOI8-R", "KOI8-R", ":2:16: "},
                                         EncodingCase{"utf16", "UTF-16", "UTF-16", ":1:1: "}),
                         CaseName<EncodingCase>);

// Two bad bytes in text that is otherwise valid UTF-8 are treated as slips, each with its own
// error and without advice to convert the file. A bad byte takes one column: seven characters
// precede the first, which stands in column 8, and the second is in column 21.
TEST(NotUtf8, StrayByteInUtf8IsReportedWhereItStands) {
  Parsed parsed = ParseAndCompile("@section main\nПривет \xE9 мир, и еще \xFF тут\n");
  EXPECT_NE(parsed.report.find("case.ovh:2:8: error: invalid UTF-8 byte sequence"),
            std::string::npos)
      << parsed.report;
  EXPECT_NE(parsed.report.find("case.ovh:2:21: error: invalid UTF-8 byte sequence"),
            std::string::npos)
      << parsed.report;
  EXPECT_EQ(parsed.report.find("iconv"), std::string::npos) << parsed.report;
}

TEST(NotUtf8, WhatWasParsedBeforeTheFirstBadByteIsTakenBack) {
  // Lines in ASCII, a slip among them, then text in code page 1251: one error and its note.
  const std::string text =
      "@database Help\n@section main: Menu\n@sectoin x\n  [a](keys)\n@section keys\n"
      "  \xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0\n";
  // ParseSource is called directly so that the database can be inspected after the failure.
  SourceDatabase database;
  DiagnosticList diagnostics;
  EXPECT_FALSE(ParseSource("help.ovh", 0, text, database, diagnostics));
  EXPECT_TRUE(database.subsections.empty());
  EXPECT_FALSE(database.has_title);
  ASSERT_EQ(diagnostics.size(), 2u) << Report(diagnostics);
  EXPECT_EQ(Report(diagnostics).find("help.ovh:6:3: error: invalid UTF-8 (byte CFh)"), 0u)
      << Report(diagnostics);
}

// The space in the name would split it into two arguments in a shell, so both paths in the
// suggested command must stand in single quotes. In the cases above, plain names are printed
// without quotes.
TEST(NotUtf8, FileNameIsQuotedForTheShell) {
  ScratchDirectory dir;
  std::string file = dir.Write("my help.ovh", "@section main: \xCF\xF0\xE8\xE2\xE5\xF2\n");
  WriterDatabase out;
  DiagnosticList diagnostics;
  CompileSourceFiles({file}, out, diagnostics);
  EXPECT_NE(
      Report(diagnostics).find("-t UTF-8 '" + file + "' > '" + dir.path + "my help-utf8.ovh'"),
      std::string::npos)
      << Report(diagnostics);
}

// --- Typography that cannot be stored ------------------------------------------------------

struct TypographyCase {
  // These cases cover both where the report points and what ends up stored, so the column counts
  // characters of the source before the replacement.
  const char* what;
  std::string source;    // after "@section main"
  std::string column;    // ":line:col: " of the error
  std::string note;      // the note after the error; empty for none
  std::string replaced;  // the stored line (UTF-8) with the option
  bool title = false;    // replaced is the subsection title instead of its first line
};

void PrintTo(const TypographyCase& c, std::ostream* out) {
  *out << c.what;
}

class Unstorable : public testing::TestWithParam<TypographyCase> {};

// Without the option nothing is replaced. The error must come first in the report and the note
// must point at the same place, so that an editor can attach both to one character.
TEST_P(Unstorable, ErrorWithTheUsualReplacementAsANote) {
  const TypographyCase& c = GetParam();
  Parsed parsed = ParseAndCompile("@section main\n" + c.source);
  ASSERT_EQ(Count(parsed.diagnostics, Severity::kError), 1) << parsed.report;
  const std::string error = "case.ovh" + c.column + "error: ";
  ASSERT_EQ(parsed.report.find(error), 0u) << parsed.report;
  if (c.note.empty()) {
    EXPECT_EQ(Count(parsed.diagnostics, Severity::kNote), 0) << parsed.report;
  } else {
    // The line ends on both sides make this match a whole report, not a part of a longer one.
    EXPECT_NE(parsed.report.find("\ncase.ovh" + c.column + "note: " + c.note + "\n"),
              std::string::npos)
        << parsed.report;
  }
}

// The same sources with the option on: the error turns into a warning at the same place and the
// replacement is stored.
TEST_P(Unstorable, OptionReplacesWithAWarning) {
  const TypographyCase& c = GetParam();
  SourceOptions options;
  options.replace_unstorable = true;
  // The title after the case, where it moves no line.
  Parsed parsed = ParseAndCompile("@section main\n" + c.source + "@database T\n", options);
  // A character without a usual replacement stays an error even with the option, because there is
  // nothing to put in its place. The remaining checks would not apply.
  if (c.note.empty()) {
    EXPECT_EQ(Count(parsed.diagnostics, Severity::kError), 1) << "no replacement for it";
    return;
  }
  EXPECT_FALSE(HasErrors(parsed.diagnostics)) << parsed.report;
  // Exactly one warning is possible because of the added @database line; a source without errors
  // and without that line gets a warning of its own.
  EXPECT_EQ(Count(parsed.diagnostics, Severity::kWarning), 1) << parsed.report;
  EXPECT_EQ(parsed.report.find("case.ovh" + c.column + "warning: "), 0u) << parsed.report;
  // The first subsection is the "main" put before the case. A title case opens a second one, which
  // is why its title is read at index 1.
  const SourceSubsection& main = parsed.database.subsections.at(0);
  if (c.title) {
    EXPECT_EQ(parsed.database.subsections.at(1).title, Cp866FromUtf8(c.replaced));
  } else {
    // A fatal check, since the next line reads lines[0] and would go out of range on an empty
    // list.
    ASSERT_FALSE(main.lines.empty());
    EXPECT_EQ(main.lines[0].text, Cp866FromUtf8(c.replaced));
  }
}

// A replacement need not be one character: the ellipsis becomes three and the stress mark none.
// The letter е followed by U+0308 is handled as ё and reported at the column of its base letter.
// The title cases use № and a dash, which a title cannot hold either; ё and the degree sign are
// absent from them because a title does hold those. The column in "@section t: Приказ №1" is 20,
// as twelve characters come before the title and seven of the title before the sign.
INSTANTIATE_TEST_SUITE_P(
    EveryCharacter, Unstorable,
    testing::Values(
        TypographyCase{"yo", "ёлка\n", ":2:1: ", "write 'е' instead", "елка"},
        TypographyCase{"capital yo", "ЁЛКА\n", ":2:1: ", "write 'Е' instead", "ЕЛКА"},
        TypographyCase{"em dash", "а — б\n", ":2:3: ", "write '-' instead", "а - б"},
        TypographyCase{"en dash", "1–2\n", ":2:2: ", "write '-' instead", "1-2"},
        TypographyCase{"guillemets", "«а\n", ":2:1: ", "write '\"' instead", "\"а"},
        TypographyCase{"closing guillemet", "а»\n", ":2:2: ", "write '\"' instead", "а\""},
        TypographyCase{"numero", "дом № 5\n", ":2:5: ", "write 'N' instead", "дом N 5"},
        TypographyCase{"degree", "25°\n", ":2:3: ", "write 'o' instead", "25o"},
        TypographyCase{"ellipsis", "и…[к](main)\n", ":2:2: ", "write '...' instead", "и...к"},
        TypographyCase{"no-break space", "а\u00A0б\n", ":2:2: ", "write ' ' instead", "а б"},
        TypographyCase{"stress mark", "за\u0301мок\n", ":2:3: ", "leave it out", "замок"},
        TypographyCase{"decomposed yo", "е\u0308ж\n", ":2:1: ", "write 'е' instead", "еж"},
        TypographyCase{"numero in a title", "@section t: Приказ №1\n[x](t)\n",
                       ":2:20: ", "write 'N' instead", "Приказ N1", true},
        TypographyCase{"dash in a title", "@section t: а—б\n[x](t)\n",
                       ":2:14: ", "write '-' instead", "а-б", true},
        TypographyCase{"square root has no replacement", "√2\n", ":2:1: ", "", ""}),
    CaseName<TypographyCase>);

// What build and check call: the option reaches every file, and the database is written.
TEST(Unstorable, OptionThroughCompileSourceFiles) {
  // Each file has something to replace, so an option applied to the first file alone would leave
  // errors from the second.
  ScratchDirectory dir;
  std::vector<std::string> files = {
      dir.Write("a.ovh", "@database T\n@section main\nёж [и ёлка](b)\n"),
      dir.Write("b.ovh", "@section b: «Б»\nвсё\n")};
  SourceOptions options;
  options.replace_unstorable = true;
  WriterDatabase out;
  DiagnosticList diagnostics;
  ASSERT_TRUE(CompileSourceFiles(files, out, diagnostics, nullptr, options)) << Report(diagnostics);
  // Two from the letters ё in a.ovh, two from the quotation marks in the title of b.ovh and one
  // from its line.
  EXPECT_EQ(Count(diagnostics, Severity::kWarning), 5) << Report(diagnostics);
  ASSERT_EQ(out.subsections.size(), 2u);
  EXPECT_EQ(out.subsections[0].lines.at(0).text, Cp866FromUtf8("еж и елка"));
  // The reference covers "и елка", six characters, counted after the replacement.
  EXPECT_EQ(out.subsections[0].lines.at(0).links.at(0).length, 6);
  EXPECT_EQ(out.subsections[1].title, Cp866FromUtf8("\"Б\""));
  EXPECT_EQ(out.subsections[1].lines.at(0).text, Cp866FromUtf8("все"));
  // The same files with default options must fail, which shows that the success above is due to
  // the option.
  DiagnosticList without;
  EXPECT_FALSE(CompileSourceFiles(files, out, without)) << "an error without the option";
}

// A title can hold Ё and the degree sign although a line of text cannot, so the option must
// neither change them nor warn. The @database line is there to keep the list of reports empty.
TEST(Unstorable, StorableInATitleIsLeftAlone) {
  SourceOptions options;
  options.replace_unstorable = true;
  Parsed parsed = ParseAndCompile("@section main: Ёлка, 25°\n@database T\n", options);
  EXPECT_TRUE(parsed.diagnostics.empty()) << parsed.report;
  EXPECT_EQ(parsed.database.subsections.at(0).title, Cp866FromUtf8("Ёлка, 25°"));
}

// The decomposed form is a base letter followed by a combining mark, the composed form the single
// character that code page 866 has.
struct DecomposedCase {
  const char* what;
  std::string decomposed;
  std::string composed;
};

void PrintTo(const DecomposedCase& c, std::ostream* out) {
  *out << c.what;
}

class Decomposed : public testing::TestWithParam<DecomposedCase> {};

// The pair is used in a title and in a line, since both must be composed before they are
// converted. No report is expected: composing is not a replacement and needs no option.
TEST_P(Decomposed, StoredAsTheComposedLetter) {
  const DecomposedCase& c = GetParam();
  Parsed parsed =
      ParseAndCompile("@database T\n@section main: " + c.decomposed + "\n" + c.decomposed + "!\n");
  EXPECT_TRUE(parsed.diagnostics.empty()) << parsed.report;
  const SourceSubsection& main = parsed.database.subsections.at(0);
  EXPECT_EQ(main.title, Cp866FromUtf8(c.composed));
  ASSERT_EQ(main.lines.size(), 1u);
  EXPECT_EQ(main.lines[0].text, Cp866FromUtf8(c.composed + "!"));
}

INSTANTIATE_TEST_SUITE_P(EveryLetter, Decomposed,
                         testing::Values(DecomposedCase{"short i", "и\u0306", "й"},
                                         DecomposedCase{"capital short i", "И\u0306", "Й"},

                                         DecomposedCase{"in a word", "сои\u0306ка", "сойка"}),
                         CaseName<DecomposedCase>);

// Two composed letters and a space put the bracket in column 4. Counted by code points before
// composing it would be 6, which is not where an author sees it.
TEST(Decomposed, ColumnsCountTheComposedLetter) {
  Parsed parsed = ParseAndCompile("@section main\nи\u0306и\u0306 ]\n");
  EXPECT_EQ(parsed.report.find("case.ovh:2:4: error: ']' without a reference"), 0u)
      << parsed.report;
}

// --- Hints ---------------------------------------------------------------------------------

struct HintCase {
  const char* what;
  std::string source;
  std::string message;  // the whole of the first report
};

void PrintTo(const HintCase& c, std::ostream* out) {
  *out << c.what;
}

class Hints : public testing::TestWithParam<HintCase> {};

// Just the first line of the report is compared, since one slip can lead to further reports. If
// there were no report at all, the empty string would differ from the expected message and the
// case would fail.
TEST_P(Hints, SaysWhatWasMeant) {
  const HintCase& c = GetParam();
  Parsed parsed = ParseAndCompile(c.source);
  EXPECT_EQ(parsed.report.substr(0, parsed.report.find('\n')), c.message) << parsed.report;
}

// The place is where reading failed, not where the slip began: in "a[i] массива" the error is at
// column 13, after the bracket, where '(' was expected, while an unclosed bracket is reported at
// the '[' itself, column 10. Two cases check that a word far from every known one, such as
// "history" beside "keys", gets no suggestion.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, Hints,
    testing::Values(
        HintCase{"bracket in prose", "@section main\nэлемент a[i] массива\n",
                 "case.ovh:2:13: error: expected '(' and a target after the reference text "
                 "(write '[[i]]' for brackets in the text)"},
        HintCase{"bracket not closed", "@section main\nэлемент a[i массива\n",
                 "case.ovh:2:10: error: reference text without its closing ']' (write '[[' for "
                 "a bracket)"},
        HintCase{"centre misspelt", "@section main\n@centr x\n",
                 "case.ovh:2:1: error: unknown directive '@centr'; did you mean '@centre'?"},
        HintCase{"section misspelt", "@sectoin main\n",
                 "case.ovh:1:1: error: unknown directive '@sectoin'; did you mean '@section'?"},
        HintCase{"extra misspelt", "@section main\n@extar\n",
                 "case.ovh:2:1: error: unknown directive '@extar'; did you mean '@extra'?"},
        HintCase{"nothing near", "@section main\n@include x\n",
                 "case.ovh:2:1: error: unknown directive '@include' (write '@text @...' for "
                 "such a line)"},
        HintCase{"reference name misspelt", "@section main\n[k](keyz)\n@section keys\n",
                 "case.ovh:2:5: error: reference to unknown name 'keyz'; did you mean 'keys'?"},
        HintCase{"cyrillic name", "@section main\n[г](глава2)\n@section глава1\n",
                 "case.ovh:2:5: error: reference to unknown name 'глава2'; did you mean "
                 "'глава1'?"},
        HintCase{"name far from all", "@section main\n[k](history)\n@section keys\n",
                 "case.ovh:2:5: error: reference to unknown name 'history'"}),
    CaseName<HintCase>);

// --- Slips that would vanish silently --------------------------------------------------------

struct SlipCase {
  const char* what;
  std::string source;
  std::string report;  // what check says, whole
};

void PrintTo(const SlipCase& c, std::ostream* out) {
  *out << c.what;
}

class Slips : public testing::TestWithParam<SlipCase> {};

// Goes through CheckSourceTexts and not ParseAndCompile, because the whole check also reports on
// the finished database, for example subsections that cannot be reached.
TEST_P(Slips, CheckSaysWhatWillNotShowAsWritten) {
  const SlipCase& c = GetParam();
  const std::string file = "case.ovh";
  DiagnosticList diagnostics;
  // A source is given as its name, a pointer to its text and a reason for a failed read, which is
  // empty here. The pointer refers to the parameter, which lives for the whole test.
  CheckSourceTexts({{file, &c.source, ""}}, diagnostics);
  EXPECT_EQ(Report(diagnostics), c.report);
}

// Comments are reported between lines of text but not before the first, after the last or around a
// directive that starts a new part. For the aligned references, both stand at column 19 in the
// source, but without the markup the upper one starts after 7 + 3 characters, in column 11, and
// the lower after 5 + 2, in column 8. With "Поиск" padded to 7 both start in column 10 and nothing
// is said, nor when a blank line parts the two lines.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, Slips,
    testing::Values(
        SlipCase{"no database line", "@section main: Меню\n  x\n",
                 "case.ovh:1:1: warning: no '@database TITLE' line in the source: the top line of "
                 "the frame shows no title\n"},
        SlipCase{"an empty database title is one", "@database\n@section main\n  x\n", ""},
        SlipCase{"comment between lines of text", "@database T\n@section main\n  a\n# Шаг 1\n  b\n",
                 "case.ovh:4:1: warning: this line between lines of text is a comment and does not "
                 "show; write '@text # Шаг 1' to show it\n"},
        SlipCase{"comment between blank lines of the text",
                 "@database T\n@section main\n  a\n\n# Шаг 2\n\n@centre b\n",
                 "case.ovh:5:1: warning: this line between lines of text is a comment and does not "
                 "show; write '@text # Шаг 2' to show it\n"},
        SlipCase{"comments around the text",
                 "@database T\n# top\n@section main\n# before\n  a\n# after\n@extra\n# at the "
                 "block\n  b\n# after the block\n@section c\n# c\n[m](main)\n#\n",
                 "case.ovh:11:10: warning: subsection 'c' is unreachable from subsection 1\n"},
        SlipCase{"references aligned in the source only",
                 "@database T\n@section main\n[Клавиши](keys)   [История](history)\n"
                 "[Выход](history)  [Ключи](keys)\n@empty history\n@section keys\n[m](main)\n",
                 "case.ovh:4:19: note: this reference stands under the one on line 3 in the "
                 "source, but on the screen it starts in column 8 and that one in column 11 (the "
                 "markup takes no room there; pad inside the brackets to align them)\n"},
        SlipCase{"references aligned on the screen too",
                 "@database T\n@section main\n[Клавиши](keys)  [История](history)\n"
                 "[Поиск  ](main)  [Выход  ](history)\n@empty history\n@section keys\n[m](main)\n",
                 ""},
        SlipCase{"references apart by a line",
                 "@database T\n@section main\n[Клавиши](keys)   [История](history)\n\n"
                 "[Выход](history)  [Ключи](keys)\n@empty history\n@section keys\n[m](main)\n",
                 ""},
        SlipCase{"reference to a subsection declared empty",
                 "@database T\n@section main\n[a](later) [b](#7)\n@empty later\n",
                 "case.ovh:3:16: warning: reference to subsection 7, which does not exist\n"},
        SlipCase{"centre run into its text", "@database T\n@section main\n@centreМЕНЮ\n",
                 "case.ovh:3:1: error: unknown directive '@centreМЕНЮ'; did you mean '@centre "
                 "МЕНЮ'?\n"},
        SlipCase{"text run into its text", "@database T\n@section main\n@text#1\n",
                 "case.ovh:3:1: error: unknown directive '@text#1'; did you mean '@text #1'?\n"},
        SlipCase{"a misspelt word is not run into its text",
                 "@database T\n@section main\n@centred x\n",
                 "case.ovh:3:1: error: unknown directive '@centred'; did you mean '@centre'?\n"}),
    CaseName<SlipCase>);

// Sources that have no subsection at all, for which there is no line to point at.
struct EmptyCase {
  const char* what;
  std::vector<std::string> texts;  // one a file
  std::string message;
};

void PrintTo(const EmptyCase& c, std::ostream* out) {
  *out << c.what;
}

class EmptySources : public testing::TestWithParam<EmptyCase> {};

// The report must be this one error and nothing more, with the first file's name and no line or
// column. With several empty files the error is still given once, and the message tells how many
// there were.
TEST_P(EmptySources, ErrorNamesTheFile) {
  const EmptyCase& c = GetParam();
  ScratchDirectory dir;
  std::vector<std::string> files;
  // The files are named s1.ovh, s2.ovh and so on, in the order in which they are compiled.
  for (std::size_t k = 0; k < c.texts.size(); ++k)
    files.push_back(dir.Write("s" + std::to_string(k + 1) + ".ovh", c.texts[k]));
  WriterDatabase out;
  DiagnosticList diagnostics;
  EXPECT_FALSE(CompileSourceFiles(files, out, diagnostics));
  EXPECT_EQ(Report(diagnostics), files.front() + ": error: " + c.message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, EmptySources,
    testing::Values(EmptyCase{"empty file",
                              {""},
                              "no subsection in the source (begin one with '@section main: "
                              "TITLE')"},
                    EmptyCase{"comments only",
                              {"# nothing yet\n\n"},
                              "no subsection in the source (begin one with '@section main: "
                              "TITLE')"},
                    EmptyCase{"two empty files",
                              {"", "\n"},
                              "no subsection in any of the 2 sources (begin one with '@section "
                              "main: TITLE')"}),
    CaseName<EmptyCase>);

// Builds the long inputs for the tests of the report limit.
std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int k = 0; k < times; ++k)
    out += text;
  return out;
}

// --- Fixes and extents, for an editor ---------------------------------------------------------

// The line of the source that a report stands on, with the report's fix applied.
std::string FixedLine(const std::string& text, const Diagnostic& d) {
  std::size_t start = 0;
  for (int line = 1; line < d.place.line; ++line)
    start = text.find('\n', start) + 1;
  // Letters are composed before columns are counted, because the columns of reports count composed
  // letters. Without this a fix after a decomposed letter would land too far to the left.
  const std::vector<DecodedCharacter> chars =
      ComposeLetters(DecodeUtf8(text.substr(start, text.find('\n', start) - start)));
  std::string out;
  // The new text goes in before the character at the fix's column, and the characters from there
  // over the fix's length are dropped. With column 5, length 1 and text "е", "  всё" becomes "
  // все". A length of 0 drops nothing and is a pure insertion.
  for (std::size_t k = 0; k < chars.size(); ++k) {
    const int column = static_cast<int>(k) + 1;
    if (column == d.fix.column) out += d.fix.text;
    if (column < d.fix.column || column >= d.fix.column + d.fix.length)
      AppendUtf8(out, chars[k].code);
  }
  // An insertion after the last character has a column that the loop never reaches, so it is
  // handled here.
  if (d.fix.column == static_cast<int>(chars.size()) + 1) out += d.fix.text;
  return out;
}

// The length in a case is that of the report, the stretch an editor would underline, and not the
// number of characters the fix replaces.
struct FixCase {
  const char* what;
  std::string source;
  std::string message;  // of the report with the fix, from its severity on
  int length;           // the characters it is about
  std::string fixed;    // its line after the fix
};

void PrintTo(const FixCase& c, std::ostream* out) {
  *out << c.what;
}

class Fixes : public testing::TestWithParam<FixCase> {};

// Checks a fix in two steps: applied to its line it must give the expected text, and the source
// with that line must no longer draw the same message.
TEST_P(Fixes, PutTheLineRight) {
  const FixCase& c = GetParam();
  Parsed parsed = ParseAndCompile(c.source);
  // A length of 0 is a real fix that inserts text; a negative one means that the diagnostic has
  // none. The fix may belong to a note that follows its error, so the first diagnostic is not
  // always the right one.
  auto with_fix = std::find_if(parsed.diagnostics.begin(), parsed.diagnostics.end(),
                               [](const Diagnostic& d) { return d.fix.length >= 0; });
  // Fatal, because the iterator is dereferenced from here on.
  ASSERT_NE(with_fix, parsed.diagnostics.end()) << parsed.report;
  const std::string line = FormatDiagnostic(*with_fix);
  // Cuts off "case.ovh:2:5: " and keeps the text from the severity on. If ":1" does not occur,
  // find returns npos, adding 1 wraps it to 0, and the search for ": " starts at the beginning of
  // the line.
  EXPECT_EQ(line.substr(line.find(": ", line.find(":1") + 1) + 2), c.message) << parsed.report;
  EXPECT_EQ(with_fix->length, c.length);
  EXPECT_EQ(FixedLine(c.source, *with_fix), c.fixed);
  // The fixed line has no more reports of that kind.
  std::string fixed_source = c.source;
  std::size_t start = 0;
  for (int k = 1; k < with_fix->place.line; ++k)
    start = fixed_source.find('\n', start) + 1;
  // The expected line replaces the old one without its line end. It may itself contain a line end,
  // as in the case that adds a @database line above the first one.
  fixed_source.replace(start, fixed_source.find('\n', start) - start, c.fixed);
  // The severity is cut off the message before the search, so the same text would be found under
  // another severity too.
  EXPECT_EQ(ParseAndCompile(fixed_source).report.find(c.message.substr(c.message.find(':'))),
            std::string::npos)
      << ParseAndCompile(fixed_source).report;
}

// A report length of 0 marks a point and not a stretch: the end of the line where '(' was
// expected, or the start of a source without a @database line. Otherwise it covers what is wrong,
// such as 6 for "@centr", 4 for "keyz" and 11 for "@centreМЕНЮ". The missing database title is
// proposed from the title of the first subsection.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, Fixes,
    testing::Values(
        FixCase{"yo", "@section main\n  всё\n", "note: write 'е' instead", 1, "  все"},
        FixCase{"decomposed yo", "@section main\n  все\xCC\x88 x\n", "note: write 'е' instead", 1,
                "  все x"},
        FixCase{"dash", "@section main\nа — б\n", "note: write '-' instead", 1, "а - б"},
        FixCase{"stress mark", "@section main\nсло\xCC\x81во\n", "note: leave it out", 1, "слово"},
        FixCase{"bracket in prose", "@section main\nэлемент a[i] массива\n",
                "error: expected '(' and a target after the reference text (write '[[i]]' for "
                "brackets in the text)",
                1, "элемент a[[i]] массива"},
        FixCase{"bracket at the end", "@section main\nэлемент a[i]\n",
                "error: expected '(' and a target after the reference text (write '[[i]]' for "
                "brackets in the text)",
                0, "элемент a[[i]]"},
        FixCase{"bracket not closed", "@section main\nэлемент a[i массива\n",
                "error: reference text without its closing ']' (write '[[' for a bracket)", 1,
                "элемент a[[i массива"},
        FixCase{"closing bracket alone", "@section main\nx] y\n",
                "error: ']' without a reference (write ']]' for a bracket)", 1, "x]] y"},
        FixCase{"bracket in a reference", "@section main\n[a[b](main)\n",
                "error: '[' inside a reference text (write '[[' for a bracket)", 1, "[a[[b](main)"},
        FixCase{"centre misspelt", "@section main\n@centr x\n",
                "error: unknown directive '@centr'; did you mean '@centre'?", 6, "@centre x"},
        FixCase{"name misspelt", "@section main\n[k](keyz)\n@section keys\n",
                "error: reference to unknown name 'keyz'; did you mean 'keys'?", 4, "[k](keys)"},
        FixCase{"comment between lines of text", "@database T\n@section main\n  a\n# Шаг\n  b\n",
                "warning: this line between lines of text is a comment and does not show; write "
                "'@text # Шаг' to show it",
                1, "@text # Шаг"},
        FixCase{"centre run into its text", "@database T\n@section main\n@centreМЕНЮ\n",
                "error: unknown directive '@centreМЕНЮ'; did you mean '@centre МЕНЮ'?", 11,
                "@centre МЕНЮ"},
        FixCase{"no database line", "@section main: Меню\n  x\n",
                "warning: no '@database TITLE' line in the source: the top line of the frame "
                "shows no title",
                0, "@database Меню\n@section main: Меню"}),
    CaseName<FixCase>);

// An unknown word with no close match still has an extent to underline but nothing to put in its
// place. An editor must be able to tell the two apart, hence the negative fix length beside a
// positive report length.
TEST(Fixes, NoneWithoutAHint) {
  Parsed parsed = ParseAndCompile("@section main\n@include x\n[k](history)\n@section keys\n");
  ASSERT_EQ(parsed.diagnostics.size(), 2u) << parsed.report;
  for (const Diagnostic& d : parsed.diagnostics)
    EXPECT_LT(d.fix.length, 0) << FormatDiagnostic(d);
  EXPECT_EQ(parsed.diagnostics[0].length, 8) << "'@include'";
  EXPECT_EQ(parsed.diagnostics[1].length, 7) << "'history'";
}

// --- A bound on the reports -----------------------------------------------------------------

TEST(ReportBound, StopsParsingAndCompiling) {
  // The inputs reach the limit in different ways: many reports within one line, within a title,
  // over many lines, and in the compiling stage, where the names of references are looked up.
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"one long line", "@section main\n" + Repeat("]a", 20000) + "\n"},
      {"a long line of bad characters", "@section main\n" + Repeat("é", 20000) + "\n"},
      {"a long title", "@section main: " + Repeat("é", 20000) + "\n"},
      {"many short lines", "@section main\n" + Repeat("]\n", 20000)},
      {"many unknown names", "@section main\n" + Repeat("[a](b)\n", 20000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SourceOptions options;
    options.max_reports = 100;
    // The same text is given twice under two names to show how the limit works over several files.
    // Both entries point to one string, which outlives the check.
    std::vector<SourceText> sources = {{"case.ovh", &c.text, ""}, {"two.ovh", &c.text, ""}};
    DiagnosticList diagnostics;
    CheckSourceTexts(sources, diagnostics, nullptr, options);
    // Each of the two files may add a little to its 100 reports, such as the one that says where
    // checking stopped, hence 102 for each and 204 in total.
    EXPECT_LE(diagnostics.size(), 2u * 102) << Report(diagnostics).substr(0, 2000);
    EXPECT_GE(diagnostics.size(), 100u);
    // The same sources with default options must give more than 20000 reports. If they did not,
    // the limit above would be met without being tested.
    DiagnosticList unbounded;
    CheckSourceTexts(sources, unbounded);
    EXPECT_GT(unbounded.size(), 20000u) << "the test's text is not hostile";
  }
}

TEST(ReportBound, SaysWhereParsingStopped) {
  const std::string text = "@section main\n" + Repeat("]\n", 500);
  SourceDatabase database;
  DiagnosticList diagnostics;
  SourceOptions options;
  options.max_reports = 10;
  EXPECT_FALSE(ParseSource("case.ovh", 0, text, database, diagnostics, options));
  ASSERT_EQ(diagnostics.size(), 11u) << Report(diagnostics);
  EXPECT_EQ(FormatDiagnostic(diagnostics.back()),
            "case.ovh:11:1: error: 10 reports: the file is not checked past here");
}

// --- Sources as texts -----------------------------------------------------------------------

TEST(SourceTexts, CheckAsFilesAre) {
  // What check says of files, said of the same texts, an unreadable one included.
  ScratchDirectory dir;
  // The reference to "gone" is the deliberate error: it makes sure that the comparison below is
  // made between reports that are not empty.
  const std::string one = "@database T\n@section main\n[x](two) [y](gone)\n";
  const std::string two = "@section two\n  x\n@section lonely\n";
  std::vector<std::string> files = {dir.Write("a.ovh", one), dir.Write("b.ovh", two)};
  // SourceText holds a pointer to its text, so the strings read from the files are kept here until
  // the check is done.
  std::vector<std::string> texts;
  DiagnosticList from_files;
  CheckSourceTexts(ReadSources(files, texts), from_files);
  DiagnosticList from_texts;
  CheckSourceTexts({{files[0], &one, ""}, {files[1], &two, ""}}, from_texts);
  // The names of the sources are the same paths in both runs, so the reports can be compared as
  // they are printed.
  EXPECT_EQ(Report(from_texts), Report(from_files));
  EXPECT_NE(Report(from_texts).find("unknown name 'gone'"), std::string::npos)
      << Report(from_texts);
  // With both subsections of the second file referred to, the texts are in order and the check
  // must be silent, warnings included.
  const std::string fixed = "@database T\n@section main\n[x](two) [y](lonely)\n";
  // The list is emptied before each further check, so that a comparison sees the reports of one
  // run.
  from_texts.clear();
  CheckSourceTexts({{files[0], &fixed, ""}, {files[1], &two, ""}}, from_texts);
  EXPECT_EQ(Report(from_texts), "") << "the warnings of check";
  // The reference to "lonely" is gone, so it can no longer be reached from subsection 1. The
  // warning names the file that declares it, with the column of its name.
  const std::string unreachable = "@database T\n@section main\n[x](two)\n";
  from_texts.clear();
  CheckSourceTexts({{files[0], &unreachable, ""}, {files[1], &two, ""}}, from_texts);
  EXPECT_EQ(Report(from_texts),
            files[1] + ":3:10: warning: subsection 'lonely' is unreachable from subsection 1\n");
  from_texts.clear();
  // A null text stands for a file that could not be read, with the reason beside it. That error
  // must come first and has no line or column, since there is no text to point into.
  CheckSourceTexts({{files[0], &one, ""}, {files[1], nullptr, "No such file"}}, from_texts);
  EXPECT_EQ(
      Report(from_texts).find(files[1] + ": error: cannot read the source file: No such file"), 0u)
      << Report(from_texts);
}

}  // namespace
