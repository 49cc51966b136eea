/*
 * Drives SearchLinks over small hand-built subsections and checks which reference it selects and
 * which line it puts at the top. MakeSubsection lays out the lines and the link table, Search
 * queues the keys and runs one command, and NotFoundShown tells a miss from a hit. The pattern
 * outlives a call: a new search sets it, and the forward and backward commands use it again. The
 * fixture therefore resets the pattern and its history as well as the platform.
 */
#include "search/link_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "search/pattern_entry.h"
#include "support/memory_platform.h"

namespace {

// Commands for SearchLinks. kNew asks for a pattern and then goes forward; the other two take the
// pattern as it stands. The search starts next to the selected link, so that link itself is not
// tried.
constexpr std::int16_t kNew = 7;
constexpr std::int16_t kForward = 11;
constexpr std::int16_t kBackward = 12;

// Line and column count from 1. The order differs from LinkEntry, which takes the length before
// the line and the column.
struct Link {
  int line;
  int column;
  int length;
};

struct Subsection {
  TextBuffer text;
  LinkTable links;
};

// The given lines, then blank ones up to n, and the references.
std::unique_ptr<Subsection> MakeSubsection(const std::vector<std::string>& lines,
                                           const std::vector<Link>& links, int n = 0) {
  auto s = std::make_unique<Subsection>();
  // Blanks fill the lines that are not given, but also turn the two counts into 0x2020, so both
  // must be set afterwards.
  std::memset(s.get(), ' ', sizeof(Subsection));
  s->text.count = static_cast<std::int16_t>(std::max<int>(n, lines.size()));
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::memcpy(s->text.lines[k + 1], lines[k].data(), std::min<std::size_t>(78, lines[k].size()));
  }
  s->links.count = 0;
  for (const Link& l : links) {
    // The count goes up first, so the first reference lands in entries[1], matching the link
    // numbers that the tests expect.
    s->links.entries[++s->links.count] =
        LinkEntry{1, static_cast<std::int16_t>(l.length), static_cast<std::int16_t>(l.line),
                  static_cast<std::int16_t>(l.column)};
  }
  return s;
}

// SearchLinks changes both fields in place; Search works on its own copy and returns it, so the
// caller's starting position stays as it was.
struct Position {
  std::int16_t top_line;
  std::int16_t selected;
};

// One search; for F7 the keys are what the user types in the box.
Position Search(const Subsection& s, std::int16_t command, Position from,
                const std::vector<std::uint16_t>& keys = {}) {
  for (std::uint16_t k : keys)
    PressKey(k);
  // Cleared for each search, so that NotFoundShown counts the tones of this one alone.
  memory.tones = 0;
  SearchLinks(s.text.lines, s.text.count, s.links.entries, s.links.count, from.top_line,
              from.selected, command);
  // A key left over would mean that the box closed early or was not opened, and the next search
  // would receive it.
  EXPECT_TRUE(memory.keys.empty());
  return from;
}

// Typing a new pattern and ENTER.
std::vector<std::uint16_t> Entry(const std::string& text) {
  std::vector<std::uint16_t> keys;
  for (char c : text)
    keys.push_back(key::Char(static_cast<Byte>(c)));
  keys.push_back(key::kEnter);
  return keys;
}

// The tone is needed beside the colour: a message drawn by an earlier search may still be in the
// cells, but the tone count starts from 0 each time.
bool NotFoundShown() {
  return memory.tones == 1 && CellAttr(12, 27) == 0x74;
}

class LinkSearch : public testing::Test {
 protected:
  void SetUp() override {
    ResetMemoryPlatform();
    ResetSearchPattern();
    ResetPatternHistory();
  }
};

