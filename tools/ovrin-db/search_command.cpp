#include <algorithm>
#include <string>
#include <vector>

#include "ovrin-db/command_options.h"
#include "ovrin-db/commands.h"
#include "ovrin-db/database_scan.h"
#include "ovrin-db/database_text.h"
#include "ovrin-db/source_search.h"
#include "ovrin-db/text_codes.h"

namespace {

constexpr const char* kSearchHelp =
    "usage: ovrin-db search [-i] [-c] [--] FILE PATTERN\n"
    "       ovrin-db search [-i] [-c] [--] SOURCE... PATTERN\n"
    "\n"
    "Finds PATTERN in the text of every subsection of a help database as the\n"
    "reader decodes it: the title (line 0), every line, the lines of the\n"
    "additional-information block included (its separator line is not text).\n"
    "Every match is one line FILE:N:LINE:COL: TEXT, N the subsection, LINE and\n"
    "COL counted from 1 in the reader's 78 columns, TEXT the whole line in\n"
    "UTF-8 without its trailing blanks and with control codes as \\xNN.\n"
    "Matches do not overlap. PATTERN is matched as it is, blanks included; it\n"
    "must not be empty or only blanks, and every character of it must be in\n"
    "code page 866.\n"
    "\n"
    "On help sources (files ending in .ovh) the same text is searched, and every\n"
    "match is FILE:LINE:COL: TEXT, LINE and COL its place in the source (COL\n"
    "counting characters), TEXT the source line; with -c, FILE:LINE:COUNT for\n"
    "every section with a match, LINE that of its @section. There the pattern\n"
    "may also come first, as grep has it; for Vim's :grep PATTERN *.ovh:\n"
    "  set grepprg=ovrin-db\\ search grepformat=%f:%l:%v:%m\n"
    "\n"
    "  -i, --ignore-case  Latin and Cyrillic letters match without case\n"
    "  -c, --count        FILE:N:COUNT for every subsection with a match\n"
    "  -h, --help         this text\n"
    "\n"
    "Exit status: 0 something was found, 1 nothing was found, 2 an error (wrong\n"
    "arguments, a file that cannot be read, a damaged subsection skipped).\n";

constexpr option kOptions[] = {
    {"ignore-case", no_argument, nullptr, 'i'},
    {"count", no_argument, nullptr, 'c'},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

struct Search {
  std::string pattern;  // code page 866, small letters with ignore_case
  bool ignore_case = false;
};

bool MatchesAt(const Search& search, const Byte* text, int at) {
  for (std::size_t k = 0; k < search.pattern.size(); ++k) {
    Byte c = text[at + k];
    if (search.ignore_case) c = SmallLetter(c);
    if (c != static_cast<Byte>(search.pattern[k])) return false;
  }
  return true;
}

// Every match in one line of 78 columns: the columns where they start, none overlapping.
std::vector<int> MatchColumns(const Search& search, const TextLine& text) {
  std::vector<int> columns;
  const int length = static_cast<int>(search.pattern.size());
  for (int at = 0; at + length <= kLineWidth;) {
    if (MatchesAt(search, text, at)) {
      columns.push_back(at + 1);
      at += length;
    } else {
      ++at;
    }
  }
  return columns;
}

}  // namespace

int RunSearch(const Arguments& args, std::ostream& out, std::ostream& err) {
  Search search;
  bool count = false;
  ParsedOptions parsed;
  if (!ParseOptions("search", args, "ich", kOptions, parsed, err)) return kListingError;
  for (const auto& [code, value] : parsed.options) {
    if (code == 'h') {
      out << kSearchHelp;
      return kExitOk;
    }
    if (code == 'i') search.ignore_case = true;
    if (code == 'c') count = true;
  }
  // On sources the pattern may come first too, as grep takes it (and Vim's :grep gives it).
  std::vector<std::string>& operands = parsed.operands;
  const std::size_t files = operands.size() - (operands.empty() ? 0 : 1);
  if (operands.size() >= 2 && !NamesSources(operands, files) &&
      NamesSources(std::vector<std::string>(operands.begin() + 1, operands.end()), files))
    std::rotate(operands.begin(), operands.begin() + 1, operands.end());
  const bool sources = NamesSources(operands, files);
  if (parsed.operands.size() < 2 || (files > 1 && !sources)) {
    err << "ovrin-db search: "
        << (parsed.operands.size() < 2 ? "needs a database file and a pattern"
                                       : "one database and one pattern at a time")
        << ' ' << SeeHelp("search") << '\n';
    return kListingError;
  }
  const std::string& file = parsed.operands[0];
  std::string problem;
  if (!PatternToCp866(parsed.operands.back(), search.pattern, problem)) {
    err << "ovrin-db search: " << problem << '\n';
    return kListingError;
  }
  if (search.pattern.find_first_not_of(' ') == std::string::npos) {
    err << "ovrin-db search: the pattern is empty or only blanks\n";
    return kListingError;
  }
  if (search.ignore_case) {
    for (char& c : search.pattern)
      c = static_cast<char>(SmallLetter(static_cast<Byte>(c)));
  }
  if (sources) {
    const std::vector<std::string> names(parsed.operands.begin(), parsed.operands.end() - 1);
    return SearchSources(names, search.pattern, search.ignore_case, count, out, err);
  }

  // What the reader's text search is given to pass over the file once: the pattern, or with
  // -i its longest part without Ё and ё, which it does not take for one another.
  std::string sought = search.pattern;
  if (search.ignore_case) {
    sought.clear();
    for (std::size_t k = 0; k < search.pattern.size();) {
      std::size_t end = search.pattern.find_first_of("\xF0\xF1", k);
      if (end == std::string::npos) end = search.pattern.size();
      if (end - k > sought.size()) sought = search.pattern.substr(k, end - k);
      k = end + 1;
    }
  }
  return ListShownSubsections(
      "search", file, err,
      [&](int n, const ScannedSubsection& s, const TextBuffer& text, const LinkTable&) {
        const int separator = SeparatorLine(s, text);
        int matches = 0;
        for (int k = 0; k <= text.count; ++k) {
          if (k == separator && k != 0) continue;
          const TextLine& shown = k == 0 ? text.title : text.lines[k];
          for (int column : MatchColumns(search, shown)) {
            ++matches;
            if (!count)
              out << PlacePrefix(file, n, k, column) << PrintableText(shown, kLineWidth) << '\n';
          }
        }
        if (count && matches > 0)
          out << EscapeNonPrinting(file) << ':' << n << ':' << matches << '\n';
        return matches > 0;
      },
      sought);
}
