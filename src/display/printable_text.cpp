#include "display/printable_text.h"

#include <cstdio>
#include <cstring>

#include "display/cp866.h"

namespace {

// Characters that print nothing yet change what follows: they could hide or reorder the text
// of a message.
bool IsInvisibleFormat(char32_t c) {
  return c == 0xAD || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

int ShowCharacter(const char* text, int size, char (&shown)[kShownCharacterRoom]) {
  const Byte* bytes = reinterpret_cast<const Byte*>(text);
  char32_t code = 0;
  const int length = DecodeUtf8(bytes, size, code);
  if (code == 0) {
    std::memcpy(shown, "\\0", 3);
  } else if (code == kNotUtf8 || IsControl(code)) {
    std::snprintf(shown, sizeof shown, "\\x%02X",
                  code == kNotUtf8 ? bytes[0] : static_cast<unsigned>(code));
  } else if (IsInvisibleFormat(code)) {
    std::snprintf(shown, sizeof shown, "\\u{%04X}", static_cast<unsigned>(code));
  } else {
    std::memcpy(shown, text, static_cast<std::size_t>(length));
    shown[length] = '\0';
  }
  return length;
}

int ShowText(const char* text, char* out, int capacity) {
  const int size = static_cast<int>(std::strlen(text));
  char shown[kShownCharacterRoom];
  int length = 0;
  for (int i = 0; i < size;) {
    i += ShowCharacter(text + i, size - i, shown);
    const int part = static_cast<int>(std::strlen(shown));
    if (length + part >= capacity) break;
    std::memcpy(out + length, shown, static_cast<std::size_t>(part));
    length += part;
  }
  out[length] = '\0';
  return length;
}

bool LooksLikeText(const char* text, int size) {
  const Byte* bytes = reinterpret_cast<const Byte*>(text);
  for (int i = 0; i < size;) {
    char32_t code = 0;
    const int length = DecodeUtf8(bytes + i, size - i, code);
    if (code == kNotUtf8) return Utf8Unfinished(bytes + i, size - i);
    if (IsControl(code) && code != '\t' && code != '\n' && code != '\r' && code != '\f') {
      return false;
    }
    i += length;
  }
  return size > 0;
}