TEST_F(LinkSearch, SearchesOneWayWithoutWrapping) {
  // Links 1 and 3 read alpha, link 2 beta. From link 1 the search skips its own match and finds 3;
  // from 3 nothing lies ahead, and link 1 is not reached by wrapping round.
  auto s = MakeSubsection({"alpha beta alpha gamma"}, {{1, 1, 5}, {1, 7, 4}, {1, 12, 5}});
  Position p = Search(*s, kNew, {1, 1}, Entry("alpha"));
  EXPECT_EQ(p.selected, 3);
  EXPECT_FALSE(NotFoundShown());

  p = Search(*s, kForward, {1, 3});
  EXPECT_TRUE(NotFoundShown());
  EXPECT_EQ(p.selected, 3);
  EXPECT_EQ(p.top_line, 1);

  p = Search(*s, kBackward, {1, 3});
  EXPECT_EQ(p.selected, 1);
  EXPECT_FALSE(NotFoundShown());

  // Backward from link 1 the range is empty.
  p = Search(*s, kBackward, {1, 1});
  EXPECT_TRUE(NotFoundShown());
  EXPECT_EQ(p.selected, 1);
}

TEST_F(LinkSearch, NotFoundLeavesEverythingAsItWas) {
  auto s = MakeSubsection({"one", "two"}, {{1, 1, 3}, {2, 1, 3}}, 60);
  Search(*s, kNew, {1, 1}, Entry("zzz"));
  EXPECT_TRUE(NotFoundShown());
  Position p = Search(*s, kForward, {17, 1});
  EXPECT_TRUE(NotFoundShown());
  EXPECT_EQ(p.top_line, 17);
  EXPECT_EQ(p.selected, 1);
  EXPECT_EQ(s->text.lines[1][0], 'o');
}

TEST_F(LinkSearch, BlankPatternMatchesEveryChain) {
  // Link 2 has length 0, and a blank pattern still stops at it in both directions.
  auto s = MakeSubsection({"a b c"}, {{1, 1, 1}, {1, 3, 0}, {1, 5, 1}});
  EXPECT_EQ(Search(*s, kForward, {1, 1}).selected, 2);
  EXPECT_EQ(Search(*s, kBackward, {1, 3}).selected, 2);
  // An entry of blanks only leaves a blank pattern as well.
  EXPECT_EQ(Search(*s, kNew, {1, 1}, Entry("   ")).selected, 2);
}

