#include "bench_databases.h"

#include <array>

namespace {

// A small linear congruential generator: the same text on every machine and every run.
struct TextSource {
  std::uint32_t state;
  int Next(int bound) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) % static_cast<std::uint32_t>(bound));
  }
};

// A lower-case Russian word in code page 866 (а..п at A0h, р..я at E0h).
std::string Word(TextSource& source, int letters) {
  std::string word;
  for (int k = 0; k < letters; ++k) {
    int letter = source.Next(32);
    word += static_cast<char>(letter < 16 ? 0xA0 + letter : 0xE0 + letter - 16);
  }
  return word;
}

// Words separated by single blanks, with now and then a wider gap that the writer stores as a
// blank-run code, until the line holds about width characters.
std::string ProseLine(TextSource& source, int width) {
  std::string line;
  if (source.Next(4) == 0) line.append(2 + source.Next(6), ' ');  // an indented line
  while (true) {
    std::string word = Word(source, 2 + source.Next(8));
    int gap = line.empty() ? 0 : (source.Next(8) == 0 ? 3 + source.Next(8) : 1);
    if (static_cast<int>(line.size() + gap + word.size()) > width) break;
    line.append(gap, ' ');
    line += word;
  }
  return line;
}

// Puts a reference over the characters of line from column on, widening the line if needed.
void AddLink(WriterLine& line, TextSource& source, int column, int target) {
  std::string chain = Word(source, 6 + source.Next(10));
  std::string& text = line.text;
  if (static_cast<int>(text.size()) < column - 1 + static_cast<int>(chain.size()))
    text.resize(column - 1 + chain.size(), ' ');
  text.replace(column - 1, chain.size(), chain);
  line.links.push_back({target, static_cast<int>(chain.size()), column});
}

// "Раздел" in code page 866, then the number.
std::string Title(int number) {
  return "\x90\xa0\xa7\xa4\xa5\xab " + std::to_string(number);
}

WriterSubsection PageOfText(int number, TextSource& source, int lines) {
  WriterSubsection s;
  s.number = number;
  s.title = Title(number);
  for (int k = 1; k <= lines; ++k)
    s.lines.push_back({ProseLine(source, 60 + source.Next(kLineWidth - 60)), false, false, {}});
  return s;
}

}  // namespace

WriterDatabase MaximalDatabase() {
  WriterDatabase database;
  database.title = "Benchmark: 4096 subsections";
  TextSource source{4096};
  for (int number = 1; number <= kMaxSubsections; ++number) {
    WriterSubsection s;
    s.number = number;
    s.title = Title(number);
    const int lines = 40 + number * 37 % 81;
    for (int k = 1; k <= lines; ++k) {
      WriterLine line{ProseLine(source, 50 + source.Next(kLineWidth - 50)), k % 9 == 1, false, {}};
      if (k % 5 == 0) AddLink(line, source, 1 + source.Next(40), (number * 13 + k) % 4096 + 1);
      s.lines.push_back(line);
    }
    for (int k = 1; k <= 3; ++k) {
      WriterLine line{ProseLine(source, 40), false, true, {}};
      if (k == 2) AddLink(line, source, 45, number % 4096 + 1);
      s.lines.push_back(line);
    }
    database.subsections.push_back(s);
  }
  return database;
}

WriterDatabase ViewerDatabase() {
  WriterDatabase database;
  database.title = "Benchmark: the viewer";
  TextSource source{218};
  WriterSubsection long_text;
  long_text.number = 1;
  long_text.title = Title(1);
  for (int k = 1; k <= 200; ++k) {
    WriterLine line{ProseLine(source, 70), false, false, {}};
    if (k == 1) {
      line.text = ProseLine(source, 40);
      AddLink(line, source, 45, 2);
    } else if (k <= 12) {
      line.text = "";
      AddLink(line, source, 5, k + 1);
    } else if (k >= 20 && k % 7 == 6) {
      AddLink(line, source, 10, 3 + k % 11);
      AddLink(line, source, 40, 3 + (k + 5) % 11);
    }
    long_text.lines.push_back(line);
  }
  database.subsections.push_back(long_text);
  for (int number = 3; number <= 13; ++number)
    database.subsections.push_back(PageOfText(number, source, 22));
  return database;
}

long StreamBytes(const WriterDatabase& database) {
  long bytes = 0;
  for (const WriterSubsection& s : database.subsections)
    bytes += static_cast<long>(EncodeStream(s).size());
  return bytes;
}

std::vector<SessionKey> SessionKeys() {
  struct Run {
    SessionKey key;
    int count;
  };
  static constexpr SessionKey kDown{0x5000, "Down"}, kUp{0x4800, "Up"}, kLeft{0x4B00, "Left"},
      kRight{0x4D00, "Right"}, kPgDn{0x5100, "NPage"}, kPgUp{0x4900, "PPage"},
      kHome{0x4700, "Home"}, kEnd{0x4F00, "End"};
  static constexpr std::array<Run, 14> kCycle{{{kDown, 20},
                                               {kRight, 10},
                                               {kPgDn, 3},
                                               {kUp, 15},
                                               {kLeft, 10},
                                               {kPgUp, 2},
                                               {kEnd, 1},
                                               {kUp, 10},
                                               {kHome, 1},
                                               {kDown, 10},
                                               {kPgDn, 5},
                                               {kPgUp, 5},
                                               {kRight, 4},
                                               {kLeft, 4}}};
  std::vector<SessionKey> keys;
  while (keys.size() < 10000) {
    for (const Run& run : kCycle)
      keys.insert(keys.end(), run.count, run.key);
  }
  keys.resize(10000);
  return keys;
}
