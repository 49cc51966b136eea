// Decompile as a property: for every database the tests have (the database fuzz corpus, the
// hostile databases, the end-to-end fixture, the sample), decompile, build the source, and every
// subsection the reader shows must show the same in the rebuilt database; every one it cannot
// show must be without text there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "database/database_format.h"
#include "database/database_writer.h"
#include "ovrin-db/database_scan.h"
#include "ovrin-db/text_codes.h"
#include "reliability/hostile_databases.h"
#include "support/memory_platform.h"
#include "support/test_bytes.h"
#include "tools/tool_test_support.h"

namespace {

struct PropertyCase {
  std::string name;
  std::string bytes;
  bool made = true;  // false if the tool could not build the case's sources
};

void PrintTo(const PropertyCase& c, std::ostream* out) {
  *out << c.name;
}

// A database built by the tool from sources.
PropertyCase BuiltFrom(const std::string& name, const std::vector<std::string>& sources) {
  ScratchDirectory dir;
  Arguments args = {"build"};
  args.insert(args.end(), sources.begin(), sources.end());
  args.insert(args.end(), {"-o", dir.path + "built.db"});
  ToolRun run = RunOvrinDb(args);
  if (run.status != 0) return {name, run.err, false};
  return {name, dir.Read("built.db")};
}

// A file or case name as a test name.
std::string TestName(std::string name) {
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// Every byte in titles (all but FCh, which ends one) and in lines (all but the codes), the header
// title with its own bytes, among them the ones that read as codes in a stream.
PropertyCase EveryByte() {
  WriterDatabase db;
  for (int k = 0; k < 4; ++k) {
    std::string title;
    std::string line = "x";
    for (int byte = k * 64; byte < (k + 1) * 64; ++byte) {
      if (byte != kLineEndCode) title += static_cast<char>(byte);
      if (!ReadsAsCode(static_cast<Byte>(byte))) line += static_cast<char>(byte);
    }
    WriterSubsection s = Subsection(k + 1, {Line(line), Line(line.substr(1, 40))});
    s.title = title;
    db.subsections.push_back(s);
  }
  db.title = "\xF0\xFB\xFC\xFD\xFE\xFF";
  db.title += std::string(3, '\0') + " end";
  return {"every_byte", BuildDatabase(db)};
}

std::vector<PropertyCase> Cases() {
  std::vector<PropertyCase> cases;
  std::vector<std::filesystem::path> corpus;
  for (const auto& entry : std::filesystem::directory_iterator(OVRIN_DATABASE_CORPUS))
    corpus.push_back(entry.path());
  std::sort(corpus.begin(), corpus.end());
  for (const auto& path : corpus)
    cases.push_back({TestName("corpus_" + path.filename().string()), FileBytes(path)});
  for (const HostileDatabase& hostile : HostileDatabases()) {
    cases.push_back({TestName(std::string("hostile_") + hostile.name), hostile.bytes});
  }
  cases.push_back(EveryByte());
  cases.push_back(BuiltFrom("e2e_fixture", {OVRIN_E2E_FIXTURE}));
  std::vector<std::string> sample;
  for (const auto& entry : std::filesystem::directory_iterator(OVRIN_DATA_DIR)) {
    if (entry.path().extension() == ".ovh") sample.push_back(entry.path().string());
  }
  std::sort(sample.begin(), sample.end());
  cases.push_back(BuiltFrom("sample", sample));
  return cases;
}

// One subsection as the reader shows it, with where its additional block begins.
struct Shown {
  bool readable = false;  // has text the reader can show
  bool has_text = false;
  std::string title;
  std::vector<std::string> lines;
  std::vector<LinkEntry> links;
  int separator = 0;  // the line of the block's separator; 0 without a block
};

// Every subsection of file as the reader's decoder shows it.
std::vector<Shown> ShowAll(const std::string& file, const std::string& bytes, int& entries) {
  ScannedDatabase database;
  DiagnosticList diagnostics;
  entries = -1;
  if (!ScanDatabase(file, bytes, database, diagnostics)) return {};
  std::string reason;
  if (!OpenScannedDatabase(file, reason)) return {};
  entries = database.entries;
  std::vector<Shown> all(database.entries + 1);
  auto text = std::make_unique<TextBuffer>();
  auto links = std::make_unique<LinkTable>();
  for (int k = 1; k <= database.entries; ++k) {
    const ScannedSubsection& s = database.subsections[k];
    Shown& shown = all[k];
    shown.has_text = s.has_text;
    shown.readable = s.readable;
    if (!s.readable) continue;
    DecodeScannedSubsection(s, *text, *links);
    shown.title.assign(text->title, text->title + kLineWidth);
    for (int line = 1; line <= text->count; ++line)
      shown.lines.emplace_back(text->lines[line], text->lines[line] + kLineWidth);
    shown.links.assign(links->entries + 1, links->entries + 1 + links->count);
    const int main_lines = std::min(s.main_lines, kMaxLines);
    const int block_lines = std::min(s.block_lines, kMaxBlockLines);
    int separator = FilledMainLines(main_lines, block_lines) + 1;
    if (block_lines > 0 && separator <= kMaxLines) shown.separator = separator;
  }
  return all;
}

std::string Describe(const LinkEntry& link) {
  return "target " + std::to_string(link.target) + ", length " + std::to_string(link.length) +
         ", line " + std::to_string(link.line) + ", column " + std::to_string(link.column);
}

class DecompileProperty : public testing::TestWithParam<PropertyCase> {};

TEST_P(DecompileProperty, EveryShownSubsectionShowsTheSameAfterARebuild) {
  const PropertyCase& c = GetParam();
  ASSERT_TRUE(c.made) << c.bytes;
  ScratchDirectory dir;
  ResetMemoryPlatform();
  const std::string original = dir.Write("original.db", c.bytes);
  int entries = 0;
  std::vector<Shown> before = ShowAll(original, c.bytes, entries);
  ToolRun decompile;
  try {
    decompile = RunOvrinDb({"decompile", original, "-o", dir.path + "back.ovh"});
  } catch (const ProgramExit&) {
    FAIL() << "decompile ended through the I/O failure: " << memory.error_output;
  }
  if (entries < 0) {
    // Not a database the tool reads: refused, as dump refuses it.
    EXPECT_EQ(decompile.status, 1) << decompile.err;
    return;
  }
  ASSERT_EQ(decompile.status, 0) << decompile.err;
  std::string source = dir.Read("back.ovh");
  if (!before[1].readable) {
    // The reader opens no database whose main menu it cannot show, and a source needs one: give
    // it an empty one to check the others.
    EXPECT_NE(decompile.err.find("subsection 1: warning:"), std::string::npos) << decompile.err;
    std::size_t at = source.find("@empty main #1\n");
    ASSERT_NE(at, std::string::npos) << source;
    source.replace(at, 6, "@section");
  }
  dir.Write("back.ovh", source);
  ToolRun build = RunOvrinDb({"build", dir.path + "back.ovh", "-o", dir.path + "rebuilt.db"});
  ASSERT_EQ(build.status, 0) << build.err << source;
  std::string rebuilt_bytes = dir.Read("rebuilt.db");
  int rebuilt_entries = 0;
  std::vector<Shown> after = ShowAll(dir.path + "rebuilt.db", rebuilt_bytes, rebuilt_entries);
  ASSERT_EQ(rebuilt_entries, entries);
  EXPECT_EQ(c.bytes.substr(kTitleOffset, kTitleWidth),
            rebuilt_bytes.substr(kTitleOffset, kTitleWidth))
      << "the database title: " << Cp866ToUtf8(c.bytes.substr(kTitleOffset, kTitleWidth));
  for (int k = 1; k <= entries; ++k) {
    const Shown& a = before[k];
    const Shown& b = after[k];
    SCOPED_TRACE("subsection " + std::to_string(k));
    if (!a.readable) {
      if (k == 1) {
        EXPECT_TRUE(b.lines.empty() && b.links.empty());
      } else {
        EXPECT_FALSE(b.has_text) << (a.has_text ? "cannot be shown" : "has no text");
      }
      if (a.has_text) {
        EXPECT_NE(decompile.err.find("subsection " + std::to_string(k) + ": warning: "),
                  std::string::npos)
            << decompile.err;
      }
      continue;
    }
    ASSERT_TRUE(b.readable);
    EXPECT_EQ(a.title, b.title) << Cp866ToUtf8(a.title) << "\n" << Cp866ToUtf8(b.title);
    ASSERT_EQ(a.lines.size(), b.lines.size()) << source;
    for (std::size_t line = 0; line < a.lines.size(); ++line) {
      EXPECT_EQ(a.lines[line], b.lines[line])
          << "line " << line + 1 << "\n|" << Cp866ToUtf8(a.lines[line]) << "|\n|"
          << Cp866ToUtf8(b.lines[line]) << "|\n"
          << source;
    }
    ASSERT_EQ(a.links.size(), b.links.size()) << source;
    for (std::size_t link = 0; link < a.links.size(); ++link) {
      EXPECT_EQ(Describe(a.links[link]), Describe(b.links[link]))
          << "reference " << link + 1 << "\n"
          << source;
    }
    EXPECT_EQ(a.separator, b.separator) << "the additional block\n" << source;
  }
}

INSTANTIATE_TEST_SUITE_P(Databases, DecompileProperty, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<PropertyCase>& info) {
                           return info.param.name;
                         });

// The reference syntax that keeps what old databases hold: a stored target and a stated length.
struct StoredReferenceCase {
  const char* what;
  std::string line;  // of subsection 1
  int target;        // of its one reference as the reader shows it
  int length;
  int column;
  std::string error;  // a part of the build's error; empty when it builds
};

void PrintTo(const StoredReferenceCase& c, std::ostream* out) {
  *out << c.what;
}

class StoredReference : public testing::TestWithParam<StoredReferenceCase> {};

TEST_P(StoredReference, BuildsOrIsRefused) {
  const StoredReferenceCase& c = GetParam();
  ScratchDirectory dir;
  std::string source = dir.Write("s.ovh", "@section main\n" + c.line + "\n");
  ToolRun build = RunOvrinDb({"build", source, "-o", dir.path + "s.db"});
  if (!c.error.empty()) {
    EXPECT_EQ(build.status, 1);
    EXPECT_NE(build.err.find(c.error), std::string::npos) << build.err;
    return;
  }
  ASSERT_EQ(build.status, 0) << build.err;
  DecodedSubsection shown = DecodeFromBytes(dir.Read("s.db"), 1);
  ASSERT_EQ(shown.links.size(), 1u);
  EXPECT_EQ(Describe(shown.links[0]),
            Describe({static_cast<std::int16_t>(c.target), static_cast<std::int16_t>(c.length), 1,
                      static_cast<std::int16_t>(c.column)}));
}

INSTANTIATE_TEST_SUITE_P(
    Syntax, StoredReference,
    testing::Values(
        StoredReferenceCase{"longer_than_its_text", "x[ab](main =5)cdef", 1, 5, 2, ""},
        StoredReferenceCase{"shorter_than_its_text", "[abcd](main =1)", 1, 1, 1, ""},
        StoredReferenceCase{"zero_length", "ab[](main =0)", 1, 0, 3, ""},
        StoredReferenceCase{"negative_length_shows_as_none", "[ab](main =-7)", 1, 0, 1, ""},
        StoredReferenceCase{"past_column_78", std::string(76, 'w') + "[ab](main =20)", 1, 20, 77,
                            ""},
        StoredReferenceCase{"centred_moves_with_its_text", "@centre [ab](main =9)", 1, 9, 38, ""},
        StoredReferenceCase{"target_above_4096", "[a](#!9999)", 9999, 1, 1, ""},
        StoredReferenceCase{"negative_target", "[a](#!-3 =2)", -3, 2, 1, ""},
        StoredReferenceCase{"highest_target", "[a](#!32767)", 32767, 1, 1, ""},
        StoredReferenceCase{"lowest_target", "[a](#!-32768)", -32768, 1, 1, ""},
        StoredReferenceCase{"target_beyond_16_bits", "[a](#!32768)", 0, 0, 0,
                            "a stored number must be -32768 to 32767"},
        StoredReferenceCase{"stored_target_without_digits", "[a](#!)", 0, 0, 0,
                            "a stored number must be -32768 to 32767"},
        StoredReferenceCase{"length_beyond_a_byte", "[a](main =128)", 0, 0, 0,
                            "'=128' after the target: write '=L' for a length of -128 to 127"},
        StoredReferenceCase{"words_after_the_target", "[a](main x)", 0, 0, 0,
                            "'x' after the target: write '=L'"},
        StoredReferenceCase{"plain_number_keeps_its_range", "[a](#4097)", 0, 0, 0, "0 to 4096"}),
    [](const testing::TestParamInfo<StoredReferenceCase>& info) { return info.param.what; });

// What decompile writes for what only old databases hold.
struct WrittenCase {
  const char* what;
  WriterLine line;       // of subsection 1, stored as the writer stores it
  std::string expected;  // the source line decompile writes for it
};

void PrintTo(const WrittenCase& c, std::ostream* out) {
  *out << c.what;
}

class DecompiledLine : public testing::TestWithParam<WrittenCase> {};

TEST_P(DecompiledLine, IsWrittenSo) {
  const WrittenCase& c = GetParam();
  WriterDatabase db;
  db.subsections.push_back(Subsection(1, {c.line}));
  db.count = 3;
  ScratchDirectory dir;
  std::string file = dir.Write("o.db", BuildDatabase(db));
  ToolRun run = RunOvrinDb({"decompile", file, "-o", dir.path + "o.ovh"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::string source = dir.Read("o.ovh");
  EXPECT_NE(source.find("\n" + c.expected + "\n"), std::string::npos) << source;
}

WriterLine Centred(const std::string& text, std::vector<WriterLink> links) {
  WriterLine line = Line(text, std::move(links));
  line.centred = true;
  return line;
}

INSTANTIATE_TEST_SUITE_P(
    OldDatabases, DecompiledLine,
    testing::Values(
        WrittenCase{"target_above_n", Line("see this", {{9999, 4, 5}}), "see [this](#!9999)"},
        WrittenCase{"target_without_text", Line("see this", {{2, 4, 5}}), "see [this](#2)"},
        WrittenCase{"negative_target", Line("ab", {{-2, 2, 1}}), "[ab](#!-2)"},
        WrittenCase{"chain_past_the_text", Line("ab", {{1, 9, 1}}), "[ab](main =9)"},
        WrittenCase{"chain_past_column_78", Line(std::string(77, 'w'), {{1, 5, 76}}),
                    std::string(75, 'w') + "[ww](main =5)"},
        WrittenCase{"negative_length", Line("ab", {{1, -5, 2}}), "a[](main)b"},
        WrittenCase{"overlapping", Line("abc", {{0, 3, 1}, {1, 1, 2}}), "[a](#0 =3)[b](main)c"},
        WrittenCase{"same_column", Line("abc", {{0, 2, 2}, {1, 1, 2}}), "a[](#0 =2)[b](main)c"},
        WrittenCase{"mark_character_first", Centred(" \xFE" + std::string(75, 'q'), {}),
                    "@centre ■" + std::string(75, 'q')},
        WrittenCase{"references_moved_to_column_1",
                    Centred(std::string(10, ' ') + std::string(60, 'q'), {{1, 0, 1}, {1, 0, 3}}),
                    "@centre [](main)[](main)" + std::string(8, ' ') + std::string(60, 'q')},
        WrittenCase{"reference_past_column_79", Centred("x" + std::string(77, ' '), {{1, 0, 79}}),
                    "@centre x" + std::string(77, ' ') + "[](main)"}),
    [](const testing::TestParamInfo<WrittenCase>& info) { return info.param.what; });

}  // namespace