// Link 1 is the starting point and is not tried, so a miss leaves 1 selected. For " ta" link 2
// (beta) has the letters but no blank before them, while link 3 covers "xx ta" and matches. For
// "oob" the letters run from foo into bar, and neither chain holds them alone.
TEST_F(LinkSearch, Matching) {
  struct {
    const char* name;
    const char* line;
    std::vector<Link> links;
    const char* pattern;
    int expected;  // found link, 0 = not found; the search goes forward from link 1
  } const cases[] = {
      {"trailing blanks are not part of the pattern", "xx beta", {{1, 1, 2}, {1, 4, 4}}, "be  ", 2},
      {"a leading blank is", "xx beta xx ta", {{1, 1, 2}, {1, 4, 4}, {1, 9, 5}}, " ta", 3},
      {"inner blanks are", "xx a b ab", {{1, 1, 2}, {1, 4, 3}, {1, 8, 2}}, "a b", 2},
      {"text outside references", "xx gamma alpha", {{1, 1, 2}, {1, 10, 5}}, "gamma", 0},
      {"a pattern over two references", "xx foobar", {{1, 1, 2}, {1, 4, 3}, {1, 7, 3}}, "oob", 0},
      {"longer than the chain, not blank", "xx foob", {{1, 1, 2}, {1, 4, 3}}, "foob", 0},
      {"the whole chain", "xx foo", {{1, 1, 2}, {1, 4, 3}}, "foo", 2},
      {"the chain's end", "xx foo", {{1, 1, 2}, {1, 4, 3}}, "oo", 2},
      {"case differs", "xx Alpha", {{1, 1, 2}, {1, 4, 5}}, "alpha", 0},
      {"a chain of length 0", "xx abc", {{1, 1, 2}, {1, 4, 0}}, "a", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetMemoryPlatform();
    auto s = MakeSubsection({c.line}, c.links);
    // The pattern of the previous case is still set here, but the first typed character replaces
    // it.
    Position p = Search(*s, kNew, {1, 1}, Entry(c.pattern));
    EXPECT_EQ(p.selected, c.expected == 0 ? 1 : c.expected);
    EXPECT_EQ(NotFoundShown(), c.expected == 0);
  }
}

// A hand-made database may give a chain that reaches past its line or starts beyond it; the
// next line's characters must not become part of it.
TEST_F(LinkSearch, ChainEndsWithItsLine) {
  std::string first(74, 'x');
  first += "abcd";
  // The letters abcd stand in columns 75 to 78, so link 2 with length 20 is cut to these four. If
  // it ran on into the next line, "cdef" would match. Links 3 and 4 start past column 78 and have
  // no text at all.
  auto s = MakeSubsection({first, "efgh"}, {{1, 1, 2}, {1, 75, 20}, {1, 79, 5}, {1, 300, 5}});
  Position p = Search(*s, kNew, {1, 1}, Entry("cdef"));
  EXPECT_TRUE(NotFoundShown());
  EXPECT_EQ(p.selected, 1);
  p = Search(*s, kNew, {1, 1}, Entry("bcd"));
  EXPECT_EQ(p.selected, 2);
  p = Search(*s, kForward, {1, 2});
  EXPECT_TRUE(NotFoundShown());
  EXPECT_EQ(p.selected, 2);
  // The blank pattern still matches every chain, even those beyond the line.
  Search(*s, kNew, {1, 1}, {key::kCtrlBackspace, key::Char(' '), key::kEnter});
  EXPECT_EQ(Search(*s, kForward, {1, 2}).selected, 3);
  EXPECT_EQ(Search(*s, kForward, {1, 3}).selected, 4);
}

TEST_F(LinkSearch, TopLineBringsTheFoundReferenceIntoView) {
  struct {
    int n;
    int line;
    int top;
  } const cases[] = {
      {100, 10, 1},  {100, 22, 1},  {100, 23, 23}, {100, 30, 30}, {100, 79, 79},
      {100, 80, 79}, {100, 90, 79}, {22, 20, 1},   {15, 15, 1},   {23, 23, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "line " << c.line << " of " << c.n);
    ResetMemoryPlatform();
    auto s = MakeSubsection({}, {{1, 1, 3}, {c.line, 1, 3}}, c.n);
    // The reference is found even when its line is already in view.
    Position p = Search(*s, kForward, {static_cast<std::int16_t>(c.line > 5 ? c.line - 5 : 1), 1});
    EXPECT_EQ(p.selected, 2);
    EXPECT_EQ(p.top_line, c.top);
  }
}

TEST_F(LinkSearch, GivingUpTheEntryDoesNothing) {
  auto s = MakeSubsection({"alpha beta alpha"}, {{1, 1, 5}, {1, 7, 4}, {1, 12, 5}}, 40);
  Search(*s, kNew, {1, 1}, Entry("alpha"));

  // Esc and ENTER on an emptied field both end without a search or a message. They differ in the
  // pattern left behind, which the next forward search reveals: alpha leads to link 3, blank to
  // link 2.
  Position p = Search(*s, kNew, {5, 1}, {key::Char('b'), key::kEsc});
  EXPECT_EQ(memory.tones, 0);
  EXPECT_NE(CellAttr(12, 27), 0x74);
  EXPECT_EQ(p.top_line, 5);
  EXPECT_EQ(p.selected, 1);
  EXPECT_EQ(Search(*s, kForward, {1, 1}).selected, 3) << "the pattern is still alpha";

  ResetMemoryPlatform();
  p = Search(*s, kNew, {5, 1}, {key::kCtrlBackspace, key::kEnter});
  EXPECT_EQ(memory.tones, 0);
  EXPECT_NE(CellAttr(12, 27), 0x74);
  EXPECT_EQ(p.top_line, 5);
  EXPECT_EQ(p.selected, 1);
  EXPECT_EQ(Search(*s, kForward, {1, 1}).selected, 2) << "the pattern is now blank";
}

TEST_F(LinkSearch, SubsectionWithoutReferences) {
  auto s = MakeSubsection({"alpha"}, {});
  Search(*s, kForward, {1, 1});
  EXPECT_TRUE(NotFoundShown());
  Search(*s, kBackward, {1, 1});
  EXPECT_TRUE(NotFoundShown());
  // Wipes the box and message drawn so far, so the frame colour at row 8, column 2 must come from
  // this call.
  ResetMemoryPlatform();
  Search(*s, kNew, {1, 1}, Entry("alpha"));
  EXPECT_EQ(CellAttr(8, 2), 0x0B) << "the pattern was asked for";
  EXPECT_TRUE(NotFoundShown());
}

}  // namespace
