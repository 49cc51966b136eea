#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "database/database_writer.h"
#include "support/memory_platform.h"
#include "tools/tool_test_support.h"

namespace {

using namespace std::string_literals;

// Subsection 1 refers to 2; 2 refers back.
WriterDatabase TwoSubsections() {
  WriterDatabase db;
  db.title = "Check";
  db.subsections.push_back(Subsection(1, {Line("go there", {{2, 5, 4}})}));
  db.subsections.push_back(Subsection(2, {Line("back", {{1, 4, 1}})}));
  return db;
}

struct CheckCase {
  const char* what;
  std::string bytes;
  int status;  // without -Werror
  int status_werror;
  std::string report;  // a part of the expected report; empty for a clean database
};

// Names the case instead of dumping its bytes.
void PrintTo(const CheckCase& c, std::ostream* out) {
  *out << c.what;
}

class CheckDatabase : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckDatabase, ReportsAndExitStatus) {
  const CheckCase& c = GetParam();
  ScratchDirectory dir;
  std::string file = dir.Write("case.db", c.bytes);
  ToolRun run = RunOvrinDb({"check", file});
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_EQ(RunOvrinDb({"check", "-Werror", file}).status, c.status_werror);
  if (c.report.empty()) {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_NE(run.err.find(file + ": " + c.report), std::string::npos) << run.err;
  }
}

std::string Built(const WriterDatabase& db) {
  return BuildDatabase(db);
}

CheckCase Case(const char* what, WriterDatabase db, int status, int werror, std::string report) {
  return {what, Built(db), status, werror, std::move(report)};
}

std::vector<CheckCase> CheckCases() {
  std::vector<CheckCase> cases;
  cases.push_back(Case("clean", TwoSubsections(), 0, 0, ""));
  {
    WriterDatabase db = TwoSubsections();
    db.subsections[0].lines.push_back(Line("x", {{9, 1, 1}}));
    cases.push_back(Case("missing target", db, 0, 1,
                         "subsection 1: warning: reference to subsection 9, which does not exist"));
  }
  {
    WriterDatabase db = TwoSubsections();
    db.count = 3;
    db.subsections[0].lines.push_back(Line("x", {{3, 1, 1}}));
    cases.push_back(Case("target without text", db, 0, 1,
                         "subsection 1: warning: reference to subsection 3, which has no text"));
  }
  {
    WriterDatabase db = TwoSubsections();
    db.subsections.push_back(Subsection(3, {Line("alone")}));
    cases.push_back(
        Case("unreachable", db, 0, 1, "subsection 3: warning: unreachable from subsection 1"));
  }
  {
    WriterDatabase db = TwoSubsections();
    db.subsections[1].raw =
        "T2\xFC"
        "no end";
    db.subsections[1].start = 2048 - 9;
    cases.push_back(
        Case("stream past the file", db, 1, 1, "subsection 2: error: stream runs past the end"));
  }
  {
    WriterDatabase db = TwoSubsections();
    db.subsections[0].raw =
        "T1\xFC"
        "go\xFB\x02";
    cases.push_back(Case("stream past its end", db, 1, 1,
                         "subsection 1: error: stream runs past its end into the stream of "
                         "subsection 2"));
  }
  {
    WriterDatabase db = TwoSubsections();
    db.entries.push_back({2, 7, 0});
    cases.push_back(Case("entry outside the file", db, 1, 1,
                         "subsection 2: error: directory entry (record 7, position 0) lies "
                         "outside the file"));
  }
  {
    WriterDatabase db = TwoSubsections();
    db.entries.push_back({2, 1, 3000});
    cases.push_back(Case("position beyond a record", db, 1, 1,
                         "subsection 2: error: directory entry (record 1, position 3000) is not "
                         "a place in a file"));
  }
  {
    WriterDatabase db = TwoSubsections();
    std::vector<WriterLine> lines;
    for (int k = 1; k <= 17; ++k)
      lines.push_back(Line("b", {}, true));
    db.subsections[1].lines = lines;
    db.subsections[1].lines.push_back(Line("back", {{1, 4, 1}}));
    cases.push_back(Case("too many additional lines", db, 1, 1,
                         "subsection 2: error: subsection has 17 additional lines"));
  }
  {
    WriterDatabase db = TwoSubsections();
    db.subsections[0].raw = "T1\xFC"s + std::string(80, 'a') + "\xFB\x02\x00\x01"s + "b\xFC\xFF"s;
    cases.push_back(Case("line past 78", db, 0, 1, "subsection 1: warning: line 1 is longer"));
  }
  {
    WriterDatabase db = TwoSubsections();
    db.count = 0;
    cases.push_back(Case("no subsections", db, 1, 1, "error: not a help database"));
  }
  cases.push_back({"short file", std::string(100, 'x'), 1, 1, "error: not a help database"});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Databases, CheckDatabase, testing::ValuesIn(CheckCases()),
                         [](const testing::TestParamInfo<CheckCase>& info) {
                           std::string name;
                           for (char c : std::string(info.param.what)) {
                             name += std::isalnum(c) ? c : '_';
                           }
                           return name;
                         });

