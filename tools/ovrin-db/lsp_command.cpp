#include <unistd.h>

#include <cerrno>
#include <string>

#include "ovrin-db/command_options.h"
#include "ovrin-db/commands.h"
#include "ovrin-db/lsp_server.h"
#include "ovrin-db/text_codes.h"

namespace {

constexpr const char* kLspHelp =
    "usage: ovrin-db lsp   (started by an editor)\n"
    "\n"
    "A Language Server Protocol server for help sources, for an editor to start: it\n"
    "reads the protocol's messages on standard input and writes its answers on\n"
    "standard output. It reports what build and check report, as the author types;\n"
    "goes to a reference's subsection, finds the references to one and renames it;\n"
    "completes names after ]( and directives after @; shows a reference's target and\n"
    "a line's 78 columns as the reader shows them; lists a file's subsections; and\n"
    "offers the fixes that notes and hints name.\n"
    "\n"
    "The sources of one database are those that a file ovrin.sources beside them\n"
    "names, one a line (a line --replace-unstorable checks as that option does); or,\n"
    "without one, the *.ovh of a folder in the order of their names. ovrin-db(1)\n"
    "gives the lines that start it from Neovim, VS Code, Helix and Emacs.\n"
    "\n"
    "  -h, --help  this text\n"
    "\n"
    "Exit status: 0 after the editor's shutdown and exit; 1 when the editor went\n"
    "without them; 2 a wrong command line.\n";

const option kLongOptions[] = {{"help", no_argument, nullptr, 'h'}, {nullptr, 0, nullptr, 0}};

}  // namespace

int RunLsp(const Arguments& args, std::ostream& out, std::ostream& err) {
  ParsedOptions parsed;
  if (!ParseOptions("lsp", args, "h", kLongOptions, parsed, err)) return kExitUsage;
  if (!parsed.options.empty()) {
    out << kLspHelp;
    return kExitOk;
  }
  if (!parsed.operands.empty()) {
    err << "ovrin-db lsp: unexpected argument '" << EscapeNonPrinting(parsed.operands.front())
        << "' " << SeeHelp("lsp") << '\n';
    return kExitUsage;
  }
  LspServer server;
  std::string answers;
  static char bytes[1 << 16];
  while (!server.exited) {
    const ssize_t count = read(0, bytes, sizeof bytes);
    if (count < 0 && errno == EINTR) continue;
    // The editor went: nothing is left to answer.
    if (count <= 0) return kExitFailed;
    answers.clear();
    ServeBytes(server, bytes, static_cast<std::size_t>(count), answers);
    out.write(answers.data(), static_cast<std::streamsize>(answers.size()));
    out.flush();
    if (!out) return kExitFailed;
  }
  return server.exit_status;
}
