// Writes the generated seeds of the database and stream corpora into the two directories
// named: small databases built with the writer, each showing one feature of the format, and
// their streams with a start position in front.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "database/database_format.h"
#include "database/database_writer.h"

namespace {

WriterLine Line(const std::string& text, bool centred = false, bool block = false,
                std::vector<WriterLink> links = {}) {
  WriterLine line;
  line.text = text;
  line.centred = centred;
  line.block = block;
  line.links = std::move(links);
  return line;
}

WriterSubsection Subsection(int number, const std::string& title, std::vector<WriterLine> lines,
                            long start = -1) {
  WriterSubsection subsection;
  subsection.number = number;
  subsection.title = title;
  subsection.lines = std::move(lines);
  subsection.start = start;
  return subsection;
}

void Write(const std::string& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzz_make_seeds DATABASE-DIR STREAM-DIR\n");
    return 2;
  }
  const std::string databases = argv[1];
  const std::string streams = argv[2];

  WriterSubsection menu =
      Subsection(1, "Menu",
                 {Line("MENU", true), Line(""),
                  Line("  First topic   Second topic", false, false, {{2, 11, 3}, {3, 12, 17}}),
                  Line("  Nowhere", false, false, {{4, 7, 3}}), Line("Notes", false, true),
                  Line("  see First", false, true, {{2, 5, 7}})});
  WriterSubsection topic =
      Subsection(2, "First topic", {Line("Back to the menu", false, false, {{1, 4, 9}})});
  std::vector<WriterLine> many;
  for (int k = 1; k <= 30; ++k)
    many.push_back(Line("line " + std::to_string(k), k % 7 == 0, false, {{1, 4, 1}}));
  WriterSubsection long_topic = Subsection(3, "Second topic", many);

  struct Seed {
    const char* name;
    WriterDatabase database;
  };
  std::vector<Seed> seeds;
  seeds.push_back({"menu", WriterDatabase{"Seed database", -1, {menu, topic, long_topic}, {}}});
  // A stream across the end of record 2, and an entry naming position 2048.
  seeds.push_back(
      {"across-records", WriterDatabase{"Across",
                                        -1,
                                        {Subsection(1, "Across", many, 2 * kRecordSize - 3),
                                         Subsection(2, "Next", {Line("x")}, 3 * kRecordSize)},
                                        {{2, 2, kRecordSize}}}});
  // The directory's entry 489 lies across records 1 and 2.
  seeds.push_back(
      {"split-entry",
       WriterDatabase{"Split", 489, {menu, Subsection(489, "Last", {Line("end")})}, {}}});
  for (const Seed& seed : seeds)
    Write(databases + "/" + seed.name, BuildDatabase(seed.database));

  const int positions[] = {0, 100, kRecordSize - 1, kRecordSize};
  int n = 0;
  for (const WriterSubsection& subsection : {menu, topic, long_topic}) {
    int position = positions[n % 4];
    std::string bytes{static_cast<char>(position & 0xFF), static_cast<char>(position >> 8)};
    Write(streams + "/stream-" + std::to_string(++n), bytes + EncodeStream(subsection));
  }
  return 0;
}
