// ovrin-db lsp: a Language Server Protocol server for help sources. The editor's bytes are
// taken apart into messages (lsp_framing.h), each message is answered here, and the sources
// are checked as check checks them (lsp_workspace.h), their reports sent as diagnostics.
#pragma once

#include <cstddef>
#include <string>

#include "ovrin-db/lsp_framing.h"
#include "ovrin-db/lsp_workspace.h"

struct LspServer {
  Workspace workspace;
  FrameReader frames;
  bool initialized = false;
  bool shut_down = false;  // after shutdown only exit is taken
  bool exited = false;
  int exit_status = 1;  // 0 for an exit after shutdown
};

// Takes bytes from the editor and appends the messages to send back, framed, to out: answers
// to its requests, then the diagnostics that changed.
void ServeBytes(LspServer& server, const char* bytes, std::size_t count, std::string& out);

// Answers one message's body (appending to out), without framing.
void HandleMessage(LspServer& server, const std::string& body, std::string& out);

// Checks the sources again where they changed and, when they were checked since the last call,
// appends the diagnostics that differ from those sent last.
void PublishDiagnostics(LspServer& server, std::string& out);
