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

// Cp866ToUtf8 and Cp866ToSource of bytes[0 .. count) appended to out, each byte's form taken
// from a table: for the long outputs, which would otherwise encode every character anew.
void AppendCp866ToUtf8(std::string& out, const char* bytes, std::size_t count);
void AppendCp866ToSource(std::string& out, const char* bytes, std::size_t count);

// The text with every character that would not print as itself on a terminal written as an
// escape, as ShowCharacter (display/printable_text.h) shows it: \0 for NUL, \xNN for other
// control bytes, DEL, C1 controls and malformed bytes, \u{NNNN} for invisible format characters.
// Printable UTF-8, Cyrillic included, stays as it is. Every file name in a message goes
// through it.
std::string EscapeNonPrinting(const std::string& text);

// Joins a letter and a following combining mark into the one precomposed character code page
// 866 has for them (и + U+0306 is й, е + U+0308 is ё, and so on); other characters stay.
std::vector<DecodedCharacter> ComposeLetters(const std::vector<DecodedCharacter>& chars);

// ComposeLetters on chars[0 .. count) itself; returns the characters left.
std::size_t ComposeLettersInPlace(DecodedCharacter* chars, std::size_t count);

// ComposeLetters(DecodeUtf8(text[0 .. size))) into out, which has room for size characters;
// returns how many it wrote, and in well_formed whether the text was all well-formed UTF-8.
std::size_t DecodeComposed(const char* text, std::size_t size, DecodedCharacter* out,
                           bool& well_formed);

// The 8-bit Cyrillic code page a text not in UTF-8 most likely is in: "CP1251", "CP866" or
// "KOI8-R"; "UTF-16" for a text with its byte order mark; empty when none fits.
std::string GuessEncoding(const std::string& bytes);

// How much of a text is well-formed UTF-8.
struct Utf8Survey {
  std::size_t first_bad = 0;  // the index of the first byte that starts no sequence
  long bad_bytes = 0;         // bytes that start no sequence
  long multibyte = 0;         // well-formed sequences of more than one byte
};
Utf8Survey SurveyUtf8(const std::string& text);
