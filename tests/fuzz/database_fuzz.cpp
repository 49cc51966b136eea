// Fuzz target: any bytes as the help database, met as the reader meets it: opened, its
// directory read, then every subsection the directory names decoded. A failed read
// ends the reader with its I/O report (ProgramExit here); nothing else may go wrong. Then text
// searches through all of it, which must never end the reader: what they cannot read they skip.
// And the sweep that finds which subsections hold a pattern must say so of exactly those whose
// decoded text does; ovrin-db's scan must find readable exactly the subsections the decoder
// reads whole, and their partial decode must show what the whole one does.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "database/database_file.h"
#include "database/subsection_decoder.h"
#include "fuzz/fuzz_support.h"
#include "ovrin-db/database_scan.h"
#include "search/text_search.h"
#include "search/text_sweep.h"
#include "support/memory_platform.h"
#include "viewer/command.h"

namespace {

// A search for text typed into the box (code page 866), then one repeated backwards. Any end of
// the reader inside them aborts: ProgramExit is not caught here.
void SearchAll(const SubsectionDirectory& directory, const char* text) {
  ResetTextSearch();
  for (const char* c = text; *c != '\0'; ++c)
    PressKey(static_cast<Byte>(*c));
  PressKey(0x1C0D);  // ENTER
  TextMatch match{};
  std::int16_t top_line = 1;
  std::int16_t selected_link = 1;
  const std::int16_t current = directory.count >= 1 ? 1 : 0;
  SearchText(directory, current, 1, kTextSearchCode, match, top_line, selected_link);
  SearchText(directory, current, 1, kTextSearchBackCode, match, top_line, selected_link);
}

// The patterns the sweep is compared with the decoder on: one character that streams hold often,
// one after a blank, and one that is a code at a line's beginning only.
const char* const kPatterns[] = {"a", " ab", "\xFD"};
constexpr int kPatternCount = 3;

// Which patterns the decoded text holds (title and lines, not the separator): bit p for
// kPatterns[p].
unsigned PatternsHeld(const TextBuffer& text) {
  unsigned held = 0;
  const int separator = LastSeparatorLine();
  for (int p = 0; p < kPatternCount; ++p) {
    const auto* pattern = reinterpret_cast<const Byte*>(kPatterns[p]);
    const int length = static_cast<int>(std::strlen(kPatterns[p]));
    for (int line = 0; line <= text.count; ++line) {
      if (line != 0 && line == separator) continue;
      const Byte* bytes = line == 0 ? text.title : text.lines[line];
      if (FindInLine(bytes, kLineWidth, pattern, length, 1, kLineWidth + 1, true) != 0) {
        held |= 1u << p;
        break;
      }
    }
  }
  return held;
}

// The sweep against the decoder, for every subsection: held[key] as PatternsHeld found it for
// the stream of an entry (record, position), none for one that cannot be decoded.
void CompareSweep(const SubsectionDirectory& directory,
                  const std::unordered_map<std::uint32_t, unsigned>& held) {
  const int entries = directory.count < kMaxSubsections ? directory.count : kMaxSubsections;
  for (int p = 0; p < kPatternCount; ++p) {
    StartTextSweep(directory, reinterpret_cast<const Byte*>(kPatterns[p]),
                   static_cast<int>(std::strlen(kPatterns[p])));
    while (StepTextSweep()) {
    }
    for (int k = 1; k <= entries; ++k) {
      const DirectoryEntry& entry = directory.entries[k];
      auto key = static_cast<std::uint32_t>(static_cast<std::uint16_t>(entry.record)) << 16 |
                 static_cast<std::uint16_t>(entry.position);
      const auto known = held.find(key);
      const bool expected = known != held.end() && (known->second & 1u << p) != 0;
      if (SweptHolds(k) != expected) {
        std::fprintf(stderr, "ovrin fuzz: the sweep says subsection %d %s pattern %d\n", k,
                     expected ? "lacks" : "holds", p + 1);
        std::abort();
      }
    }
  }
}

bool SameText(const TextBuffer& a, const LinkTable& a_links, const TextBuffer& b,
              const LinkTable& b_links) {
  if (a.count != b.count || a_links.count != b_links.count) return false;
  if (std::memcmp(a.title, b.title, kLineWidth) != 0) return false;
  for (int k = 1; k <= a.count; ++k) {
    if (std::memcmp(a.lines[k], b.lines[k], kLineWidth) != 0) return false;
  }
  for (int k = 1; k <= a_links.count; ++k) {
    const LinkEntry& x = a_links.entries[k];
    const LinkEntry& y = b_links.entries[k];
    if (x.target != y.target || x.length != y.length || x.line != y.line || x.column != y.column)
      return false;
  }
  return true;
}

// ovrin-db's scan of the same bytes against the decoder: readable[key] for each entry decoded.
void CompareScan(const std::uint8_t* data, std::size_t size,
                 const std::unordered_map<std::uint32_t, unsigned>& held, ReaderData& reader) {
  static const auto scanned = std::make_unique<ScannedDatabase>();
  static const auto part = std::make_unique<TextBuffer>();
  static const auto part_links = std::make_unique<LinkTable>();
  DiagnosticList reports;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!ScanDatabase("fuzz", bytes, *scanned, reports)) return;
  for (int k = 1; k <= scanned->entries; ++k) {
    const ScannedSubsection& s = scanned->subsections[k];
    auto key = static_cast<std::uint32_t>(static_cast<std::uint16_t>(s.record)) << 16 |
               static_cast<std::uint16_t>(s.position);
    const bool decoded = held.count(key) != 0;
    if (s.readable != decoded) {
      std::fprintf(stderr, "ovrin fuzz: the scan finds subsection %d %s\n", k,
                   decoded ? "unreadable" : "readable");
      std::abort();
    }
    if (!s.readable) continue;
    std::int16_t record = static_cast<std::int16_t>(s.record);
    DecodeSubsection(record, static_cast<std::int16_t>(s.position), reader.buffer, reader.text,
                     reader.links);
    record = static_cast<std::int16_t>(s.record);
    DecodeShownPart(record, static_cast<std::int16_t>(s.position), reader.buffer, *part,
                    *part_links);
    if (!SameText(reader.text, reader.links, *part, *part_links)) {
      std::fprintf(stderr, "ovrin fuzz: subsection %d decoded in part differs\n", k);
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto reader = std::make_unique<ReaderData>();
  OpenScratchDatabase(data, size);
  try {
    ReadDirectory(reader->buffer, reader->title, reader->directory);
  } catch (const ProgramExit& exit) {
    if (exit.status != 1) std::abort();
    return 0;
  }
  const SubsectionDirectory& directory = reader->directory;
  if (directory.count < 0) std::abort();
  // Entries alike decode alike; each distinct one once keeps a long directory affordable.
  std::unordered_set<std::uint32_t> seen;
  std::unordered_map<std::uint32_t, unsigned> held;
  const int entries = directory.count < kMaxSubsections ? directory.count : kMaxSubsections;
  for (int k = 1; k <= kMaxSubsections; ++k) {
    const DirectoryEntry& entry = directory.entries[k];
    if (k > entries) {
      if (entry.record != 0 || entry.position != 0) std::abort();  // beyond N: empty
      continue;
    }
    auto key = static_cast<std::uint32_t>(static_cast<std::uint16_t>(entry.record)) << 16 |
               static_cast<std::uint16_t>(entry.position);
    if (!seen.insert(key).second) continue;
    std::int16_t record = entry.record;
    try {
      DecodeSubsection(record, entry.position, reader->buffer, reader->text, reader->links);
    } catch (const ProgramExit& exit) {
      if (exit.status != 1) std::abort();
      continue;
    }
    CheckDecoded(reader->text, reader->links);
    held[key] = PatternsHeld(reader->text);
  }
  // One character that streams hold often, and one across a blank.
  SearchAll(directory, "a");
  SearchAll(directory, "\xFD a");
  CompareSweep(directory, held);
  CompareScan(data, size, held, *reader);
  return 0;
}
