#include "ovrin-db/view_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "ovrin-db/commands.h"

bool MakeTemporaryDatabase(std::string& name, std::string& reason) {
  const char* tmpdir = std::getenv("TMPDIR");
  name = std::string(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp") +
         "/ovrin-view-XXXXXX.#h#";
  int fd = mkostemps(name.data(), 4, O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  close(fd);
  return true;
}

void RemoveTemporaryDatabase(const std::string& name) {
  unlink(name.c_str());
}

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

int RunReader(const std::string& reader, const std::string& database, const std::string& topic,
              std::ostream& err) {
  std::string name = database;
  std::string at = topic;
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
    setenv("OVRIN_NO_STATE", "1", 1);  // a temporary database has no places worth keeping
    char* argv[] = {const_cast<char*>("ovrin"), name.data(), at.empty() ? nullptr : at.data(),
                    nullptr};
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
  return status;
}
