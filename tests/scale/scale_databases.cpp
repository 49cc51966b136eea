#include "scale/scale_databases.h"

#include <cstdint>

#include "database/database_format.h"
#include "support/test_bytes.h"

namespace {

constexpr int kEntries = kMaxSubsections;
constexpr long kLastRecordEnd = static_cast<long>(INT16_MAX) * kRecordSize;

// A small linear congruential generator: the same text on every machine and every run.
struct TextSource {
  std::uint32_t state;
  int Next(int bound) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) % static_cast<std::uint32_t>(bound));
  }
};

// Lower-case Russian words in code page 866 (а..п at A0h, р..я at E0h) and blanks, exactly
// length characters, never two blanks in a row (which the writer would store as a code).
std::string Prose(TextSource& source, int length) {
  std::string text;
  text.reserve(static_cast<std::size_t>(length));
  while (static_cast<int>(text.size()) < length) {
    if (!text.empty() && text.back() != ' ' && source.Next(7) == 0) {
      text += ' ';
      continue;
    }
    const int letter = source.Next(32);
    text += static_cast<char>(letter < 16 ? 0xA0 + letter : 0xE0 + letter - 16);
  }
  return text;
}

std::string Cp866(const char* utf8) {
  return Cp866FromUtf8(utf8);
}

// The words the searches look for: too long for the random prose to hold by chance.
const char kPresent[] = "искомоеслово";
const char kHidden[] = "спрятанноеслово";
const char kAbsent[] = "отсутствующееслово";

// A word put over text from column at on.
void Put(std::string& text, std::size_t at, const char* utf8) {
  const std::string word = Cp866(utf8);
  text.replace(at, word.size(), word);
}

// A subsection number from any number, 1 to 4096, whose low byte is no line or stream end: a
// title that begins inside such a reference then ends where the line does.
int Target(int n) {
  const int target = n % kEntries + 1;
  return (target & 0xFF) >= 0xFC ? target - 4 : target;
}

// A reference: FBh, the target (low byte first), the length, then the chain's characters.
std::string Link(int target, const std::string& chain) {
  std::string bytes = "\xFB";
  bytes += static_cast<char>(target & 0xFF);
  bytes += static_cast<char>(target >> 8 & 0xFF);
  bytes += static_cast<char>(chain.size());
  return bytes + chain;
}

// A file being laid out: the header and a directory of kEntries entries in the first records,
// then streams one after the other.
struct Layout {
  std::string file;

  explicit Layout(const std::string& title) {
    file.assign(static_cast<std::size_t>(EntryOffset(kEntries + 1)), '\0');
    std::string padded = title.substr(0, kTitleWidth);
    padded.resize(kTitleWidth, ' ');
    file.replace(kTitleOffset, kTitleWidth, padded);
    file[kCountOffset] = static_cast<char>(kEntries & 0xFF);
    file[kCountOffset + 1] = static_cast<char>(kEntries >> 8);
  }

  long Append(const std::string& bytes) {
    const long offset = static_cast<long>(file.size());
    file += bytes;
    return offset;
  }

  void Entry(int k, int record, int position) {
    const long at = EntryOffset(k);
    file[at] = static_cast<char>(record & 0xFF);
    file[at + 1] = static_cast<char>(record >> 8 & 0xFF);
    file[at + 2] = static_cast<char>(position & 0xFF);
    file[at + 3] = static_cast<char>(position >> 8 & 0xFF);
  }

  // The entry naming the stream that begins at offset.
  void EntryAt(int k, long offset) {
    Entry(k, static_cast<int>(offset / kRecordSize + 1), static_cast<int>(offset % kRecordSize));
  }

  // The file in whole records, padded with FFh.
  std::string Whole() {
    file.resize((file.size() + kRecordSize - 1) / kRecordSize * kRecordSize, '\xFF');
    return file;
  }
};

// 886,120 lines of 70 characters in one stream of 63 MB, which every entry names: the present
// word on line 5, the hidden one on line 300 (past the 218 lines a subsection keeps), a
// reference to subsection 2 on line 1.
std::string SharedStream() {
  Layout layout("One stream for all");
  TextSource source{1};
  std::string stream = Cp866("Один поток на всех") + "\xFC";
  for (int line = 1; line <= 886120; ++line) {
    std::string text = Prose(source, 70);
    if (line == 1) text = Link(2, Cp866("дальше")) + text.substr(6);
    if (line == 5) Put(text, 10, kPresent);
    if (line == 300) Put(text, 20, kHidden);
    stream += text + "\xFC";
  }
  stream += "\xFF";
  const long offset = layout.Append(stream);
  for (int k = 1; k <= kEntries; ++k)
    layout.EntryAt(k, offset);
  return layout.Whole();
}

