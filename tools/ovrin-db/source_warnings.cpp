// Warnings about numbered sources that build accepts but check reports: references to numbers
// no subsection has, and subsections no reference leads to.
#include "ovrin-db/source_format.h"

#include <string>
#include <vector>

#include "ovrin-db/text_codes.h"

namespace {

// The characters of a reference's target as written: its name, or # and the number.
int TargetLength(const SourceLink& link) {
  if (!link.name.empty()) return static_cast<int>(DecodeUtf8(link.name).size());
  return 1 + static_cast<int>(std::to_string(link.number).size());
}

}  // namespace

void WarnAboutSources(const SourceDatabase& database, DiagnosticList& diagnostics,
                      std::size_t max_reports) {
  auto full = [&] { return max_reports != 0 && diagnostics.size() >= max_reports; };
  const std::vector<SourceSubsection>& all = database.subsections;
  std::vector<int> by_number(kMaxSubsections + 1, -1);
  for (std::size_t k = 0; k < all.size(); ++k) {
    if (all[k].number > 0) by_number[all[k].number] = static_cast<int>(k);
  }
  for (const SourceSubsection& subsection : all) {
    for (const SourceLine& line : subsection.lines) {
      for (const SourceLink& link : line.links) {
        if (link.number <= 0 || link.number > kMaxSubsections || full()) continue;
        int k = by_number[link.number];
        if (k < 0) {
          ReportAt(
              diagnostics, link.name_place,
              "reference to subsection " + std::to_string(link.number) + ", which does not exist",
              Severity::kWarning);
          MarkLastReport(diagnostics, TargetLength(link));
        }
        // A reference to a subsection declared @empty is the author's own "no information
        // yet", not a slip.
      }
    }
  }
  std::vector<bool> reached(kMaxSubsections + 1, false);
  std::vector<int> work;
  if (by_number[1] >= 0) {
    reached[1] = true;
    work.push_back(1);
  }
  while (!work.empty()) {
    const SourceSubsection& subsection = all[by_number[work.back()]];
    work.pop_back();
    for (const SourceLine& line : subsection.lines) {
      for (const SourceLink& link : line.links) {
        int t = link.number;
        if (t < 1 || t > kMaxSubsections || reached[t] || by_number[t] < 0) continue;
        reached[t] = true;
        work.push_back(t);
      }
    }
  }
  for (const SourceSubsection& subsection : all) {
    if (subsection.has_text && subsection.number > 1 && !reached[subsection.number] && !full()) {
      ReportAt(diagnostics, subsection.place,
               "subsection '" + subsection.name + "' is unreachable from subsection 1",
               Severity::kWarning);
      MarkLastReport(diagnostics, static_cast<int>(DecodeUtf8(subsection.name).size()));
    }
  }
}
