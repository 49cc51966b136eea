// Whole-file input and output for ovrin-db.
#pragma once

#include <string>

// Reads a whole file into bytes; on failure returns false with the reason.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& reason);

// Writes bytes as the whole file; on failure returns false with the reason.
bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& reason);
