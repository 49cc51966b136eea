
#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "ovrin-db/command_options.h"
#include "ovrin-db/commands.h"
#include "ovrin-db/database_scan.h"
#include "ovrin-db/database_text.h"
#include "ovrin-db/source_search.h"
#include "ovrin-db/text_codes.h"

namespace {

constexpr const char* kRefsHelp =
    "usage: ovrin-db refs FILE TARGET\n"
    "       ovrin-db refs SOURCE... TARGET\n"
    "\n"
    "Lists every reference to subsection TARGET (1 to 4096) in a help database\n"
    "as the reader decodes it, one a line FILE:N:LINE:COL: TEXT, N the\n"
    "subsection it stands in, LINE and COL counted from 1 in the reader's 78\n"
    "columns (the additional-information block included), TEXT its highlighted\n"
    "characters in UTF-8 with control codes as \\xNN.\n"
    "\n"
    "On help sources (files ending in .ovh) TARGET is a section's name or a\n"
    "subsection number (a name made of digits is taken as the name), and every\n"
    "reference to it, by name or by #N, is FILE:LINE:COL: TEXT, LINE and COL\n"
    "the place of its '[' in the source (COL counting characters), TEXT the\n"
    "source line.\n"
    "\n"
    "  -h, --help this text\n"
    "\n"
    "Exit status: 0 a reference was found, 1 none was found, 2 an error (wrong\n"
    "arguments, a file that cannot be read, a damaged subsection skipped).\n";

constexpr option kOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

int RunRefs(const Arguments& args, std::ostream& out, std::ostream& err) {
  ParsedOptions parsed;
  if (!ParseOptions("refs", args, "h", kOptions, parsed, err)) return kListingError;
  if (!parsed.options.empty()) {
    out << kRefsHelp;
    return kExitOk;
  }
  const std::size_t files = parsed.operands.size() - (parsed.operands.empty() ? 0 : 1);
  if (parsed.operands.size() >= 2 && NamesSources(parsed.operands, files)) {
    const std::vector<std::string> names(parsed.operands.begin(), parsed.operands.end() - 1);
    return ListSourceRefs(names, parsed.operands.back(), out, err);
  }
  if (parsed.operands.size() != 2) {
    err << "ovrin-db refs: "
        << (parsed.operands.size() < 2 ? "needs a database file and a subsection number"
                                       : "one database and one subsection at a time")
        << ' ' << SeeHelp("refs") << '\n';
    return kListingError;
  }
  const std::string& file = parsed.operands[0];
  const int target = SubsectionNumberOf(parsed.operands[1]);
  if (target == 0) {
    err << "ovrin-db refs: '" << EscapeNonPrinting(parsed.operands[1])
        << "' is not a subsection number (1 to 4096)\n";
    return kListingError;
  }

  // Each subsection's lines go out at once, after the file's name is escaped once for all.
  const std::string shown_file = EscapeNonPrinting(file);
  std::vector<LinkEntry> here;
  std::string lines;
  auto append_number = [&](int number) {
    char digits[16];
    lines.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
  };
  return ListShownSubsections(
      "refs", file, err,
      [&](int n, const ScannedSubsection&, const TextBuffer& text, const LinkTable& links) {
        here.clear();
        for (int k = 1; k <= links.count; ++k) {
          if (links.entries[k].target == target) here.push_back(links.entries[k]);
        }
        // In reading order: the block's references come last in the table and on the page
        // alike, but a line's references may be stored in any order.
        std::stable_sort(here.begin(), here.end(), [](const LinkEntry& a, const LinkEntry& b) {
          return a.line != b.line ? a.line < b.line : a.column < b.column;
        });
        lines.clear();
        for (const LinkEntry& link : here) {
          int first = std::clamp<int>(link.column, 1, kLineWidth + 1);
          int last = std::min<int>(link.column + link.length - 1, kLineWidth);
          // FILE:N:LINE:COL: as PlacePrefix writes it.
          lines += shown_file;
          lines += ':';
          append_number(n);
          lines += ':';
          append_number(link.line);
          lines += ':';
          append_number(link.column);
          lines += ": ";
          lines += PrintableText(text.lines[link.line] + first - 1, std::max(0, last - first + 1));
          lines += '\n';
        }
        out.write(lines.data(), static_cast<std::streamsize>(lines.size()));
        return !here.empty();
      });
}
