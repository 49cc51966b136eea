#include "build_version.h"
#include "ovrin-db/commands.h"
#include "ovrin-db/text_codes.h"

namespace {

// One command of ovrin-db: its line in the general help and the routine that runs it.
struct ToolCommand {
  const char* name;
  const char* synopsis;  // the options and operands after the name
  const char* summary;   // one line
  int (*run)(const Arguments& args, std::ostream& out, std::ostream& err);
};

// Every command, in the order the help lists them; dispatch, the help and --list-commands (which
// the completion's test follows) all read this table.
constexpr ToolCommand kCommands[] = {
    {"build", "-o FILE SOURCE...", "compile help sources into a database", RunBuild},
    {"dump", "[-o FILE] FILE [N...]", "show a database's header, directory and subsections",
     RunDump},
    {"check", "[-Werror] FILE|SOURCE...", "report problems of a database or of sources", RunCheck},
    {"decompile", "FILE -o SOURCE", "turn a database back into a source", RunDecompile},
    {"export-html", "FILE -o DIR", "write a database as HTML pages like the reader's screen",
     RunExportHtml},
    {"search", "[-i] [-c] FILE... PATTERN", "find a text in a database or in sources", RunSearch},
    {"refs", "FILE... TARGET", "list the references to a subsection", RunRefs},
    {"names", "FILE...", "list the subsections' numbers, names and titles", RunNames},
    {"view", "[--at NAME] SOURCE...", "build sources into a temporary database and read it",
     RunView},
    {"lsp", "", "serve an editor as a language server for help sources", RunLsp},
};

// The summaries start in one column, after the widest name and synopsis.
constexpr std::size_t kUsageWidth = 32;

void PrintToolHelp(std::ostream& to) {
  to << "usage: ovrin-db COMMAND [OPTIONS] [ARGUMENTS]\n"
        "\n"
        "Writes and examines help databases of the ovrin reader.\n"
        "\n"
        "commands:\n";
  for (const ToolCommand& command : kCommands) {
    const std::string usage = std::string(command.name) + ' ' + command.synopsis;
    const std::size_t blanks = usage.size() < kUsageWidth ? kUsageWidth - usage.size() : 0;
    to << "  " << usage << std::string(blanks + 1, ' ') << command.summary << '\n';
  }
  to << "\n"
        "ovrin-db COMMAND --help describes one command; ovrin-db --version names the build.\n"
        "\n"
        "Exit status: 0 success; 1 the input has errors (or warnings, with -Werror);\n"
        "2 a wrong command line, or a file that could not be read or written.\n"
        "view passes on the reader's exit status; search and refs go by grep's: 0 found,\n"
        "1 nothing found, 2 an error.\n";
}

}  // namespace

int RunTool(const Arguments& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    PrintToolHelp(err);
    return kExitUsage;
  }
  const std::string& name = args[0];
  if (name == "-h" || name == "--help" || name == "help") {
    PrintToolHelp(out);
    return kExitOk;
  }
  if (name == "--version") {
    out << "ovrin-db " << kProjectVersion << " (build " << kBuildVersion << ")\n";
    return kExitOk;
  }
  // Not in the help: the command names one a line, for the completion and its test.
  if (name == "--list-commands") {
    for (const ToolCommand& command : kCommands)
      out << command.name << '\n';
    return kExitOk;
  }
  for (const ToolCommand& command : kCommands) {
    if (name == command.name) return command.run(Arguments(args.begin() + 1, args.end()), out, err);
  }
  err << "ovrin-db: unknown command '" << EscapeNonPrinting(name) << "' (see ovrin-db --help)\n";
  return kExitUsage;
}
