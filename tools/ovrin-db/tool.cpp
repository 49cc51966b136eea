#include "build_version.h"
#include "ovrin-db/commands.h"

namespace {

constexpr const char* kToolHelp =
    "usage: ovrin-db COMMAND [OPTIONS] [ARGUMENTS]\n"
    "\n"
    "Writes and examines help databases of the ovrin reader.\n"
    "\n"
    "commands:\n"
    "  build -o FILE SOURCE...        compile help sources into a database\n"
    "  dump [-o FILE] FILE [N...]     show a database's header, directory and subsections\n"
    "  check [-Werror] FILE|SOURCE... report problems of a database or of sources\n"
    "  decompile FILE -o SOURCE       turn a database back into a source\n"
    "  export-html FILE -o DIR        write a database as HTML pages like the reader's screen\n"
    "  search [-i] [-c] FILE PATTERN  find a text in every subsection of a database\n"
    "  refs FILE TARGET               list the references to a subsection\n"
    "  view SOURCE...                 build sources into a temporary database and read it\n"
    "\n"
    "ovrin-db COMMAND --help describes one command; ovrin-db --version names the build.\n"
    "\n"
    "Exit status: 0 success; 1 the input has errors (or warnings, with -Werror);\n"
    "2 a wrong command line, or a file that could not be read or written.\n"
    "view passes on the reader's exit status; search and refs go by grep's: 0 found,\n"
    "1 nothing found, 2 an error.\n";

}  // namespace

int RunTool(const Arguments& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << kToolHelp;
    return kExitUsage;
  }
  const std::string& command = args[0];
  Arguments rest(args.begin() + 1, args.end());
  if (command == "-h" || command == "--help" || command == "help") {
    out << kToolHelp;
    return kExitOk;
  }
  if (command == "--version") {
    out << "ovrin-db " << kProjectVersion << " (build " << kBuildVersion << ")\n";
    return kExitOk;
  }
  if (command == "build") return RunBuild(rest, out, err);
  if (command == "dump") return RunDump(rest, out, err);
  if (command == "check") return RunCheck(rest, out, err);
  if (command == "decompile") return RunDecompile(rest, out, err);
  if (command == "export-html") return RunExportHtml(rest, out, err);
  if (command == "search") return RunSearch(rest, out, err);
  if (command == "refs") return RunRefs(rest, out, err);
  if (command == "view") return RunView(rest, out, err);
  err << "ovrin-db: unknown command '" << command << "' (see ovrin-db --help)\n";
  return kExitUsage;
}
