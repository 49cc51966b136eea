#include "ovrin-db/diagnostics.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "ovrin-db/text_codes.h"

namespace {

// Every file name a place has held. A set never moves its elements, so that a pointer to one
// stays good; the few names of a run are never given back.
std::set<std::string>& FileNames() {
  static std::set<std::string> names;
  return names;
}

}  // namespace

// The empty name looked up once: every line and reference a parser makes starts with it.
PlaceFile::PlaceFile() {
  static const std::string* const kNone = &*FileNames().insert(std::string()).first;
  name_ = kNone;
}

PlaceFile::PlaceFile(const std::string& name) : name_(&*FileNames().insert(name).first) {}

void ReportAt(DiagnosticList& list, const SourcePlace& place, const std::string& message,
              Severity severity) {
  Diagnostic d;
  d.place = place;
  d.severity = severity;
  d.message = message;
  list.push_back(std::move(d));
}

void MarkLastReport(DiagnosticList& list, int length, int fix_column, int fix_length,
                    const std::string& fix_text) {
  if (list.empty()) return;
  list.back().length = length;
  list.back().fix = SourceFix{fix_column, fix_length, fix_text};
}

void ReportInDatabase(DiagnosticList& list, const std::string& file, int subsection,
                      Severity severity, const std::string& message) {
  Diagnostic d;
  d.place.file = file;
  d.severity = severity;
  d.message = message;
  d.subsection = subsection;
  list.push_back(d);
}

void SortByPlace(DiagnosticList& list) {
  std::stable_sort(list.begin(), list.end(), [](const Diagnostic& a, const Diagnostic& b) {
    return std::tie(a.place.order, a.place.line, a.place.column) <
           std::tie(b.place.order, b.place.line, b.place.column);
  });
}

std::string FormatDiagnostic(const Diagnostic& diagnostic) {
  const SourcePlace& place = diagnostic.place;
  std::string out = place.file;
  if (place.line > 0) {
    out += ":" + std::to_string(place.line);
    if (place.column > 0) out += ":" + std::to_string(place.column);
  }
  out += ": ";
  if (diagnostic.subsection > 0)
    out += "subsection " + std::to_string(diagnostic.subsection) + ": ";
  out += diagnostic.severity == Severity::kError  ? "error: "
         : diagnostic.severity == Severity::kNote ? "note: "
                                                  : "warning: ";
  out += diagnostic.message;
  return EscapeNonPrinting(out);
}

void PrintDiagnostics(const DiagnosticList& list, std::ostream& out) {
  // Written in pieces of some size: a stream such as std::cerr would make each line two writes.
  constexpr std::size_t kPiece = 64 * 1024;
  std::string text;
  for (const Diagnostic& diagnostic : list) {
    text += FormatDiagnostic(diagnostic);
    text += '\n';
    if (text.size() >= kPiece) {
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      text.clear();
    }
  }
  if (!text.empty()) out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

bool HasErrors(const DiagnosticList& list) {
  return std::any_of(list.begin(), list.end(),
                     [](const Diagnostic& d) { return d.severity == Severity::kError; });
}

bool HasWarnings(const DiagnosticList& list) {
  return std::any_of(list.begin(), list.end(),
                     [](const Diagnostic& d) { return d.severity == Severity::kWarning; });
}
