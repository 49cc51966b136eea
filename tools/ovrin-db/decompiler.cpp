#include "ovrin-db/decompiler.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <vector>

#include "database/database_format.h"
#include "database/help_types.h"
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
  std::string text;  // 78 characters
  std::vector<ShownLink> links;
  bool stored_centred = false;
};

// A line as it is to be stored: its text (positions are stored columns) and references.
struct StoredLine {
  std::string text;
  bool centred = false;
  std::vector<ShownLink> links;  // columns in text, in the order the reader is to list them
};

std::string TrimRight(const std::string& text) {
  std::size_t last = text.find_last_not_of(' ');
  return text.substr(0, last == std::string::npos ? 0 : last + 1);
}

// The subsections written with text: references to them use their names.
using Named = std::vector<bool>;

std::string TargetText(const Named& named, int target) {
  if (target >= 1 && target < static_cast<int>(named.size()) && named[target]) {
    return GeneratedName(target);
  }
  if (target >= 0 && target <= kMaxSubsections) return "#" + std::to_string(target);
  return "#!" + std::to_string(target);
}

// The number a written target names.
int TargetNumber(const SourceLink& link) {
  if (link.name.empty()) return link.number;
  if (link.name == "main") return 1;
  return std::stoi(link.name.substr(1));
}

// One character of a line's text, with the brackets doubled.
void AppendTextByte(std::string& out, char byte) {
  if (byte == '[' || byte == ']') out += byte;
  out += Cp866ByteToSource(static_cast<unsigned char>(byte));
}

// The source line for a stored line: each reference's brackets hold the characters of its chain
// up to where the next reference begins; a length the brackets do not give is stated.
std::string RenderLine(const StoredLine& line, const Named& named) {
  const std::string& text = line.text;
  const int width = static_cast<int>(text.size());
  const std::vector<ShownLink>& links = line.links;
  // Blanks at the line's end are no text to put in brackets: such a chain states its length.
  const int last = static_cast<int>(text.find_last_not_of(' ') + 1);
  std::vector<int> ends(links.size());
  for (std::size_t i = 0; i < links.size(); ++i) {
    int end = std::min(links[i].column + links[i].length - 1, last);
    if (i + 1 < links.size()) end = std::min(end, links[i + 1].column - 1);
    ends[i] = std::max(end, links[i].column - 1);
  }
  auto close = [&](std::size_t i) {
    std::string out = "](" + TargetText(named, links[i].target);
    if (ends[i] - links[i].column + 1 != links[i].length) {
      out += " =" + std::to_string(links[i].length);
    }
    return out + ")";
  };
  std::string body;
  std::size_t next = 0;
  int open = -1;
  for (int column = 1; column <= width + 1; ++column) {
    if (open >= 0 && ends[open] == column - 1) {
      body += close(open);
      open = -1;
    }
    while (next < links.size() && links[next].column == column) {
      body += "[";
      if (ends[next] < column) {
        body += close(next);
      } else {
        open = static_cast<int>(next);
      }
      ++next;
    }
    if (column <= width) AppendTextByte(body, text[column - 1]);
  }
  if (line.centred) return "@centre " + body;
  if (!body.empty() && (body[0] == '@' || body[0] == '#')) return "@text " + body;
  return body;
}

