#include "ovrin-db/text_codes.h"

#include "display/cp866.h"

std::vector<DecodedCharacter> DecodeUtf8(const std::string& text) {
  std::vector<DecodedCharacter> out;
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    auto byte = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t code = 0;
    char32_t least = 0;
    if (byte < 0x80) {
      out.push_back({byte, true});
      ++i;
      continue;
    } else if (byte >= 0xC2 && byte <= 0xDF) {
      extra = 1;
      code = byte & 0x1F;
      least = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      extra = 2;
      code = byte & 0x0F;
      least = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      extra = 3;
      code = byte & 0x07;
      least = 0x10000;
    } else {
      out.push_back({U'\uFFFD', false});
      ++i;
      continue;
    }
    bool good = true;
    for (int k = 1; good && k <= extra; ++k) {
      if (i + k >= size) {
        good = false;
        break;
      }
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) {
        good = false;
        break;
      }
      code = (code << 6) | (next & 0x3F);
    }
    if (good && (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) {
      good = false;
    }
    if (!good) {
      out.push_back({U'\uFFFD', false});
      ++i;
      continue;
    }
    out.push_back({code, true});
    i += 1 + extra;
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string Cp866ByteToUtf8(unsigned char byte) {
  std::string out;
  AppendUtf8(out, kCp866ToUnicode[byte]);
  return out;
}

std::string Cp866ToUtf8(const std::string& bytes) {
  std::string out;
  for (char c : bytes)
    AppendUtf8(out, kCp866ToUnicode[static_cast<unsigned char>(c)]);
  return out;
}

std::string Cp866ByteToSource(unsigned char byte) {
  std::string out;
  AppendUtf8(out, byte == 0 ? kSourceNul : kCp866ToUnicode[byte]);
  return out;
}

std::string Cp866ToSource(const std::string& bytes) {
  std::string out;
  for (char c : bytes)
    out += Cp866ByteToSource(static_cast<unsigned char>(c));
  return out;
}
