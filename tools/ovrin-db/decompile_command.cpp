#include <algorithm>
#include <string>

#include "database/help_types.h"
#include "ovrin-db/commands.h"
#include "ovrin-db/decompiler.h"
#include "ovrin-db/tool_files.h"

namespace {

constexpr const char* kDecompileHelp =
    "usage: ovrin-db decompile FILE -o SOURCE\n"
    "\n"
    "Turns a help database back into one source file, with the names main (for\n"
    "subsection 1) and sN (for subsection N) and every number pinned, so that\n"
    "ovrin-db build makes a database with the same subsections under the same\n"
    "numbers (byte for byte the same, for a database ovrin-db build wrote).\n"
    "\n"
    "  -o SOURCE  the source file to write\n"
    "  -h, --help this text\n";

}  // namespace

int RunDecompile(const Arguments& args, std::ostream& out, std::ostream& err) {
  std::string file;
  std::string output;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    if (arg == "-h" || arg == "--help") {
      out << kDecompileHelp;
      return kExitOk;
    }
    if (arg == "-o") {
      if (k + 1 >= args.size()) {
        err << "ovrin-db decompile: -o needs a file name\n";
        return kExitUsage;
      }
      output = args[++k];
    } else if (arg.size() > 1 && arg[0] == '-') {
      err << "ovrin-db decompile: unknown option '" << arg << "' (see ovrin-db decompile --help)\n";
      return kExitUsage;
    } else if (file.empty()) {
      file = arg;
    } else {
      err << "ovrin-db decompile: one database at a time\n";
      return kExitUsage;
    }
  }
  if (file.empty() || output.empty()) {
    err << "ovrin-db decompile: " << (file.empty() ? "no database file" : "no output file (-o)")
        << " (see ovrin-db decompile --help)\n";
    return kExitUsage;
  }
  std::string source;
  DiagnosticList problems;
  bool decompiled = DecompileDatabaseFile(file, source, problems);
  PrintDiagnostics(problems, err);
  if (!decompiled) return kExitFailed;
  std::string reason;
  if (!WriteWholeFile(output, source, reason)) {
    err << "ovrin-db decompile: cannot write " << output << ": " << reason << '\n';
    return kExitFailed;
  }
  return kExitOk;
}
