// The keys of the PC keyboard as its standard read gives them: a 16-bit code with the character
// code in the low byte and the scan code in the high byte. The one vocabulary of keys for the
// reader, its platforms and the tests.
#pragma once

#include <cstdint>

#include "base/pc_types.h"

// The scan codes, the high byte of a key code.
namespace scan {
inline constexpr Byte kEsc = 0x01;
inline constexpr Byte k1 = 0x02;  // the top row's 1 to =: 02h to 0Dh
inline constexpr Byte kEquals = 0x0D;
inline constexpr Byte kBackspace = 0x0E;
inline constexpr Byte kTab = 0x0F;
inline constexpr Byte kEnter = 0x1C;
inline constexpr Byte kCtrlL = 0x26;  // the L key
inline constexpr Byte kF1 = 0x3B;     // F1 to F10: 3Bh to 44h
inline constexpr Byte kF10 = 0x44;
inline constexpr Byte kHome = 0x47;
inline constexpr Byte kUp = 0x48;
inline constexpr Byte kPgUp = 0x49;
inline constexpr Byte kLeft = 0x4B;
inline constexpr Byte kRight = 0x4D;
inline constexpr Byte kEnd = 0x4F;
inline constexpr Byte kDown = 0x50;
inline constexpr Byte kPgDn = 0x51;
inline constexpr Byte kIns = 0x52;
inline constexpr Byte kDel = 0x53;
// F1 to F10 with Shift, Ctrl and Alt: ten codes on from each of these.
inline constexpr Byte kShiftF1 = 0x54;
inline constexpr Byte kCtrlF1 = 0x5E;
inline constexpr Byte kAltF1 = 0x68;
inline constexpr Byte kShiftF7 = kShiftF1 + 6;
inline constexpr Byte kCtrlF7 = kCtrlF1 + 6;
inline constexpr Byte kAltF7 = kAltF1 + 6;
inline constexpr Byte kCtrlLeft = 0x73;
inline constexpr Byte kCtrlRight = 0x74;
inline constexpr Byte kCtrlEnd = 0x75;
inline constexpr Byte kCtrlPgDn = 0x76;
inline constexpr Byte kCtrlHome = 0x77;
inline constexpr Byte kAlt1 = 0x78;  // Alt with the top row's 1 to =: 78h to 83h
inline constexpr Byte kCtrlPgUp = 0x84;

// The scan code of Fn, n from 1 to 10.
constexpr Byte F(int n) {
  return static_cast<Byte>(kF1 + n - 1);
}
}  // namespace scan

namespace key {
// A key that types a character.
constexpr std::uint16_t Char(Byte character, Byte scan_code = 0) {
  return static_cast<std::uint16_t>(scan_code << 8 | character);
}
// A key that types none (character code 00h): the function, cursor and Alt keys.
constexpr std::uint16_t Extended(Byte scan_code) {
  return static_cast<std::uint16_t>(scan_code << 8);
}

inline constexpr std::uint16_t kEsc = Char(0x1B, scan::kEsc);
inline constexpr std::uint16_t kEnter = Char(0x0D, scan::kEnter);
inline constexpr std::uint16_t kCtrlEnter = Char(0x0A, scan::kEnter);
inline constexpr std::uint16_t kBackspace = Char(0x08, scan::kBackspace);
inline constexpr std::uint16_t kCtrlBackspace = Char(0x7F, scan::kBackspace);
inline constexpr std::uint16_t kTab = Char(0x09, scan::kTab);
inline constexpr std::uint16_t kShiftTab = Extended(scan::kTab);
inline constexpr std::uint16_t kCtrlL = Char(0x0C, scan::kCtrlL);
inline constexpr std::uint16_t kCtrl2 = Extended(scan::k1 + 1);  // Ctrl/2 (@): character 00h
inline constexpr std::uint16_t kHome = Extended(scan::kHome);
inline constexpr std::uint16_t kUp = Extended(scan::kUp);
inline constexpr std::uint16_t kPgUp = Extended(scan::kPgUp);
inline constexpr std::uint16_t kLeft = Extended(scan::kLeft);
inline constexpr std::uint16_t kRight = Extended(scan::kRight);
inline constexpr std::uint16_t kEnd = Extended(scan::kEnd);
inline constexpr std::uint16_t kDown = Extended(scan::kDown);
inline constexpr std::uint16_t kPgDn = Extended(scan::kPgDn);
inline constexpr std::uint16_t kIns = Extended(scan::kIns);
inline constexpr std::uint16_t kDel = Extended(scan::kDel);
inline constexpr std::uint16_t kShiftF7 = Extended(scan::kShiftF7);
inline constexpr std::uint16_t kCtrlF7 = Extended(scan::kCtrlF7);
inline constexpr std::uint16_t kAltF7 = Extended(scan::kAltF7);
inline constexpr std::uint16_t kCtrlLeft = Extended(scan::kCtrlLeft);
inline constexpr std::uint16_t kCtrlRight = Extended(scan::kCtrlRight);
inline constexpr std::uint16_t kCtrlEnd = Extended(scan::kCtrlEnd);
inline constexpr std::uint16_t kCtrlHome = Extended(scan::kCtrlHome);
inline constexpr std::uint16_t kF10 = Extended(scan::kF10);

// Fn, n from 1 to 10.
constexpr std::uint16_t F(int n) {
  return Extended(scan::F(n));
}

// The character code and the scan code of a key code.
constexpr Byte CharacterOf(std::uint16_t code) {
  return static_cast<Byte>(code & 0xFF);
}
constexpr Byte ScanOf(std::uint16_t code) {
  return static_cast<Byte>(code >> 8);
}

// Alt with a key that types no character: the standard read gives F1 to F10 with Alt their own
// codes, and none for the rest (the cursor keys among them); 0 for those.
constexpr std::uint16_t AltOf(std::uint16_t code) {
  const Byte scan_code = ScanOf(code);
  if (CharacterOf(code) != 0 || scan_code < scan::kF1 || scan_code > scan::kF10) return 0;
  return Extended(static_cast<Byte>(scan::kAltF1 + scan_code - scan::kF1));
}

// Alt with the key of a scan code: the standard read gives the letters' keys and the top row's
// 1 to = alone, without a character; 0 for the rest.
constexpr std::uint16_t Alt(int scan_code) {
  if ((scan_code >= 0x10 && scan_code <= 0x19) || (scan_code >= 0x1E && scan_code <= 0x26) ||
      (scan_code >= 0x2C && scan_code <= 0x32)) {
    return Extended(static_cast<Byte>(scan_code));
  }
  if (scan_code >= scan::k1 && scan_code <= scan::kEquals) {
    return Extended(static_cast<Byte>(scan::kAlt1 + scan_code - scan::k1));
  }
  return 0;
}
}  // namespace key
