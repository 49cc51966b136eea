#include <string>

#include "database/database_writer.h"
#include "ovrin-db/commands.h"
#include "ovrin-db/source_format.h"
#include "ovrin-db/tool_files.h"

namespace {

constexpr const char* kBuildHelp =
    "usage: ovrin-db build SOURCE... -o FILE\n"
    "\n"
    "Compiles help sources (.ovh, UTF-8) into a help database for the reader.\n"
    "Every problem is reported as FILE:LINE:COLUMN: error: MESSAGE; nothing is\n"
    "written unless all sources are free of errors.\n"
    "\n"
    "  -o FILE    the database to write (e.g. zor.#h#)\n"
    "  -h, --help this text\n"
    "\n"
    "The source format is described in docs/source-format.md.\n";

}  // namespace

int RunBuild(const Arguments& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> sources;
  std::string output;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    if (arg == "-h" || arg == "--help") {
      out << kBuildHelp;
      return kExitOk;
    }
    if (arg == "-o") {
      if (k + 1 >= args.size()) {
        err << "ovrin-db build: -o needs a file name\n";
        return kExitUsage;
      }
      output = args[++k];
    } else if (arg.size() > 1 && arg[0] == '-') {
      err << "ovrin-db build: unknown option '" << arg << "' (see ovrin-db build --help)\n";
      return kExitUsage;
    } else {
      sources.push_back(arg);
    }
  }
  if (sources.empty() || output.empty()) {
    err << "ovrin-db build: " << (sources.empty() ? "no source files" : "no output file (-o)")
        << " (see ovrin-db build --help)\n";
    return kExitUsage;
  }
  WriterDatabase database;
  DiagnosticList diagnostics;
  bool compiled = CompileSourceFiles(sources, database, diagnostics);
  PrintDiagnostics(diagnostics, err);
  if (!compiled) return kExitFailed;
  std::string bytes;
  try {
    bytes = BuildDatabase(database);
  } catch (const WriterError& error) {
    err << "ovrin-db build: " << error.what() << '\n';
    return kExitFailed;
  }
  std::string reason;
  if (!WriteWholeFile(output, bytes, reason)) {
    err << "ovrin-db build: cannot write " << output << ": " << reason << '\n';
    return kExitFailed;
  }
  return kExitOk;
}
