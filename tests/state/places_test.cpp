// The text of the state file: what it holds for a database, what a damaged text gives, and how a
// new text keeps the other databases' places.
#include "state/places.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

const Byte* Bytes(const std::string& text) {
  return reinterpret_cast<const Byte*>(text.data());
}

DatabasePlaces Find(const std::string& text, const std::string& identity) {
  DatabasePlaces places{};
  FindPlaces(Bytes(text), static_cast<int>(text.size()), identity.data(),
             static_cast<int>(identity.size()), places);
  return places;
}

std::string Write(const std::string& old, const std::string& identity, const DatabasePlaces& places,
                  int capacity = kStateCapacity) {
  std::vector<Byte> out(static_cast<std::size_t>(capacity));
  const int length = WriteState(Bytes(old), static_cast<int>(old.size()), identity.data(),
                                static_cast<int>(identity.size()), places, out.data(), capacity);
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(length));
}

DatabasePlaces Places(Place last, std::vector<std::pair<char, Place>> marks = {}) {
  DatabasePlaces places{};
  places.last = last;
  for (const auto& [letter, place] : marks)
    places.marks[MarkNumber(static_cast<Byte>(letter))] = place;
  return places;
}

int Entries(const std::string& text) {
  int count = 0;
  for (std::size_t at = text.find("database "); at != std::string::npos;
       at = text.find("database ", at + 1))
    ++count;
  return count;
}

