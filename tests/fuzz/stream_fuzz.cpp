// Fuzz target: one subsection's byte stream. The first two bytes give the stream's position in
// record 1 (0 to 2048), the rest is the stream, laid out from there in a file of whole records
// padded with FFh. It is decoded twice, the second time from the record already held, and both
// decodes must agree; and once more only as far as anything is shown, which must agree too.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "database/database_file.h"
#include "database/subsection_decoder.h"
#include "fuzz/fuzz_support.h"
#include "support/memory_platform.h"

namespace {

struct DecodeResult {
  bool failed;
  std::int16_t record;  // as the decoder left it
  TextBuffer text;
  LinkTable links;
};

struct StreamData {
  RecordBuffer buffer;
  DecodeResult first;
  DecodeResult second;
};

void Decode(std::int16_t position, StreamData& reader, DecodeResult& result, bool whole = true) {
  result.record = 1;
  result.failed = false;
  try {
    if (whole) {
      DecodeSubsection(result.record, position, reader.buffer, result.text, result.links);
    } else {
      DecodeShownPart(result.record, position, reader.buffer, result.text, result.links);
    }
  } catch (const ProgramExit& exit) {
    if (exit.status != 1) std::abort();
    result.failed = true;
    return;
  }
  CheckDecoded(result.text, result.links);
}

bool Same(const DecodeResult& a, const DecodeResult& b) {
  if (a.failed || b.failed) return a.failed == b.failed;
  if (a.text.count != b.text.count || a.links.count != b.links.count) return false;
  if (std::memcmp(a.text.title, b.text.title, kLineWidth) != 0) return false;
  for (int k = 1; k <= a.text.count; ++k) {
    if (std::memcmp(a.text.lines[k], b.text.lines[k], kLineWidth) != 0) return false;
  }
  for (int k = 1; k <= a.links.count; ++k) {
    const LinkEntry& x = a.links.entries[k];
    const LinkEntry& y = b.links.entries[k];
    if (x.target != y.target || x.length != y.length || x.line != y.line || x.column != y.column)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static const auto reader = std::make_unique<StreamData>();
  const auto position = static_cast<std::int16_t>((data[0] | data[1] << 8) % (kRecordSize + 1));
  std::string file(static_cast<std::size_t>(position), ' ');
  file.append(reinterpret_cast<const char*>(data + 2), size - 2);
  file.resize((file.size() / kRecordSize + 1) * kRecordSize, static_cast<char>(kStreamEndCode));
  OpenScratchDatabase(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
  Decode(position, *reader, reader->first);
  // A stream within record 1 leaves it held: the second decode reads nothing.
  Decode(position, *reader, reader->second);
  if (!Same(reader->first, reader->second) || reader->first.record != reader->second.record) {
    std::abort();
  }
  // Only as far as anything is shown: the same text, for a stream that lies whole in the file.
  if (!reader->first.failed) {
    Decode(position, *reader, reader->second, false);
    if (!Same(reader->first, reader->second)) std::abort();
  }
  return 0;
}
