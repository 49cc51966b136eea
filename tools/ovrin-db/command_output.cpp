// What the commands share about their outputs: where they go and how a failure is told.
#include <string>
#include <vector>

#include "ovrin-db/commands.h"
#include "ovrin-db/text_codes.h"
#include "ovrin-db/tool_files.h"

void ReportWriteFailure(const std::string& file, const std::string& reason, std::ostream& err) {
  err << "ovrin-db: write " << EscapeNonPrinting(file) << ": " << reason << '\n';
}

namespace {

// How a message names an output or an input: "-" by its stream.
std::string Named(const std::string& name, const char* stream) {
  return name == "-" ? std::string("- (") + stream + ")" : EscapeNonPrinting(name);
}

}  // namespace

bool OutputIsAnInput(const char* command, const std::string& output,
                     const std::vector<std::string>& inputs, std::ostream& err,
                     LinkAtOutput links) {
  for (const std::string& input : inputs) {
    if (WritesOver(output, links, input)) {
      err << "ovrin-db " << command << ": the output " << Named(output, "standard output")
          << " is the input " << Named(input, "standard input") << "; it would be overwritten\n";
      return true;
    }
  }
  return false;
}

int WriteOutput(const std::string& output, const std::string& bytes, std::ostream& out,
                std::ostream& err) {
  if (output == "-") {
    out << bytes;
    return kExitOk;
  }
  std::string reason;
  if (!WriteWholeFile(output, bytes, reason)) {
    ReportWriteFailure(output, reason, err);
    return kExitUsage;
  }
  return kExitOk;
}
