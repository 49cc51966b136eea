#include "ovrin-db/decompiler.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "database/database_format.h"
#include "database/help_types.h"
#include "display/cp866.h"
#include "ovrin-db/commands.h"
#include "ovrin-db/database_scan.h"
#include "ovrin-db/source_format.h"
#include "ovrin-db/text_codes.h"
#include "ovrin-db/tool_files.h"

namespace {

// A reference as the reader shows it: the column is the one on the screen line.
struct ShownLink {
  int target = 0;
  int length = 0;
  int column = 1;
};

// One line as the reader shows it, with what the stream said of it.
struct ShownLine {
  const Byte* text = nullptr;  // 78 characters, in the decoded text
  std::vector<ShownLink> links;
  bool stored_centred = false;
};

// A line laid out as the reader shows it, from a parsed source line.
struct LaidOutLine {
  Byte text[kLineWidth];
  std::vector<ShownLink> links;
};

// A line as it is to be stored: its text (positions are stored columns) and references.
struct StoredLine {
  std::string text;
  bool centred = false;
  std::vector<ShownLink> links;  // columns in text, in the order the reader is to list them
};

// What the decompiling of one subsection after another reuses: no line allocates anew.
struct DecompileRoom {
  TextBuffer text;
  LinkTable links;
  std::vector<ShownLine> main;
  std::vector<ShownLine> block;
  StoredLine plain;
  StoredLine centred;
  std::vector<int> ends;
  std::string line;  // a source line written
  // The check of a written line.
  SourceLine parsed;
  DiagnosticList diagnostics;
  TextLineRoom parser;
  LaidOutLine shown;
};

// Characters of a shown line up to its last that is not a blank; 0 for a blank line.
int ShownLength(const Byte* text) {
  int last = kLineWidth;
  while (last > 0 && text[last - 1] == ' ')
    --last;
  return last;
}

std::string TrimRight(const std::string& text) {
  std::size_t last = text.find_last_not_of(' ');
  return text.substr(0, last == std::string::npos ? 0 : last + 1);
}

// The subsections written with text: references to them use their names.
using Named = std::vector<bool>;

void AppendNumber(std::string& out, int number) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

void AppendTarget(std::string& out, const Named& named, int target) {
  if (target >= 1 && target < static_cast<int>(named.size()) && named[target]) {
    if (target == 1) {
      out += "main";
    } else {
      out += 's';
      AppendNumber(out, target);
    }
    return;
  }
  out += target >= 0 && target <= kMaxSubsections ? "#" : "#!";
  AppendNumber(out, target);
}

// The number a written target names.
int TargetNumber(const SourceLink& link) {
  if (link.name.empty()) return link.number;
  if (link.name == "main") return 1;
  return static_cast<int>(std::strtol(link.name.c_str() + 1, nullptr, 10));
}

// Characters of a line's text, with the brackets doubled.
void AppendText(std::string& out, const char* text, int count) {
  const char* end = text + count;
  while (text < end) {
    const char* bracket = text;
    while (bracket < end && *bracket != '[' && *bracket != ']')
      ++bracket;
    AppendCp866ToSource(out, text, static_cast<std::size_t>(bracket - text));
    if (bracket == end) break;
    out.append(2, *bracket);
    text = bracket + 1;
  }
}

// The bytes a source line gives back as they are, with no report: written as one character
// that the parser stores as this byte, no bracket, no code of the stream (00h, which a source
// writes as kSourceNul, is left to the parser).
constexpr auto kStandsForItself = [] {
  std::array<bool, 256> table{};
  for (int byte = 1; byte < 256; ++byte) {
    const auto b = static_cast<Byte>(byte);
    table[byte] = b != '[' && b != ']' && kCp866ToUnicode[b] != U'\t' && !ReadsAsCode(b) &&
                  UnicodeToCp866(kCp866ToUnicode[b]) == byte;
  }
  return table;
}();

// Whether the source line RenderLine writes for a plain line shows as the line without a parse:
// each character stands for itself, the first is no line mark, and every reference covers text
// of its own (or none, before the next character), after the one before it and with a length its
// brackets give, so that the parser finds each reference where it was and nothing to report.
// Every other line is parsed.
bool ShowsAsWritten(const StoredLine& line) {
  const std::string& text = line.text;
  const int width = static_cast<int>(text.size());
  if (line.centred || (width > 0 && (text[width - 1] == ' ' || IsLineMark(text[0])))) {
    return false;
  }
  for (char c : text) {
    if (!kStandsForItself[static_cast<Byte>(c)]) return false;
  }
  int covered = 0;  // the last column of the references before
  for (const ShownLink& link : line.links) {
    const int end = link.column + link.length - 1;  // column - 1 for an empty one
    if (link.column <= covered || link.length < 0 || link.length > INT8_MAX || end > width) {
      return false;
    }
    covered = end;
  }
  return true;
}

// The source line for a stored line into out: each reference's brackets hold the characters of
// its chain up to where the next reference begins; a length the brackets do not give is stated.
void RenderLine(const StoredLine& line, const Named& named, DecompileRoom& room, std::string& out) {
  const std::string& text = line.text;
  const int width = static_cast<int>(text.size());
  const std::vector<ShownLink>& links = line.links;
  // Blanks at the line's end are no text to put in brackets: such a chain states its length.
  const int last = static_cast<int>(text.find_last_not_of(' ') + 1);
  std::vector<int>& ends = room.ends;
  ends.resize(links.size());
  for (std::size_t i = 0; i < links.size(); ++i) {
    int end = std::min(links[i].column + links[i].length - 1, last);
    if (i + 1 < links.size()) end = std::min(end, links[i + 1].column - 1);
    ends[i] = std::max(end, links[i].column - 1);
  }
  auto close = [&](std::size_t i) {
    out += "](";
    AppendTarget(out, named, links[i].target);
    if (ends[i] - links[i].column + 1 != links[i].length) {
      out += " =";
      AppendNumber(out, links[i].length);
    }
    out += ')';
  };
  out.clear();
  if (line.centred) out += "@centre ";
  std::size_t next = 0;
  int open = -1;
  int column = 1;
  while (column <= width + 1) {
    if (open >= 0 && ends[open] == column - 1) {
      close(open);
      open = -1;
    }
    while (next < links.size() && links[next].column == column) {
      out += '[';
      if (ends[next] < column) {
        close(next);
      } else {
        open = static_cast<int>(next);
      }
      ++next;
    }
    if (column > width) break;
    // Up to the next column where a bracket may go: the next reference's, or an open one's end
    // (a reference whose column is passed is never opened, one whose end is passed never closed).
    int stop = width + 1;
    if (next < links.size() && links[next].column > column)
      stop = std::min(stop, links[next].column);
    if (open >= 0 && ends[open] + 1 > column) stop = std::min(stop, ends[open] + 1);
    AppendText(out, text.data() + column - 1, stop - column);
    column = stop;
  }
  if (!line.centred && !out.empty() && (out[0] == '@' || out[0] == '#')) out.insert(0, "@text ");
}

// How the reader shows a parsed line once the writer has stored it: the layout of the decoder.
bool ShowParsed(const SourceLine& parsed, LaidOutLine& shown) {
  const std::string& text = parsed.text;
  const int width = static_cast<int>(text.size());
  if (width > kLineWidth) return false;
  std::memset(shown.text, ' ', kLineWidth);
  int shift = 0;
  if (parsed.centred) {
    std::size_t first = text.find_first_not_of(' ');
    if (first != std::string::npos) {
      int last = static_cast<int>(text.find_last_not_of(' '));
      int n = last - static_cast<int>(first) + 1;
      int start = (77 - n) / 2 + 1;
      std::memcpy(shown.text + start - 1, text.data() + first, static_cast<std::size_t>(n));
      shift = start - static_cast<int>(first + 1);
    }
  } else {
    std::memcpy(shown.text, text.data(), static_cast<std::size_t>(width));
  }
  shown.links.clear();
  for (const SourceLink& link : parsed.links) {
    if (link.column < 1 || link.column > width + 1) return false;
    int length = static_cast<std::int8_t>(link.length & 0xFF);
    shown.links.push_back(
        {TargetNumber(link), std::max(0, length), std::max(1, link.column + shift)});
  }
  return true;
}

bool SameShown(const LaidOutLine& a, const ShownLine& b) {
  if (std::memcmp(a.text, b.text, kLineWidth) != 0 || a.links.size() != b.links.size()) {
    return false;
  }
  for (std::size_t k = 0; k < a.links.size(); ++k) {
    const ShownLink& x = a.links[k];
    const ShownLink& y = b.links[k];
    if (x.target != y.target || x.length != y.length || x.column != y.column) return false;
  }
  return true;
}

// Whether source line, parsed as a line of a section and built, shows as wanted.
bool ShowsAs(const std::string& source_line, const ShownLine& wanted, DecompileRoom& room) {
  room.diagnostics.clear();
  if (!ParseTextLine(source_line, room.parsed, room.diagnostics, room.parser)) return false;
  if (!room.diagnostics.empty()) return false;
  return ShowParsed(room.parsed, room.shown) && SameShown(room.shown, wanted);
}

// The line stored as it shows: text and references at their columns.
void PlainForm(const ShownLine& line, StoredLine& stored) {
  int size = ShownLength(line.text);
  for (const ShownLink& link : line.links)
    size = std::max(size, std::min(link.column - 1, kLineWidth));
  stored.text.assign(reinterpret_cast<const char*>(line.text), static_cast<std::size_t>(size));
  stored.centred = false;
  stored.links = line.links;
}

// The line stored centred, so that centring puts it where it shows: the text's first column and
// each reference keep their distance; a reference shown in column 1 may lie further left.
bool CentredForm(const ShownLine& line, StoredLine& stored) {
  const int shown = ShownLength(line.text);
  if (shown == 0) {
    // Nothing to centre: the references stay where they are.
    PlainForm(line, stored);
    stored.centred = true;
    return true;
  }
  int first = 0;
  while (line.text[first] == ' ')
    ++first;
  const int a = first + 1;
  const int n = shown + 1 - a;
  if (a != (77 - n) / 2 + 1) return false;
  int lowest = 0;  // of the relative columns, the text's first at 0
  stored.links = line.links;
  for (ShownLink& link : stored.links) {
    link.column = link.column > 1 ? link.column - a : 1 - a;
    lowest = std::min(lowest, link.column);
  }
  stored.centred = true;
  stored.text.assign(static_cast<std::size_t>(-lowest), ' ');
  stored.text.append(reinterpret_cast<const char*>(line.text) + a - 1, static_cast<std::size_t>(n));
  for (ShownLink& link : stored.links) {
    link.column = link.column - lowest + 1;
    if (static_cast<int>(stored.text.size()) < link.column - 1) {
      stored.text.resize(link.column - 1, ' ');
    }
  }
  return static_cast<int>(stored.text.size()) <= kLineWidth;
}

// The source line that shows as line into room.line; false if none does (room.line then holds
// the plain form).
bool WriteShownLine(const ShownLine& line, const Named& named, DecompileRoom& room) {
  std::string& out = room.line;
  if (line.stored_centred && CentredForm(line, room.centred)) {
    RenderLine(room.centred, named, room, out);
    if (ShowsAs(out, line, room)) return true;
  }
  PlainForm(line, room.plain);
  RenderLine(room.plain, named, room, out);
  if (ShowsAsWritten(room.plain) || ShowsAs(out, line, room)) return true;
  if (!line.stored_centred && CentredForm(line, room.centred)) {
    RenderLine(room.centred, named, room, out);
    if (ShowsAs(out, line, room)) return true;
    RenderLine(room.plain, named, room, out);
  }
  return false;
}

// The lines of one part (main text or block), empty ones at its end kept with @text.
void WritePart(const std::vector<ShownLine>& lines, const Named& named, const std::string& file,
               int number, int first_line, std::string& source, DiagnosticList& problems,
               DecompileRoom& room) {
  int empty = 0;  // empty lines not yet written: they need @text if no text follows
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!WriteShownLine(lines[i], named, room)) {
      ReportInDatabase(
          problems, file, number, Severity::kWarning,
          "line " + std::to_string(first_line + static_cast<int>(i)) +
              " cannot be written in a source as it shows; written as near as the format goes");
    }
    if (room.line.empty()) {
      ++empty;
      continue;
    }
    source.append(static_cast<std::size_t>(empty), '\n');
    empty = 0;
    source += room.line;
    source += '\n';
  }
  for (; empty > 0; --empty)
    source += "@text\n";
}

