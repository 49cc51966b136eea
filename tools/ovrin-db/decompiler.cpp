#include "ovrin-db/decompiler.h"

#include <algorithm>

#include "database/help_types.h"
#include "ovrin-db/text_codes.h"

namespace {

std::string TrimRight(const std::string& text) {
  std::size_t last = text.find_last_not_of(' ');
  return text.substr(0, last == std::string::npos ? 0 : last + 1);
}

void Problem(DiagnosticList& problems, const std::string& file, int subsection,
             const std::string& message) {
  Diagnostic d;
  d.place.file = file;
  d.subsection = subsection;
  d.message = message;
  problems.push_back(d);
}

// One character of a line's text, with the brackets doubled.
void AppendTextByte(std::string& out, char byte) {
  if (byte == '[' || byte == ']') out += byte;
  out += Cp866ByteToSource(static_cast<unsigned char>(byte));
}

std::string TargetText(const ScannedDatabase& database, int target) {
  if (target >= 1 && target <= database.entries && database.subsections[target].has_text) {
    return GeneratedName(target);
  }
  return "#" + std::to_string(target);
}

// The source form of one stored line, or false if its references cannot be written.
bool WriteLine(const ScannedDatabase& database, const ScannedLine& line, std::string& out,
               std::string& why) {
  std::vector<ScannedLink> links = line.links;
  std::stable_sort(links.begin(), links.end(),
                   [](const ScannedLink& a, const ScannedLink& b) { return a.column < b.column; });
  std::string text = line.text;
  int covered_to = 0;
  for (const ScannedLink& link : links) {
    int length = std::max(link.length, 0);
    int end = link.column + length - 1;
    if (link.target < 0 || link.target > kMaxSubsections) {
      why = "reference to subsection " + std::to_string(link.target) +
            " cannot be written in a source";
      return false;
    }
    if (end > kLineWidth) {
      why = "reference runs past column 78";
      return false;
    }
    if (link.column <= covered_to) {
      why = "references overlap";
      return false;
    }
    covered_to = std::max(covered_to, end);
    if (static_cast<int>(text.size()) < end) text.resize(end, ' ');
  }
  std::string body;
  std::size_t next = 0;
  int open_end = -1;  // last column of the reference being written
  std::string open_target;
  const int width = static_cast<int>(text.size());
  for (int column = 1; column <= width + 1; ++column) {
    if (open_end == column - 1) {
      body += "](" + open_target + ")";
      open_end = -1;
    }
    while (next < links.size() && links[next].column == column) {
      const ScannedLink& link = links[next++];
      int length = std::max(link.length, 0);
      body += "[";
      if (length == 0) {
        body += "](" + TargetText(database, link.target) + ")";
      } else {
        open_end = column + length - 1;
        open_target = TargetText(database, link.target);
      }
    }
    if (column <= width) AppendTextByte(body, text[column - 1]);
  }
  if (line.centred) {
    out += "@centre " + body;
  } else if (!body.empty() && (body[0] == '@' || body[0] == '#')) {
    out += "@text " + body;
  } else {
    out += body;
  }
  return true;
}

}  // namespace

std::string GeneratedName(int number) {
  return number == 1 ? "main" : "s" + std::to_string(number);
}

bool DecompileDatabase(const std::string& file, const ScannedDatabase& database,
                       std::string& source, DiagnosticList& problems) {
  source.clear();
  std::string title = TrimRight(database.title);
  source += "# Decompiled from " + file + "\n";
  if (!title.empty()) source += "@database " + Cp866ToSource(title) + "\n";
  int highest = 0;
  for (int k = 1; k <= database.entries; ++k) {
    const ScannedSubsection& s = database.subsections[k];
    if (!s.has_text) continue;
    highest = k;
    source += "\n@section " + GeneratedName(k) + " #" + std::to_string(k);
    std::string subsection_title = TrimRight(s.title);
    if (!subsection_title.empty()) source += ": " + Cp866ToSource(subsection_title);
    source += "\n";
    for (int part = 0; part < 2; ++part) {
      std::vector<const ScannedLine*> lines;
      for (const ScannedLine& line : s.lines) {
        if (line.block == (part == 1)) lines.push_back(&line);
      }
      if (part == 1 && !lines.empty()) source += "@extra\n";
      // Empty lines at the end of a part would be taken for spacing between subsections.
      std::size_t last_text = 0;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i]->centred || !TrimRight(lines[i]->text).empty() || !lines[i]->links.empty()) {
          last_text = i + 1;
        }
      }
      for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string out;
        std::string why;
        if (!WriteLine(database, *lines[i], out, why)) {
          Problem(problems, file, k, why);
          continue;
        }
        if (out.empty() && i >= last_text) out = "@text";
        source += out + "\n";
      }
    }
  }
  if (database.count > highest) source += "\n@empty #" + std::to_string(database.count) + "\n";
  return problems.empty();
}
