#include <unistd.h>

#include <algorithm>
#include <string>

#include "ovrin-db/command_options.h"
#include "ovrin-db/commands.h"
#include "ovrin-db/database_scan.h"
#include "ovrin-db/source_format.h"
#include "ovrin-db/text_codes.h"
#include "ovrin-db/tool_files.h"

namespace {

constexpr const char* kCheckHelp =
    "usage: ovrin-db check [-Werror] FILE|SOURCE...\n"
    "\n"
    "Reports the problems of a help database, or of help sources (files ending\n"
    "in .ovh, checked together as one database; - is a source on standard input):\n"
    "references to subsections that do not exist (in a database also to those\n"
    "without text, which a source declares with @empty on purpose), subsections\n"
    "unreachable from subsection 1, limits of the format, streams that run past\n"
    "their end or past the file, directory entries outside the file. Of sources\n"
    "also what would vanish without a trace: no @database line, a # comment line\n"
    "between lines of text (write '@text # ...' to show it), a directive run into\n"
    "its text (@centreTEXT); and, as a note that -Werror leaves alone, references\n"
    "one under the other in the source but not on the screen.\n"
    "Sources are reported as FILE:LINE:COLUMN:, databases as FILE: subsection N:.\n"
    "\n"
    "  -Werror, --Werror  treat warnings as errors\n"
    "  --replace-unstorable\n"
    "                     write ё as е, — as -, « » as \" and the like in sources, with a\n"
    "                     warning each, instead of an error (the table: ovrin-source(5))\n"
    "  -h, --help         this text\n"
    "\n"
    "Exit status: 0 clean (or warnings only); 1 errors, or warnings with -Werror;\n"
    "2 a wrong command line, or a file that could not be read.\n";

const option kLongOptions[] = {{"Werror", no_argument, nullptr, 'E'},
                               {"replace-unstorable", no_argument, nullptr, 'R'},
                               {"help", no_argument, nullptr, 'h'},
                               {nullptr, 0, nullptr, 0}};

bool IsSource(const std::string& file) {
  return file == "-" || (file.size() >= 4 && file.compare(file.size() - 4, 4, ".ovh") == 0);
}

}  // namespace

int RunCheck(const Arguments& args, std::ostream& out, std::ostream& err) {
  ParsedOptions parsed;
  if (!ParseOptions("check", args, "W:h", kLongOptions, parsed, err)) return kExitUsage;
  bool warnings_are_errors = false;
  SourceOptions options;
  for (const auto& [code, value] : parsed.options) {
    if (code == 'h') {
      out << kCheckHelp;
      return kExitOk;
    }
    if (code == 'R') {
      options.replace_unstorable = true;
      continue;
    }
    if (code == 'W' && value != "error") {
      err << "ovrin-db check: unknown option '-W" << value << "' " << SeeHelp("check") << '\n';
      return kExitUsage;
    }
    warnings_are_errors = true;
  }
  std::vector<std::string> sources;
  std::vector<std::string> databases;
  for (const std::string& arg : parsed.operands)
    (IsSource(arg) ? sources : databases).push_back(arg);
  if (sources.empty() && databases.empty()) {
    err << "ovrin-db check: nothing to check " << SeeHelp("check") << '\n';
    return kExitUsage;
  }
  DiagnosticList all;
  bool unreadable = false;
  if (!sources.empty()) {
    std::vector<std::string> texts;
    DiagnosticList diagnostics;
    CheckSourceTexts(ReadSources(sources, texts), diagnostics, nullptr, options);
    for (const Diagnostic& d : diagnostics)
      unreadable = unreadable || d.message.rfind("cannot read", 0) == 0;
    all.insert(all.end(), diagnostics.begin(), diagnostics.end());
  }
  PrintDiagnostics(all, err);
  for (const std::string& file : databases) {
    ScannedDatabase database;
    DiagnosticList diagnostics;
    std::string reason;
    DatabaseBytes in;
    in.fd = OpenDatabaseInput(file, in.size, reason);
    if (in.fd < 0) {
      err << "ovrin-db check: cannot read " << EscapeNonPrinting(file) << ": " << reason << '\n';
      unreadable = true;
      continue;
    }
    ScanDatabase(file, in, database, diagnostics);
    close(in.fd);
    std::stable_sort(
        diagnostics.begin(), diagnostics.end(),
        [](const Diagnostic& a, const Diagnostic& b) { return a.subsection < b.subsection; });
    PrintDiagnostics(diagnostics, err);
    all.insert(all.end(), diagnostics.begin(), diagnostics.end());
  }
  if (unreadable) return kExitUsage;
  if (HasErrors(all)) return kExitFailed;
  if (HasWarnings(all) && warnings_are_errors) return kExitFailed;
  return kExitOk;
}
