#include "display/terminal/key_translation.h"

#include <curses.h>

#include "display/cp866.h"

namespace {

// The PC scan code of each printable ASCII character (US layout), from 20h on.
constexpr std::uint8_t kAsciiScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  // space ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 .. 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A .. G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H .. O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P .. W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a .. g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h .. o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p .. w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

constexpr std::uint16_t Extended(int scan) {
  return static_cast<std::uint16_t>(scan << 8);
}

std::uint16_t TranslateKeyCode(std::uint32_t code) {
  for (int n = 1; n <= 10; ++n) {
    if (code == static_cast<std::uint32_t>(KEY_F(n))) return Extended(0x3A + n);
  }
  switch (code) {
    case KEY_BACKSPACE:
      return 0x0E08;
    case KEY_ENTER:
      return 0x1C0D;
    case KEY_HOME:
    case KEY_A1:
      return Extended(0x47);
    case KEY_UP:
      return Extended(0x48);
    case KEY_PPAGE:
    case KEY_A3:
      return Extended(0x49);
    case KEY_LEFT:
      return Extended(0x4B);
    case KEY_RIGHT:
      return Extended(0x4D);
    case KEY_END:
    case KEY_C1:
      return Extended(0x4F);
    case KEY_DOWN:
      return Extended(0x50);
    case KEY_NPAGE:
    case KEY_C3:
      return Extended(0x51);
    case KEY_IC:
      return Extended(0x52);
    case KEY_BTAB:
      return Extended(0x0F);  // Shift/Tab
    // Terminals of the VT220 kind have Find and Select where the PC has Home and End.
    case KEY_FIND:
      return Extended(0x47);
    case KEY_SELECT:
      return Extended(0x4F);
    case KEY_DC:
      return Extended(0x53);
    default:
      return 0;
  }
}

std::uint16_t TranslateCharacter(std::uint32_t c) {
  switch (c) {
    case 0x1B:
      return kEscKey;
    case 0x0D:
    case 0x0A:
      return 0x1C0D;
    case 0x7F:
      return 0x0E08;  // what terminals send for Backspace
    case 0x08:
      return 0x0E7F;  // and for Ctrl/Backspace
    case 0x09:
      return 0x0F09;
    // The control bytes of the keys beside the letters, as the PC gives them with Ctrl.
    case 0x00:
      return 0x0300;  // Ctrl/2 (@) on the PC; terminals send it for Ctrl/Space too
    case 0x1C:
      return 0x2B1C;  // Ctrl/Backslash
    case 0x1D:
      return 0x1B1D;  // Ctrl/]
    case 0x1E:
      return 0x071E;  // Ctrl/6 (^)
    case 0x1F:
      return 0x0C1F;  // Ctrl/- (_)
    default:
      break;
  }
  if (c >= 0x01 && c <= 0x1A)
    return static_cast<std::uint16_t>(kAsciiScan['a' + c - 1 - 0x20] << 8 | c);
  if (c >= 0x20 && c <= 0x7E) return static_cast<std::uint16_t>(kAsciiScan[c - 0x20] << 8 | c);
  if (c < 0x80) return 0;
  // Only the letters and symbols of the upper half are typed: the glyphs of the control codes
  // (an arrow typed as U+2190 would otherwise arrive as 1Bh, the Esc character) are not.
  int code = UnicodeToCp866(static_cast<char32_t>(c));
  if (code < 0x80) return 0;
  return static_cast<std::uint16_t>(code);
}

// The Cyrillic letters on the keys of the Latin letters a to z, in the usual Russian layout.
constexpr char32_t kCyrillicOnLatin[27] = U"фисвуапршолдьтщзйкыегмцчня";

}  // namespace

std::uint16_t TranslateAltKey(std::uint32_t c) {
  if (c >= U'А' && c <= U'Я') c += U'а' - U'А';
  for (int k = 0; k < 26; ++k) {
    if (c == kCyrillicOnLatin[k]) c = static_cast<std::uint32_t>('a' + k);
  }
  if (c < 0x21 || c > 0x7E) return 0;
  const int scan = kAsciiScan[c - 0x20];
  // The standard read gives Alt with the letters and with the top row's 1 to = alone.
  if ((scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) ||
      (scan >= 0x2C && scan <= 0x32)) {
    return Extended(scan);
  }
  if (scan >= 0x02 && scan <= 0x0D) return Extended(scan + 0x76);  // Alt/1 is 7800h
  return 0;
}

std::uint16_t TranslateKey(bool is_key_code, std::uint32_t input) {
  return is_key_code ? TranslateKeyCode(input) : TranslateCharacter(input);
}
