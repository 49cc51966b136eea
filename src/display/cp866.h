// Code page 866, the character set of every text the reader shows and of the help database,
// with the PC's glyphs for the control codes (18h shows as an up arrow, 19h as a down arrow).
#pragma once

#include <cstddef>

#include "database/help_types.h"

// The Unicode character shown for each byte. Byte 00h shows as a blank.
inline constexpr char32_t kCp866ToUnicode[256] = {
    U' ',    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    U' ',    U'!',    U'"',    U'#',    U'$',    U'%',    U'&',    U'\'',
    U'(',    U')',    U'*',    U'+',    U',',    U'-',    U'.',    U'/',
    U'0',    U'1',    U'2',    U'3',    U'4',    U'5',    U'6',    U'7',
    U'8',    U'9',    U':',    U';',    U'<',    U'=',    U'>',    U'?',
    U'@',    U'A',    U'B',    U'C',    U'D',    U'E',    U'F',    U'G',
    U'H',    U'I',    U'J',    U'K',    U'L',    U'M',    U'N',    U'O',
    U'P',    U'Q',    U'R',    U'S',    U'T',    U'U',    U'V',    U'W',
    U'X',    U'Y',    U'Z',    U'[',    U'\\',   U']',    U'^',    U'_',
    U'`',    U'a',    U'b',    U'c',    U'd',    U'e',    U'f',    U'g',
    U'h',    U'i',    U'j',    U'k',    U'l',    U'm',    U'n',    U'o',
    U'p',    U'q',    U'r',    U's',    U't',    U'u',    U'v',    U'w',
    U'x',    U'y',    U'z',    U'{',    U'|',    U'}',    U'~',    U'\u2302',
    U'А',    U'Б',    U'В',    U'Г',    U'Д',    U'Е',    U'Ж',    U'З',
    U'И',    U'Й',    U'К',    U'Л',    U'М',    U'Н',    U'О',    U'П',
    U'Р',    U'С',    U'Т',    U'У',    U'Ф',    U'Х',    U'Ц',    U'Ч',
    U'Ш',    U'Щ',    U'Ъ',    U'Ы',    U'Ь',    U'Э',    U'Ю',    U'Я',
    U'а',    U'б',    U'в',    U'г',    U'д',    U'е',    U'ж',    U'з',
    U'и',    U'й',    U'к',    U'л',    U'м',    U'н',    U'о',    U'п',
    U'░',    U'▒',    U'▓',    U'│',    U'┤',    U'╡',    U'╢',    U'╖',
    U'╕',    U'╣',    U'║',    U'╗',    U'╝',    U'╜',    U'╛',    U'┐',
    U'└',    U'┴',    U'┬',    U'├',    U'─',    U'┼',    U'╞',    U'╟',
    U'╚',    U'╔',    U'╩',    U'╦',    U'╠',    U'═',    U'╬',    U'╧',
    U'╨',    U'╤',    U'╥',    U'╙',    U'╘',    U'╒',    U'╓',    U'╫',
    U'╪',    U'┘',    U'┌',    U'█',    U'▄',    U'▌',    U'▐',    U'▀',
    U'р',    U'с',    U'т',    U'у',    U'ф',    U'х',    U'ц',    U'ч',
    U'ш',    U'щ',    U'ъ',    U'ы',    U'ь',    U'э',    U'ю',    U'я',
    U'Ё',    U'ё',    U'Є',    U'є',    U'Ї',    U'ї',    U'Ў',    U'ў',
    U'°',    U'∙',    U'·',    U'√',    U'№',    U'¤',    U'■',    U'\u00A0',
};

// The byte for a Unicode character, or -1 if code page 866 lacks it. ASCII, control codes
// included, maps to itself; the PC glyphs of the control codes map to those codes too.
constexpr int UnicodeToCp866(char32_t character) {
  if (character < 0x80) return static_cast<int>(character);
  for (int code = 1; code < 256; ++code) {
    if (kCp866ToUnicode[code] == character) return code;
  }
  return -1;
}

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
  std::size_t i = 0;
  while (i + 1 < N) {  // the last element is the terminating zero
    char32_t c = utf8[i];
    int extra = 0;
    if (c >= 0xF0) {
      c &= 0x07;
      extra = 3;
    } else if (c >= 0xE0) {
      c &= 0x0F;
      extra = 2;
    } else if (c >= 0xC0) {
      c &= 0x1F;
      extra = 1;
    }
    for (int k = 1; k <= extra; ++k) c = (c << 6) | (utf8[i + k] & 0x3F);
    i += 1 + extra;
    int code = UnicodeToCp866(c);
    if (code < 0) throw "character outside code page 866";  // stops the compilation
    text.bytes[text.length++] = static_cast<Byte>(code);
  }
  return text;
}
