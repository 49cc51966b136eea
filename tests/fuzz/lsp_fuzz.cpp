// Fuzz target: the bytes an editor sends to ovrin-db lsp. The server is started and initialized,
// checking only the documents it is sent (nothing of the disk); then the input follows. With
// bit 7 of its first byte the rest is the raw byte stream, framing and all; without it the rest
// is message bodies separated by NUL bytes, each framed here with its true length. Either way
// the stream is fed in pieces of (first byte & 7Fh) + 1 bytes. Everything the server sends back
// must be whole frames, each a JSON object of JSON-RPC 2.0.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ovrin-db/lsp_server.h"

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& sent) {
  std::fprintf(stderr, "ovrin fuzz: lsp: %s\n%.2000s\n", what.c_str(), sent.c_str());
  std::abort();
}

void CheckSent(const std::string& sent) {
  FrameReader reader;
  FeedFrames(reader, sent.data(), sent.size());
  std::string body;
  for (FrameEvent event; (event = NextFrame(reader, body)) != FrameEvent::kNone;) {
    if (event != FrameEvent::kMessage) Fail("a frame that is no message", sent);
    const nlohmann::json message = nlohmann::json::parse(body, nullptr, false);
    if (!message.is_object() || message.value("jsonrpc", "") != "2.0")
      Fail("a message that is no JSON-RPC 2.0 object", body);
  }
  if (!reader.buffer.empty()) Fail("a frame cut short", sent);
}

void Serve(LspServer& server, const std::string& bytes, std::size_t piece) {
  for (std::size_t k = 0; k < bytes.size() && !server.exited; k += piece) {
    std::string sent;
    ServeBytes(server, bytes.data() + k, std::min(piece, bytes.size() - k), sent);
    CheckSent(sent);
  }
}

std::string Framed(const std::string& body) {
  return FrameMessage(body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  LspServer server;
  server.workspace.use_disk = false;
  Serve(server,
        Framed(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":)"
               R"({"rootUri":"file:///fuzz","capabilities":{}}})") +
            Framed(R"({"jsonrpc":"2.0","method":"initialized","params":{}})"),
        1 << 16);
  const std::size_t piece = (data[0] & 0x7F) + 1u;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((data[0] & 0x80) != 0) {
    Serve(server, rest, piece);
    return 0;
  }
  std::string stream;
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = rest.find('\0', start);
    if (end == std::string::npos) end = rest.size();
    stream += Framed(rest.substr(start, end - start));
    start = end + 1;
  }
  Serve(server, stream, piece);
  return 0;
}