TEST(Check, SourcesWarnWithTheirPlaces) {
  ScratchDirectory dir;
  std::string file = dir.Write("s.ovh",
                               "@section main\n"
                               "[a](later) [b](#7)\n"
                               "@section lost\n"
                               "@empty later\n");
  ToolRun run = RunOvrinDb({"check", file});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err.find("'later'"), std::string::npos)
      << "a subsection declared @empty is no information on purpose\n"
      << run.err;
  EXPECT_NE(run.err.find(file + ":2:16: warning: reference to subsection 7"), std::string::npos);
  EXPECT_NE(run.err.find(file + ":3:10: warning: subsection 'lost' is unreachable"),
            std::string::npos);
  EXPECT_EQ(RunOvrinDb({"check", "-Werror", file}).status, 1);
  std::string bad = dir.Write("bad.ovh", "@section main\n[a](none)\n");
  EXPECT_EQ(RunOvrinDb({"check", bad}).status, 1);
}

TEST(Dump, ShowsHeaderDirectoryLinesAndReferences) {
  ScratchDirectory dir;
  WriterDatabase db = TwoSubsections();
  db.count = 3;
  std::string file = dir.Write("d.db", BuildDatabase(db));
  ToolRun run = RunOvrinDb({"dump", file});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("title \"Check\"\nsubsections 3\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("    3  no text\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("    1 |" + Padded("go there") + "|\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("reference   1: target 2, length 5, line 1, column 4, \"there\""),
            std::string::npos)
      << run.out;
  ToolRun one = RunOvrinDb({"dump", file, "2"});
  EXPECT_EQ(one.out.find("subsection 1\n"), std::string::npos);
  EXPECT_NE(one.out.find("subsection 2\n"), std::string::npos);
  EXPECT_EQ(RunOvrinDb({"dump", file, "4"}).status, 2);
  EXPECT_EQ(RunOvrinDb({"dump", file, "x"}).status, 2);
  ToolRun missing = RunOvrinDb({"dump", dir.path + "none.db"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos);
  EXPECT_EQ(RunOvrinDb({"dump", dir.Write("short.db", "abc")}).status, 1);
}

// Sets the variable for this process, or removes it for nullptr.
void SetEnvironment(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value != nullptr ? value : "");  // an empty value removes it there
#else
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
#endif
}

TEST(Dump, ReadsTheDatabaseInPlaceWhateverTmpdirSays) {
  ScratchDirectory dir;
  std::string file = dir.Write("d.db", BuildDatabase(TwoSubsections()));
  const char* kept = std::getenv("TMPDIR");
  const std::string tmpdir = kept != nullptr ? kept : "";
  SetEnvironment("TMPDIR", (dir.path + "none").c_str());
  ToolRun dump = RunOvrinDb({"dump", file});
  ToolRun html = RunOvrinDb({"export-html", file, "-o", dir.path + "html"});
  SetEnvironment("TMPDIR", kept != nullptr ? tmpdir.c_str() : nullptr);
  EXPECT_EQ(dump.status, 0) << dump.err;
  EXPECT_NE(dump.out.find("reference   1: target 2"), std::string::npos) << dump.out;
  EXPECT_EQ(html.status, 0) << html.err;
  EXPECT_NE(dir.Read("html/2.html").find("back"), std::string::npos);
}

