// Terminal input to PC key codes (character code low byte, scan code high byte).
#pragma once

#include <cstdint>

// Key codes this program binds with define_key() to the modified keys that ncurses has no code
// of its own for: kOwnKeyBase + the PC scan code (the character code of such keys is 00h).
// define_key() keeps codes in 16 bits, and ncurses numbers its own extended keys far below.
inline constexpr int kOwnKeyBase = 0x3000;
constexpr int OwnKeyCode(int scan) {
  return kOwnKeyBase + scan;
}

// The PC key code for one result of ncurses' get_wch: is_key_code when it returned
// KEY_CODE_YES, else input is the character typed (Unicode). 0 when the input stands for no key
// of the PC keyboard, such as a character code page 866 lacks.
std::uint16_t TranslateKey(bool is_key_code, std::uint32_t input);

// The PC key code of Alt with the key of a typed character (Unicode): character code 00h and the
// scan code the standard read gives; 0 where it gives none.
std::uint16_t TranslateAltKey(std::uint32_t character);
