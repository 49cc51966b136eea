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

// The hostile shapes of the tests' databases at the format's limits, small enough for the
// targets: a file of the header record and the streams after it, entries placed by hand.
struct RawFile {
  std::string bytes;
  int count = 0;

  explicit RawFile(int entries) : bytes(kRecordSize, '\0'), count(entries) {
    bytes.replace(kTitleOffset, 3, "Raw");
    bytes[kCountOffset] = static_cast<char>(entries & 0xFF);
    bytes[kCountOffset + 1] = static_cast<char>(entries >> 8);
  }
  long Append(const std::string& stream) {
    const long at = static_cast<long>(bytes.size());
    bytes += stream;
    return at;
  }
  void Entry(int k, long offset) {
    const long record = offset / kRecordSize + 1;
    const long position = offset % kRecordSize;
    bytes[EntryOffset(k)] = static_cast<char>(record & 0xFF);
    bytes[EntryOffset(k) + 1] = static_cast<char>(record >> 8);
    bytes[EntryOffset(k) + 2] = static_cast<char>(position & 0xFF);
    bytes[EntryOffset(k) + 3] = static_cast<char>(position >> 8);
  }
  std::string Whole() const {
    std::string whole = bytes;
    whole.resize((whole.size() + kRecordSize - 1) / kRecordSize * kRecordSize, '\xFF');
    return whole;
  }
};

std::string RawLink(int target, int length) {
  return std::string{'\xFB', static_cast<char>(target & 0xFF), static_cast<char>(target >> 8),
                     static_cast<char>(length)};
}

// Lines of 40 letters, a reference on every third and an additional line every tenth.
std::string RawLines(int lines) {
  std::string stream = "Shared\xFC";
  for (int line = 1; line <= lines; ++line) {
    std::string text(40, static_cast<char>(0xA0 + line % 16));
    if (line % 3 == 0) text = RawLink(line % 5 + 1, 4) + text;
    if (line % 10 == 0) text = "\xFD" + text;
    stream += text + "\xFC";
  }
  return stream + "\xFF";
}

// A line longer than a record, references all along it beyond what a subsection keeps.
std::string RawLongLine() {
  std::string line = "Long\xFC";
  for (int k = 0; k < 650; ++k)
    line += RawLink(k % 3 + 1, 2) + "ab";
  return line +
         "\xFC"
         "after\xFC\xFF";
}

// Entries inside the first references of a line, each reading it from another column, then a
// run of references only.
std::string RawDistinctReadings(std::vector<long>& starts, long at) {
  std::string stream = "Apart\xFC";
  for (int column = 1; column <= 8; ++column) {
    starts.push_back(at + static_cast<long>(stream.size()) + 1);
    stream += std::string("\xFB\x01\x00\xFC", 4) + static_cast<char>(0xA0 + column);
  }
  for (int k = 0; k < 1200; ++k)
    stream += std::string("\xFB\x02\x00\x00", 4);
  return stream + "word\xFC\xFF";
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

  {
    // Every entry names one stream.
    RawFile shared(64);
    const long stream = shared.Append(RawLines(150));
    for (int k = 1; k <= 64; ++k)
      shared.Entry(k, stream);
    Write(databases + "/shared-stream", shared.Whole());
    // Entries begin anywhere in one stream: in lines, in references' bytes, in the title.
    RawFile shifted(200);
    const long first = shifted.Append(RawLines(200));
    for (int k = 1; k <= 200; ++k)
      shifted.Entry(k, first + (k - 1) * 47 + k % 5);
    Write(databases + "/shifted", shifted.Whole());
    // Lines longer than a record, entries at both streams and inside the long line.
    RawFile long_lines(12);
    const long line = long_lines.Append(RawLongLine());
    std::vector<long> starts;
    const long apart_at = static_cast<long>(long_lines.bytes.size());
    const long apart = long_lines.Append(RawDistinctReadings(starts, apart_at));
    long_lines.Entry(1, line);
    long_lines.Entry(2, line + 900);
    long_lines.Entry(3, line + 2001);
    long_lines.Entry(4, apart);
    for (std::size_t k = 0; k < starts.size(); ++k)
      long_lines.Entry(static_cast<int>(k + 5), starts[k]);
    Write(databases + "/long-lines", long_lines.Whole());
    // A stream to the file's last byte, entries at its end and past it.
    RawFile last(4);
    std::string to_end = RawLines(40);
    to_end.pop_back();  // no FFh: the stream runs into the padding's
    const long to = last.Append(to_end);
    last.Entry(1, to);
    const long size = static_cast<long>(last.Whole().size());
    last.Entry(2, size - 1);
    last.Entry(3, size);
    last.Entry(4, size - kRecordSize);
    Write(databases + "/to-the-end", last.Whole());
  }
  {
    const std::string streams_of[] = {RawLongLine(), RawLines(60)};
    int m = 0;
    for (const std::string& stream : streams_of) {
      const int position = m == 0 ? 7 : kRecordSize - 2;
      std::string bytes{static_cast<char>(position & 0xFF), static_cast<char>(position >> 8)};
      Write(streams + "/stream-hostile-" + std::to_string(++m), bytes + stream);
    }
  }

  const int positions[] = {0, 100, kRecordSize - 1, kRecordSize};
  int n = 0;
  for (const WriterSubsection& subsection : {menu, topic, long_topic}) {
    int position = positions[n % 4];
    std::string bytes{static_cast<char>(position & 0xFF), static_cast<char>(position >> 8)};
    Write(streams + "/stream-" + std::to_string(++n), bytes + EncodeStream(subsection));
  }
  return 0;
}
