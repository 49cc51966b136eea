// A fresh directory for a test's files, under $TMPDIR (/tmp without it). The record removes it
// with everything in it when it goes: at the end of the test, also when an assertion fails or an
// exception leaves the test.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>

struct ScratchDirectory {
  std::string path;  // ends in '/'; empty once moved from

  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ovrin-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    path = pattern + "/";
  }
  ~ScratchDirectory() {
    if (path.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(path, error);
    // A destructor cannot fail the test; saying so at least shows what was left behind.
    if (error) std::cerr << "cannot remove " << path << ": " << error.message() << '\n';
  }
  ScratchDirectory(ScratchDirectory&& other) noexcept : path(std::exchange(other.path, {})) {}
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // Writes the file name in the directory; returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path + name, std::ios::binary) << bytes;
    return path + name;
  }
  // The bytes of the file name in the directory; empty when there is none.
  std::string Read(const std::string& name) const {
    std::ifstream in(path + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
};
