// The POSIX file calls the reader makes (open, pread, write, ftruncate, unlink, fstat), and on
// Windows the same over the C run-time library's descriptors.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include <io.h>

#include <cerrno>
#include <cstddef>

// Every open of the reader asks for O_CLOEXEC, so binary mode (no CR LF translation) comes with
// it. Windows has no links to refuse in a file's last component, and no blocking opens.
#undef O_CLOEXEC
#define O_CLOEXEC (_O_BINARY | _O_NOINHERIT)
#define O_NOFOLLOW 0
#define O_NONBLOCK 0
#define F_GETFL 3
#define F_SETFL 4

// Only the status flags are asked for and set, and there are none to change.
inline int fcntl(int /*descriptor*/, int /*command*/, int /*value*/ = 0) {
  return 0;
}

// The reader reads from one thread, so the seek and the read cannot be parted.
inline ssize_t pread(int descriptor, void* into, std::size_t count, long long offset) {
  if (_lseeki64(descriptor, offset, SEEK_SET) < 0) return -1;
  return _read(descriptor, into, static_cast<unsigned>(count));
}

// Windows refuses to open a directory as access denied; the reader says what it is, as on POSIX.
// A name Windows cannot have (a '?' in it, say) is refused as an invalid argument, which the
// reader keeps for a file that is no regular file: no such file can be there.
inline void ExplainFailedOpen(const char* name) {
  struct _stat64 file {};
  if (errno == EACCES && _stat64(name, &file) == 0 && (file.st_mode & _S_IFDIR) != 0) {
    errno = EISDIR;
  } else if (errno == EINVAL) {
    errno = ENOENT;
  }
}
#else
// POSIX says itself why an open failed.
inline void ExplainFailedOpen(const char* /*name*/) {}
#endif
