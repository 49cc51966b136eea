// What the commands share about their outputs: where they go and how a failure is told.
#include <string>
#include <vector>

#include "ovrin-db/commands.h"
#include "ovrin-db/tool_files.h"

void ReportWriteFailure(const std::string& file, const std::string& reason, std::ostream& err) {
  err << "ovrin-db: write " << file << ": " << reason << '\n';
}

bool OutputIsAnInput(const char* command, const std::string& output,
                     const std::vector<std::string>& inputs, std::ostream& err) {
  for (const std::string& input : inputs) {
    if (SameFile(output, input)) {
      err << "ovrin-db " << command << ": the output " << output << " is the input " << input
          << "; it would be overwritten\n";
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
