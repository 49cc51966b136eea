#include "ovrin-db/source_search.h"

#include <algorithm>

#include "ovrin-db/database_text.h"
#include "ovrin-db/source_hints.h"
#include "ovrin-db/text_codes.h"

namespace {

// The sources of one command, read and parsed, with where each of their lines starts.
struct ReadSourceSet {
  std::vector<std::string> texts;
  std::vector<std::vector<std::size_t>> line_starts;  // per file, [k] for line k + 1
  SourceDatabase database;
  DiagnosticList diagnostics;
  bool all_read = true;
};

// Reads and parses every file (numbered and resolved when compile); a file that cannot be read
// or is no UTF-8 is reported on err and leaves all_read false.
void ReadSet(const char* command, const std::vector<std::string>& files, bool compile,
             ReadSourceSet& set, std::ostream& err) {
  std::vector<SourceText> sources = ReadSources(files, set.texts);
  SourceOptions options;
  options.keep_columns = true;
  for (std::size_t k = 0; k < sources.size(); ++k) {
    std::vector<std::size_t>& starts = set.line_starts.emplace_back();
    if (sources[k].text == nullptr) {
      err << "ovrin-db " << command << ": cannot read " << EscapeNonPrinting(files[k]) << ": "
          << sources[k].reason << '\n';
      set.all_read = false;
      continue;
    }
    const std::string& text = *sources[k].text;
    starts.push_back(text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0);
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
      starts.push_back(at + 1);
    DiagnosticList diagnostics;
    if (!ParseSource(files[k], static_cast<int>(k), text, set.database, diagnostics, options)) {
      PrintDiagnostics(diagnostics, err);
      set.all_read = false;
    }
    set.diagnostics.insert(set.diagnostics.end(), diagnostics.begin(), diagnostics.end());
  }
  if (compile && set.all_read) {
    WriterDatabase unused;
    CompileDatabase(set.database, unused, set.diagnostics);
    SortByPlace(set.diagnostics);
  }
}

// "FILE:LINE:COL: " and the source line as written, control characters escaped.
void PrintSourcePlace(const ReadSourceSet& set, const SourcePlace& place, int column,
                      std::ostream& out) {
  const std::string& text = set.texts[static_cast<std::size_t>(place.order)];
  const std::vector<std::size_t>& starts = set.line_starts[static_cast<std::size_t>(place.order)];
  std::string line;
  if (place.line >= 1 && static_cast<std::size_t>(place.line) <= starts.size()) {
    const std::size_t from = starts[static_cast<std::size_t>(place.line) - 1];
    std::size_t to = text.find('\n', from);
    if (to == std::string::npos) to = text.size();
    if (to > from && text[to - 1] == '\r') --to;
    line = text.substr(from, to - from);
  }
  out << EscapeNonPrinting(place.file) << ':' << place.line << ':' << column << ": "
      << EscapeNonPrinting(line) << '\n';
}

// The starts (0-based) of the matches of pattern in text, none overlapping.
std::vector<std::size_t> FindMatches(const std::string& text, const std::string& pattern,
                                     bool ignore_case) {
  std::vector<std::size_t> found;
  for (std::size_t at = 0; at + pattern.size() <= text.size();) {
    std::size_t k = 0;
    while (k < pattern.size()) {
      Byte c = static_cast<Byte>(text[at + k]);
      if (ignore_case) c = SmallLetter(c);
      if (c != static_cast<Byte>(pattern[k])) break;
      ++k;
    }
    if (k == pattern.size()) {
      found.push_back(at);
      at += pattern.size();
    } else {
      ++at;
    }
  }
  return found;
}

}  // namespace

bool IsSourceFileName(const std::string& file) {
  return file.size() > 4 && file.compare(file.size() - 4, 4, ".ovh") == 0;
}

