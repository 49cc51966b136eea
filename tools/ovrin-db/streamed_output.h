// A long output written as it is made, so that no command holds all of it at once: to standard
// output, or into a new file that takes its target's place only when complete (tool_files.h).
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

#include "ovrin-db/tool_files.h"

// The stream buffer over an OutputFile for path, made with the first bytes to write (so that a
// command that fails before it writes anything leaves no trace): a failed write is kept and
// makes the stream fail.
class OutputFileBuffer : public std::streambuf {
 public:
  explicit OutputFileBuffer(const std::string& path);
  // Writes what is held and puts the file in its target's place; false with the reason of the
  // first failure.
  bool Finish(std::string& reason);
  void Abandon();

 protected:
  int overflow(int c) override;
  int sync() override;

 private:
  bool Flush();
  std::string path_;
  OutputFile file_;
  bool open_ = false;
  bool failed_ = false;
  std::string reason_;
  char buffer_[64 * 1024];
};

// output "-" is out; another name, a file written through an OutputFileBuffer.
class StreamedOutput {
 public:
  StreamedOutput(const std::string& output, std::ostream& out);
  ~StreamedOutput();  // an output not finished is given up
  StreamedOutput(const StreamedOutput&) = delete;
  StreamedOutput& operator=(const StreamedOutput&) = delete;

  std::ostream& stream() { return *stream_; }
  // Ends the output: kExitOk, else the failure reported on err ("ovrin-db: write FILE: REASON")
  // and kExitUsage.
  int Finish(std::ostream& err);

 private:
  std::string output_;
  OutputFileBuffer buffer_;
  std::ostream file_stream_;
  std::ostream* stream_;
  bool to_file_;
  bool finished_ = false;
};
