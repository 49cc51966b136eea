#include "ovrin-db/lsp_framing.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr char kLengthName[] = "Content-Length";

bool SameWordIgnoringCase(const std::string& a, const char* b) {
  std::size_t k = 0;
  for (; k < a.size() && b[k] != '\0'; ++k) {
    if (std::tolower(static_cast<unsigned char>(a[k])) !=
        std::tolower(static_cast<unsigned char>(b[k])))
      return false;
  }
  return k == a.size() && b[k] == '\0';
}

// The body's length from a header's lines (without the empty line), or -1 with the problem.
long long BodyLength(const std::string& header, std::string& problem) {
  long long length = -1;
  std::size_t start = 0;
  while (start < header.size()) {
    std::size_t end = header.find("\r\n", start);
    if (end == std::string::npos) end = header.size();
    const std::string line = header.substr(start, end - start);
    start = end + 2;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) {
      problem = "a header line without a name and a colon";
      return -1;
    }
    if (!SameWordIgnoringCase(line.substr(0, colon), kLengthName)) continue;
    std::size_t digit = line.find_first_not_of(' ', colon + 1);
    std::size_t digits_end = line.find_last_not_of(' ') + 1;
    if (digit == std::string::npos || digits_end - digit > 12) {
      problem = "Content-Length is not a number";
      return -1;
    }
    length = 0;
    for (std::size_t k = digit; k < digits_end; ++k) {
      if (line[k] < '0' || line[k] > '9') {
        problem = "Content-Length is not a number";
        return -1;
      }
      length = length * 10 + (line[k] - '0');
    }
  }
  if (length < 0) problem = "a header without Content-Length";
  return length;
}

// Drops the bytes of a bad header: up to a Content-Length that starts after its first byte
// (what came before was no header: the rest of a body whose length was given too short, say),
// else through the header's end, else all but what may be the start of the next header.
void DropBadHeader(FrameReader& reader, std::size_t header_end) {
  std::size_t next = reader.buffer.find(kLengthName, 1);
  if (header_end != std::string::npos && (next == std::string::npos || next > header_end))
    next = header_end;
  if (next == std::string::npos)
    next = reader.buffer.size() - std::min(reader.buffer.size(), sizeof kLengthName - 2);
  reader.buffer.erase(0, next);
}

}  // namespace

void FeedFrames(FrameReader& reader, const char* bytes, std::size_t count) {
  if (reader.skipping > 0) {
    const std::size_t dropped =
        std::min<std::size_t>(count, static_cast<std::size_t>(reader.skipping));
    reader.skipping -= static_cast<long long>(dropped);
    bytes += dropped;
    count -= dropped;
  }
  reader.buffer.append(bytes, count);
}

FrameEvent NextFrame(FrameReader& reader, std::string& body) {
  if (reader.skipping > 0) {
    const std::size_t dropped =
        std::min<std::size_t>(reader.buffer.size(), static_cast<std::size_t>(reader.skipping));
    reader.buffer.erase(0, dropped);
    reader.skipping -= static_cast<long long>(dropped);
    if (reader.skipping > 0) return FrameEvent::kNone;
  }
  // A body whose header was read: the header is not looked for again as the bytes come.
  if (reader.body_length >= 0) {
    if (reader.buffer.size() - reader.body_start < static_cast<std::size_t>(reader.body_length))
      return FrameEvent::kNone;
    body = reader.buffer.substr(reader.body_start, static_cast<std::size_t>(reader.body_length));
    reader.buffer.erase(0, reader.body_start + static_cast<std::size_t>(reader.body_length));
    reader.body_length = -1;
    return FrameEvent::kMessage;
  }
  const std::size_t end = reader.buffer.find("\r\n\r\n");
  if (end == std::string::npos || end > kMaxHeaderBytes) {
    if (reader.buffer.size() <= kMaxHeaderBytes) return FrameEvent::kNone;
    reader.problem = "a header longer than " + std::to_string(kMaxHeaderBytes) + " bytes";
    DropBadHeader(reader, end == std::string::npos ? end : end + 4);
    return FrameEvent::kBadHeader;
  }
  const long long length = BodyLength(reader.buffer.substr(0, end), reader.problem);
  if (length < 0) {
    DropBadHeader(reader, end + 4);
    return FrameEvent::kBadHeader;
  }
  if (length > kMaxMessageBytes) {
    reader.problem = "a message of " + std::to_string(length) + " bytes, more than the " +
                     std::to_string(kMaxMessageBytes) + " taken";
    reader.buffer.erase(0, end + 4);
    reader.skipping = length;
    const std::size_t dropped =
        std::min<std::size_t>(reader.buffer.size(), static_cast<std::size_t>(length));
    reader.buffer.erase(0, dropped);
    reader.skipping -= static_cast<long long>(dropped);
    return FrameEvent::kTooLong;
  }
  reader.body_start = end + 4;
  reader.body_length = length;
  return NextFrame(reader, body);
}

std::string FrameMessage(const std::string& body) {
  return std::string(kLengthName) + ": " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
