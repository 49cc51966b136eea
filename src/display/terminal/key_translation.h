// Terminal input to PC key codes (character code low byte, scan code high byte).
#pragma once

#include <cstdint>

// The PC key code for a curses key code (is_key_code) or a character typed (Unicode). 0 when the
// input stands for no key of the PC keyboard, such as a character code page 866 lacks.
std::uint16_t TranslateKey(bool is_key_code, std::uint32_t input);

// The PC key code of Alt with the key of a typed character (Unicode): character code 00h and the
// scan code the standard read gives; 0 where it gives none.
std::uint16_t TranslateAltKey(std::uint32_t character);
