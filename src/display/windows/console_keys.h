// Key events of the Windows console to PC key codes (character code low byte, scan code high
// byte), as the standard BIOS read gives them. No Windows calls: the values of the console's
// virtual keys and control-key flags are its documented ones.
#pragma once

#include <cstdint>

struct ConsoleKey {
  std::uint16_t virtual_key;  // VK_ code
  std::uint16_t scan;         // the keyboard's scan code (set 1)
  char16_t character;         // UTF-16 unit typed, 0 for none
  std::uint32_t control;      // dwControlKeyState
};

inline constexpr std::uint32_t kRightAlt = 0x0001;
inline constexpr std::uint32_t kLeftAlt = 0x0002;
inline constexpr std::uint32_t kRightCtrl = 0x0004;
inline constexpr std::uint32_t kLeftCtrl = 0x0008;
inline constexpr std::uint32_t kShift = 0x0010;

// The PC key code of a key pressed, 0 for a key the PC's standard read gives nothing for (the
// Shift, Ctrl and Alt keys themselves, F11, a character code page 866 lacks).
std::uint16_t PcKeyCode(const ConsoleKey& key);