// Decodes subsection s and writes it as a section.
void WriteSubsection(const ScannedSubsection& s, const Named& named, const std::string& file,
                     std::string& source, DiagnosticList& problems, DecompileRoom& room) {
  TextBuffer* text = &room.text;
  LinkTable* links = &room.links;
  DecodeScannedSubsection(s, *text, *links);
  // Which shown lines are the block's: the decoder's layout over the lines the stream ended.
  const int count = text->count;
  const int main_lines = std::min(kMaxLines, s.main_lines);
  const int block_lines = std::min(kMaxBlockLines, s.block_lines);
  int separator = 0;
  if (block_lines > 0 && FilledMainLines(main_lines, block_lines) + 1 <= kMaxLines) {
    separator = FilledMainLines(main_lines, block_lines) + 1;
  }
  const int main_shown = separator > 0 ? main_lines : count;
  std::vector<ShownLine>& main = room.main;
  std::vector<ShownLine>& block = room.block;
  main.resize(static_cast<std::size_t>(main_shown));
  block.resize(static_cast<std::size_t>(separator > 0 ? count - separator : 0));
  for (ShownLine& line : main)
    line.links.clear();
  for (ShownLine& line : block)
    line.links.clear();
  for (int k = 1; k <= count; ++k) {
    ShownLine* line = nullptr;
    if (k <= main_shown) {
      line = &main[k - 1];
      line->stored_centred = k <= main_lines && s.main_centred[k - 1];
    } else if (separator > 0 && k > separator) {
      line = &block[k - separator - 1];
      line->stored_centred = s.block_centred[k - separator - 1];
    }
    if (line != nullptr) line->text = text->lines[k];
  }
  int last_line = 0;
  for (int k = 1; k <= links->count; ++k) {
    const LinkEntry& entry = links->entries[k];
    ShownLink link{entry.target, entry.length, entry.column};
    if (entry.line < last_line) {
      ReportInDatabase(
          problems, file, s.number, Severity::kWarning,
          "reference " + std::to_string(k) +
              " comes after one of a later line; a source lists references line by line");
    }
    last_line = std::max<int>(last_line, entry.line);
    if (entry.line >= 1 && entry.line <= main_shown) {
      main[entry.line - 1].links.push_back(link);
    } else if (separator > 0 && entry.line > separator && entry.line <= count) {
      block[entry.line - separator - 1].links.push_back(link);
    } else {
      ReportInDatabase(problems, file, s.number, Severity::kWarning,
                       "reference " + std::to_string(k) + " lies on line " +
                           std::to_string(entry.line) + ", which a source cannot give references");
    }
  }
  source += "\n@section ";
  source += GeneratedName(s.number);
  source += " #";
  AppendNumber(source, s.number);
  const std::string title = TrimRight(std::string(text->title, text->title + kLineWidth));
  if (!title.empty()) {
    source += ": ";
    AppendCp866ToSource(source, title.data(), title.size());
  }
  source += '\n';
  WritePart(main, named, file, s.number, 1, source, problems, room);
  if (separator > 0) {
    source += "@extra\n";
    WritePart(block, named, file, s.number, separator + 1, source, problems, room);
  }
}

}  // namespace

