// The real ovrin-db lsp as an editor starts it: a scripted exchange on its standard streams, an
// editor that goes in the middle of a message or stops reading, and a document of 64 MiB in
// bounded memory. Through fork and pipes: the Linux tree only.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/scratch_directory.h"
#include "support/test_bytes.h"

namespace {

std::string Framed(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string Message(const std::string& method, const std::string& params, int id = 0) {
  return Framed("{\"jsonrpc\":\"2.0\"," + (id > 0 ? "\"id\":" + std::to_string(id) + "," : "") +
                "\"method\":\"" + method + "\",\"params\":" + params + "}");
}

const std::string kInitialize = Message("initialize", "{\"rootUri\":null,\"capabilities\":{}}", 1) +
                                Message("initialized", "{}");

struct ServerRun {
  int status = -1;  // the exit status; 128 + the signal for a signal; -1 if it had to be killed
  std::string out;
  long max_rss_kb = 0;
};

// Runs ovrin-db lsp with the file input as its standard input, its output to a file or, with
// closed_output, to a pipe nobody reads; killed if it has not ended in 60 seconds.
ServerRun RunServer(const ScratchDirectory& dir, const std::string& input,
                    bool closed_output = false) {
  const std::string in_file = dir.Write("in", input);
  const std::string out_file = dir.path + "out";
  pid_t child = fork();
  if (child == 0) {
    int in = open(in_file.c_str(), O_RDONLY);
    int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open("/dev/null", O_WRONLY);
    int ends[2];
    if (in < 0 || out < 0 || err < 0 || pipe(ends) != 0) _exit(121);
    dup2(in, 0);
    dup2(out, 1);
    if (closed_output) {
      close(ends[0]);
      dup2(ends[1], 1);
    }
    dup2(err, 2);
    execl(OVRIN_DB_TOOL, "ovrin-db", "lsp", static_cast<char*>(nullptr));
    _exit(127);
  }
  ServerRun run;
  int status = 0;
  rusage usage{};
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  pid_t done = 0;
  while ((done = wait4(child, &status, WNOHANG, &usage)) == 0 &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (done == 0) {
    kill(child, SIGKILL);
    wait4(child, &status, 0, &usage);
    return run;
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.max_rss_kb = usage.ru_maxrss;
  run.out = FileBytes(out_file);
  return run;
}

TEST(LspProcess, AScriptedExchangeAndTheEnd) {
  ScratchDirectory dir;
  const std::string uri = "file://" + dir.path + "a.ovh";
  const std::string input =
      kInitialize +
      Message("textDocument/didOpen", "{\"textDocument\":{\"uri\":\"" + uri +
                                          "\",\"languageId\":\"ovrin\",\"version\":1,\"text\":"
                                          "\"@section main\\n  [x](mian)\\n\"}}") +
      Message(
          "textDocument/hover",
          "{\"textDocument\":{\"uri\":\"" + uri + "\"},\"position\":{\"line\":1,\"character\":3}}",
          2) +
      Message("shutdown", "null", 3) + Message("exit", "null");
  ServerRun run = RunServer(dir, input);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out.rfind("Content-Length: ", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("\"capabilities\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("reference to unknown name 'mian'; did you mean 'main'?"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{\"contents\""),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("{\"id\":3,\"jsonrpc\":\"2.0\",\"result\":null}"), std::string::npos)
      << run.out;
}

TEST(LspProcess, AnEditorThatGoes) {
  struct Case {
    const char* what;
    std::string input;
    bool closed_output;
  };
  const Case cases[] = {
      {"before a word", "", false},
      {"in the middle of a message", kInitialize + "Content-Length: 100\r\n\r\n{\"jsonrpc\"",
       false},
      {"in the middle of a header", kInitialize + "Content-Len", false},
      {"without shutdown", kInitialize + Message("exit", "null"), false},
      {"no longer reading", kInitialize + Message("shutdown", "null", 2), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory dir;
    ServerRun run = RunServer(dir, c.input, c.closed_output);
    EXPECT_NE(run.status, -1) << "hung";
    EXPECT_NE(run.status, 0) << run.out;
    EXPECT_LT(run.status, 128) << "ended by a signal";
  }
}

TEST(LspProcess, A64MiBDocumentInBoundedMemory) {
  ScratchDirectory dir;
  struct Case {
    const char* what;
    std::string line;  // repeated up to 64 MiB
  };
  const Case cases[] = {
      {"lines of text with slips", "  Строка со ссылкой [сюда](main) и ошибкой: a]b ё.\\n"},
      {"one line", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = "@section main\\n";
    while (text.size() + c.line.size() < 64u * 1024 * 1024)
      text += c.line;
    const std::string uri = "file://" + dir.path + "big.ovh";
    const std::string input =
        kInitialize +
        Message("textDocument/didOpen",
                "{\"textDocument\":{\"uri\":\"" + uri +
                    "\",\"languageId\":\"ovrin\",\"version\":1,\"text\":\"" + text + "\"}}") +
        Message("textDocument/hover",
                "{\"textDocument\":{\"uri\":\"" + uri +
                    "\"},\"position\":{\"line\":1,\"character\":3}}",
                2) +
        Message("shutdown", "null", 3) + Message("exit", "null");
    text.clear();
    ServerRun run = RunServer(dir, input);
    ASSERT_EQ(run.status, 0) << run.out.substr(0, 2000);
    EXPECT_NE(run.out.find("\"id\":2,"), std::string::npos) << "the hover answered";
    EXPECT_NE(run.out.find("publishDiagnostics"), std::string::npos);
    EXPECT_LT(run.out.size(), 1024u * 1024) << "the diagnostics sent are bounded";
    EXPECT_LT(run.max_rss_kb, 2L * 1024 * 1024) << "KiB at the peak";
    std::printf("%s: peak %ld KiB, %zu bytes sent\n", c.what, run.max_rss_kb, run.out.size());
  }
}

}  // namespace
