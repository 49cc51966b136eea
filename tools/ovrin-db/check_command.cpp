#include <algorithm>
#include <string>

#include "ovrin-db/commands.h"
#include "ovrin-db/database_scan.h"
#include "ovrin-db/source_format.h"
#include "ovrin-db/tool_files.h"

namespace {

constexpr const char* kCheckHelp =
    "usage: ovrin-db check [-Werror] FILE|SOURCE...\n"
    "\n"
    "Reports the problems of a help database, or of help sources (files ending\n"
    "in .ovh, checked together as one database): references to subsections that\n"
    "do not exist or have no text, subsections unreachable from subsection 1,\n"
    "limits of the format, streams that run past their end or past the file,\n"
    "directory entries outside the file.\n"
    "Sources are reported as FILE:LINE:COLUMN:, databases as FILE: subsection N:.\n"
    "\n"
    "  -Werror    treat warnings as errors\n"
    "  -h, --help this text\n"
    "\n"
    "Exit status: 0 clean (or warnings only), 1 warnings with -Werror, 2 errors.\n";

bool IsSource(const std::string& file) {
  return file.size() >= 4 && file.compare(file.size() - 4, 4, ".ovh") == 0;
}

}  // namespace

int RunCheck(const Arguments& args, std::ostream& out, std::ostream& err) {
  bool warnings_are_errors = false;
  std::vector<std::string> sources;
  std::vector<std::string> databases;
  for (const std::string& arg : args) {
    if (arg == "-h" || arg == "--help") {
      out << kCheckHelp;
      return kExitOk;
    }
    if (arg == "-Werror") {
      warnings_are_errors = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      err << "ovrin-db check: unknown option '" << arg << "' (see ovrin-db check --help)\n";
      return kExitUsage;
    } else {
      (IsSource(arg) ? sources : databases).push_back(arg);
    }
  }
  if (sources.empty() && databases.empty()) {
    err << "ovrin-db check: nothing to check (see ovrin-db check --help)\n";
    return kExitUsage;
  }
  DiagnosticList all;
  if (!sources.empty()) {
    WriterDatabase compiled;
    SourceDatabase parsed;
    DiagnosticList diagnostics;
    if (CompileSourceFiles(sources, compiled, diagnostics, &parsed)) {
      WarnAboutSources(parsed, diagnostics);
      SortByPlace(diagnostics);
    }
    all.insert(all.end(), diagnostics.begin(), diagnostics.end());
  }
  for (const std::string& file : databases) {
    std::string bytes;
    std::string reason;
    DiagnosticList diagnostics;
    if (!ReadWholeFile(file, bytes, reason)) {
      Diagnostic d;
      d.place.file = file;
      d.message = "cannot read the database: " + reason;
      diagnostics.push_back(d);
    } else {
      ScannedDatabase database;
      ScanDatabase(file, bytes, database, diagnostics);
      std::stable_sort(
          diagnostics.begin(), diagnostics.end(),
          [](const Diagnostic& a, const Diagnostic& b) { return a.subsection < b.subsection; });
    }
    all.insert(all.end(), diagnostics.begin(), diagnostics.end());
  }
  PrintDiagnostics(all, err);
  if (HasErrors(all)) return 2;
  if (HasWarnings(all) && warnings_are_errors) return 1;
  return kExitOk;
}
