// Compiling parsed sources: names and numbers given to the subsections, references resolved and
// the database's limits checked, into what the writer takes.
#include "ovrin-db/source_format.h"

#include <algorithm>
#include <map>

#include "database/database_format.h"
#include "ovrin-db/source_hints.h"
#include "ovrin-db/text_codes.h"
#include "ovrin-db/tool_files.h"

namespace {

// Reports where one subsection goes past the limits of the format: its lines, its additional
// lines and its references.
void CheckLimits(const SourceSubsection& subsection, DiagnosticList& diagnostics) {
  int main_lines = 0;
  int block_lines = 0;
  for (const SourceLine& line : subsection.lines)
    (line.block ? block_lines : main_lines) += 1;
  int links = 0;
  int block_links = 0;
  int seen_main = 0;
  int seen_block = 0;
  const int main_room = kMaxLines - (block_lines > 0 ? 1 + block_lines : 0);
  const std::string who = "subsection '" + subsection.name + "'";
  for (const SourceLine& line : subsection.lines) {
    if (line.block) {
      if (++seen_block == kMaxBlockLines + 1) {
        ReportAt(diagnostics, line.place,
                 who + " has " + std::to_string(block_lines) + " additional lines, more than 16");
      }
    } else if (++seen_main == std::max(main_room, 0) + 1 &&
               DecodedLineCount(main_lines, block_lines) > kMaxLines) {
      ReportAt(diagnostics, line.place,
               who + " has " + std::to_string(DecodedLineCount(main_lines, block_lines)) +
                   " lines with its additional block, more than 218");
    }
    for (const SourceLink& link : line.links) {
      if (++links == kMaxLinks + 1) {
        ReportAt(diagnostics, link.place, who + " has more than 256 references");
      }
      if (line.block && ++block_links == kMaxBlockLinks + 1) {
        ReportAt(diagnostics, link.place, who + " has more than 16 additional references");
      }
    }
  }
}

std::string Where(const SourcePlace& place) {
  return place.file.name() + ":" + std::to_string(place.line);
}

// Without a @database line the frame's top line shows no title, which an author rarely means; the
// fix offered is a line with the main menu's title, where that fits the 32 characters.
void WarnAboutNoTitle(const SourceDatabase& database, int main_menu, DiagnosticList& diagnostics) {
  SourcePlace place = database.subsections.front().place;
  place.line = 1;
  place.column = 1;
  if (!database.files.empty()) place.file = database.files.front();
  place.order = 0;
  ReportAt(diagnostics, place,
           std::string("no '@database TITLE' line in ") +
               (database.files.size() > 1 ? "any of the sources" : "the source") +
               ": the top line of the frame shows no title",
           Severity::kWarning);
  const std::string title =
      main_menu >= 0 ? database.subsections[static_cast<std::size_t>(main_menu)].title : "";
  if (!title.empty() && static_cast<int>(title.size()) <= kTitleWidth) {
    MarkLastReport(diagnostics, 0, 1, 0, "@database " + Cp866ToSource(title) + "\n");
  }
}

}  // namespace

