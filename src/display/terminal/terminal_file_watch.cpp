// The watch of the database file: inotify, which wakes the key wait only when the directory or
// the file reports, and the notices of the program that started the reader, both in one epoll
// descriptor for the key wait to poll. Other POSIX systems watch nothing.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#ifdef __linux__
#include <sys/epoll.h>
#include <sys/inotify.h>
#endif

#include <cstdlib>

#include "display/platform.h"
#include "display/terminal/terminal_state.h"

namespace {

char watched[PATH_MAX];  // the name as given
const char* base;        // its last component, inside watched
bool watching;

#ifdef __linux__
int notify = -1;  // the inotify descriptor
int directory_watch = -1;
int file_watch = -1;
int notices = -1;  // the descriptor the notices come on
int both = -1;     // the epoll descriptor over notify and notices

// A notice's line as it comes, and the newest one complete.
constexpr int kNoticeRoom = 256;
char line[kNoticeRoom];
int line_length;
char notice[kNoticeRoom];
int notice_length = -1;  // -1: none new

// The descriptor OVRIN_NOTICES names, if it is one; the name is taken from the environment, so
// that the commands the reader runs do not see it.
int TakeNoticeDescriptor() {
  const char* value = std::getenv("OVRIN_NOTICES");
  if (value == nullptr) return -1;
  char* end = nullptr;
  const long number = std::strtol(value, &end, 10);
  unsetenv("OVRIN_NOTICES");
  if (end == value || *end != '\0' || number < 3 || number > 1 << 20) return -1;
  const int descriptor = static_cast<int>(number);
  if (fcntl(descriptor, F_SETFD, FD_CLOEXEC) != 0) return -1;
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK);
  return descriptor;
}

// Reads what has come of the notices: true when a line was completed.
bool ReadNotices() {
  bool completed = false;
  for (;;) {
    char bytes[512];
    const ssize_t count = read(notices, bytes, sizeof bytes);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno == EAGAIN) break;
    if (count <= 0) {  // the sender has gone: no more notices
      epoll_ctl(both, EPOLL_CTL_DEL, notices, nullptr);
      close(notices);
      notices = -1;
      break;
    }
    for (ssize_t k = 0; k < count; ++k) {
      if (bytes[k] != '\n') {
        if (line_length < kNoticeRoom) line[line_length++] = bytes[k];
        continue;
      }
      std::memcpy(notice, line, line_length);
      notice_length = line_length;
      line_length = 0;
      completed = true;
    }
  }
  return completed;
}

// The file itself, through a link to wherever it is: a write into it ends with its close. A file
// renamed onto the name is a new one, so the watch moves to it after every change.
void WatchTheFile() {
  const int now = inotify_add_watch(notify, watched, IN_CLOSE_WRITE);
  if (file_watch >= 0 && now != file_watch) inotify_rm_watch(notify, file_watch);
  file_watch = now;
}
#endif

}  // namespace

bool WatchFile(const char* name) {
  const std::size_t length = std::strlen(name);
  if (length == 0 || length >= sizeof watched) return false;
  std::memcpy(watched, name, length + 1);
  char* slash = std::strrchr(watched, '/');
  base = slash != nullptr ? slash + 1 : watched;
  if (*base == '\0') return false;
#ifdef __linux__
  notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (notify < 0) return false;
  // The directory: a file renamed onto the name (how ovrin-db writes), made anew or written.
  constexpr std::uint32_t kDirectoryEvents = IN_MOVED_TO | IN_CREATE | IN_CLOSE_WRITE | IN_ONLYDIR;
  if (slash == nullptr) {
    directory_watch = inotify_add_watch(notify, ".", kDirectoryEvents);
  } else if (slash == watched) {
    directory_watch = inotify_add_watch(notify, "/", kDirectoryEvents);
  } else {
    *slash = '\0';
    directory_watch = inotify_add_watch(notify, watched, kDirectoryEvents);
    *slash = '/';
  }
  WatchTheFile();
  if (directory_watch < 0 && file_watch < 0) {
    close(notify);
    notify = -1;
    return false;
  }
  notices = TakeNoticeDescriptor();
  both = epoll_create1(EPOLL_CLOEXEC);
  epoll_event event{};
  event.events = EPOLLIN;
  if (both < 0 || epoll_ctl(both, EPOLL_CTL_ADD, notify, &event) != 0) {
    close(notify);
    notify = -1;
    return false;
  }
  if (notices >= 0 && epoll_ctl(both, EPOLL_CTL_ADD, notices, &event) != 0) {
    close(notices);
    notices = -1;
  }
  watching = true;
  return true;
#else
  return false;
#endif
}

#ifdef __linux__
int FileWatchDescriptor() {
  return notify >= 0 ? both : -1;
}

bool TakeFileWatchReport() {
  if (notify < 0) return false;
  bool changed = notices >= 0 && ReadNotices();
  alignas(inotify_event) char events[4096];
  for (;;) {
    const ssize_t count = read(notify, events, sizeof events);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    for (ssize_t at = 0; at < count;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if ((event->mask & IN_Q_OVERFLOW) != 0) {
        changed = true;  // events were lost: ours may have been among them
      } else if (event->wd == directory_watch) {
        changed = changed || (event->len > 0 && std::strcmp(event->name, base) == 0);
      } else if (event->wd == file_watch) {
        changed = changed || (event->mask & IN_CLOSE_WRITE) != 0;
      }
    }
  }
  if (changed) WatchTheFile();
  return changed;
}
int TakeNotice(char* text, int capacity) {
  if (notice_length < 0) return -1;
  const int length = notice_length < capacity ? notice_length : capacity;
  std::memcpy(text, notice, length);
  notice_length = -1;
  return length;
}
#else
int FileWatchDescriptor() {
  return -1;
}

bool TakeFileWatchReport() {
  return false;
}

int TakeNotice(char* /*text*/, int /*capacity*/) {
  return -1;
}
#endif

bool FileWatched() {
  return watching;
}
