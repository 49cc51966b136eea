// Messages of the Language Server Protocol as they travel over a stream: a header of
// "Name: value" lines ended by an empty line, whose Content-Length counts the bytes of the
// JSON body after it.
#pragma once

#include <cstddef>
#include <string>

// The longest body kept: a source of 64 MiB with every character escaped fits.
inline constexpr long long kMaxMessageBytes = 256LL * 1024 * 1024;
// The longest header; past it the bytes are no header.
inline constexpr std::size_t kMaxHeaderBytes = 8192;

enum class FrameEvent {
  kNone,       // more bytes are needed
  kMessage,    // a body
  kBadHeader,  // bytes that are no header were dropped
  kTooLong,    // a body longer than kMaxMessageBytes is dropped as it comes
};

struct FrameReader {
  std::string buffer;          // bytes received and not yet taken
  long skipping = 0;           // bytes of a dropped body still to come
  std::string problem;         // what was wrong, after kBadHeader and kTooLong
  std::size_t body_start = 0;  // of a body whose header was read, while its bytes come
  long long body_length = -1;  // its length; -1 while no header has been read
};

// Adds bytes received to the reader.
void FeedFrames(FrameReader& reader, const char* bytes, std::size_t count);

// Takes the next event from the bytes received; a message's body goes to body. After a bad
// header the reader starts again at the next "Content-Length" it holds.
FrameEvent NextFrame(FrameReader& reader, std::string& body);

// A body framed for sending.
std::string FrameMessage(const std::string& body);