TEST(Decompile, ForeignDatabaseDecodesTheSame) {
  // Streams no build would write: block lines between main lines, a line past 78 columns,
  // trailing blanks, a negative reference length, byte 00h in the title and a line, an
  // unfinished last line.
  WriterDatabase db;
  db.title = "Foreign";
  db.count = 5;
  db.subsections.push_back(Subsection(1, {}));
  db.subsections[0].raw = "Ti\0tle\xFC"s + "a\0b\xFC"s +
                          "\xFD"
                          "extra \xFB\x03\x00\x02"s +
                          "go\xFC"s +
                          "main\xF5"
                          "x  \xFC"s +
                          std::string(85, 'w') + "\xFC"s +
                          "\xFE\xFD"
                          "both\xFC"s +
                          "neg\xFB\x01\x00\xF0"s + "z\xFC"s + "lost\xFF"s;
  db.subsections.push_back(Subsection(3, {Line("three", {{1, 5, 1}})}));
  db.subsections[1].start = 5000;
  ScratchDirectory dir;
  std::string original = BuildDatabase(db);
  dir.Write("f.db", original);
  ToolRun decompile = RunOvrinDb({"decompile", dir.path + "f.db", "-o", dir.path + "f.ovh"});
  ASSERT_EQ(decompile.status, 0) << decompile.err;
  ToolRun rebuild = RunOvrinDb({"build", dir.path + "f.ovh", "-o", dir.path + "g.db"});
  ASSERT_EQ(rebuild.status, 0) << rebuild.err << dir.Read("f.ovh");
  std::string again = dir.Read("g.db");
  for (int number : {1, 3}) {
    DecodedSubsection a = DecodeFromBytes(original, number);
    DecodedSubsection b = DecodeFromBytes(again, number);
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.lines, b.lines) << dir.Read("f.ovh");
    ASSERT_EQ(a.links.size(), b.links.size());
    for (std::size_t k = 0; k < a.links.size(); ++k) {
      EXPECT_EQ(a.links[k].target, b.links[k].target);
      EXPECT_EQ(a.links[k].length, b.links[k].length);
      EXPECT_EQ(a.links[k].line, b.links[k].line);
      EXPECT_EQ(a.links[k].column, b.links[k].column);
    }
  }
  // The same count, so subsections 2, 4 and 5 stay without text.
  EXPECT_EQ(original.substr(66, 2), again.substr(66, 2));
}

// Overlapping references are written with a stated length; what is no database is refused.
TEST(Decompile, WritesOverlapsAndRefusesWhatIsNoDatabase) {
  ScratchDirectory dir;
  WriterDatabase db = TwoSubsections();
  db.subsections[1].lines.push_back(Line("ab", {{1, 2, 1}, {1, 1, 2}}));
  const std::string original = BuildDatabase(db);
  std::string file = dir.Write("o.db", original);
  ToolRun run = RunOvrinDb({"decompile", file, "-o", dir.path + "o.ovh"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(dir.Read("o.ovh").find("[a](main =2)[b](main)"), std::string::npos)
      << dir.Read("o.ovh");
  ASSERT_EQ(RunOvrinDb({"build", dir.path + "o.ovh", "-o", dir.path + "p.db"}).status, 0);
  DecodedSubsection a = DecodeFromBytes(original, 2);
  DecodedSubsection b = DecodeFromBytes(dir.Read("p.db"), 2);
  EXPECT_EQ(a.lines, b.lines);
  ASSERT_EQ(a.links.size(), b.links.size());
  for (std::size_t k = 0; k < a.links.size(); ++k) {
    EXPECT_EQ(a.links[k].length, b.links[k].length);
    EXPECT_EQ(a.links[k].column, b.links[k].column);
  }
  EXPECT_EQ(RunOvrinDb({"decompile", dir.Write("bad.db", "x"), "-o", dir.path + "x.ovh"}).status,
            1);
  EXPECT_EQ(RunOvrinDb({"decompile", file}).status, 2);
}

// Damaged databases: the tool reports, never crashes and never ends through the I/O failure.
TEST(DamagedDatabase, NoCommandCrashesOrFailsThroughIo) {
  WriterDatabase db = TwoSubsections();
  db.subsections.push_back(Subsection(3, {Line("three", {{2, 5, 1}}), Line("x", {}, true)}));
  db.subsections[0].lines.push_back(Line("to three", {{3, 5, 4}}));
  const std::string original = BuildDatabase(db);
  ScratchDirectory dir;
  std::mt19937 random(12345);
  for (int round = 0; round < 300; ++round) {
    std::string bytes = original;
    int changes = 1 + static_cast<int>(random() % 8);
    for (int k = 0; k < changes; ++k) {
      std::size_t at = random() % 160;  // the header, the directory and the first streams
      bytes[at] = static_cast<char>(random() % 256);
    }
    if (round % 7 == 0) bytes.resize(random() % bytes.size());
    std::string file = dir.Write("m.db", bytes);
    ResetMemoryPlatform();
    for (const char* command : {"check", "dump", "decompile"}) {
      Arguments args = {command, file};
      if (std::string(command) == "decompile") {
        args.push_back("-o");
        args.push_back(dir.path + "m.ovh");
      }
      try {
        ToolRun run = RunOvrinDb(args);
        EXPECT_GE(run.status, 0);
        EXPECT_LE(run.status, 2);
      } catch (const ProgramExit& exit) {
        ADD_FAILURE() << command << " ended through the I/O failure in round " << round << ": "
                      << memory.error_output;
      }
    }
  }
}

}  // namespace
