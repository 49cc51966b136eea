// Conversions between the UTF-8 of source files and terminals and the code page 866 of
// databases.
#pragma once

#include <string>
#include <vector>

// One character of a UTF-8 text.
struct DecodedCharacter {
  char32_t code;  // U+FFFD for a malformed sequence
  bool valid;     // false for a malformed sequence
};

// Splits UTF-8 text into characters; each malformed byte becomes one invalid character.
std::vector<DecodedCharacter> DecodeUtf8(const std::string& text);

// Appends the UTF-8 form of a character.
void AppendUtf8(std::string& out, char32_t code);

// The UTF-8 text shown for code page 866 bytes (through the reader's glyph table).
std::string Cp866ToUtf8(const std::string& bytes);

// The UTF-8 form of one code page 866 byte.
std::string Cp866ByteToUtf8(unsigned char byte);

// In a source, U+2400 (the symbol for NUL) stands for byte 00h, which shows as a blank but is
// not one; decompiling writes it so that a rebuilt database keeps the byte.
inline constexpr char32_t kSourceNul = U'\u2400';

// The source text for code page 866 bytes: as Cp866ToUtf8, with 00h as kSourceNul.
std::string Cp866ToSource(const std::string& bytes);
std::string Cp866ByteToSource(unsigned char byte);
