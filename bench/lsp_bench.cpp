// ovrin-db lsp: the time from one change in the editor to its diagnostics, for the sample's
// sources, the authoring guide alone, and the maximal database decompiled into one source. The
// editor holds every source; a change is a letter typed into a comment and taken out again, so
// that every change is checked in full and the diagnostics stay the same.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_databases.h"
#include "ovrin-db/decompiler.h"
#include "ovrin-db/lsp_server.h"
#include "support/scratch_directory.h"

namespace {

std::string Framed(const std::string& body) {
  return FrameMessage(body);
}

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Source {
  std::string uri;
  std::string text;  // its first line a comment
};

std::vector<Source> SampleSources(const std::vector<std::string>& names) {
  std::vector<Source> sources;
  for (const std::string& name : names)
    sources.push_back(
        {"file:///bench/" + name, ReadText(std::string(OVRIN_DATA_DIR) + "/" + name)});
  return sources;
}

std::vector<Source> MaximalSource() {
  ScratchDirectory dir;
  const std::string file = dir.path + "maximal.#h#";
  WriteDatabaseFile(MaximalDatabase(), file);
  std::string source;
  DiagnosticList problems;
  DecompileDatabaseFile(file, source, problems);
  return {{"file:///bench/maximal.ovh", "# The maximal database.\n" + source}};
}

void DiagnosticsAfterAChange(benchmark::State& run, const std::vector<Source>& sources) {
  LspServer server;
  server.workspace.use_disk = false;
  std::string out;
  std::string opening =
      Framed(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})");
  long bytes = 0;
  for (const Source& source : sources) {
    opening += Framed(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":)"
                      R"({"textDocument":{"uri":")" +
                      source.uri + R"(","languageId":"ovrin","version":1,"text":)" +
                      JsonText(source.text) + "}}}");
    bytes += static_cast<long>(source.text.size());
  }
  ServeBytes(server, opening.data(), opening.size(), out);
  const std::string edits[2] = {R"({"range":{"start":{"line":0,"character":1},)"
                                R"("end":{"line":0,"character":1}},"text":"x"})",
                                R"({"range":{"start":{"line":0,"character":1},)"
                                R"("end":{"line":0,"character":2}},"text":""})"};
  int version = 1;
  for (auto _ : run) {
    ++version;
    const std::string change =
        Framed(R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":)"
               R"({"uri":")" +
               sources.front().uri + R"(","version":)" + std::to_string(version) +
               R"(},"contentChanges":[)" + edits[version % 2] + "]}}");
    out.clear();
    ServeBytes(server, change.data(), change.size(), out);
    benchmark::DoNotOptimize(out);
  }
  int subsections = 0;
  for (const CheckedSet& set : server.workspace.sets)
    subsections += static_cast<int>(set.database.subsections.size());
  run.counters["files"] = static_cast<double>(sources.size());
  run.counters["subsections"] = subsections;
  run.counters["source_bytes"] = static_cast<double>(bytes);
}

void LspChangeSample(benchmark::State& run) {
  static const std::vector<Source> sources =
      SampleSources({"authoring.ovh", "cp866.ovh", "main.ovh", "reader.ovh", "unix.ovh"});
  DiagnosticsAfterAChange(run, sources);
}
BENCHMARK(LspChangeSample)->Unit(benchmark::kMillisecond);

void LspChangeGuide(benchmark::State& run) {
  static const std::vector<Source> sources = SampleSources({"authoring.ovh"});
  DiagnosticsAfterAChange(run, sources);
}
BENCHMARK(LspChangeGuide)->Unit(benchmark::kMillisecond);

void LspChangeMaximal(benchmark::State& run) {
  static const std::vector<Source> sources = MaximalSource();
  DiagnosticsAfterAChange(run, sources);
}
BENCHMARK(LspChangeMaximal)->Unit(benchmark::kMillisecond);

}  // namespace
