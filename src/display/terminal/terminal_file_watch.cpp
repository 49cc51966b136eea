// The watch of the database file: inotify, which wakes the key wait only when the directory or
// the file reports. Other POSIX systems watch nothing.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#ifdef __linux__
#include <sys/inotify.h>
#endif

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
  watching = true;
  return true;
#else
  return false;
#endif
}

#ifdef __linux__
int FileWatchDescriptor() {
  return notify;
}

bool TakeFileWatchReport() {
  if (notify < 0) return false;
  bool changed = false;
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
#else
int FileWatchDescriptor() {
  return -1;
}

bool TakeFileWatchReport() {
  return false;
}
#endif

bool FileWatched() {
  return watching;
}
