#include <string>
#include <vector>

#include "ovrin-db/command_options.h"
#include "ovrin-db/commands.h"
#include "ovrin-db/database_scan.h"
#include "ovrin-db/database_text.h"
#include "ovrin-db/source_search.h"

namespace {

constexpr const char* kNamesHelp =
    "usage: ovrin-db names SOURCE...\n"
    "       ovrin-db names DATABASE\n"
    "\n"
    "Lists the subsections in number order, one a line, the fields separated by\n"
    "a tab. Of help sources (files ending in .ovh, numbered together as build\n"
    "numbers them):\n"
    "\n"
    "  NUMBER<TAB>NAME<TAB>FILE:LINE<TAB>TITLE\n"
    "\n"
    "FILE:LINE being the line of its @section (or @empty, whose title is empty;\n"
    "an @empty with only a number has an empty name). Of a database, which holds\n"
    "no names, every subsection with text:\n"
    "\n"
    "  NUMBER<TAB>TITLE\n"
    "\n"
    "Titles are in UTF-8 without their trailing blanks, control codes as \\xNN.\n"
    "The numbers follow the order of declaration across the sources in the order\n"
    "given, so another order of the files gives other numbers; '@section NAME #N'\n"
    "pins one (ovrin-source(5)).\n"
    "\n"
    "  -h, --help  this text\n"
    "\n"
    "Exit status: 0 listed; 1 the sources have errors (reported, nothing listed)\n"
    "or the file is no database; 2 a wrong command line, or a file that could\n"
    "not be read.\n";

constexpr option kOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

int RunNames(const Arguments& args, std::ostream& out, std::ostream& err) {
  ParsedOptions parsed;
  if (!ParseOptions("names", args, "h", kOptions, parsed, err)) return kExitUsage;
  if (!parsed.options.empty()) {
    out << kNamesHelp;
    return kExitOk;
  }
  const std::vector<std::string>& files = parsed.operands;
  if (NamesSources(files, files.size())) return ListSourceNames(files, out, err);
  if (files.size() != 1) {
    err << "ovrin-db names: "
        << (files.empty() ? "needs sources or a database"
                          : "sources (ending in .ovh) or one database")
        << ' ' << SeeHelp("names") << '\n';
    return kExitUsage;
  }
  ScannedDatabase database;
  int errors = 0;
  const int status = ReadAndScanDatabase("names", files[0], false, database, errors, err);
  if (status != kExitOk) return status;
  for (int k = 1; k <= database.entries; ++k) {
    const ScannedSubsection& s = database.subsections[k];
    if (!s.has_text) continue;
    out << k << '\t'
        << PrintableText(reinterpret_cast<const Byte*>(s.title.data()),
                         static_cast<int>(s.title.size()))
        << '\n';
  }
  return kExitOk;
}
