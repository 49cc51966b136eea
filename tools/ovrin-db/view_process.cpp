/*
 * Makes the temporary database file and runs the reader on it in a child process, with Linux calls
 * such as inotify and pidfd_open. Before the fork RunReader sets up the watch on the sources, the
 * notice pipe, the ignored keyboard signals and a pipe that tells whether exec failed. The parent
 * then reads the outcome of exec, stays in WatchWhileReading if a watch was asked for, and reaps
 * the child last. Rebuilds run in the parent, between two waits for events.
 */
#include "ovrin-db/view_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>

#include "ovrin-db/commands.h"
#include "ovrin-db/text_codes.h"

namespace {

// The sources' directories under inotify: the descriptor, and the names watched in each.
struct SourceWatcher {
  int descriptor = -1;
  std::map<int, std::vector<std::string>> names;  // by watch
};

// Watches the directories, not the files: a save by rename puts a new file under the name, which a
// watch on the old file would miss. On failure the descriptor may be left open for RunReader to
// close.
bool StartWatching(const std::vector<std::string>& sources, SourceWatcher& watcher,
                   std::string& reason) {
  watcher.descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watcher.descriptor < 0) {
    reason = std::strerror(errno);
    return false;
  }
  for (const std::string& source : sources) {
    const std::size_t slash = source.rfind('/');
    // "a.ovh" gives ".", "/a.ovh" gives "/" and "docs/a.ovh" gives "docs".
    const std::string directory = slash == std::string::npos ? "."
                                  : slash == 0               ? "/"
                                                             : source.substr(0, slash);
    const int watch = inotify_add_watch(watcher.descriptor, directory.c_str(),
                                        IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR);
    if (watch < 0) {
      reason = directory + ": " + std::strerror(errno);
      return false;
    }
    // A directory added twice gets the same watch number, so "docs/a.ovh" and "docs/b.ovh" share
    // one entry with two names.
    watcher.names[watch].push_back(slash == std::string::npos ? source : source.substr(slash + 1));
  }
  return true;
}

// Reads the events that have come: whether one was a save of a source.
bool TakeSaves(SourceWatcher& watcher) {
  bool saved = false;
  alignas(inotify_event) char events[8192];
  for (;;) {
    // The descriptor does not block: an empty queue makes read fail, which ends the loop with the
    // answer so far.
    const ssize_t count = read(watcher.descriptor, events, sizeof events);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return saved;
    for (ssize_t at = 0; at < count;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      // Events were lost, and one may have been a save, so this counts as one. It carries no name,
      // so it must be tested before the nameless are skipped.
      if ((event->mask & IN_Q_OVERFLOW) != 0) saved = true;
      if (event->len == 0) continue;
      for (const std::string& name : watcher.names[event->wd]) {
        if (name == event->name) saved = true;
      }
    }
  }
}

// Waits until the saves have stopped for a moment: an editor's save is several events.
void LetSavesSettle(SourceWatcher& watcher) {
  constexpr int kQuiet = 100;  // milliseconds
  // At most 50 waits of 100 ms, about 5 seconds, so that sources written without pause cannot put
  // off the rebuild forever.
  for (int wait = 0; wait < 50; ++wait) {
    pollfd more{watcher.descriptor, POLLIN, 0};
    if (poll(&more, 1, kQuiet) <= 0) return;
    TakeSaves(watcher);
  }
}

// Rebuilds on every save until the reader has ended, each notice sent on the descriptor given.
void WatchWhileReading(pid_t child, SourceWatcher& watcher, const SourceWatch& watch, int notices) {
  const int ended = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  for (;;) {
    // Made anew each round, so revents start at zero. poll passes over a negative descriptor,
    // which is how a missing ended does no harm.
    pollfd wait[2] = {{watcher.descriptor, POLLIN, 0}, {ended, POLLIN, 0}};
    // Without a descriptor for the reader's end (a kernel before 5.3), a look a few times a second.
    const int ready = poll(wait, 2, ended >= 0 ? -1 : 250);
    if (ready < 0 && errno != EINTR) break;
    if ((wait[1].revents & POLLIN) != 0) break;
    // WNOWAIT leaves the child to be reaped, so RunReader can still collect its status.
    if (ended < 0 && waitpid(child, nullptr, WNOHANG | WNOWAIT) != 0) break;
    if ((wait[0].revents & POLLIN) == 0 || !TakeSaves(watcher)) continue;
    LetSavesSettle(watcher);
    // The newline ends the notice; a good build sends an empty line.
    const std::string notice = watch.rebuild() + "\n";
    if (notices >= 0) (void)!write(notices, notice.data(), notice.size());
  }
  if (ended >= 0) close(ended);
}

}  // namespace

