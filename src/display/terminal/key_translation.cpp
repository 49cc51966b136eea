#include "display/terminal/key_translation.h"

#include <curses.h>

#include "display/cp866.h"
#include "display/key_codes.h"

namespace {

// The PC scan code of each printable ASCII character (US layout), from 20h on.
constexpr Byte kAsciiScan[95] = {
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

std::uint16_t TranslateKeyCode(std::uint32_t code) {
  for (int n = 1; n <= 10; ++n) {
    if (code == static_cast<std::uint32_t>(KEY_F(n))) return key::F(n);
  }
  switch (code) {
    case KEY_BACKSPACE:
      return key::kBackspace;
    case KEY_ENTER:
      return key::kEnter;
    case KEY_HOME:
    case KEY_A1:
      return key::kHome;
    case KEY_UP:
      return key::kUp;
    case KEY_PPAGE:
    case KEY_A3:
      return key::kPgUp;
    case KEY_LEFT:
      return key::kLeft;
    case KEY_RIGHT:
      return key::kRight;
    case KEY_END:
    case KEY_C1:
      return key::kEnd;
    case KEY_DOWN:
      return key::kDown;
    case KEY_NPAGE:
    case KEY_C3:
      return key::kPgDn;
    case KEY_IC:
      return key::kIns;
    case KEY_BTAB:
      return key::kShiftTab;
    // Terminals of the VT220 kind have Find and Select where the PC has Home and End.
    case KEY_FIND:
      return key::kHome;
    case KEY_SELECT:
      return key::kEnd;
    case KEY_DC:
      return key::kDel;
    default:
      return 0;
  }
}

std::uint16_t TranslateCharacter(std::uint32_t c) {
  switch (c) {
    case 0x1B:
      return key::kEsc;
    case 0x0D:
    case 0x0A:
      return key::kEnter;
    case 0x7F:
      return key::kBackspace;  // what terminals send for Backspace
    case 0x08:
      return key::kCtrlBackspace;  // and for Ctrl/Backspace
    case 0x09:
      return key::kTab;
    // The control bytes of the keys beside the letters, as the PC gives them with Ctrl.
    case 0x00:
      return key::kCtrl2;  // terminals send it for Ctrl/Space too
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x1F:  // Ctrl with \ ] ^ _, which the PC gives on their keys
      return key::Char(static_cast<Byte>(c), kAsciiScan[c + 0x40 - 0x20]);
    default:
      break;
  }
  if (c >= 0x01 && c <= 0x1A)
    return key::Char(static_cast<Byte>(c), kAsciiScan['a' + c - 1 - 0x20]);
  if (c >= 0x20 && c <= 0x7E) return key::Char(static_cast<Byte>(c), kAsciiScan[c - 0x20]);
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
  return key::Alt(kAsciiScan[c - 0x20]);
}

std::uint16_t TranslateKey(bool is_key_code, std::uint32_t input) {
  return is_key_code ? TranslateKeyCode(input) : TranslateCharacter(input);
}
