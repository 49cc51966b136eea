/*
 * Runs the export-html command: turns one help database into linked HTML pages, an index and a
 * style sheet. The command line is checked first, then the scan decides which subsections are
 * readable, and only after that are the directory made and the database opened for decoding. The
 * has_page table built from the scan steers everything later: the output names compared with the
 * input, the links between pages and the subsections rendered. All output goes through one batch,
 * which has to be finished before success is reported.
 */
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "ovrin-db/command_options.h"
#include "ovrin-db/commands.h"
#include "ovrin-db/database_scan.h"
#include "ovrin-db/html_export.h"
#include "ovrin-db/text_codes.h"

namespace {

constexpr const char* kExportHelp =
    "usage: ovrin-db export-html FILE -o DIR\n"
    "\n"
    "Writes a help database as HTML pages that look like the reader's screen:\n"
    "DIR/N.html for every subsection N that has text, drawn in the reader's\n"
    "frame and colours with all its lines, its references linked to the pages\n"
    "of their targets (a reference to a subsection without text is shown but\n"
    "not linked), DIR/index.html listing the subsections by number and title,\n"
    "and the style sheet DIR/ovrin.css. DIR is made if it does not exist;\n"
    "files of the same names in it are replaced (a symbolic link there is\n"
    "replaced, never followed).\n"
    "\n"
    "A subsection whose stream is damaged gets no page; the others are still\n"
    "written, and the problems are reported.\n"
    "\n"
    "Each page is written to a new file that takes its name only when it is\n"
    "complete and on the disk (on Linux one sync for every 256 pages), so that\n"
    "a crash leaves under each name the old file or the whole new page.\n"
    "\n"
    "  -o, --output=DIR  the directory to write the pages into\n"
    "  -h, --help        this text\n"
    "\n"
    "Exit status: 0 done; 1 the database has errors (the sound subsections are\n"
    "written all the same); 2 a wrong command line, or a file that could not be\n"
    "read or written.\n";

// The last field repeats the short option's letter, so --output and -o reach the option loop as
// the same code. The row of zeros ends the table.
const option kLongOptions[] = {{"output", required_argument, nullptr, 'o'},
                               {"help", no_argument, nullptr, 'h'},
                               {nullptr, 0, nullptr, 0}};

bool MakeDirectory(const std::string& name, std::string& reason) {
  // The tool's names are UTF-8 on every system; a plain string would be taken in Windows' ANSI
  // code page.
  const std::filesystem::path directory(std::u8string(name.begin(), name.end()));
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) {
    reason = error.message();
    return false;
  }
  // A directory that is already there is no error for create_directories, so a repeated export
  // passes. This test makes sure that the name really leads to a directory before anything is
  // written under it.
  if (!std::filesystem::is_directory(directory, error)) {
    reason = "it exists and is not a directory";
    return false;
  }
  return true;
}

}  // namespace

