#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "ovrin-db/commands.h"
#include "ovrin-db/database_scan.h"
#include "ovrin-db/html_export.h"
#include "ovrin-db/tool_files.h"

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
    "files of the same names in it are replaced.\n"
    "\n"
    "A subsection whose stream is damaged gets no page; the others are still\n"
    "written, and the problems are reported.\n"
    "\n"
    "  -o DIR     the directory to write the pages into\n"
    "  -h, --help this text\n"
    "\n"
    "Exit status: 0 done, 1 the database could not be read or has errors (the\n"
    "sound subsections are written all the same), or a page could not be\n"
    "written, 2 wrong arguments.\n";

bool MakeDirectory(const std::string& directory, std::string& reason) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) {
    reason = error.message();
    return false;
  }
  if (!std::filesystem::is_directory(directory, error)) {
    reason = "it exists and is not a directory";
    return false;
  }
  return true;
}

}  // namespace

int RunExportHtml(const Arguments& args, std::ostream& out, std::ostream& err) {
  std::string file;
  std::string directory;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    if (arg == "-h" || arg == "--help") {
      out << kExportHelp;
      return kExitOk;
    }
    if (arg == "-o") {
      if (k + 1 >= args.size() || args[k + 1].empty()) {
        err << "ovrin-db export-html: -o needs a directory (see ovrin-db export-html --help)\n";
        return kExitUsage;
      }
      directory = args[++k];
    } else if (arg.size() > 1 && arg[0] == '-') {
      err << "ovrin-db export-html: unknown option '" << arg
          << "' (see ovrin-db export-html --help)\n";
      return kExitUsage;
    } else if (file.empty()) {
      file = arg;
    } else {
      err << "ovrin-db export-html: one database at a time ('" << arg << "' is one too many)\n";
      return kExitUsage;
    }
  }
  if (file.empty() || directory.empty()) {
    err << "ovrin-db export-html: " << (file.empty() ? "no database file" : "no -o DIR")
        << " (see ovrin-db export-html --help)\n";
    return kExitUsage;
  }

  std::string bytes;
  ScannedDatabase database;
  int errors = 0;
  // Warnings (references to subsections without text, unreachable ones) do not concern the
  // pages; errors say what is missing from them.
  if (!ReadAndScanDatabase("export-html", file, false, bytes, database, errors, err)) {
    return kExitFailed;
  }
  std::string reason;

  if (!MakeDirectory(directory, reason)) {
    err << "ovrin-db export-html: cannot make the directory " << directory << ": " << reason
        << '\n';
    return kExitFailed;
  }
  if (!OpenScannedDatabase(file, reason)) {
    err << "ovrin-db export-html: cannot open " << file << ": " << reason << '\n';
    return kExitFailed;
  }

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
    if (s.has_text && !s.readable) entry.title = s.title;
    index.push_back(entry);
  }

  const std::string folder = directory.back() == '/' ? directory : directory + "/";
  auto write = [&](const std::string& name, const std::string& text) {
    if (WriteWholeFile(folder + name, text, reason)) return true;
    err << "ovrin-db export-html: cannot write " << folder << name << ": " << reason << '\n';
    return false;
  };
  const SiteLinks site = CollectSiteLinks(database, has_page);
  auto text = std::make_unique<TextBuffer>();
  auto links = std::make_unique<LinkTable>();
  int pages = 0;
  for (int k = 1; k <= database.entries; ++k) {
    if (!has_page[k]) continue;
    DecodeScannedSubsection(database.subsections[k], *text, *links);
    index[k - 1].title.assign(text->title, text->title + kLineWidth);
    if (!write(SubsectionPageName(k),
               RenderSubsectionPage(database.title, k, *text, *links, has_page, site))) {
      return kExitFailed;
    }
    ++pages;
  }
  if (!write("index.html", RenderIndexPage(database.title, index)) ||
      !write(kStyleSheetName, RenderStyleSheet())) {
    return kExitFailed;
  }
  out << "ovrin-db export-html: " << pages << " page" << (pages == 1 ? "" : "s") << " and "
      << folder << "index.html\n";
  return errors > 0 ? kExitFailed : kExitOk;
}
