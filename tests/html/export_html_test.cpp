// ovrin-db export-html without a browser: the command's failures, damaged databases, and the
// cells of a drawn page where the browser test's fixture cannot reach.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "database/database_writer.h"
#include "ovrin-db/html_export.h"
#include "support/memory_platform.h"
#include "tools/tool_test_support.h"
#include "viewer/colours.h"
#include "viewer/viewer.h"

namespace {

// Subsection 1 refers to 2 and 3; 2 refers back; 3 has no text.
WriterDatabase SmallDatabase() {
  WriterDatabase db;
  db.title = "Export";
  db.count = 3;
  db.subsections.push_back(Subsection(1, {Line("go there, or here", {{2, 5, 4}, {3, 4, 14}})}));
  db.subsections.push_back(Subsection(2, {Line("back", {{1, 4, 1}})}));
  return db;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

struct CommandCase {
  const char* what;
  Arguments args;  // "DB" stands for a sound database, "SHORT" for a short file
  int status;
  const char* message;  // a part of what goes to standard error
};

void PrintTo(const CommandCase& c, std::ostream* out) {
  *out << c.what;
}

class ExportCommand : public testing::TestWithParam<CommandCase> {};

TEST_P(ExportCommand, RefusesWithAMessage) {
  const CommandCase& c = GetParam();
  ScratchDirectory dir;
  dir.Write("file", "not a directory");
  Arguments args = {"export-html"};
  for (const std::string& arg : c.args) {
    if (arg == "DB") {
      args.push_back(dir.Write("ok.db", BuildDatabase(SmallDatabase())));
    } else if (arg == "SHORT") {
      args.push_back(dir.Write("short.db", "tiny"));
    } else if (arg.starts_with("DIR/")) {
      args.push_back(dir.path + arg.substr(4));
    } else {
      args.push_back(arg);
    }
  }
  ResetMemoryPlatform();
  ToolRun run = RunOvrinDb(args);
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_TRUE(Contains(run.err, c.message)) << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir.path + "out"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportCommand,
    testing::Values(
        CommandCase{"nothing", {}, 2, "no database file"},
        CommandCase{"no_directory", {"DB"}, 2, "no -o DIR"},
        CommandCase{"o_without_directory", {"DB", "-o"}, 2, "option '-o' needs an argument"},
        CommandCase{"unknown_option", {"DB", "-x", "-o", "DIR/out"}, 2, "unknown option '-x'"},
        CommandCase{"two_databases", {"DB", "DB", "-o", "DIR/out"}, 2, "one too many"},
        CommandCase{"missing_file", {"DIR/none.db", "-o", "DIR/out"}, 2, "cannot read"},
        CommandCase{"not_a_database", {"SHORT", "-o", "DIR/out"}, 1, "not a help database"},
        CommandCase{
            "directory_under_a_file", {"DB", "-o", "DIR/file/out"}, 2, "cannot make the directory"},
        CommandCase{
            "directory_is_a_file", {"DB", "-o", "DIR/file"}, 2, "cannot make the directory"}),
    [](const testing::TestParamInfo<CommandCase>& info) { return info.param.what; });

TEST(ExportHtml, WritesAPagePerSubsectionWithTextAndTheIndex) {
  ScratchDirectory dir;
  std::string file = dir.Write("ok.db", BuildDatabase(SmallDatabase()));
  ResetMemoryPlatform();
  ToolRun run = RunOvrinDb({"export-html", file, "-o", dir.path + "out/pages"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");  // the reference to 3, without text, is no error of the export
  std::string one = dir.Read("out/pages/1.html");
  EXPECT_TRUE(Contains(one, "<a class=\"a1E\" href=\"2.html\">there</a>")) << one;
  EXPECT_TRUE(Contains(one, "<span class=\"a1E\" title=\"Извините - нет информации\">here</span>"))
      << one;
  EXPECT_FALSE(std::filesystem::exists(dir.path + "out/pages/3.html"));
  std::string index = dir.Read("out/pages/index.html");
  EXPECT_TRUE(Contains(index, "href=\"1.html\">T1</a>")) << index;
  EXPECT_TRUE(Contains(index, "href=\"2.html\">T2</a>")) << index;
  EXPECT_TRUE(Contains(index, "<td class=\"number\">3</td><td class=\"none\">")) << index;
  EXPECT_TRUE(std::filesystem::exists(dir.path + "out/pages/ovrin.css"));
  // Each page lists the pages that refer to it; 1 is referred to by 2, 2 by 1.
  EXPECT_TRUE(Contains(one,
                       "<p class=\"referrers\">Ссылки на этот раздел: <a "
                       "href=\"2.html\">T2</a></p>"))
      << one;
  std::string two = dir.Read("out/pages/2.html");
  EXPECT_TRUE(Contains(two, "Ссылки на этот раздел: <a href=\"1.html\">T1</a></p>")) << two;
  EXPECT_TRUE(Contains(two, "<a data-nav=\"previous\" href=\"1.html\" rel=\"prev\">◄ T1</a>"))
      << two;
}

// A stream that runs past the end of the file: its subsection gets no page and no link, the
// sound ones are written, and the status says the export is not whole.
TEST(ExportHtml, LeavesOutADamagedSubsection) {
  WriterDatabase db = SmallDatabase();
  db.subsections[1].raw = "T2\xFCno end";
  db.subsections[1].start = 2048 - 9;
  ScratchDirectory dir;
  std::string file = dir.Write("damaged.db", BuildDatabase(db));
  ResetMemoryPlatform();
  ToolRun run;
  ASSERT_NO_THROW(run = RunOvrinDb({"export-html", file, "-o", dir.path + "out"}))
      << memory.error_output;
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.err, "subsection 2: error: stream runs past the end")) << run.err;
  std::string one = dir.Read("out/1.html");
  EXPECT_FALSE(one.empty());
  EXPECT_FALSE(Contains(one, "href=\"2.html\"")) << one;
  EXPECT_FALSE(std::filesystem::exists(dir.path + "out/2.html"));
  EXPECT_TRUE(Contains(dir.Read("out/index.html"), "T2 — текст повреждён"));
  // Nor does the damaged subsection count among the pages that refer to 1.
  EXPECT_FALSE(Contains(one, "referrers")) << one;
}

// Random damage to the header, the directory and the streams never ends the tool through the
// I/O failure of the reader's file routines.
TEST(ExportHtml, DamagedDatabasesNeverEndThroughIo) {
  WriterDatabase db = SmallDatabase();
  db.subsections.push_back(Subsection(4, {Line("four", {{1, 4, 1}})}));
  db.count = 4;
  const std::string original = BuildDatabase(db);
  ScratchDirectory dir;
  std::mt19937 random(2024);
  for (int round = 0; round < 200; ++round) {
    std::string bytes = original;
    int changes = 1 + static_cast<int>(random() % 8);
    for (int k = 0; k < changes; ++k)
      bytes[random() % 180] = static_cast<char>(random() % 256);
    if (round % 5 == 0) bytes.resize(random() % bytes.size());
    std::string file = dir.Write("m.db", bytes);
    ResetMemoryPlatform();
    try {
      ToolRun run = RunOvrinDb({"export-html", file, "-o", dir.path + "out"});
      EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status;
    } catch (const ProgramExit&) {
      ADD_FAILURE() << "round " << round
                    << " ended through the I/O failure: " << memory.error_output;
    }
    std::filesystem::remove_all(dir.path + "out");
  }
}

// --- The drawn page ----------------------------------------------------------------------

std::unique_ptr<TextBuffer> TextOf(std::vector<std::string> lines) {
  auto text = std::make_unique<TextBuffer>();
  std::fill(std::begin(text->title), std::end(text->title), Byte{' '});
  text->count = static_cast<std::int16_t>(lines.size());
  for (int k = 1; k <= text->count; ++k) {
    std::string line = Padded(lines[k - 1]);
    std::copy(line.begin(), line.end(), text->lines[k]);
  }
  return text;
}

std::string CharactersOf(const PageRow& row, int from, int to) {
  std::string text;
  for (int c = from; c <= to; ++c)
    text += static_cast<char>(row[c].character);
  return text;
}

// The database title stands in the top frame line from column 4: a blank, the title as far as
// its last character, one blank more.
TEST(DrawSubsectionPage, DatabaseTitleInTheTopLine) {
  struct Case {
    std::string title;
    int last_column;  // of the cells in 2Fh
  };
  for (const Case& c : {Case{std::string(32, ' '), 4}, Case{"A", 6}, Case{" A  b", 10},
                        Case{std::string(32, 'x'), 37}}) {
    auto text = TextOf({});
    LinkTable links{};
    PageScreen page = DrawSubsectionPage(c.title, *text, links);
    const PageRow& top = page.rows[1];
    for (int col = 1; col <= 80; ++col) {
      bool title = col >= 4 && col <= c.last_column;
      EXPECT_EQ(top[col].attribute, title ? kFrameTitleAttribute : kFrameAttribute)
          << '"' << c.title << "\" column " << col;
    }
    std::string shown = " " + c.title.substr(0, c.title.find_last_not_of(' ') + 1) + " ";
    if (c.last_column == 4) shown = " ";
    EXPECT_EQ(CharactersOf(top, 4, c.last_column), shown);
    EXPECT_EQ(top[3].character, 0xCD);
    EXPECT_EQ(top[c.last_column + 1].character, 0xCD);
  }
}

// Overlapping references: the later one is painted over the earlier, as the viewer does; a
// chain past column 78 stops there; the page always has the reader's 22 text rows.
TEST(DrawSubsectionPage, ReferenceCells) {
  auto text = TextOf({"abcdefghij", std::string(78, 'z')});
  LinkTable links{};
  links.count = 3;
  links.entries[1] = {5, 6, 1, 2};    // b to g
  links.entries[2] = {6, 3, 1, 5};    // e to g
  links.entries[3] = {7, 10, 2, 75};  // columns 75 to 78 only
  PageScreen page = DrawSubsectionPage("T", *text, links);
  ASSERT_EQ(page.text_rows, PageHeight(kMainWindow));
  ASSERT_EQ(page.rows.size(), 26u);
  const PageRow& first = page.rows[3];
  const int expected_first[] = {0, 1, 1, 1, 2, 2, 2, 0};  // columns 1 to 8 of the line
  for (int c = 1; c <= 8; ++c) {
    EXPECT_EQ(first[c + 1].link, expected_first[c - 1]) << "column " << c;
    EXPECT_EQ(first[c + 1].attribute, expected_first[c - 1] != 0 ? kLinkAttribute : kTextAttribute);
  }
  const PageRow& second = page.rows[4];
  EXPECT_EQ(second[75].link, 0);
  for (int c = 76; c <= 79; ++c)
    EXPECT_EQ(second[c].link, 3);
  EXPECT_EQ(second[80].link, 0);
  EXPECT_EQ(second[80].character, 0xB3);
}

// The bottom frame line keeps nothing of the reader's keys: no hints, no scroll mark.
TEST(DrawSubsectionPage, BottomLineIsFrameOnly) {
  for (int lines : {0, 22, 30}) {
    auto text = TextOf(std::vector<std::string>(lines, "x"));
    LinkTable links{};
    PageScreen page = DrawSubsectionPage("T", *text, links);
    const PageRow& bottom = page.rows.back();
    for (int c = 1; c <= 80; ++c) {
      Byte expected = c == 1 ? 0xD4 : c == 80 ? 0xBE : 0xCD;
      EXPECT_EQ(bottom[c].character, expected) << lines << " lines, column " << c;
      EXPECT_EQ(bottom[c].attribute, kFrameAttribute) << lines << " lines, column " << c;
    }
  }
}

struct BarCase {
  const char* what;
  int number;
  std::vector<bool> has_page;  // [0] unused
  std::vector<const char*> parts;
  std::vector<const char*> absent;
};

void PrintTo(const BarCase& c, std::ostream* out) {
  *out << c.what;
}

class NavigationBar : public testing::TestWithParam<BarCase> {};

// The bar of the page of subsection number, with "S<n>" titles and 1 referred to by 2 and 4,
// 3 by itself.
TEST_P(NavigationBar, LinksTheMainMenuTheIndexAndTheNeighbours) {
  const BarCase& c = GetParam();
  SiteLinks site;
  site.titles.resize(6);
  for (std::size_t n = 1; n < site.titles.size(); ++n)
    site.titles[n] = Padded("S" + std::to_string(n) + (n == 4 ? " <&>" : ""));
  site.referrers.resize(6);
  site.referrers[1] = {2, 4};
  site.referrers[3] = {3};
  auto text = TextOf({"x"});
  LinkTable links{};
  std::string html = RenderSubsectionPage("T", c.number, *text, links, c.has_page, site);
  for (const char* part : c.parts)
    EXPECT_TRUE(Contains(html, part)) << part << "\n" << html;
  for (const char* part : c.absent)
    EXPECT_FALSE(Contains(html, part)) << part << "\n" << html;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NavigationBar,
    testing::Values(
        BarCase{"main_menu",
                1,
                {false, true, false, true, true},
                {"<span data-nav=\"main\" class=\"none\">Главное меню</span>",
                 "<a data-nav=\"index\" href=\"index.html\">Оглавление</a>",
                 "<span data-nav=\"previous\" class=\"none\">◄</span>",
                 "<a data-nav=\"next\" href=\"3.html\" rel=\"next\">S3 ►</a>",
                 "Ссылки на этот раздел: <a href=\"2.html\">S2</a>, <a href=\"4.html\">S4 "
                 "&lt;&amp;&gt;</a></p>"},
                {}},
        BarCase{"between_pages_without_text",
                3,
                {false, true, false, true, false, true},
                {"<a data-nav=\"main\" href=\"1.html\">Главное меню</a>",
                 "<a data-nav=\"previous\" href=\"1.html\" rel=\"prev\">◄ S1</a>",
                 "<a data-nav=\"next\" href=\"5.html\" rel=\"next\">S5 ►</a>",
                 "Ссылки на этот раздел: <a href=\"3.html\">S3</a></p>"},
                {}},
        BarCase{"last",
                4,
                {false, true, true, true, true},
                {"<a data-nav=\"previous\" href=\"3.html\" rel=\"prev\">◄ S3</a>",
                 "<span data-nav=\"next\" class=\"none\">►</span>"},
                {"referrers"}},
        BarCase{"main_menu_without_a_page",
                2,
                {false, false, true},
                {"<span data-nav=\"main\" class=\"none\">Главное меню</span>",
                 "<span data-nav=\"previous\" class=\"none\">◄</span>"},
                {"href=\"1.html\""}}),
    [](const testing::TestParamInfo<BarCase>& info) { return info.param.what; });

TEST(RenderSubsectionPage, EscapesTextAndTitles) {
  auto text = TextOf({"<b> & \"q\""});
  std::string title = "a<b>&\"";
  std::copy(title.begin(), title.end(), text->title);
  LinkTable links{};
  std::string html = RenderSubsectionPage("x&y", 1, *text, links, {false, true});
  EXPECT_TRUE(Contains(html, "&lt;b&gt; &amp; &quot;q&quot;")) << html;
  EXPECT_TRUE(Contains(html, "<title>a&lt;b&gt;&amp;&quot; — x&amp;y</title>")) << html;
  EXPECT_FALSE(Contains(html, "<b>"));
}

}  // namespace