int RunExportHtml(const Arguments& args, std::ostream& out, std::ostream& err) {
  ParsedOptions parsed;
  if (!ParseOptions("export-html", args, "o:h", kLongOptions, parsed, err)) return kExitUsage;
  std::string directory;
  // Options are taken in order: of several -o the last wins, and -h ends the command at once,
  // before missing operands are complained of.
  for (const auto& [code, value] : parsed.options) {
    if (code == 'h') {
      out << kExportHelp;
      return kExitOk;
    }
    // Refused here also because directory.back() below needs at least one character.
    if (value.empty()) {
      err << "ovrin-db export-html: -o needs a directory " << SeeHelp("export-html") << '\n';
      return kExitUsage;
    }
    directory = value;
  }
  if (parsed.operands.size() > 1) {
    err << "ovrin-db export-html: one database at a time ('"
        << EscapeNonPrinting(parsed.operands[1]) << "' is one too many)\n";
    return kExitUsage;
  }
  if (parsed.operands.empty() || directory.empty()) {
    err << "ovrin-db export-html: " << (parsed.operands.empty() ? "no database file" : "no -o DIR")
        << ' ' << SeeHelp("export-html") << '\n';
    return kExitUsage;
  }
  const std::string file = parsed.operands[0];

  ScannedDatabase database;
  int errors = 0;
  // Warnings (references to subsections without text, unreachable ones) do not concern the
  // pages; errors say what is missing from them.
  if (int status = ReadAndScanDatabase("export-html", file, false, database, errors, err);
      status != kExitOk) {
    return status;
  }
  std::string reason;

  // Made only after the scan has succeeded, so a database that cannot be read leaves no new
  // directory behind.
  if (!MakeDirectory(directory, reason)) {
    err << "ovrin-db export-html: cannot make the directory " << EscapeNonPrinting(directory)
        << ": " << reason << '\n';
    return kExitUsage;
  }
  // Must precede CollectSiteLinks and DecodeScannedSubsection, which decode from the database
  // opened last.
  if (!OpenScannedDatabase(file, reason)) {
    err << "ovrin-db export-html: cannot open " << EscapeNonPrinting(file) << ": " << reason
        << '\n';
    return kExitUsage;
  }

  // Indexed by subsection number, with slot 0 staying false; index has no such slot. Subsection 5
  // is thus has_page[5] but index[4].
  std::vector<bool> has_page(database.entries + 1, false);
  std::vector<IndexEntry> index;
  for (int k = 1; k <= database.entries; ++k) {
    const ScannedSubsection& s = database.subsections[k];
    has_page[k] = s.readable;
    IndexEntry entry;
    entry.number = k;
    entry.state = s.readable   ? SubsectionState::kPage
                  : s.has_text ? SubsectionState::kDamaged
                               : SubsectionState::kNoText;
    // A damaged subsection is never decoded below, so its title has to come from the scan. Pages
    // get theirs when they are rendered, and subsections without text keep an empty one.
    if (s.has_text && !s.readable) entry.title = s.title;
    index.push_back(entry);
  }

  // "out" becomes "out/", while "out/" and "/" stay as they are, so names can simply be appended.
  const std::string folder = directory.back() == '/' ? directory : directory + "/";
  // No page may replace the database itself.
  std::vector<std::string> names = {"index.html", kStyleSheetName};
  for (int k = 1; k <= database.entries; ++k)
    if (has_page[k]) names.push_back(SubsectionPageName(k));
  // Every name is checked before the batch starts, so a clash ends the command with no page
  // written.
  for (const std::string& name : names) {
    if (OutputIsAnInput("export-html", folder + name, {file}, err, LinkAtOutput::kReplaced)) {
      return kExitUsage;
    }
  }
  OutputBatch batch;
  StartOutputBatch(folder, batch);
  auto write = [&](const std::string& name, const std::string& text) {
    std::string why;
    if (AddBatchFile(batch, name, text, why)) return true;
    ReportWriteFailure(folder + name, why, err);
    return false;
  };
  // A pass of its own over all pages, because page 1 may have to list page 9 as a referrer before
  // page 9 is rendered.
  const SiteLinks site = CollectSiteLinks(database, has_page);
  // One pair of buffers serves all subsections; each decoding replaces the last, so a page must be
  // rendered before the next turn.
  auto text = std::make_unique<TextBuffer>();
  auto links = std::make_unique<LinkTable>();
  int pages = 0;
  for (int k = 1; k <= database.entries; ++k) {
    if (!has_page[k]) continue;
    DecodeScannedSubsection(database.subsections[k], *text, *links);
    index[k - 1].title.assign(text->title, text->title + kLineWidth);
    if (!write(SubsectionPageName(k),
               RenderSubsectionPage(database.title, k, *text, *links, has_page, site))) {
      return kExitUsage;
    }
    ++pages;
  }
  // The index has to follow the loop, which fills in the titles of the pages.
  if (!write("index.html", RenderIndexPage(database.title, index)) ||
      !write(kStyleSheetName, RenderStyleSheet())) {
    return kExitUsage;
  }
  // Finishing can still fail after every file was added, so the count of pages is printed only
  // afterwards.
  if (!FinishOutputBatch(batch, reason)) {
    ReportWriteFailure(folder, reason, err);
    return kExitUsage;
  }
  out << "ovrin-db export-html: " << pages << " page" << (pages == 1 ? "" : "s") << " and "
      << EscapeNonPrinting(folder) << "index.html\n";
  return errors > 0 ? kExitFailed : kExitOk;
}
