// The POSIX file calls the reader makes (open and unlink as OpenFile and RemoveFile, pread,
// write, ftruncate, fstat), and on Windows the same over the C run-time library's descriptors.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include <io.h>

#include "base/windows_api.h"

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

// Names are UTF-8, as the reader keeps them; Windows takes every letter only through its wide
// calls. A name that does not fit the longest path is no file there (ENAMETOOLONG).
inline const wchar_t* WideFileName(const char* name) {
  static wchar_t wide[32768];
  if (MultiByteToWideChar(CP_UTF8, 0, name, -1, wide, 32768) > 0) return wide;
  errno = ENAMETOOLONG;
  return nullptr;
}

inline int OpenFile(const char* name, int flags, int mode = 0) {
  const wchar_t* wide = WideFileName(name);
  return wide != nullptr ? _wopen(wide, flags, mode) : -1;
}

inline int RemoveFile(const char* name) {
  const wchar_t* wide = WideFileName(name);
  return wide != nullptr ? _wunlink(wide) : -1;
}

// Windows names the program's file with backslashes, and takes slashes too.
inline bool EndsDirectory(unsigned char byte) {
  return byte == '/' || byte == '\\';
}

// Windows refuses to open a directory as access denied; the reader says what it is, as on POSIX.
// A name Windows cannot have (a '?' in it, say) is refused as an invalid argument, which the
// reader keeps for a file that is no regular file: no such file can be there.
inline void ExplainFailedOpen(const char* name) {
  const int error = errno;  // the look at the name must not change it
  struct _stat64 file {};
  const wchar_t* wide = error == EACCES ? WideFileName(name) : nullptr;
  if (wide != nullptr && _wstat64(wide, &file) == 0 && (file.st_mode & _S_IFDIR) != 0) {
    errno = EISDIR;
  } else {
    errno = error == EINVAL ? ENOENT : error;
  }
}
#else
inline int OpenFile(const char* name, int flags, int mode = 0) {
  return open(name, flags, mode);
}

inline int RemoveFile(const char* name) {
  return unlink(name);
}

inline bool EndsDirectory(unsigned char byte) {
  return byte == '/';
}

// POSIX says itself why an open failed.
inline void ExplainFailedOpen(const char* /*name*/) {}
#endif
