// Bytes the tests compare: a file's whole contents, and a text in code page 866.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "display/cp866.h"

// Every byte of the file; empty when there is none.
inline std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// UTF-8 text as code page 866 bytes ('?' for a character the code page lacks).
inline std::string Cp866FromUtf8(const std::string& utf8) {
  std::string out;
  const Byte* bytes = reinterpret_cast<const Byte*>(utf8.data());
  const int size = static_cast<int>(utf8.size());
  for (int i = 0; i < size;) {
    char32_t c = 0;
    i += DecodeUtf8(bytes + i, size - i, c);
    const int code = UnicodeToCp866(c);
    out += static_cast<char>(code < 0 ? '?' : code);
  }
  return out;
}
