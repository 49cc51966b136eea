// A fresh directory for a test's files, under $TMPDIR (/tmp without it). The record removes it
// with everything in it when it goes: at the end of the test, also when an assertion fails or an
// exception leaves the test.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>

#include "support/test_bytes.h"

// The system's null device, a file that is no regular file.
#ifdef _WIN32
inline constexpr char kNullDevice[] = "NUL";
#else
inline constexpr char kNullDevice[] = "/dev/null";
#endif

// A file name as the reader takes it, as a path: UTF-8 on Windows (which the run-time library's
// narrow names are not), bytes as they are elsewhere.
inline std::filesystem::path NativePath(const std::string& name) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
#else
  return name;
#endif
}

struct ScratchDirectory {
  std::string path;  // ends in '/'; empty once moved from

  ScratchDirectory() {
#ifdef _WIN32
    // No mkdtemp: random names until one is made here, since making one fails on a taken name.
    std::random_device random;
    for (int attempt = 1; path.empty(); ++attempt) {
      const std::filesystem::path name =
          std::filesystem::temp_directory_path() / ("ovrin-test-" + std::to_string(random()));
      std::error_code error;
      if (std::filesystem::create_directory(name, error)) {
        const std::u8string utf8 = name.generic_u8string();
        path = std::string(utf8.begin(), utf8.end()) + "/";
      } else if (error || attempt == 100) {
        throw std::system_error(error, "cannot make " + name.generic_string());
      }
    }
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "ovrin-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    path = pattern + "/";
#endif
  }
  ~ScratchDirectory() {
    if (path.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(NativePath(path), error);
    // A destructor cannot fail the test; saying so at least shows what was left behind.
    if (error) std::cerr << "cannot remove " << path << ": " << error.message() << '\n';
  }
  ScratchDirectory(ScratchDirectory&& other) noexcept : path(std::exchange(other.path, {})) {}
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // Writes the file name in the directory; returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(NativePath(path + name), std::ios::binary) << bytes;
    return path + name;
  }
  // The bytes of the file name in the directory; empty when there is none.
  std::string Read(const std::string& name) const {
    return FileBytes(NativePath(path + name));
  }
};
