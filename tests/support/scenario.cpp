#include "support/scenario.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "control/command_loop.h"
#include "control/startup.h"
#include "display/cp866.h"
#include "search/link_search.h"
#include "search/pattern_entry.h"
#include "search/text_search.h"
#include "support/memory_platform.h"

void ResetReader() {
  ResetMemoryPlatform();
  ResetPatternHistory();
  ResetSearchPattern();
  ResetTextSearch();
}

ScratchDirectory InstallDatabase(const WriterDatabase& database) {
  ScratchDirectory directory;
  WriteDatabaseFile(database, directory.path + "zor.#h#");
  memory.program_path = directory.path + "ovrin";
  return directory;
}

namespace {

template <typename Start>
int RunUntilTheEnd(ProgramState& state, Start start) {
  try {
    start();
    CommandLoop(state);
  } catch (const ProgramExit& exit) {
    return exit.status;
  } catch (const KeysExhausted&) {
    return -1;
  }
}

}  // namespace

int RunReader(ProgramState& state) {
  return RunUntilTheEnd(state, [&] { StartUp(state); });
}

int RunReader(ProgramState& state, const StartRequest& request) {
  return RunUntilTheEnd(state, [&] { StartUp(state, request); });
}

std::string ScreenDump(const Byte* cells) {
  static const char kHex[] = "0123456789ABCDEF";
  std::ostringstream out;
  char label[8];
  out << "characters\n";
  for (int r = 0; r < kScreenRows; ++r) {
    Byte characters[kScreenColumns];
    for (int c = 0; c < kScreenColumns; ++c)
      characters[c] = cells[160 * r + 2 * c];
    std::string row = Utf8FromCp866(characters, kScreenColumns);
    std::snprintf(label, sizeof label, "%2d |", r + 1);
    out << label << row << "|\n";
  }
  out << "attributes (attribute x cells)\n";
  for (int r = 0; r < kScreenRows; ++r) {
    std::snprintf(label, sizeof label, "%2d", r + 1);
    out << label;
    int c = 0;
    while (c < kScreenColumns) {
      Byte a = cells[160 * r + 2 * c + 1];
      int n = 1;
      while (c + n < kScreenColumns && cells[160 * r + 2 * (c + n) + 1] == a)
        ++n;
      out << ' ' << kHex[a >> 4] << kHex[a & 15] << 'x' << n;
      c += n;
    }
    out << '\n';
  }
  return out.str();
}

static std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

std::string CompareScreen(const std::string& directory, const std::string& name,
                          const Byte* cells) {
  std::string actual = ScreenDump(cells);
  std::string path = directory + "/" + name + ".screen";
  const char* regenerate = std::getenv("OVRIN_REGENERATE_SCENARIOS");
  if (regenerate != nullptr && *regenerate != '\0') {
    std::ofstream(path, std::ios::binary) << actual;
    return "";
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) return "no expected screen " + path + " (run with OVRIN_REGENERATE_SCENARIOS=1)";
  std::stringstream expected;
  expected << file.rdbuf();
  if (expected.str() == actual) return "";
  std::vector<std::string> want = Lines(expected.str());
  std::vector<std::string> got = Lines(actual);
  std::string message = "screen differs from " + path + ":\n";
  for (std::size_t i = 0; i < want.size() || i < got.size(); ++i) {
    std::string w = i < want.size() ? want[i] : "";
    std::string g = i < got.size() ? got[i] : "";
    if (w != g) message += "expected " + w + "\n  actual " + g + "\n";
  }
  return message;
}

WriterLine TextLineWith(const std::string& utf8, const std::vector<RefText>& references) {
  WriterLine line;
  line.text = Cp866FromUtf8(utf8);
  std::size_t from = 0;
  for (const RefText& r : references) {
    std::string text = Cp866FromUtf8(r.text);
    std::size_t at = line.text.find(text, from);
    if (at == std::string::npos) throw std::runtime_error("reference text not in line: " + r.text);
    line.links.push_back(
        WriterLink{r.target, static_cast<int>(text.size()), static_cast<int>(at) + 1});
    from = at + text.size();
  }
  return line;
}

WriterSubsection NumberedSubsection(int number, const std::string& title, int count,
                                    const std::vector<LineRef>& references) {
  WriterSubsection s;
  s.number = number;
  s.title = Cp866FromUtf8(title);
  for (int k = 1; k <= count; ++k) {
    std::string text = "Строка " + std::to_string(k);
    std::vector<RefText> refs;
    for (const LineRef& r : references) {
      if (r.line == k) {
        text += "  " + r.text;
        refs.push_back(RefText{r.target, r.text});
      }
    }
    s.lines.push_back(TextLineWith(text, refs));
  }
  return s;
}