// How the reader shows a parsed line once the writer has stored it: the layout of the decoder.
bool ShowParsed(const SourceLine& parsed, ShownLine& shown) {
  const std::string& text = parsed.text;
  const int width = static_cast<int>(text.size());
  if (width > kLineWidth) return false;
  shown.text.assign(kLineWidth, ' ');
  int shift = 0;
  if (parsed.centred) {
    std::size_t first = text.find_first_not_of(' ');
    if (first != std::string::npos) {
      int last = static_cast<int>(text.find_last_not_of(' '));
      int n = last - static_cast<int>(first) + 1;
      int start = (77 - n) / 2 + 1;
      shown.text.replace(start - 1, n, text, first, n);
      shift = start - static_cast<int>(first + 1);
    }
  } else {
    shown.text.replace(0, width, text);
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

bool SameShown(const ShownLine& a, const ShownLine& b) {
  if (a.text != b.text || a.links.size() != b.links.size()) return false;
  for (std::size_t k = 0; k < a.links.size(); ++k) {
    const ShownLink& x = a.links[k];
    const ShownLink& y = b.links[k];
    if (x.target != y.target || x.length != y.length || x.column != y.column) return false;
  }
  return true;
}

// Whether source line, parsed and built, shows as wanted.
bool ShowsAs(const std::string& source_line, const ShownLine& wanted) {
  SourceDatabase parsed;
  DiagnosticList diagnostics;
  // The line after it keeps an empty line from being dropped as the subsection's end.
  ParseSource("", 0, "@section v\n" + source_line + "\n@text x\n", parsed, diagnostics);
  if (!diagnostics.empty() || parsed.subsections.size() != 1) return false;
  const std::vector<SourceLine>& lines = parsed.subsections[0].lines;
  if (lines.size() != 2) return false;
  ShownLine shown;
  return ShowParsed(lines[0], shown) && SameShown(shown, wanted);
}

// The line stored as it shows: text and references at their columns.
StoredLine PlainForm(const ShownLine& line) {
  StoredLine stored;
  stored.text = TrimRight(line.text);
  stored.links = line.links;
  for (const ShownLink& link : line.links) {
    int needed = link.column - 1;
    if (static_cast<int>(stored.text.size()) < needed) stored.text = line.text.substr(0, needed);
  }
  return stored;
}

// The line stored centred, so that centring puts it where it shows: the text's first column and
// each reference keep their distance; a reference shown in column 1 may lie further left.
bool CentredForm(const ShownLine& line, StoredLine& stored) {
  std::size_t first = line.text.find_first_not_of(' ');
  if (first == std::string::npos) {
    // Nothing to centre: the references stay where they are.
    stored = PlainForm(line);
    stored.centred = true;
    return true;
  }
  const int a = static_cast<int>(first) + 1;
  const int n = static_cast<int>(line.text.find_last_not_of(' ')) + 2 - a;
  if (a != (77 - n) / 2 + 1) return false;
  int lowest = 0;  // of the relative columns, the text's first at 0
  std::vector<int> relative;
  for (const ShownLink& link : line.links) {
    relative.push_back(link.column > 1 ? link.column - a : 1 - a);
    lowest = std::min(lowest, relative.back());
  }
  stored = StoredLine{};
  stored.centred = true;
  stored.text.assign(-lowest, ' ');
  stored.text += line.text.substr(a - 1, n);
  for (std::size_t k = 0; k < line.links.size(); ++k) {
    ShownLink link = line.links[k];
    link.column = relative[k] - lowest + 1;
    if (static_cast<int>(stored.text.size()) < link.column - 1) {
      stored.text.resize(link.column - 1, ' ');
    }
    stored.links.push_back(link);
  }
  return static_cast<int>(stored.text.size()) <= kLineWidth;
}

// The source line that shows as line; false if none does (line then holds the plain form).
bool WriteShownLine(const ShownLine& line, const Named& named, std::string& out) {
  StoredLine plain = PlainForm(line);
  StoredLine centred;
  bool can_centre = CentredForm(line, centred);
  std::vector<const StoredLine*> forms;
  if (line.stored_centred && can_centre) forms.push_back(&centred);
  forms.push_back(&plain);
  if (!line.stored_centred && can_centre) forms.push_back(&centred);
  for (const StoredLine* form : forms) {
    out = RenderLine(*form, named);
    if (ShowsAs(out, line)) return true;
  }
  out = RenderLine(plain, named);
  return false;
}

// The lines of one part (main text or block), empty ones at its end kept with @text.
void WritePart(const std::vector<ShownLine>& lines, const Named& named, const std::string& file,
               int number, int first_line, std::string& source, DiagnosticList& problems) {
  std::vector<std::string> out(lines.size());
  std::size_t last_text = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!WriteShownLine(lines[i], named, out[i])) {
      ReportInDatabase(
          problems, file, number, Severity::kWarning,
          "line " + std::to_string(first_line + static_cast<int>(i)) +
              " cannot be written in a source as it shows; written as near as the format goes");
    }
    if (!out[i].empty()) last_text = i + 1;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    source += (out[i].empty() && i >= last_text ? "@text" : out[i]) + "\n";
  }
}

// Decodes subsection s and writes it as a section.
void WriteSubsection(const ScannedSubsection& s, const Named& named, const std::string& file,
                     std::string& source, DiagnosticList& problems) {
  auto text = std::make_unique<TextBuffer>();
  auto links = std::make_unique<LinkTable>();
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
  std::vector<ShownLine> main(main_shown);
  std::vector<ShownLine> block(separator > 0 ? count - separator : 0);
  for (int k = 1; k <= count; ++k) {
    ShownLine* line = nullptr;
    if (k <= main_shown) {
      line = &main[k - 1];
      line->stored_centred = k <= main_lines && s.main_centred[k - 1];
    } else if (separator > 0 && k > separator) {
      line = &block[k - separator - 1];
      line->stored_centred = s.block_centred[k - separator - 1];
    }
    if (line != nullptr) line->text.assign(text->lines[k], text->lines[k] + kLineWidth);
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
  source += "\n@section " + GeneratedName(s.number) + " #" + std::to_string(s.number);
  std::string title = TrimRight(std::string(text->title, text->title + kLineWidth));
  if (!title.empty()) source += ": " + Cp866ToSource(title);
  source += "\n";
  WritePart(main, named, file, s.number, 1, source, problems);
  if (separator > 0) {
    source += "@extra\n";
    WritePart(block, named, file, s.number, separator + 1, source, problems);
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
  for (int k = 1; k <= database.entries; ++k) {
    if (!named[k]) continue;
    highest = k;
    section.clear();
    WriteSubsection(database.subsections[k], named, file, section, problems);
    source << section;
  }
  if (database.entries > highest) {
    source << "\n@empty #" << database.entries << "\n";
  }
  return kExitOk;
}
