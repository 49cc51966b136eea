#include <string>
#include <vector>

#include "ovrin-db/command_options.h"
#include "ovrin-db/commands.h"
#include "ovrin-db/view_process.h"

namespace {

constexpr const char* kViewHelp =
    "usage: ovrin-db view SOURCE...\n"
    "\n"
    "Builds help sources as build does into a temporary database (in $TMPDIR, else\n"
    "/tmp), runs the reader on it (ovrin FILE) and removes the database when the\n"
    "reader ends. Errors are reported as by build, and then the reader is not\n"
    "started. The reader is the ovrin beside ovrin-db, else the one on PATH.\n"
    "\n"
    "  --replace-unstorable  as for build\n"
    "  -h, --help            this text\n"
    "\n"
    "Exit status: the reader's; 1 the sources have errors; 2 a wrong command line,\n"
    "a file that could not be read or written, or a reader that could not be run.\n";

const option kLongOptions[] = {{"replace-unstorable", no_argument, nullptr, 'R'},
                               {"help", no_argument, nullptr, 'h'},
                               {nullptr, 0, nullptr, 0}};

}  // namespace

int RunView(const Arguments& args, std::ostream& out, std::ostream& err) {
  ParsedOptions parsed;
  if (!ParseOptions("view", args, "h", kLongOptions, parsed, err)) return kExitUsage;
  SourceOptions options;
  for (const auto& [code, value] : parsed.options) {
    if (code == 'h') {
      out << kViewHelp;
      return kExitOk;
    }
    options.replace_unstorable = true;
  }
  const std::vector<std::string>& sources = parsed.operands;
  if (sources.empty()) {
    err << "ovrin-db view: no source files " << SeeHelp("view") << '\n';
    return kExitUsage;
  }
  for (const std::string& source : sources) {
    if (source == "-") {
      err << "ovrin-db view: the reader needs standard input; give the source as a file\n";
      return kExitUsage;
    }
  }
  std::string bytes;
  if (int status = CompileDatabaseBytes("view", sources, options, bytes, err); status != kExitOk) {
    return status;
  }
  std::string name;
  std::string reason;
  if (!MakeTemporaryDatabase(name, reason)) {
    ReportWriteFailure(name, reason, err);
    return kExitUsage;
  }
  if (WriteOutput(name, bytes, out, err) != kExitOk) {
    RemoveTemporaryDatabase(name);
    return kExitUsage;
  }
  const std::string reader = ReaderProgram();
  out.flush();
  err.flush();
  const int status = RunReader(reader, name, err);
  RemoveTemporaryDatabase(name);
  return status;
}
