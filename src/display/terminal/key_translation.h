// Terminal input to PC key codes (character code low byte, scan code high byte).
#pragma once

#include <cstdint>

// The PC key code for one result of ncurses' get_wch: is_key_code when it returned
// KEY_CODE_YES. 0 when the input stands for no key of the PC keyboard.
std::uint16_t TranslateKey(bool is_key_code, std::uint32_t input);
