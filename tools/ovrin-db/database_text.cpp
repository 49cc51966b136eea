/*
 * Turns decoded code page 866 text into terminal output, converts command-line patterns and
 * numbers the other way, and drives a listing over a whole database file. The listing scans the
 * file first, then opens it for the reader's decoder, and only then sweeps or decodes, since both
 * of those steps read the opened database. A caller's function receives each decoded subsection in
 * turn, and its answers are folded into a grep-like exit status.
 */
#include "ovrin-db/database_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

#include "database/database_file.h"
#include "database/database_format.h"
#include "display/cp866.h"
#include "ovrin-db/text_codes.h"
#include "search/text_sweep.h"

// The row is computed from the line counts, then accepted only if its bytes equal a freshly drawn
// separator, so a wrong guess gives 0 rather than a text line.
int SeparatorLine(const ScannedSubsection& subsection, const TextBuffer& text) {
  // The decoder keeps at most this many of each kind, and draws the separator after the
  // main lines padded to the first page.
  const int main_lines = std::min(subsection.main_lines, kMaxLines);
  const int block_lines = std::min(subsection.block_lines, kMaxBlockLines);
  if (block_lines == 0) return 0;
  int separator = FilledMainLines(main_lines, block_lines) + 1;
  if (separator > text.count) return 0;
  TextLine expected;
  std::memset(expected, kSeparatorRule, kLineWidth);
  std::memcpy(expected + kSeparatorColumn - 1, kSeparatorText.bytes, kSeparatorText.length);
  return std::memcmp(text.lines[separator], expected, kLineWidth) == 0 ? separator : 0;
}

// Small Cyrillic letters lie in two runs in this code page, hence two offsets: 8Fh becomes AFh,
// but 90h becomes E0h.
Byte SmallLetter(Byte c) {
  if (c >= 'A' && c <= 'Z') return static_cast<Byte>(c + ('a' - 'A'));
  if (c >= 0x80 && c <= 0x8F) return static_cast<Byte>(c + 0x20);  // А-П to а-п
  if (c >= 0x90 && c <= 0x9F) return static_cast<Byte>(c + 0x50);  // Р-Я to р-я
  if (c == 0xF0) return 0xF1;                                      // Ё to ё
  return c;
}

// On failure cp866 keeps the characters converted before the bad one, so use it only after true.
bool PatternToCp866(const std::string& utf8, std::string& cp866, std::string& problem) {
  cp866.clear();
  for (const DecodedCharacter& c : DecodeUtf8(utf8)) {
    if (!c.valid) {
      problem = "the pattern is not UTF-8 text";
      return false;
    }
    int byte = UnicodeToCp866(c.code);
    if (byte < 0) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c.code));
      std::string shown;
      AppendUtf8(shown, c.code);
      problem = "the pattern's character '" + shown + "' (" + code + ") is not in code page 866";
      return false;
    }
    cp866 += static_cast<char>(byte);
  }
  return true;
}

// Blanks are trimmed before escaping, and only 20h counts as one; a line of nothing but blanks
// gives an empty string.
std::string PrintableText(const Byte* text, int length) {
  while (length > 0 && text[length - 1] == ' ')
    --length;
  std::string out;
  for (int k = 0; k < length; ++k) {
    Byte c = text[k];
    if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    } else {
      AppendUtf8(out, kCp866ToUnicode[c]);
    }
  }
  return out;
}

std::string PlacePrefix(const std::string& file, int subsection, int line, int column) {
  return EscapeNonPrinting(file) + ":" + std::to_string(subsection) + ":" + std::to_string(line) +
         ":" + std::to_string(column) + ": ";
}

int SubsectionNumberOf(const std::string& text) {
  // Four characters are enough for 4096 and keep strtol far from overflow.
  if (text.empty() || text.size() > 4) return 0;
  char* end = nullptr;
  long number = std::strtol(text.c_str(), &end, 10);
  // strtol alone would accept " 12", "+12" and the front of "12a"; the digit test and the end test
  // reject these. Leading zeros pass, so "0012" is 12.
  if (*end != '\0' || text[0] < '0' || text[0] > '9') return 0;
  return number >= 1 && number <= kMaxSubsections ? static_cast<int>(number) : 0;
}

int ListShownSubsections(const std::string& command, const std::string& file, std::ostream& err,
                         const SubsectionLister& list, const std::string& sought) {
  ScannedDatabase database;
  // The scan's messages are held back here and reach err only if the scan fails.
  std::ostringstream reports;
  int errors = 0;
  if (ReadAndScanDatabase(command, file, false, database, errors, reports) != kExitOk) {
    err << reports.str();
    return kListingError;
  }
  std::string reason;
  if (!OpenScannedDatabase(file, reason)) {
    err << "ovrin-db " << command << ": cannot open " << EscapeNonPrinting(file) << ": " << reason
        << '\n';
    return kListingError;
  }
  int unreadable = 0;
  for (int k = 1; k <= database.entries; ++k) {
    const ScannedSubsection& s = database.subsections[k];
    // A subsection without text is no error and is passed over silently.
    if (!s.has_text || s.readable) continue;
    err << "ovrin-db " << command << ": " << EscapeNonPrinting(file) << ": subsection " << k
        << ": the stream is damaged, skipped\n";
    ++unreadable;
  }
  const bool swept = !sought.empty();
  if (swept) {
    auto buffer = std::make_unique<RecordBuffer>();
    auto directory = std::make_unique<SubsectionDirectory>();
    Byte title[kTitleWidth];
    ReadDirectory(*buffer, title, *directory);
    StartTextSweep(*directory, reinterpret_cast<const Byte*>(sought.data()),
                   static_cast<int>(sought.size()));
    // The sweep must run to its end before SweptHolds is asked below, and while directory and
    // sought still exist.
    while (StepTextSweep()) {
    }
  }
  // Both buffers are reused for every subsection, so a lister must copy whatever it wants to keep
  // after it returns.
  auto text = std::make_unique<TextBuffer>();
  auto links = std::make_unique<LinkTable>();
  bool found = false;
  for (int n = 1; n <= database.entries; ++n) {
    const ScannedSubsection& s = database.subsections[n];
    if (!s.readable || (swept && !SweptHolds(n))) continue;
    DecodeScannedSubsection(s, *text, *links);
    // The call to list stands first because || would otherwise skip it once something was found,
    // ending the output after the first hit.
    found = list(n, s, *text, *links) || found;
  }
  // Damage outranks matches: the status is 2 even if lines were listed.
  if (unreadable > 0) return kListingError;
  return found ? kExitOk : kExitFailed;
}
