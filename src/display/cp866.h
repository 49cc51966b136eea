// Code page 866, the character set of every text the reader shows and of the help database,
// with the PC's glyphs for the control codes (18h shows as an up arrow, 19h as a down arrow).
#pragma once

#include <cstddef>

#include "base/pc_types.h"

// The Unicode character shown for each byte. Byte 00h shows as a blank.
inline constexpr char32_t kCp866ToUnicode[256] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    U' ',      U'!',      U'"',      U'#',      U'$',      U'%',      U'&',      U'\'',
    U'(',      U')',      U'*',      U'+',      U',',      U'-',      U'.',      U'/',
    U'0',      U'1',      U'2',      U'3',      U'4',      U'5',      U'6',      U'7',
    U'8',      U'9',      U':',      U';',      U'<',      U'=',      U'>',      U'?',
    U'@',      U'A',      U'B',      U'C',      U'D',      U'E',      U'F',      U'G',
    U'H',      U'I',      U'J',      U'K',      U'L',      U'M',      U'N',      U'O',
    U'P',      U'Q',      U'R',      U'S',      U'T',      U'U',      U'V',      U'W',
    U'X',      U'Y',      U'Z',      U'[',      U'\\',     U']',      U'^',      U'_',
    U'`',      U'a',      U'b',      U'c',      U'd',      U'e',      U'f',      U'g',
    U'h',      U'i',      U'j',      U'k',      U'l',      U'm',      U'n',      U'o',
    U'p',      U'q',      U'r',      U's',      U't',      U'u',      U'v',      U'w',
    U'x',      U'y',      U'z',      U'{',      U'|',      U'}',      U'~',      U'\u2302',
    U'А',      U'Б',      U'В',      U'Г',      U'Д',      U'Е',      U'Ж',      U'З',
    U'И',      U'Й',      U'К',      U'Л',      U'М',      U'Н',      U'О',      U'П',
    U'Р',      U'С',      U'Т',      U'У',      U'Ф',      U'Х',      U'Ц',      U'Ч',
    U'Ш',      U'Щ',      U'Ъ',      U'Ы',      U'Ь',      U'Э',      U'Ю',      U'Я',
    U'а',      U'б',      U'в',      U'г',      U'д',      U'е',      U'ж',      U'з',
    U'и',      U'й',      U'к',      U'л',      U'м',      U'н',      U'о',      U'п',
    U'░',      U'▒',      U'▓',      U'│',      U'┤',      U'╡',      U'╢',      U'╖',
    U'╕',      U'╣',      U'║',      U'╗',      U'╝',      U'╜',      U'╛',      U'┐',
    U'└',      U'┴',      U'┬',      U'├',      U'─',      U'┼',      U'╞',      U'╟',
    U'╚',      U'╔',      U'╩',      U'╦',      U'╠',      U'═',      U'╬',      U'╧',
    U'╨',      U'╤',      U'╥',      U'╙',      U'╘',      U'╒',      U'╓',      U'╫',
    U'╪',      U'┘',      U'┌',      U'█',      U'▄',      U'▌',      U'▐',      U'▀',
    U'р',      U'с',      U'т',      U'у',      U'ф',      U'х',      U'ц',      U'ч',
    U'ш',      U'щ',      U'ъ',      U'ы',      U'ь',      U'э',      U'ю',      U'я',
    U'Ё',      U'ё',      U'Є',      U'є',      U'Ї',      U'ї',      U'Ў',      U'ў',
    U'°',      U'∙',      U'·',      U'√',      U'№',      U'¤',      U'■',      U'\u00A0',
};

// The byte of each character beyond ASCII that code page 866 holds, found without a search: a
// page of 256 characters for each high part that holds any (0: none there; byte 00h is U+0000
// alone, which is ASCII). Where two bytes show one character, the lower is taken.
struct Cp866Pages {
  static constexpr int kHighest = [] {
    int highest = 0;
    for (char32_t c : kCp866ToUnicode)
      highest = static_cast<int>(c >> 8) > highest ? static_cast<int>(c >> 8) : highest;
    return highest;
  }();
  static constexpr int kCount = [] {
    bool used[kHighest + 1] = {};
    int count = 0;
    for (char32_t c : kCp866ToUnicode) {
      if (c >= 0x80 && !used[c >> 8]) ++count;
      if (c >= 0x80) used[c >> 8] = true;
    }
    return count;
  }();
  Byte page_of[kHighest + 1];  // 1 + the index in bytes, 0 for a page without any
  Byte bytes[kCount][256];
};

inline constexpr Cp866Pages kUnicodeToCp866 = [] {
  Cp866Pages table{};
  int pages = 0;
  for (int code = 255; code >= 1; --code) {
    const char32_t c = kCp866ToUnicode[code];
    if (c < 0x80) continue;
    Byte& page = table.page_of[c >> 8];
    if (page == 0) page = static_cast<Byte>(++pages);
    table.bytes[page - 1][c & 0xFF] = static_cast<Byte>(code);
  }
  return table;
}();

static_assert(kCp866ToUnicode[0x80] == U'А' && kCp866ToUnicode[0xAF] == U'п' &&
              kCp866ToUnicode[0xE0] == U'р' && kCp866ToUnicode[0xEF] == U'я');

