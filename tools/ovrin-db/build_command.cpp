#include <string>

#include "database/database_writer.h"
#include "ovrin-db/command_options.h"
#include "ovrin-db/commands.h"
#include "ovrin-db/source_format.h"

namespace {

constexpr const char* kBuildHelp =
    "usage: ovrin-db build -o FILE SOURCE...\n"
    "\n"
    "Compiles help sources (.ovh, UTF-8) into a help database for the reader.\n"
    "Every problem is reported as FILE:LINE:COLUMN: error: MESSAGE; nothing is\n"
    "written unless all sources are free of errors. The database is written\n"
    "beside FILE and renamed over it when complete, so a reader that has FILE\n"
    "open keeps reading the old one. A SOURCE of - is standard input.\n"
    "\n"
    "Subsections are numbered in the order they are declared, across the\n"
    "sources in the order given here: another order of the same files gives\n"
    "other numbers (and other export-html page names). '@section NAME #N'\n"
    "pins a number; ovrin-db names lists the numbers the sources get.\n"
    "\n"
    "  -o, --output=FILE  the database to write (e.g. zor.#h#); - for standard output\n"
    "  --replace-unstorable\n"
    "                     write ё as е, — as -, « » as \" and the like (the table is in\n"
    "                     ovrin-source(5)), with a warning each, instead of an error\n"
    "  -h, --help         this text\n"
    "\n"
    "Exit status: 0 built; 1 the sources have errors; 2 a wrong command line, or a\n"
    "file that could not be read or written.\n"
    "\n"
    "The source format is described in ovrin-source(5).\n";

const option kLongOptions[] = {{"output", required_argument, nullptr, 'o'},
                               {"replace-unstorable", no_argument, nullptr, 'R'},
                               {"help", no_argument, nullptr, 'h'},
                               {nullptr, 0, nullptr, 0}};

}  // namespace

int CompileDatabaseBytes(const char* command, const std::vector<std::string>& sources,
                         const SourceOptions& options, std::string& bytes, std::ostream& err,
                         SourceDatabase* parsed) {
  WriterDatabase database;
  DiagnosticList diagnostics;
  bool compiled = CompileSourceFiles(sources, database, diagnostics, parsed, options);
  PrintDiagnostics(diagnostics, err);
  if (!compiled) {
    // A source that could not be read is the system's failure, not the source's.
    for (const Diagnostic& d : diagnostics) {
      if (d.message.rfind("cannot read", 0) == 0) return kExitUsage;
    }
    return kExitFailed;
  }
  try {
    bytes = BuildDatabase(database);
  } catch (const WriterError& error) {
    err << "ovrin-db " << command << ": " << error.what() << '\n';
    return kExitFailed;
  }
  return kExitOk;
}

int RunBuild(const Arguments& args, std::ostream& out, std::ostream& err) {
  ParsedOptions parsed;
  if (!ParseOptions("build", args, "o:h", kLongOptions, parsed, err)) return kExitUsage;
  std::string output;
  SourceOptions options;
  for (const auto& [code, value] : parsed.options) {
    if (code == 'h') {
      out << kBuildHelp;
      return kExitOk;
    }
    if (code == 'R') {
      options.replace_unstorable = true;
    } else {
      output = value;
    }
  }
  const std::vector<std::string>& sources = parsed.operands;
  if (sources.empty() || output.empty()) {
    err << "ovrin-db build: " << (sources.empty() ? "no source files" : "no output file (-o)")
        << ' ' << SeeHelp("build") << '\n';
    return kExitUsage;
  }
  if (OutputIsAnInput("build", output, sources, err)) return kExitUsage;
  std::string bytes;
  if (int status = CompileDatabaseBytes("build", sources, options, bytes, err); status != kExitOk) {
    return status;
  }
  return WriteOutput(output, bytes, out, err);
}
