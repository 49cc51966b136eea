// Names for parameterised cases that describe themselves in words.
#pragma once

#include <cctype>
#include <string>

// A case's words as a test name: letters and digits kept, each run of anything else one '_'.
inline std::string NameFromWords(const char* words) {
  std::string name;
  for (const char* c = words; *c != '\0'; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) {
      name += *c;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  if (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}