// The byte for a Unicode character, or -1 if code page 866 lacks it. ASCII, control codes
// included, maps to itself; the PC glyphs of the control codes map to those codes too.
constexpr int UnicodeToCp866(char32_t character) {
  if (character < 0x80) return static_cast<int>(character);
  // Most of a Russian text, without a look at the table: А to п stand in order from 80h, р to
  // я from E0h.
  if (character >= U'А' && character <= U'я') {
    return character < U'р' ? 0x80 + static_cast<int>(character - U'А')
                            : 0xE0 + static_cast<int>(character - U'р');
  }
  if (character >> 8 > static_cast<char32_t>(Cp866Pages::kHighest)) return -1;
  const int page = kUnicodeToCp866.page_of[character >> 8];
  if (page == 0) return -1;
  const int code = kUnicodeToCp866.bytes[page - 1][character & 0xFF];
  return code == 0 ? -1 : code;
}

// --- UTF-8, the encoding of terminals, source files and test texts ---

// What DecodeUtf8 gives for a byte that starts no well-formed sequence.
inline constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

// The continuation bytes a lead byte announces: 0 for ASCII, -1 for a byte no sequence starts
// with (a continuation byte, C0h, C1h, F5h and above).
constexpr int Utf8Extra(Byte lead) {
  if (lead < 0x80) return 0;
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return -1;
}

// Whether byte k (from 1) of a sequence fits its lead: the second byte also excludes overlong
// forms, surrogates and characters above U+10FFFF.
constexpr bool Utf8Fits(Byte lead, int k, Byte byte) {
  if ((byte & 0xC0) != 0x80) return false;
  if (k != 1) return true;
  if (lead == 0xE0) return byte >= 0xA0;
  if (lead == 0xED) return byte <= 0x9F;
  if (lead == 0xF0) return byte >= 0x90;
  if (lead == 0xF4) return byte <= 0x8F;
  return true;
}

// Decodes the character at the front of bytes (length at least 1): returns the bytes it takes
// and sets character; a malformed or cut-off sequence takes one byte and gives kNotUtf8.
constexpr int DecodeUtf8(const Byte* bytes, int length, char32_t& character) {
  Byte lead = bytes[0];
  int extra = Utf8Extra(lead);
  character = kNotUtf8;
  if (extra < 0 || length <= extra) return 1;
  char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    if (!Utf8Fits(lead, k, bytes[k])) return 1;
    code = (code << 6) | (bytes[k] & 0x3F);
  }
  character = code;
  return 1 + extra;
}

// Whether bytes (length at least 1) are the well-formed start of a sequence that more bytes
// would complete; otherwise DecodeUtf8 decides on them now.
constexpr bool Utf8Unfinished(const Byte* bytes, int length) {
  int extra = Utf8Extra(bytes[0]);
  if (extra <= 0 || length > extra) return false;
  for (int k = 1; k < length; ++k) {
    if (!Utf8Fits(bytes[0], k, bytes[k])) return false;
  }
  return true;
}

// Writes the UTF-8 form of a character (at most U+10FFFF) into out; returns its 1 to 4 bytes.
constexpr int EncodeUtf8(char32_t character, char* out) {
  if (character < 0x80) {
    out[0] = static_cast<char>(character);
    return 1;
  }
  int extra = character < 0x800 ? 1 : character < 0x10000 ? 2 : 3;
  constexpr Byte kLead[4] = {0x00, 0xC0, 0xE0, 0xF0};
  out[0] = static_cast<char>(kLead[extra] | (character >> (6 * extra)));
  for (int k = 1; k <= extra; ++k)
    out[k] = static_cast<char>(0x80 | ((character >> (6 * (extra - k))) & 0x3F));
  return 1 + extra;
}

// How Cp866ToUtf8 shows 00h to 7Fh: as the PC's glyphs (the screen), or as themselves (a
// console text, whose line ends must stay line ends).
enum class ControlCodes { kAsGlyphs, kAsThemselves };

// Writes code page 866 bytes as UTF-8 into out, whole characters only, at most capacity bytes;
// returns the bytes written.
constexpr int Cp866ToUtf8(const Byte* text, int length, ControlCodes controls, char* out,
                          int capacity) {
  int n = 0;
  for (int i = 0; i < length; ++i) {
    char32_t c = controls == ControlCodes::kAsThemselves && text[i] < 0x80
                     ? text[i]
                     : kCp866ToUnicode[text[i]];
    char bytes[4] = {};
    int count = EncodeUtf8(c, bytes);
    if (n + count > capacity) break;
    for (int k = 0; k < count; ++k)
      out[n + k] = bytes[k];
    n += count;
  }
  return n;
}

// --- Texts of the program ---

// A text of the program, converted from a UTF-8 literal at compile time: Cp866(u8"...").
template <std::size_t N>
struct Cp866Text {
  Byte bytes[N];
  int length;
  constexpr const Byte* data() const { return bytes; }
};

template <std::size_t N>
consteval Cp866Text<N> Cp866(const char8_t (&utf8)[N]) {
  Cp866Text<N> text{};
  Byte units[N] = {};
  for (std::size_t i = 0; i < N; ++i)
    units[i] = static_cast<Byte>(utf8[i]);
  const int length = static_cast<int>(N) - 1;  // the last element is the terminating zero
  for (int i = 0; i < length;) {
    char32_t c = 0;
    i += DecodeUtf8(units + i, length - i, c);
    int code = UnicodeToCp866(c);
    if (code < 0) throw "character outside code page 866";  // stops the compilation
    text.bytes[text.length++] = static_cast<Byte>(code);
  }
  return text;
}
