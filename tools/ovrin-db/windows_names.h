// For the Windows forms of ovrin-db's system calls: the tool keeps file names in UTF-8 and
// hands them to the wide calls, and reports a failed call as the POSIX forms do, by errno.
#pragma once

#include <cerrno>
#include <string>

#include "base/windows_api.h"

// The UTF-16 form of a UTF-8 name.
inline std::wstring WideName(const std::string& name) {
  if (name.empty()) return {};
  const int size = static_cast<int>(name.size());
  const int units = MultiByteToWideChar(CP_UTF8, 0, name.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, name.data(), size, wide.data(), units);
  return wide;
}

// The UTF-8 form of a UTF-16 name.
inline std::string Utf8Name(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string name(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, name.data(), bytes, nullptr, nullptr);
  return name;
}

// Six letters and digits that differ from call to call and from process to process, for the
// name of a new file.
inline std::wstring UniqueSuffix(int attempt) {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  unsigned long long mix = static_cast<unsigned long long>(now.QuadPart) * 0x9E3779B97F4A7C15ull ^
                           (static_cast<unsigned long long>(GetCurrentProcessId()) << 20) ^
                           static_cast<unsigned long long>(attempt) * 0xBF58476D1CE4E5B9ull;
  mix ^= mix >> 31;
  std::wstring suffix;
  for (int k = 0; k < 6; ++k) {
    suffix += L"abcdefghijklmnopqrstuvwxyz0123456789"[mix % 36];
    mix /= 36;
  }
  return suffix;
}

// Whether the name is a directory's.
inline bool IsDirectory(const std::wstring& name) {
  const DWORD attributes = GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