void CompileDatabase(SourceDatabase& database, WriterDatabase& out, DiagnosticList& diagnostics,
                     std::size_t max_reports, bool move_lines) {
  std::size_t errors_before = std::count_if(diagnostics.begin(), diagnostics.end(),
                                            [](auto& d) { return d.severity == Severity::kError; });
  std::vector<SourceSubsection>& all = database.subsections;
  std::map<std::string, std::size_t> by_name;
  for (std::size_t k = 0; k < all.size(); ++k) {
    if (all[k].name.empty()) continue;
    auto [it, fresh] = by_name.emplace(all[k].name, k);
    if (!fresh) {
      ReportAt(diagnostics, all[k].place,
               "duplicate name '" + all[k].name + "' (first declared at " +
                   Where(all[it->second].place) + ")");
    }
  }
  // Numbers: the pinned ones first, then 1 for "main" or the first subsection, then the
  // lowest free numbers in the order declared.
  std::vector<int> owner(kMaxSubsections + 1, -1);
  for (std::size_t k = 0; k < all.size(); ++k) {
    int pinned = all[k].pinned;
    if (pinned == 0) continue;
    if (owner[pinned] >= 0) {
      ReportAt(diagnostics, all[k].place,
               "number " + std::to_string(pinned) + " already given at " +
                   Where(all[owner[pinned]].place));
      continue;
    }
    owner[pinned] = static_cast<int>(k);
    all[k].number = pinned;
  }
  if (owner[1] < 0) {
    int first = -1;
    for (std::size_t k = 0; k < all.size(); ++k) {
      if (all[k].pinned == 0 && all[k].has_text && all[k].name == "main")
        first = static_cast<int>(k);
    }
    for (std::size_t k = 0; first < 0 && k < all.size(); ++k) {
      if (all[k].pinned == 0 && all[k].has_text) first = static_cast<int>(k);
    }
    if (first >= 0) {
      owner[1] = first;
      all[first].number = 1;
    }
  }
  int next_free = 1;
  bool overflow_reported = false;
  for (std::size_t k = 0; k < all.size(); ++k) {
    if (all[k].number != 0 || all[k].pinned != 0) continue;
    while (next_free <= kMaxSubsections && owner[next_free] >= 0)
      ++next_free;
    if (next_free > kMaxSubsections) {
      if (!overflow_reported) {
        ReportAt(diagnostics, all[k].place, "more than 4096 subsections");
        overflow_reported = true;
      }
      continue;
    }
    owner[next_free] = static_cast<int>(k);
    all[k].number = next_free;
  }
  if (all.empty()) {
    SourcePlace place;
    if (!database.files.empty()) place.file = database.files.front();
    ReportAt(diagnostics, place,
             (database.files.size() > 1 ? "no subsection in any of the " +
                                              std::to_string(database.files.size()) + " sources"
                                        : std::string("no subsection in the source")) +
                 " (begin one with '@section main: TITLE')");
  } else if (owner[1] < 0 || !all[owner[1]].has_text) {
    ReportAt(diagnostics, owner[1] >= 0 ? all[owner[1]].place : all.front().place,
             "subsection 1, the main menu, has no text");
  }
  // References.
  std::vector<std::string> names;
  for (const auto& [name, k] : by_name)
    names.push_back(name);
  constexpr int kMaxNameHints = 64;
  int unknown_names = 0;
  for (SourceSubsection& subsection : all) {
    for (SourceLine& line : subsection.lines) {
      for (SourceLink& link : line.links) {
        if (link.name.empty()) continue;
        auto it = by_name.find(link.name);
        if (it == by_name.end()) {
          if (max_reports != 0 && diagnostics.size() >= max_reports) continue;
          // The search costs names times names; a source of only wrong names gets no hints.
          std::string nearest =
              ++unknown_names <= kMaxNameHints ? NearestWord(link.name, names) : "";
          ReportAt(diagnostics, link.name_place,
                   "reference to unknown name '" + link.name + "'" +
                       (nearest.empty() ? "" : "; did you mean '" + nearest + "'?"));
          const int length = static_cast<int>(DecodeUtf8(link.name).size());
          MarkLastReport(diagnostics, length, link.name_place.column, nearest.empty() ? -1 : length,
                         nearest);
        } else {
          link.number = all[it->second].number;
        }
      }
    }
    CheckLimits(subsection, diagnostics);
  }
  std::size_t errors_after = std::count_if(diagnostics.begin(), diagnostics.end(),
                                           [](auto& d) { return d.severity == Severity::kError; });
  if (errors_after != errors_before) return;
  // Of a source that compiles, as the other warnings: its errors come first.
  if (!database.has_title) WarnAboutNoTitle(database, owner[1], diagnostics);

  out = WriterDatabase{};
  out.title = database.title;
  int highest = 0;
  for (const SourceSubsection& subsection : all)
    highest = std::max(highest, subsection.number);
  out.count = highest;
  std::vector<SourceSubsection*> sorted;
  for (SourceSubsection& subsection : all) {
    if (subsection.has_text) sorted.push_back(&subsection);
  }
  std::sort(sorted.begin(), sorted.end(), [](const SourceSubsection* a, const SourceSubsection* b) {
    return a->number < b->number;
  });
  for (SourceSubsection* subsection : sorted) {
    WriterSubsection written;
    written.number = subsection->number;
    written.title = subsection->title;
    written.lines.reserve(subsection->lines.size());
    for (SourceLine& line : subsection->lines) {
      WriterLine w;
      w.text = move_lines ? std::move(line.text) : line.text;
      w.centred = line.centred;
      w.block = line.block;
      w.links.reserve(line.links.size());
      for (const SourceLink& link : line.links)
        w.links.push_back({link.number, link.length, link.column});
      written.lines.push_back(std::move(w));
    }
    out.subsections.push_back(std::move(written));
  }
}

std::vector<SourceText> ReadSources(const std::vector<std::string>& files,
                                    std::vector<std::string>& texts) {
  texts.assign(files.size(), std::string());
  std::vector<SourceText> sources(files.size());
  for (std::size_t k = 0; k < files.size(); ++k) {
    sources[k].file = files[k];
    if (ReadWholeFile(files[k], texts[k], sources[k].reason)) sources[k].text = &texts[k];
  }
  return sources;
}

bool CompileSourceTexts(const std::vector<SourceText>& sources, WriterDatabase& out,
                        DiagnosticList& diagnostics, SourceDatabase* parsed,
                        const SourceOptions& options) {
  SourceDatabase database;
  bool all_read = true;
  for (std::size_t k = 0; k < sources.size(); ++k) {
    const SourceText& source = sources[k];
    if (source.text == nullptr) {
      ReportAt(diagnostics, SourcePlace{source.file, static_cast<int>(k), 0, 0},
               "cannot read the source file: " + source.reason);
      all_read = false;
      continue;
    }
    if (!ParseSource(source.file, static_cast<int>(k), *source.text, database, diagnostics,
                     options))
      all_read = false;
  }
  // A caller that keeps no parse gives its lines to out, not copies.
  if (all_read) CompileDatabase(database, out, diagnostics, options.max_reports, parsed == nullptr);
  SortByPlace(diagnostics);
  if (parsed != nullptr) *parsed = std::move(database);
  return all_read && !HasErrors(diagnostics);
}

bool CompileSourceFiles(const std::vector<std::string>& files, WriterDatabase& out,
                        DiagnosticList& diagnostics, SourceDatabase* parsed,
                        const SourceOptions& options) {
  std::vector<std::string> texts;
  return CompileSourceTexts(ReadSources(files, texts), out, diagnostics, parsed, options);
}

void CheckSourceTexts(const std::vector<SourceText>& sources, DiagnosticList& diagnostics,
                      SourceDatabase* parsed, const SourceOptions& options) {
  WriterDatabase compiled;
  SourceDatabase database;
  if (CompileSourceTexts(sources, compiled, diagnostics, &database, options)) {
    WarnAboutSources(database, diagnostics, options.max_reports);
    SortByPlace(diagnostics);
  }
  if (parsed != nullptr) *parsed = std::move(database);
}