bool NamesSources(const std::vector<std::string>& operands, std::size_t count) {
  if (count == 0 || count > operands.size()) return false;
  return std::all_of(operands.begin(), operands.begin() + static_cast<long>(count),
                     IsSourceFileName);
}

int SearchSources(const std::vector<std::string>& files, const std::string& pattern,
                  bool ignore_case, bool count, std::ostream& out, std::ostream& err) {
  ReadSourceSet set;
  ReadSet("search", files, false, set, err);
  bool found = false;
  for (const SourceSubsection& subsection : set.database.subsections) {
    int matches = 0;
    // The title, then the lines, as the reader's text search goes through a subsection.
    SourcePlace declaration = subsection.place;
    for (std::size_t at : FindMatches(subsection.title, pattern, ignore_case)) {
      ++matches;
      if (!count) PrintSourcePlace(set, declaration, subsection.title_columns[at], out);
    }
    for (const SourceLine& line : subsection.lines) {
      for (std::size_t at : FindMatches(line.text, pattern, ignore_case)) {
        ++matches;
        if (!count) PrintSourcePlace(set, line.place, line.columns[at], out);
      }
    }
    if (count && matches > 0) {
      out << EscapeNonPrinting(declaration.file) << ':' << declaration.line << ':' << matches
          << '\n';
    }
    found = found || matches > 0;
  }
  if (!set.all_read) return kListingError;
  return found ? kExitOk : kExitFailed;
}

int ListSourceRefs(const std::vector<std::string>& files, const std::string& target,
                   std::ostream& out, std::ostream& err) {
  ReadSourceSet set;
  ReadSet("refs", files, true, set, err);
  // A name first: a section may well be named with digits.
  std::vector<std::string> names;
  int number = -1;
  bool named = false;
  for (const SourceSubsection& subsection : set.database.subsections) {
    if (subsection.name.empty()) continue;
    names.push_back(subsection.name);
    if (subsection.name == target) {
      named = true;
      number = subsection.number > 0 ? subsection.number : -1;
    }
  }
  if (!named) number = SubsectionNumberOf(target);
  if (!named && number == 0) {
    if (!set.all_read) return kListingError;
    const std::string nearest = NearestWord(target, names);
    err << "ovrin-db refs: no section is named '" << EscapeNonPrinting(target)
        << "', and it is no subsection number (1 to 4096)"
        << (nearest.empty() ? "" : "; did you mean '" + nearest + "'?") << '\n';
    return kListingError;
  }
  bool found = false;
  for (const SourceSubsection& subsection : set.database.subsections) {
    for (const SourceLine& line : subsection.lines) {
      for (const SourceLink& link : line.links) {
        if (!(named && link.name == target) && link.number != number) continue;
        PrintSourcePlace(set, link.place, link.place.column, out);
        found = true;
      }
    }
  }
  if (!set.all_read) return kListingError;
  return found ? kExitOk : kExitFailed;
}

int ListSourceNames(const std::vector<std::string>& files, std::ostream& out, std::ostream& err) {
  ReadSourceSet set;
  ReadSet("names", files, true, set, err);
  if (!set.all_read) return kExitUsage;
  if (HasErrors(set.diagnostics)) {
    PrintDiagnostics(set.diagnostics, err);
    return kExitFailed;
  }
  std::vector<const SourceSubsection*> sorted;
  for (const SourceSubsection& subsection : set.database.subsections)
    sorted.push_back(&subsection);
  std::stable_sort(
      sorted.begin(), sorted.end(),
      [](const SourceSubsection* a, const SourceSubsection* b) { return a->number < b->number; });
  for (const SourceSubsection* subsection : sorted) {
    out << subsection->number << '\t' << EscapeNonPrinting(subsection->name) << '\t'
        << EscapeNonPrinting(subsection->place.file) << ':' << subsection->place.line << '\t'
        << PrintableText(reinterpret_cast<const Byte*>(subsection->title.data()),
                         static_cast<int>(subsection->title.size()))
        << '\n';
  }
  return kExitOk;
}
