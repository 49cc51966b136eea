// ovrin-db search, refs and names on sources: places in the sources (a character column through
// markup, centring and the block), references by name and by number, the numbering the order of
// the files gives, and the statuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/tool_test_support.h"

namespace {

// main has a plain, a centred and a block line; later is @empty and reached by #2; keys is
// named in both files; "42" is a name of digits, pinned to 9, and b.ovh has a reference to the
// number 42, which no subsection has.
const char kSourceA[] =
    "@database T\n"
    "@section main: Меню поиска\n"
    "  Кошка [Ключи](keys) кошка\n"
    "@centre   [к ключам](#2)  КОШКА\n"
    "@extra\n"
    "  [назад](main) кошка\n"
    "@empty later\n";
const char kSourceB[] =
    "@section keys: Ключи\n"
    "  Ключи [к меню](main) [Ключи](keys)\n"
    "@section 42 #9: Сорок два\n"
    "  [m](main) [n](#42)\n";

struct SourceCase {
  // Also the suffix of the generated test name, so it must be unique in the list and hold only
  // ASCII letters, digits and underscores.
  const char* what;
  Arguments args;  // "A" and "B" stand for the two sources, "BAD" for one with an error
  int status;
  std::vector<std::string> out;  // lines; "A:" or "B:" in front of a field: the source's path
  const char* err;               // a part of standard error; "" for nothing at all
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show the parameter;
// without it the struct would be dumped as raw bytes.
void PrintTo(const SourceCase& c, std::ostream* out) {
  *out << c.what;
}

class OnSources : public testing::TestWithParam<SourceCase> {};

TEST_P(OnSources, ListsSourcePlaces) {
  const SourceCase& c = GetParam();
  ScratchDirectory dir;
  const std::string a = dir.Write("a.ovh", kSourceA);
  const std::string b = dir.Write("b.ovh", kSourceB);
  const std::string bad = dir.Write("bad.ovh", "@section main\n[x](nowhere)\n");
  Arguments args;
  // Only a whole argument equal to a placeholder is swapped for a path; options, patterns and
  // names such as missing.ovh pass unchanged. A search pattern of just "A" could therefore not be
  // tested here.
  for (const std::string& arg : c.args)
    args.push_back(arg == "A" ? a : arg == "B" ? b : arg == "BAD" ? bad : arg);
  ToolRun run = RunOvrinDb(args);
  EXPECT_EQ(run.status, c.status) << run.err;
  std::string expected;
  for (const std::string& line : c.out) {
    std::string placed = line;
    // The paths are known only at run time, so they are put into the expected lines here. A letter
    // counts as a placeholder only at the start of a field and before a colon: in "1\tmain\tA:2"
    // the A after the second tab is replaced, while letters inside titles stay. The bound is
    // written as at + 1 so that an empty line does not wrap around.
    for (std::size_t at = 0; at + 1 < placed.size(); ++at) {
      if ((at == 0 || placed[at - 1] == '\t') && placed[at + 1] == ':' &&
          (placed[at] == 'A' || placed[at] == 'B'))
        placed.replace(at, 1, placed[at] == 'A' ? a : b);
    }
    expected += placed + "\n";
  }
  // The whole output is compared, so order matters, and a case with no lines demands empty output.
  EXPECT_EQ(run.out, expected);
  if (std::string(c.err).empty()) {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryCommand, OnSources,
    testing::Values(
        SourceCase{"search_case_kept",
                   {"search", "A", "B", "кошка"},
                   0,
                   {"A:3:23:   Кошка [Ключи](keys) кошка", "A:6:17:   [назад](main) кошка"},
                   ""},
        SourceCase{"search_ignore_case_through_centring",
                   {"search", "-i", "A", "B", "КОШКА"},
                   0,
                   {"A:3:3:   Кошка [Ключи](keys) кошка", "A:3:23:   Кошка [Ключи](keys) кошка",
                    "A:4:27: @centre   [к ключам](#2)  КОШКА", "A:6:17:   [назад](main) кошка"},
                   ""},
        SourceCase{"search_pattern_first_as_grep",
                   {"search", "кошка", "A", "B"},
                   0,
                   {"A:3:23:   Кошка [Ключи](keys) кошка", "A:6:17:   [назад](main) кошка"},
                   ""},
        SourceCase{"search_titles_and_reference_texts",
                   {"search", "B", "Ключи"},
                   0,
                   {"B:1:16: @section keys: Ключи", "B:2:3:   Ключи [к меню](main) [Ключи](keys)",
                    "B:2:25:   Ключи [к меню](main) [Ключи](keys)"},
                   ""},
        SourceCase{"search_count", {"search", "-c", "-i", "A", "B", "кошка"}, 0, {"A:2:4"}, ""},
        SourceCase{"search_none", {"search", "A", "B", "собака"}, 1, {}, ""},
        SourceCase{"search_unreadable_source",
                   {"search", "A", "missing.ovh", "кошка"},
                   2,
                   {"A:3:23:   Кошка [Ключи](keys) кошка", "A:6:17:   [назад](main) кошка"},
                   "cannot read missing.ovh"},
        SourceCase{
            "refs_by_name",
            {"refs", "A", "B", "keys"},
            0,
            {"A:3:9:   Кошка [Ключи](keys) кошка", "B:2:24:   Ключи [к меню](main) [Ключи](keys)"},
            ""},
        SourceCase{
            "refs_by_number",
            {"refs", "A", "B", "3"},
            0,
            {"A:3:9:   Кошка [Ключи](keys) кошка", "B:2:24:   Ключи [к меню](main) [Ключи](keys)"},
            ""},
        SourceCase{"refs_by_name_reached_by_number",
                   {"refs", "A", "B", "later"},
                   0,
                   {"A:4:11: @centre   [к ключам](#2)  КОШКА"},
                   ""},
        SourceCase{"refs_digits_name_before_number", {"refs", "A", "B", "42"}, 1, {}, ""},
        SourceCase{"refs_unknown_name",
                   {"refs", "A", "B", "kes"},
                   2,
                   {},
                   "no section is named 'kes', and it is no subsection number (1 to 4096); did "
                   "you mean 'keys'?"},
        SourceCase{"names_in_number_order",
                   {"names", "A", "B"},
                   0,
                   {"1\tmain\tA:2\tМеню поиска", "2\tlater\tA:7\t", "3\tkeys\tB:1\tКлючи",
                    "9\t42\tB:3\tСорок два"},
                   ""},
        SourceCase{"names_follow_the_order_of_the_files",
                   {"names", "B", "A"},
                   0,
                   {"1\tmain\tA:2\tМеню поиска", "2\tkeys\tB:1\tКлючи", "3\tlater\tA:7\t",
                    "9\t42\tB:3\tСорок два"},
                   ""},
        SourceCase{"names_of_sources_with_errors",
                   {"names", "BAD"},
                   1,
                   {},
                   "error: reference to unknown name 'nowhere'"},
        SourceCase{"names_of_a_source_and_a_database",
                   {"names", "A", "zor.db"},
                   2,
                   {},
                   "sources (ending in .ovh) or one database"}),
    [](const testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.what); });

// The parameterised suite is registered as EveryCommand/OnSources, so this plain test can share
// the name without mixing fixtures.
TEST(OnSources, NamesOfTheBuiltDatabaseHaveNumbersAndTitles) {
  ScratchDirectory dir;
  const std::string a = dir.Write("a.ovh", kSourceA);
  const std::string b = dir.Write("b.ovh", kSourceB);
  // The name is appended without a separator, so dir.path has to end in one for the database to
  // land inside the directory.
  const std::string db = dir.path + "guide.db";
  ToolRun build = RunOvrinDb({"build", "-o", db, a, b});
  // Stops here if the build fails, as names would then have no database to read.
  ASSERT_EQ(build.status, 0) << build.err;
  ToolRun run = RunOvrinDb({"names", db});
  EXPECT_EQ(run.status, 0) << run.err;
  // Unlike the listing from sources, this has no names or places, and number 2, the @empty later,
  // is left out.
  EXPECT_EQ(run.out, "1\tМеню поиска\n3\tКлючи\n9\tСорок два\n");
}

}  // namespace