bool MakeTemporaryDatabase(std::string& name, std::string& reason) {
  const char* tmpdir = std::getenv("TMPDIR");
  name = std::string(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp") +
         "/ovrin-view-XXXXXX.#h#";
  // The 4 is the length of ".#h#", which must follow the six X directly; they are replaced within
  // name itself.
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
    // readlink adds no terminating zero, so the length bounds the string. "/usr/bin/ovrin-db" then
    // becomes "/usr/bin/ovrin".
    std::string beside(path, static_cast<std::size_t>(length));
    beside = beside.substr(0, beside.rfind('/') + 1) + "ovrin";
    if (access(beside.c_str(), X_OK) == 0) return beside;
  }
  return "ovrin";
}

int RunReader(const std::string& reader, const std::string& database, const std::string& topic,
              std::ostream& err, const SourceWatch* watch) {
  std::string name = database;
  std::string at = topic;
  SourceWatcher watcher;
  int notices[2] = {-1, -1};
  if (watch != nullptr) {
    std::string reason;
    if (!StartWatching(watch->sources, watcher, reason)) {
      err << "ovrin-db view: cannot watch the sources: " << reason << '\n';
      if (watcher.descriptor >= 0) close(watcher.descriptor);
      return kExitUsage;
    }
    // Without this pipe the reader still runs and rebuilds go on, only no notice is sent.
    if (pipe2(notices, O_CLOEXEC) != 0) notices[0] = notices[1] = -1;
  }
  // As system() does: the keys that end a foreground job end the reader, and we stay to clean
  // up after it.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction old_int {};
  struct sigaction old_quit {};
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  int exec_pipe[2];
  // Both ends close on exec, so a successful exec shows as end of file and a failed one as an
  // errno value.
  if (pipe2(exec_pipe, O_CLOEXEC) != 0) exec_pipe[0] = exec_pipe[1] = -1;
  pid_t child = fork();
  if (child == 0) {
    // Ignored signals stay ignored across exec, so the reader would inherit those set here and in
    // StartTool.
    for (int signal : {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ})
      std::signal(signal, SIG_DFL);
    setenv("OVRIN_NO_STATE", "1", 1);  // a temporary database has no places worth keeping
    // Cleared in the child's copy only, so the reader inherits this end and finds its number in
    // the variable.
    if (notices[0] >= 0 && fcntl(notices[0], F_SETFD, 0) == 0) {
      setenv("OVRIN_NOTICES", std::to_string(notices[0]).c_str(), 1);
    }
    // With no topic the third entry is null and ends the list early.
    char* argv[] = {const_cast<char*>("ovrin"), name.data(), at.empty() ? nullptr : at.data(),
                    nullptr};
    execvp(reader.c_str(), argv);
    int error = errno;
    if (exec_pipe[1] >= 0) (void)!write(exec_pipe[1], &error, sizeof error);
    // Leaves without running the exit handlers or flushing the buffers copied from the parent.
    _exit(127);
  }
  // While the parent held this end, the read below would never see end of file.
  if (exec_pipe[1] >= 0) close(exec_pipe[1]);
  if (notices[0] >= 0) close(notices[0]);
  int status = kExitUsage;
  if (child < 0) {
    err << "ovrin-db view: cannot start the reader: " << std::strerror(errno) << '\n';
  } else {
    int exec_error = 0;
    bool exec_failed = exec_pipe[0] >= 0 && read(exec_pipe[0], &exec_error, sizeof exec_error) ==
                                                static_cast<ssize_t>(sizeof exec_error);
    if (watch != nullptr && !exec_failed) WatchWhileReading(child, watcher, *watch, notices[1]);
    int wait_status = 0;
    while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
    }
    if (exec_failed) {
      err << "ovrin-db view: cannot run the reader " << EscapeNonPrinting(reader) << ": "
          << std::strerror(exec_error) << '\n';
    } else if (WIFEXITED(wait_status)) {
      status = WEXITSTATUS(wait_status);
    } else if (WIFSIGNALED(wait_status)) {
      // A reader ended by SIGTERM, 15, gives 143.
      status = 128 + WTERMSIG(wait_status);
    }
  }
  if (exec_pipe[0] >= 0) close(exec_pipe[0]);
  if (notices[1] >= 0) close(notices[1]);
  if (watcher.descriptor >= 0) close(watcher.descriptor);
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  return status;
}
