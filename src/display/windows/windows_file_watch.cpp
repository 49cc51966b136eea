// The watch of the database file on Windows: a change notification on its directory, which
// wakes the key wait when a name in it changes or a file is written; the file's size and times
// then say whether it was the database that changed.
#include <cstring>
#include <cwchar>

#include "base/file_calls.h"
#include "display/windows/windows_state.h"

namespace {

wchar_t watched[32768];  // the file's name, as given
HANDLE notification = INVALID_HANDLE_VALUE;
WIN32_FILE_ATTRIBUTE_DATA last_seen;  // the file as it was when last looked at
bool seen;                            // whether last_seen holds anything

bool LookAtFile(WIN32_FILE_ATTRIBUTE_DATA& now) {
  return GetFileAttributesExW(watched, GetFileExInfoStandard, &now) != 0;
}

bool SameTime(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

}  // namespace

bool WatchFile(const char* name) {
  const wchar_t* wide = WideFileName(name);
  if (wide == nullptr || wcslen(wide) >= 32768) return false;
  wcscpy(watched, wide);
  static wchar_t directory[32768];
  wcscpy(directory, watched);
  wchar_t* end = nullptr;
  for (wchar_t* at = directory; *at != 0; ++at) {
    if (*at == L'/' || *at == L'\\' || *at == L':') end = at;
  }
  if (end == nullptr) {
    wcscpy(directory, L".");
  } else if (*end == L':' || end == directory) {
    end[1] = 0;  // C:name is in C:, \name in the root
  } else {
    *end = 0;
  }
  notification = FindFirstChangeNotificationW(
      directory, FALSE,
      FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE);
  if (notification == INVALID_HANDLE_VALUE) return false;
  seen = LookAtFile(last_seen);
  return true;
}

HANDLE FileWatchHandle() {
  return notification;
}

bool TakeFileWatchReport() {
  if (notification == INVALID_HANDLE_VALUE) return false;
  // A file written in place reports while it is written: the reader looks once the writes have
  // stopped for a moment (at most a second or two of them are waited out).
  constexpr DWORD kQuiet = 100;
  FindNextChangeNotification(notification);
  for (int wait = 0; wait < 20 && WaitForSingleObject(notification, kQuiet) == WAIT_OBJECT_0;
       ++wait) {
    FindNextChangeNotification(notification);
  }
  WIN32_FILE_ATTRIBUTE_DATA now{};
  if (!LookAtFile(now)) {
    seen = false;  // gone for the moment: the file that comes next is a change
    return false;
  }
  const bool same = seen && now.nFileSizeHigh == last_seen.nFileSizeHigh &&
                    now.nFileSizeLow == last_seen.nFileSizeLow &&
                    SameTime(now.ftLastWriteTime, last_seen.ftLastWriteTime) &&
                    SameTime(now.ftCreationTime, last_seen.ftCreationTime);
  last_seen = now;
  seen = true;
  return !same;
}

// Only ovrin-db view --watch sends notices, and it watches nothing on Windows.
int TakeNotice(char* /*text*/, int /*capacity*/) {
  return -1;
}
