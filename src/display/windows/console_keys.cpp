#include "display/windows/console_keys.h"

#include "display/cp866.h"

namespace {

constexpr std::uint16_t kVkBack = 0x08;
constexpr std::uint16_t kVkTab = 0x09;
constexpr std::uint16_t kVkReturn = 0x0D;
constexpr std::uint16_t kVkEscape = 0x1B;
constexpr std::uint16_t kVkF1 = 0x70;
constexpr std::uint16_t kVkF10 = 0x79;

constexpr std::uint16_t Extended(int scan) {
  return static_cast<std::uint16_t>(scan << 8);
}

// The grey cursor keys (and the keypad's with Num Lock off), alone and with Ctrl; 0 where the
// standard read gives no code.
struct CursorKey {
  std::uint16_t virtual_key;
  int plain;
  int with_ctrl;
};
constexpr CursorKey kCursorKeys[] = {
    {0x21, 0x49, 0x84},  // Page Up
    {0x22, 0x51, 0x76},  // Page Down
    {0x23, 0x4F, 0x75},  // End
    {0x24, 0x47, 0x77},  // Home
    {0x25, 0x4B, 0x73},  // Left
    {0x26, 0x48, 0},     // Up
    {0x27, 0x4D, 0x74},  // Right
    {0x28, 0x50, 0},     // Down
    {0x2D, 0x52, 0},     // Insert
    {0x2E, 0x53, 0},     // Delete
};

// Alt with a key: the standard read gives the letters and the top row's 1 to = alone, without
// a character.
std::uint16_t AltKey(int scan) {
  if ((scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) ||
      (scan >= 0x2C && scan <= 0x32)) {
    return Extended(scan);
  }
  if (scan >= 0x02 && scan <= 0x0D) return Extended(scan + 0x76);  // Alt/1 is 7800h
  return 0;
}

}  // namespace

std::uint16_t PcKeyCode(const ConsoleKey& key) {
  bool alt = (key.control & (kLeftAlt | kRightAlt)) != 0;
  bool ctrl = (key.control & (kLeftCtrl | kRightCtrl)) != 0;
  const bool shift = (key.control & kShift) != 0;
  // AltGr arrives as Ctrl and Alt together; what it types is a plain character.
  if (alt && ctrl && key.character >= 0x20) alt = ctrl = false;
  const int scan = key.scan & 0xFF;
  const std::uint16_t vk = key.virtual_key;
  if (vk >= kVkF1 && vk <= kVkF10) {
    const int base = alt ? 0x68 : ctrl ? 0x5E : shift ? 0x54 : 0x3B;
    return Extended(base + vk - kVkF1);
  }
  for (const CursorKey& cursor : kCursorKeys) {
    if (cursor.virtual_key != vk || key.character != 0) continue;
    if (alt) return 0;
    return Extended(ctrl ? cursor.with_ctrl : cursor.plain);
  }
  switch (vk) {
    case kVkBack:
      return alt ? 0 : ctrl ? 0x0E7F : 0x0E08;
    case kVkTab:
      return alt || ctrl ? 0 : shift ? 0x0F00 : 0x0F09;
    case kVkReturn:
      return alt ? 0 : ctrl ? 0x1C0A : 0x1C0D;
    case kVkEscape:
      return alt ? 0 : 0x011B;
    default:
      break;
  }
  if (alt) return AltKey(scan);
  // Ctrl/2 types no character on the console, but the PC gives it a code (consoles send Ctrl/Space
  // as Ctrl/@, the same key).
  if (ctrl && vk == '2' && key.character == 0) return 0x0300;
  const char16_t c = key.character;
  if (c == 0) return 0;
  // Only the letters and symbols of the upper half are typed: the glyphs of the control codes
  // are not.
  const int code = c < 0x80 ? c : UnicodeToCp866(c);
  if (c >= 0x80 && code < 0x80) return 0;
  return static_cast<std::uint16_t>(scan << 8 | code);
}