// 4096 subsections of 218 lines of 56 characters and 256 references each, every stream its
// own: the largest text the reader holds, 4096 times. The present word on the last line of the
// last subsection; the hidden one in subsection 2's title past its 78th character.
std::string FullDatabase() {
  Layout layout("4096 full subsections");
  TextSource source{2};
  for (int k = 1; k <= kEntries; ++k) {
    std::string title = Cp866("Раздел ") + std::to_string(k);
    if (k == 2) title += std::string(80, '.') + Cp866(kHidden);
    std::string stream = title + "\xFC";
    for (int line = 1; line <= kMaxLines; ++line) {
      std::string text;
      // References 1 to 256 on lines 1 to 218 and again from line 1: two on the first 38.
      for (int link = line; link <= kMaxLinks; link += kMaxLines) {
        text += Link(link % kEntries + 1, Prose(source, 6)) + " ";
      }
      text += Prose(source, 56 - (line <= kMaxLinks - kMaxLines ? 14 : 7));
      if (k == kEntries && line == kMaxLines) text += Cp866(kPresent);
      stream += text + "\xFC";
    }
    stream += "\xFF";
    layout.EntryAt(k, layout.Append(stream));
  }
  return layout.Whole();
}

// Lines of every length: one stream whose title is 1 MB long and whose lines have 0 to 9,999
// characters (the hidden word past column 78 of line 100), and one of 218 lines of 40,000
// characters (the present word in the first columns of line 7); odd entries name the first,
// even ones the second.
std::string EveryLength() {
  Layout layout("Lines of every length");
  TextSource source{3};
  std::string first = Prose(source, 1 << 20) + "\xFC";
  for (int length = 0; length < 10000; ++length) {
    std::string text = Prose(source, length);
    if (length == 100) Put(text, 80, kHidden);
    first += text + "\xFC";
  }
  first += "\xFF";
  const long one = layout.Append(first);
  std::string second = Cp866("Длинные строки") + "\xFC";
  for (int line = 1; line <= kMaxLines; ++line) {
    std::string text = Prose(source, 40000);
    if (line == 7) Put(text, 3, kPresent);
    second += text + "\xFC";
  }
  second += "\xFF";
  const long two = layout.Append(second);
  for (int k = 1; k <= kEntries; ++k)
    layout.EntryAt(k, k % 2 == 1 ? one : two);
  return layout.Whole();
}

// A stream that runs to the last byte of record 32767, the last a directory entry can name, and
// entries at the end of the file: the stream's last byte (a title the file ends in), position
// 2048 of record 32767 (record 32768), the last record's first byte and a byte inside it.
std::string ToTheLastRecord() {
  Layout layout("Up to record 32767");
  TextSource source{4};
  std::string stream = Cp866("До последней записи") + "\xFC";
  const long start = static_cast<long>(layout.file.size());
  for (int line = 1; start + static_cast<long>(stream.size()) + 72 < kLastRecordEnd; ++line) {
    std::string text = Prose(source, 70);
    if (line == 3) Put(text, 0, kPresent);
    if (line == 219) Put(text, 0, kHidden);
    stream += text + "\xFC";
  }
  stream.resize(static_cast<std::size_t>(kLastRecordEnd - start - 2), 'x');
  stream += "\xFC\xFF";
  const long offset = layout.Append(stream);
  for (int k = 1; k <= kEntries - 4; ++k)
    layout.EntryAt(k, offset);
  layout.EntryAt(kEntries - 3, kLastRecordEnd - 1);
  layout.Entry(kEntries - 2, INT16_MAX, kRecordSize);
  layout.Entry(kEntries - 1, INT16_MAX, 0);
  layout.Entry(kEntries, INT16_MAX, 1000);
  return layout.Whole();
}