bool Same(const DatabasePlaces& a, const DatabasePlaces& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(Places, MarkNumbersAreTheLatinLetters) {
  EXPECT_EQ(MarkNumber('a'), 1);
  EXPECT_EQ(MarkNumber('z'), 26);
  EXPECT_EQ(MarkNumber('A'), 27);
  EXPECT_EQ(MarkNumber('Z'), 52);
  for (int c : {int{'0'}, int{'\''}, int{' '}, int{'@'}, int{'['}, int{'`'}, int{'{'}, 0xA0})
    EXPECT_EQ(MarkNumber(static_cast<Byte>(c)), 0) << c;
}

TEST(Places, AreWrittenAsDocumentedAndReadBack) {
  const DatabasePlaces places = Places({12, 1, 3}, {{'a', {5, 20, 2}}, {'Z', {4096, 218, 256}}});
  const std::string text = Write("", "/help/zor.#h#", places);
  EXPECT_EQ(text,
            "ovrin places 1\n"
            "database /help/zor.#h#\n"
            "last 12 1 3\n"
            "mark a 5 20 2\n"
            "mark Z 4096 218 256\n");
  EXPECT_TRUE(Same(Find(text, "/help/zor.#h#"), places));
  EXPECT_TRUE(Same(Find(text, "/help/other.db"), DatabasePlaces{}));
  // A database without places has no entry.
  EXPECT_EQ(Write(text, "/help/zor.#h#", DatabasePlaces{}), "ovrin places 1\n");
}

// Any bytes in a name: blanks, line ends, '%' and the control bytes are escaped, the rest kept.
TEST(Places, NamesOfAnyBytesComeBack) {
  const std::vector<std::string> names = {"/a b/c%d.db", "/line\nend", "/tab\there\x7F",
                                          "C:\\Users\\Я\\справка.db", std::string(1024, 'n')};
  for (const std::string& name : names) {
    const DatabasePlaces places = Places({2, 3, 4});
    const std::string text = Write("", name, places);
    EXPECT_TRUE(Same(Find(text, name), places)) << text;
    EXPECT_EQ(text.find('\n'), std::string("ovrin places 1").size());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
  }
  EXPECT_NE(Write("", "/a b/c%d", Places({1, 1, 1})).find("database /a%20b/c%25d\n"),
            std::string::npos);
  // Too long a name keeps nothing it could not read back.
  EXPECT_EQ(Write("", std::string(1025, 'n'), Places({1, 1, 1})).find("database"),
            std::string::npos);
}

struct DamagedCase {
  const char* name;
  std::string text;
  DatabasePlaces expected;
};

// What a text holds for "/d" when it is damaged here or there: the lines that read, nothing else.
std::vector<DamagedCase> DamagedCases() {
  const std::string head = "ovrin places 1\ndatabase /d\n";
  const DatabasePlaces none{};
  const DatabasePlaces last = Places({7, 8, 9});
  return {
      {"Empty", "", none},
      {"NoHeader", "database /d\nlast 7 8 9\n", none},
      {"OtherVersion", "ovrin places 2\ndatabase /d\nlast 7 8 9\n", none},
      {"HeaderWithCarriageReturn", "ovrin places 1\r\ndatabase /d\nlast 7 8 9\n", none},
      {"Good", head + "last 7 8 9\n", last},
      {"LastLineCutOff", head + "last 7 8 9\nmark a 1 1", last},
      {"LineWithCarriageReturn", head + "last 7 8 9\r\n", none},
      {"SubsectionZero", head + "last 0 8 9\n", none},
      {"SubsectionPastTheLimit", head + "last 4097 8 9\n", none},
      {"TopLinePastTheLimit", head + "last 7 219 9\n", none},
      {"LinkPastTheLimit", head + "last 7 8 257\n", none},
      {"Negative", head + "last -7 8 9\n", none},
      {"Huge", head + "last 99999999999999999999 8 9\n", none},
      {"TooFew", head + "last 7 8\n", none},
      {"TooMany", head + "last 7 8 9 10\n", none},
      {"TrailingBlank", head + "last 7 8 9 \n", none},
      {"TwoBlanks", head + "last 7  8 9\n", none},
      {"MarkOfNoLetter", head + "mark 1 7 8 9\n", none},
      {"MarkOfTwoLetters", head + "mark ab 7 8 9\n", none},
      {"MarkWithoutBlank", head + "mark a7 8 9\n", none},
      {"UnknownLine", head + "where 7 8 9\nlast 7 8 9\n", last},
      {"PlacesBeforeAnyDatabase", "ovrin places 1\nlast 1 1 1\ndatabase /d\nlast 7 8 9\n", last},
      {"TheFirstEntryOfTheName", head + "last 7 8 9\ndatabase /d\nlast 1 1 1\n", last},
      {"TheLastLineOfAKindHolds", head + "last 1 1 1\nlast 7 8 9\n", last},
      {"BadEscape", "ovrin places 1\ndatabase /%G1\nlast 7 8 9\n", none},
      {"EscapeCutOff", "ovrin places 1\ndatabase /d%2\nlast 7 8 9\n", none},
      {"NulEscaped", "ovrin places 1\ndatabase /d%00\nlast 7 8 9\n", none},
      {"LowerCaseEscape", "ovrin places 1\ndatabase %2fd\nlast 7 8 9\n", last},
      {"RawBlankInAName", "ovrin places 1\ndatabase /d x\nlast 7 8 9\n", none},
      {"NoName", "ovrin places 1\ndatabase \nlast 7 8 9\n", none},
      {"ZeroBytes", std::string("ovrin places 1\ndatabase /d\nlast 7\0 8 9\n", 40), none},
  };
}

TEST(Places, ADamagedTextGivesWhatReadsAndNothingElse) {
  for (const DamagedCase& c : DamagedCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(Same(Find(c.text, "/d"), c.expected));
  }
}

// A new text: ours first, the others after it as they were, each once, damaged lines left out.
TEST(Places, ANewTextKeepsTheOtherDatabases) {
  const std::string old =
      "ovrin places 1\n"
      "database /a\nlast 1 2 3\nnonsense\nmark q 4 5 6\n"
      "database /ours\nlast 9 9 9\nmark b 1 1 1\n"
      "database /b\nlast 7 7 7\n"
      "database /a\nlast 2 2 2\n"
      "database /empty\n"
      "database /bad%\nlast 1 1 1\n";
  const std::string text = Write(old, "/ours", Places({5, 6, 7}));
  EXPECT_EQ(text,
            "ovrin places 1\n"
            "database /ours\nlast 5 6 7\n"
            "database /a\nlast 1 2 3\nmark q 4 5 6\n"
            "database /b\nlast 7 7 7\n");
  // Written again, it stays as it is.
  EXPECT_EQ(Write(text, "/ours", Find(text, "/ours")), text);
  // No text to begin with, or not a state file's: ours alone.
  EXPECT_EQ(Write("garbage\n", "/ours", Places({5, 6, 7})),
            "ovrin places 1\ndatabase /ours\nlast 5 6 7\n");
}

TEST(Places, TheLeastRecentDatabasesBeyondTheKeptOnesGo) {
  std::string old = "ovrin places 1\n";
  for (int k = 1; k <= 40; ++k)
    old += "database /d" + std::to_string(k) + "\nlast " + std::to_string(k) + " 1 1\n";
  const std::string text = Write(old, "/new", Places({1, 1, 1}));
  EXPECT_EQ(Entries(text), kKeptDatabases);
  EXPECT_EQ(Find(text, "/d31").last.subsection, 31);
  EXPECT_EQ(Find(text, "/d32").last.subsection, 0);
  // Ours from among them comes first and is not counted twice.
  const std::string again = Write(old, "/d40", Places({2, 2, 2}));
  EXPECT_EQ(again.find("database /d40\nlast 2 2 2\n"), std::string("ovrin places 1\n").size());
  EXPECT_EQ(Find(again, "/d31").last.subsection, 31);
}

// Short of room, whole entries are left out rather than cut: what is written reads back.
TEST(Places, ATextThatDoesNotFitLosesWholeEntries) {
  const std::string old = "ovrin places 1\ndatabase /a\nlast 1 2 3\ndatabase /b\nlast 4 5 6\n";
  for (int capacity = 0; capacity <= 80; ++capacity) {
    SCOPED_TRACE(capacity);
    const std::string text = Write(old, "/ours", Places({5, 6, 7}), capacity);
    EXPECT_LE(static_cast<int>(text.size()), capacity);
    if (text.empty()) continue;
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(Write(text, "/ours", Find(text, "/ours"), kStateCapacity), text);
  }
}

}  // namespace
