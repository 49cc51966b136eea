#include <algorithm>
#include <string>

#include "database/help_types.h"
#include "ovrin-db/command_options.h"
#include "ovrin-db/commands.h"
#include "ovrin-db/decompiler.h"
#include "ovrin-db/streamed_output.h"

namespace {

constexpr const char* kDecompileHelp =
    "usage: ovrin-db decompile FILE -o SOURCE\n"
    "\n"
    "Turns a help database back into one source file, with the names main (for\n"
    "subsection 1) and sN (for subsection N) and every number pinned, so that\n"
    "ovrin-db build makes a database with the same subsections under the same\n"
    "numbers (byte for byte the same, for a database ovrin-db build wrote).\n"
    "\n"
    "  -o, --output=SOURCE  the source file to write; - for standard output\n"
    "  -h, --help           this text\n"
    "\n"
    "Exit status: 0 written; 1 the database has errors; 2 a wrong command line, or\n"
    "a file that could not be read or written.\n";

const option kLongOptions[] = {{"output", required_argument, nullptr, 'o'},
                               {"help", no_argument, nullptr, 'h'},
                               {nullptr, 0, nullptr, 0}};

}  // namespace

int RunDecompile(const Arguments& args, std::ostream& out, std::ostream& err) {
  ParsedOptions parsed;
  if (!ParseOptions("decompile", args, "o:h", kLongOptions, parsed, err)) return kExitUsage;
  std::string output;
  for (const auto& [code, value] : parsed.options) {
    if (code == 'h') {
      out << kDecompileHelp;
      return kExitOk;
    }
    output = value;
  }
  if (parsed.operands.size() > 1) {
    err << "ovrin-db decompile: one database at a time\n";
    return kExitUsage;
  }
  if (parsed.operands.empty() || output.empty()) {
    err << "ovrin-db decompile: "
        << (parsed.operands.empty() ? "no database file" : "no output file (-o)") << ' '
        << SeeHelp("decompile") << '\n';
    return kExitUsage;
  }
  const std::string& file = parsed.operands[0];
  if (OutputIsAnInput("decompile", output, {file}, err)) return kExitUsage;
  StreamedOutput source(output, out);
  DiagnosticList problems;
  const int status = DecompileDatabaseFile(file, source.stream(), problems);
  PrintDiagnostics(problems, err);
  if (status != kExitOk) return status;  // nothing written: the output is given up
  return source.Finish(err);
}
