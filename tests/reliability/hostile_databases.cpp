#include "reliability/hostile_databases.h"

#include <random>

#include "database/database_writer.h"

namespace {

const HostileKey kDown{"Down", 0x5000};
const HostileKey kUp{"Up", 0x4800};
const HostileKey kPgDn{"NPage", 0x5100};
const HostileKey kPgUp{"PPage", 0x4900};
const HostileKey kHome{"Home", 0x4700};
const HostileKey kEnd{"End", 0x4F00};
const HostileKey kRight{"Right", 0x4D00};
const HostileKey kLeft{"Left", 0x4B00};
const HostileKey kEnter{"Enter", 0x1C0D};
const HostileKey kEsc{"Escape", 0x011B};
const HostileKey kF5{"F5", 0x3F00};

// Moves through the whole text and over every reference it can reach, following none.
const std::vector<HostileKey> kBrowse = {kPgDn,  kPgDn,  kEnd,  kPgUp, kUp,  kHome, kRight,
                                         kRight, kRight, kDown, kLeft, kEnd, kHome};

void PutWord(std::string& file, std::size_t offset, int value) {
  if (file.size() < offset + 2) file.resize(offset + 2, '\0');
  file[offset] = static_cast<char>(value & 0xFF);
  file[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

WriterLine Line(const std::string& text, std::vector<WriterLink> links = {}, bool block = false) {
  WriterLine line;
  line.text = text;
  line.links = std::move(links);
  line.block = block;
  return line;
}

WriterSubsection Subsection(int number, const std::string& title, std::vector<WriterLine> lines) {
  WriterSubsection subsection;
  subsection.number = number;
  subsection.title = title;
  subsection.lines = std::move(lines);
  return subsection;
}

// A menu with references to a second subsection and to nothing.
WriterDatabase SoundDatabase() {
  WriterDatabase database;
  database.title = "Hostile";
  database.subsections.push_back(Subsection(
      1, "Menu", {Line("MENU"), Line("  Topic two   Nothing", {{2, 9, 3}, {0, 7, 15}})}));
  database.subsections.push_back(
      Subsection(2, "Two", {Line("Back to the menu", {{1, 4, 9}}), Line("second line")}));
  return database;
}

std::string Bytes(const WriterDatabase& database) {
  return BuildDatabase(database);
}

// A subsection 1 whose stream is given byte for byte.
std::string RawMenu(const std::string& stream) {
  WriterDatabase database;
  database.title = "Hostile";
  WriterSubsection subsection;
  subsection.number = 1;
  subsection.raw = stream;
  database.subsections.push_back(subsection);
  return Bytes(database);
}

std::string NumberedLines(int count) {
  std::string stream = "Many lines\xFC";
  for (int k = 1; k <= count; ++k)
    stream += "line " + std::to_string(k) + "\xFC";
  return stream + "\xFF";
}

// A reference: FBh, target low and high, the length byte, then the chain's characters.
std::string Reference(int target, int length, const std::string& chain) {
  std::string bytes = "\xFB";
  bytes += static_cast<char>(target & 0xFF);
  bytes += static_cast<char>((target >> 8) & 0xFF);
  bytes += static_cast<char>(length & 0xFF);
  return bytes + chain;
}

std::string ManyReferences(int count) {
  std::string stream = "Many references\xFC";
  for (int k = 1; k <= count; ++k) {
    stream += Reference(k % 2 + 1, 3, "r" + std::to_string(k % 100)) + " ";
    if (k % 10 == 0) stream += "\xFC";
  }
  return stream + "\xFC\xFF";
}

std::string BigBlock(int lines, int references) {
  std::string stream = "Big block\xFCmain text\xFC";
  for (int k = 1; k <= lines; ++k) {
    stream += "\xFD";
    stream += "block " + std::to_string(k);
    if (k <= references) stream += " " + Reference(1, 4, "menu");
    if (k == lines) {
      for (int j = lines; j < references; ++j)
        stream += Reference(1, 1, "m");
    }
    stream += "\xFC";
  }
  return stream + "\xFF";
}

std::string Damaged(unsigned seed) {
  std::mt19937 random(seed);
  WriterDatabase database = SoundDatabase();
  std::vector<WriterLine> lines;
  for (int k = 1; k <= 40; ++k)
    lines.push_back(Line("line " + std::to_string(k) + " of three", {{k % 3 + 1, 4, 1}}));
  database.subsections.push_back(Subsection(3, "Three", lines));
  database.subsections[0].lines.push_back(Line("  Three", {{3, 5, 3}}));
  std::string file = Bytes(database);
  // Damage the header, the directory and the streams alike.
  std::uniform_int_distribution<std::size_t> where(0, file.size() - 1);
  std::uniform_int_distribution<int> value(0, 255);
  for (int k = 0; k < 24; ++k)
    file[where(random)] = static_cast<char>(value(random));
  return file;
}

}  // namespace

std::string SoundDatabaseFile() {
  return Bytes(SoundDatabase());
}

std::string WithWord(std::string file, std::size_t offset, int value) {
  PutWord(file, offset, value);
  return file;
}

std::vector<HostileDatabase> HostileDatabases() {
  std::vector<HostileDatabase> all;
  const std::string sound = Bytes(SoundDatabase());

  all.push_back({"empty-file", "", Outcome::kReadFails, {}});
  all.push_back({"shorter-than-record-1", sound.substr(0, 100), Outcome::kReadFails, {}});

  std::string negative = sound;
  PutWord(negative, 66, -3);  // no entry at all: subsection 1 has no record
  all.push_back({"negative-count", negative, Outcome::kReadFails, {}});

  std::string huge = sound;
  PutWord(huge, 66, 30000);  // a directory far longer than the file
  all.push_back({"huge-count-short-file", huge, Outcome::kReadFails, {}});

  WriterDatabase beyond = SoundDatabase();
  beyond.count = 5000;  // more entries than the reader keeps; the file holds them all
  all.push_back({"count-above-4096", Bytes(beyond), Outcome::kKeepsWorking, kBrowse});

  std::string past = sound;
  PutWord(past, 94, 60);  // subsection 1 in record 60 of a one-record file
  all.push_back({"first-entry-past-the-end", past, Outcome::kReadFails, {}});

  std::string position = sound;
  PutWord(position, 96, 30000);  // a position far outside its record
  all.push_back({"position-outside-the-record", position, Outcome::kReadFails, {}});

  all.push_back(
      {"stream-without-end", RawMenu("No end\xFCtext that runs on\xFC"), Outcome::kReadFails, {}});
  all.push_back({"too-many-lines", RawMenu(NumberedLines(300)), Outcome::kKeepsWorking, kBrowse});
  all.push_back(
      {"too-many-references", RawMenu(ManyReferences(300)), Outcome::kKeepsWorking, kBrowse});
  all.push_back({"too-many-block-lines-and-references", RawMenu(BigBlock(24, 30)),
                 Outcome::kKeepsWorking, kBrowse});
  all.push_back(
      {"lengths-negative-and-past-the-line",
       RawMenu("Lengths\xFC" + Reference(1, -5, "minus") + "  " + Reference(1, -128, "least") +
               "  " + std::string(50, 'x') + Reference(1, 127, "long") + "\xFC" +
               std::string(78, 'y') + Reference(1, 20, "") + "\xFC\xFF"),
       Outcome::kKeepsWorking,
       {kRight, kRight, kRight, kRight, kLeft, kEnter, kEsc, kEnd, kHome}});
  all.push_back(
      {"targets-negative-and-above-4096",
       RawMenu("Targets\xFC" + Reference(-1, 5, "minus") + " " + Reference(-32768, 5, "least") +
               " " + Reference(4097, 4, "4097") + " " + Reference(32767, 4, "most") + "\xFC\xFF"),
       Outcome::kKeepsWorking,
       // Each ENTER shows the no-information box, which the next key closes.
       {kEnter, kEsc, kRight, kEnter, kEsc, kRight, kEnter, kEsc, kRight, kEnter, kEsc}});
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    all.push_back(
        {nullptr,
         Damaged(seed),
         Outcome::kEither,
         {kRight, kEnter, kDown, kPgDn, kRight, kEnter, kEsc, kF5, kEnd, kRight, kEnter, kHome}});
  }
  static const char* const kDamagedNames[] = {"damaged-seed-1", "damaged-seed-2", "damaged-seed-3",
                                              "damaged-seed-4", "damaged-seed-5", "damaged-seed-6"};
  int damaged = 0;
  for (HostileDatabase& database : all) {
    if (database.name == nullptr) database.name = kDamagedNames[damaged++];
  }
  return all;
}

std::string HostileTestName(const testing::TestParamInfo<HostileDatabase>& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}
