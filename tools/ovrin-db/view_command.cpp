/*
 * Compiles help sources into a temporary database and runs the reader on it, giving back the
 * reader's exit status. RunView checks the command line, compiles in memory and looks up the --at
 * name among the compiled sections before it makes the temporary file, so those earlier failures
 * leave nothing to remove. Once the file exists, both ways out of RunView remove it. With --watch,
 * RunReader calls back into a lambda here that rebuilds the same file and returns a notice, made
 * by FailureNotice when the build failed.
 */
#include <sstream>
#include <string>
#include <vector>

#include "ovrin-db/command_options.h"
#include "ovrin-db/commands.h"
#include "ovrin-db/text_codes.h"
#include "ovrin-db/view_process.h"

namespace {

constexpr const char* kViewHelp =
    "usage: ovrin-db view [--watch] [--at NAME] SOURCE...\n"
    "\n"
    "Builds help sources as build does into a temporary database (in $TMPDIR, else\n"
    "/tmp), runs the reader on it (ovrin FILE) and removes the database when the\n"
    "reader ends. Errors are reported as by build, and then the reader is not\n"
    "started. The reader is the ovrin beside ovrin-db, else the one on PATH; it keeps\n"
    "no marks or last place of the temporary database.\n"
    "\n"
    "  --at NAME             open the reader at the section named NAME (ovrin FILE N,\n"
    "                        the main menu beneath it)\n"
    "  --watch               rebuild whenever a source is saved, and the reader shows\n"
    "                        the new database where it was; a build that fails keeps\n"
    "                        the last good one and shows where in the frame's bottom\n"
    "                        line; the last build's diagnostics go to standard error\n"
    "                        when the reader ends (not on Windows)\n"
    "  --replace-unstorable  as for build\n"
    "  -h, --help            this text\n"
    "\n"
    "Exit status: the reader's; 1 the sources have errors; 2 a wrong command line\n"
    "(a NAME no section with text has among them), a file that could not be read or\n"
    "written, or a reader that could not be run.\n";

// The number of the section named name, as a TOPIC for the reader; false, with the report, when
// no section has that name or the one that has it has no text.
bool SectionTopic(const SourceDatabase& database, const std::string& name, std::string& topic,
                  std::ostream& err) {
  // The first section of that name decides: one without text ends the search, even if a later
  // section has the same name.
  for (const SourceSubsection& section : database.subsections) {
    if (section.name != name) continue;
    if (!section.has_text) {
      err << "ovrin-db view: section " << EscapeNonPrinting(name) << " has no text\n";
      return false;
    }
    topic = std::to_string(section.number);
    return true;
  }
  err << "ovrin-db view: no section is named " << EscapeNonPrinting(name) << "\n";
  return false;
}

// Where the first error of a build's report is, the file by its last name, for the reader's
// notice: "a.ovh:3:5: сборка не удалась".
std::string FailureNotice(const std::string& report) {
  std::istringstream lines(report);
  std::string place;
  for (std::string line; std::getline(lines, line);) {
    // What stands before this marker is the position: "docs/a.ovh:3:5: error: x" gives
    // "docs/a.ovh:3:5". Lines without the marker are passed over.
    const std::size_t error = line.find(": error: ");
    if (error == std::string::npos) continue;
    place = line.substr(0, error);
    break;
  }
  // The search for the slash runs back from the first colon, so a slash further on does not count.
  // In "docs/a.ovh:3:5" the colon is at 10 and the slash at 4, which leaves "a.ovh:3:5".
  const std::size_t slash = place.rfind('/', place.find(':'));
  if (slash != std::string::npos) place.erase(0, slash + 1);
  // Without an error line in the report the notice names no place, but it must not be empty: an
  // empty one stands for a good build.
  return place.empty() ? "сборка не удалась" : place + ": сборка не удалась";
}

// The last member is the code RunView compares; the row of nulls ends the table.
const option kLongOptions[] = {{"at", required_argument, nullptr, 'a'},
                               {"watch", no_argument, nullptr, 'w'},
                               {"replace-unstorable", no_argument, nullptr, 'R'},
                               {"help", no_argument, nullptr, 'h'},
                               {nullptr, 0, nullptr, 0}};

}  // namespace

int RunView(const Arguments& args, std::ostream& out, std::ostream& err) {
  ParsedOptions parsed;
  if (!ParseOptions("view", args, "h", kLongOptions, parsed, err)) return kExitUsage;
  SourceOptions options;
  std::string at;
  // Kept apart from the name, so that an empty name given to --at is still looked up.
  bool at_given = false;
  bool watching = false;
  for (const auto& [code, value] : parsed.options) {
    if (code == 'h') {
      out << kViewHelp;
      return kExitOk;
    }
    if (code == 'a') {
      at = value;
      at_given = true;
    } else if (code == 'w') {
      watching = true;
    } else {
      // Only 'R' is left for this branch; a new option needs a test of its own above.
      options.replace_unstorable = true;
    }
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
  SourceDatabase compiled;
  if (int status = CompileDatabaseBytes("view", sources, options, bytes, err, &compiled);
      status != kExitOk) {
    return status;
  }
  std::string topic;
  if (at_given && !SectionTopic(compiled, at, topic, err)) return kExitUsage;
  std::string name;
  std::string reason;
  if (!MakeTemporaryDatabase(name, reason)) {
    ReportWriteFailure(name, reason, err);
    return kExitUsage;
  }
  // The file was already created by MakeTemporaryDatabase, so a failed write has to remove it.
  if (WriteOutput(name, bytes, out, err) != kExitOk) {
    RemoveTemporaryDatabase(name);
    return kExitUsage;
  }
  const std::string reader = ReaderProgram();
  // The reader is about to take the terminal, so buffered text is written out first.
  out.flush();
  err.flush();
  // The diagnostics of the last rebuild, for when the reader has given the terminal back.
  std::string report;
  // Called only while RunReader runs, so the locals held by reference are still alive. Diagnostics
  // are collected in said, not sent to err, because the reader has the terminal.
  const SourceWatch watch{sources, [&] {
                            std::ostringstream said;
                            std::string rebuilt;
                            int built =
                                CompileDatabaseBytes("view", sources, options, rebuilt, said);
                            // Written only after a good compile, so sources with errors leave the
                            // last database in place. A failed write changes built too, and so
                            // ends in a notice.
                            if (built == kExitOk) {
                              std::ostringstream unused;
                              built = WriteOutput(name, rebuilt, unused, said);
                            }
                            // Replaced, not appended: errors mended by a later save are not shown
                            // at the end.
                            report = said.str();
                            return built == kExitOk ? std::string() : FailureNotice(report);
                          }};
  const int status = RunReader(reader, name, topic, err, watching ? &watch : nullptr);
  err << report;
  RemoveTemporaryDatabase(name);
  return status;
}