std::string GeneratedName(int number) {
  return number == 1 ? "main" : "s" + std::to_string(number);
}

int DecompileDatabaseFile(const std::string& file, std::string& source, DiagnosticList& problems) {
  std::ostringstream out;
  const int status = DecompileDatabaseFile(file, out, problems);
  source = out.str();
  return status;
}

int DecompileDatabaseFile(const std::string& file, std::ostream& source, DiagnosticList& problems) {
  std::string reason;
  DatabaseBytes in;
  in.fd = OpenDatabaseInput(file, in.size, reason);
  if (in.fd < 0) {
    ReportInDatabase(problems, file, 0, Severity::kError, "cannot read the database: " + reason);
    return kExitUsage;
  }
  ScannedDatabase database;
  DiagnosticList scan;
  const bool readable = ScanDatabase(file, in, database, scan);
  close(in.fd);
  if (!readable) {
    for (const Diagnostic& d : scan) {
      if (d.severity == Severity::kError) problems.push_back(d);
    }
    return kExitFailed;
  }
  if (!OpenScannedDatabase(file, reason)) {
    ReportInDatabase(problems, file, 0, Severity::kError, "cannot open the database: " + reason);
    return kExitUsage;
  }
  if (database.count > kMaxSubsections) {
    ReportInDatabase(
        problems, file, 0, Severity::kWarning,
        "subsection count " + std::to_string(database.count) +
            " is more than 4096; the reader reads 4096 entries, and so does the source");
  }
  Named named(database.entries + 1, false);
  for (int k = 1; k <= database.entries; ++k) {
    const ScannedSubsection& s = database.subsections[k];
    named[k] = s.readable;
    if (!s.has_text || s.readable) continue;
    std::string why = "damaged";
    for (const Diagnostic& d : scan) {
      if (d.subsection == k && d.severity == Severity::kError) {
        why = d.message;
        break;
      }
    }
    ReportInDatabase(problems, file, k, Severity::kWarning,
                     "the reader cannot show it (" + why + "); written without text");
  }
  if (!named[1]) {
    ReportInDatabase(
        problems, file, 1, Severity::kWarning,
        "the main menu has no text the reader can show; the source needs one to build");
  }
  std::string title = TrimRight(database.title);
  source << "# Decompiled from " << EscapeNonPrinting(file) << "\n";
  // Always a @database line, which an empty title needs too: without it build warns.
  source << "@database" << (title.empty() ? "" : " " + Cp866ToSource(title)) << "\n";
  int highest = 1;
  if (!named[1]) source << "\n@empty main #1\n";
  // One section at a time: the source as a whole is never held.
  std::string section;
  auto room = std::make_unique<DecompileRoom>();
  for (int k = 1; k <= database.entries; ++k) {
    if (!named[k]) continue;
    highest = k;
    section.clear();
    WriteSubsection(database.subsections[k], named, file, section, problems, *room);
    source << section;
  }
  if (database.entries > highest) {
    source << "\n@empty #" << database.entries << "\n";
  }
  return kExitOk;
}