// One stream of 62 MB (lines of 70 characters, a reference on every third, an additional line
// every fiftieth, the present word on the seventh of every thousand), and the entries begin all
// over it, in the middle of lines and of references' bytes. The hidden word stands on line 500
// right after a reference mark, whose bytes take its first three letters.
std::string Shifted() {
  Layout layout("Entries anywhere in one stream");
  TextSource source{5};
  std::string stream = Cp866("Сдвинутые начала") + "\xFC";
  for (int line = 1; line <= 870000; ++line) {
    std::string text = Prose(source, 70);
    if (line % 1000 == 7) Put(text, 30, kPresent);
    if (line % 3 == 0) text = Link(Target(line), text.substr(0, 5)) + text.substr(5);
    if (line == 500) text = "\xFB" + Cp866(kHidden) + text.substr(15);
    if (line % 50 == 0) text = "\xFD" + text;
    stream += text + "\xFC";
  }
  stream += "\xFF";
  const long offset = layout.Append(stream);
  for (int k = 1; k <= kEntries; ++k)
    layout.EntryAt(k, offset + (k - 1) * 15100L + k % 71);
  return layout.Whole();
}

// 218 lines of 270,000 characters in one stream, references among them (one every 1,000
// characters, a few on the lines' first columns), and entries beginning all over it: each one's
// lines run through most of the file. The present word on line 2's first columns, the hidden one
// at column 1,000 of line 3.
std::string ShiftedLongLines() {
  Layout layout("Long lines, entries anywhere");
  TextSource source{6};
  std::string stream = Cp866("Длинные строки, сдвинутые начала") + "\xFC";
  for (int line = 1; line <= kMaxLines; ++line) {
    std::string text;
    for (int part = 0; part < 270; ++part) {
      std::string piece = Prose(source, 996);
      if (line == 2 && part == 0) Put(piece, 2, kPresent);
      if (line == 3 && part == 1) Put(piece, 0, kHidden);
      text += Link((line * 270 + part) % kEntries + 1, "") + piece;
    }
    stream += text + "\xFC";
  }
  stream += "\xFF";
  const long offset = layout.Append(stream);
  for (int k = 1; k <= kEntries; ++k)
    layout.EntryAt(k, offset + (k - 1) * 14300L + k % 13);
  return layout.Whole();
}

// Readings of one line that stay apart for 60 MB: 77 entries begin inside the references of its
// first columns (their titles end at a reference's length byte, FCh), each reading the line from
// another column, and the line goes on with a run of references that fills the file. The hidden
// word follows it as the last reference's chain, its first three letters taken as that
// reference's bytes; the present word on the line after.
std::string DistinctReadings() {
  Layout layout("Readings that stay apart");
  std::string stream = Cp866("Порознь") + "\xFC";
  std::vector<long> starts;
  for (int column = 1; column <= 77; ++column) {
    starts.push_back(static_cast<long>(stream.size()) + 1);  // the reference's first data byte
    stream += std::string("\xFB\x01\x00\xFC", 4);
    stream += static_cast<char>(0xA0 + column % 16);
  }
  const std::string run("\xFB\x02\x00\x00", 4);
  while (stream.size() + run.size() < 61L * 1000 * 1000)
    stream += run;
  stream += "\xFB" + Cp866(kHidden) + "\xFC" + Cp866(kPresent) + "\xFC\xFF";
  const long offset = layout.Append(stream);
  for (int k = 1; k <= kEntries; ++k)
    layout.EntryAt(k, offset + (k <= 77 ? starts[k - 1] : 0));
  return layout.Whole();
}

}  // namespace

const std::vector<ScaleDatabase>& ScaleDatabases() {
  static const std::vector<ScaleDatabase> databases = {
      {"shared-stream", "every entry names one stream of 886,120 lines (63 MB)", SharedStream,
       kAbsent, kHidden, kPresent},
      {"full", "4096 subsections of 218 lines and 256 references each", FullDatabase, kAbsent,
       kHidden, kPresent},
      {"every-length", "lines of 0 to 9,999 characters, a title of 1 MB, lines of 40,000",
       EveryLength, kAbsent, kHidden, kPresent},
      {"last-record", "a stream to the last byte of record 32767, entries at the file's end",
       ToTheLastRecord, kAbsent, kHidden, kPresent},
      {"shifted", "entries beginning anywhere in one stream of 62 MB", Shifted, kAbsent, kHidden,
       kPresent},
      {"shifted-long-lines", "entries beginning anywhere in 218 lines of 270,000 characters",
       ShiftedLongLines, kAbsent, kHidden, kPresent},
      {"distinct-readings", "77 readings of one line of 61 MB that no state of theirs joins",
       DistinctReadings, kAbsent, kHidden, kPresent},
  };
  return databases;
}

const ScaleDatabase* FindScaleDatabase(const std::string& name) {
  for (const ScaleDatabase& database : ScaleDatabases()) {
    if (name == database.name) return &database;
  }
  return nullptr;
}

std::string ScaleTestName(const ScaleDatabase& database) {
  std::string name = database.name;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}
