#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ovrin-db/command_options.h"
#include "ovrin-db/commands.h"
#include "ovrin-db/tool_files.h"

namespace {

constexpr const char* kViewHelp =
    "usage: ovrin-db view SOURCE...\n"
    "\n"
    "Builds help sources as build does into a temporary database (in $TMPDIR, else\n"
    "/tmp), runs the reader on it (ovrin FILE) and removes the database when the\n"
    "reader ends. Errors are reported as by build, and then the reader is not\n"
    "started. The reader is the ovrin beside ovrin-db, else the one on PATH.\n"
    "\n"
    "  --replace-unstorable  as for build\n"
    "  -h, --help            this text\n"
    "\n"
    "Exit status: the reader's; 1 the sources have errors; 2 a wrong command line,\n"
    "a file that could not be read or written, or a reader that could not be run.\n";

const option kLongOptions[] = {{"replace-unstorable", no_argument, nullptr, 'R'},
                               {"help", no_argument, nullptr, 'h'},
                               {nullptr, 0, nullptr, 0}};

// The reader beside this program, or the bare name for a search of PATH.
std::string ReaderProgram() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length > 0) {
    std::string beside(path, static_cast<std::size_t>(length));
    beside = beside.substr(0, beside.rfind('/') + 1) + "ovrin";
    if (access(beside.c_str(), X_OK) == 0) return beside;
  }
  return "ovrin";
}

}  // namespace

int RunView(const Arguments& args, std::ostream& out, std::ostream& err) {
  ParsedOptions parsed;
  if (!ParseOptions("view", args, "h", kLongOptions, parsed, err)) return kExitUsage;
  SourceOptions options;
  for (const auto& [code, value] : parsed.options) {
    if (code == 'h') {
      out << kViewHelp;
      return kExitOk;
    }
    options.replace_unstorable = true;
  }
  const std::vector<std::string>& sources = parsed.operands;
  if (sources.empty()) {
    err << "ovrin-db view: no source files " << SeeHelp("view") << '\n';
    return kExitUsage;
  }
  for (const std::string& source : sources) {
    if (source == "-") {
      err << "ovrin-db view: the reader needs standard input; give the source as a file\n";
      return kExitUsage;
    }
  }
  std::string bytes;
  if (int status = CompileDatabaseBytes("view", sources, options, bytes, err); status != kExitOk) {
    return status;
  }
  const char* tmpdir = std::getenv("TMPDIR");
  std::string name = std::string(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp") +
                     "/ovrin-view-XXXXXX.#h#";
  int fd = mkostemps(name.data(), 4, O_CLOEXEC);
  if (fd < 0) {
    ReportWriteFailure(name, std::strerror(errno), err);
    return kExitUsage;
  }
  close(fd);
  std::string reason;
  if (!WriteWholeFile(name, bytes, reason)) {
    unlink(name.c_str());
    ReportWriteFailure(name, reason, err);
    return kExitUsage;
  }
  const std::string reader = ReaderProgram();
  out.flush();
  err.flush();
  // As system() does: the keys that end a foreground job end the reader, and we stay to clean
  // up after it.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction old_int {};
  struct sigaction old_quit {};
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  int exec_pipe[2];
  if (pipe2(exec_pipe, O_CLOEXEC) != 0) exec_pipe[0] = exec_pipe[1] = -1;
  pid_t child = fork();
  if (child == 0) {
    for (int signal : {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ})
      std::signal(signal, SIG_DFL);
    char* argv[] = {const_cast<char*>("ovrin"), name.data(), nullptr};
    execvp(reader.c_str(), argv);
    int error = errno;
    if (exec_pipe[1] >= 0) (void)!write(exec_pipe[1], &error, sizeof error);
    _exit(127);
  }
  if (exec_pipe[1] >= 0) close(exec_pipe[1]);
  int status = kExitUsage;
  if (child < 0) {
    err << "ovrin-db view: cannot start the reader: " << std::strerror(errno) << '\n';
  } else {
    int exec_error = 0;
    bool exec_failed = exec_pipe[0] >= 0 && read(exec_pipe[0], &exec_error, sizeof exec_error) ==
                                                static_cast<ssize_t>(sizeof exec_error);
    int wait_status = 0;
    while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
    }
    if (exec_failed) {
      err << "ovrin-db view: cannot run the reader " << reader << ": " << std::strerror(exec_error)
          << '\n';
    } else if (WIFEXITED(wait_status)) {
      status = WEXITSTATUS(wait_status);
    } else if (WIFSIGNALED(wait_status)) {
      status = 128 + WTERMSIG(wait_status);
    }
  }
  if (exec_pipe[0] >= 0) close(exec_pipe[0]);
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  unlink(name.c_str());
  return status;
}
