#include "ovrin-db/streamed_output.h"

#include "ovrin-db/commands.h"

OutputFileBuffer::OutputFileBuffer(const std::string& path) : path_(path) {
  setp(buffer_, buffer_ + sizeof buffer_);
}

bool OutputFileBuffer::Flush() {
  if (!open_ && !failed_) {
    open_ = OpenOutputFile(path_, file_, reason_);
    failed_ = !open_;
  }
  const std::size_t held = static_cast<std::size_t>(pptr() - pbase());
  if (held > 0 && !failed_ && !WriteOutputFile(file_, pbase(), held, reason_)) failed_ = true;
  setp(buffer_, buffer_ + sizeof buffer_);
  return !failed_;
}

int OutputFileBuffer::overflow(int c) {
  if (!Flush()) return traits_type::eof();
  if (c != traits_type::eof()) {
    *pptr() = static_cast<char>(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int OutputFileBuffer::sync() {
  return Flush() ? 0 : -1;
}

bool OutputFileBuffer::Finish(std::string& reason) {
  if (!Flush()) {
    reason = reason_;
    Abandon();
    return false;
  }
  open_ = false;
  return FinishOutputFile(file_, reason);
}

void OutputFileBuffer::Abandon() {
  if (open_) AbandonOutputFile(file_);
  open_ = false;
}

StreamedOutput::StreamedOutput(const std::string& output, std::ostream& out)
    : output_(output),
      buffer_(output),
      file_stream_(&buffer_),
      stream_(output == "-" ? &out : &file_stream_),
      to_file_(output != "-") {}

StreamedOutput::~StreamedOutput() {
  if (!finished_) buffer_.Abandon();
}

int StreamedOutput::Finish(std::ostream& err) {
  finished_ = true;
  if (!to_file_) return kExitOk;
  std::string reason;
  if (!buffer_.Finish(reason)) {
    ReportWriteFailure(output_, reason, err);
    return kExitUsage;
  }
  return kExitOk;
}
