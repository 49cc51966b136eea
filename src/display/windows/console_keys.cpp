#include "display/windows/console_keys.h"

#include "display/cp866.h"
#include "display/key_codes.h"

namespace {

constexpr std::uint16_t kVkBack = 0x08;
constexpr std::uint16_t kVkTab = 0x09;
constexpr std::uint16_t kVkReturn = 0x0D;
constexpr std::uint16_t kVkEscape = 0x1B;
constexpr std::uint16_t kVkF1 = 0x70;
constexpr std::uint16_t kVkF10 = 0x79;

// The grey cursor keys (and the keypad's with Num Lock off), alone and with Ctrl; 0 where the
// standard read gives no code.
struct CursorKey {
  std::uint16_t virtual_key;
  Byte plain;  // scan codes
  Byte with_ctrl;
};
constexpr CursorKey kCursorKeys[] = {
    {0x21, scan::kPgUp, scan::kCtrlPgUp},
    {0x22, scan::kPgDn, scan::kCtrlPgDn},
    {0x23, scan::kEnd, scan::kCtrlEnd},
    {0x24, scan::kHome, scan::kCtrlHome},
    {0x25, scan::kLeft, scan::kCtrlLeft},
    {0x26, scan::kUp, 0},
    {0x27, scan::kRight, scan::kCtrlRight},
    {0x28, scan::kDown, 0},
    {0x2D, scan::kIns, 0},
    {0x2E, scan::kDel, 0},
};

}  // namespace

std::uint16_t PcKeyCode(const ConsoleKey& key) {
  bool alt = (key.control & (kLeftAlt | kRightAlt)) != 0;
  bool ctrl = (key.control & (kLeftCtrl | kRightCtrl)) != 0;
  const bool shift = (key.control & kShift) != 0;
  // AltGr arrives as Ctrl and Alt together; what it types is a plain character.
  if (alt && ctrl && key.character >= 0x20) alt = ctrl = false;
  const int scan_code = key.scan & 0xFF;
  const std::uint16_t vk = key.virtual_key;
  if (vk >= kVkF1 && vk <= kVkF10) {
    const Byte base = alt     ? scan::kAltF1
                      : ctrl  ? scan::kCtrlF1
                      : shift ? scan::kShiftF1
                              : scan::kF1;
    return key::Extended(static_cast<Byte>(base + vk - kVkF1));
  }
  for (const CursorKey& cursor : kCursorKeys) {
    if (cursor.virtual_key != vk || key.character != 0) continue;
    if (alt) return 0;
    return key::Extended(ctrl ? cursor.with_ctrl : cursor.plain);
  }
  switch (vk) {
    case kVkBack:
      return alt ? 0 : ctrl ? key::kCtrlBackspace : key::kBackspace;
    case kVkTab:
      return alt || ctrl ? 0 : shift ? key::kShiftTab : key::kTab;
    case kVkReturn:
      return alt ? 0 : ctrl ? key::kCtrlEnter : key::kEnter;
    case kVkEscape:
      return alt ? 0 : key::kEsc;
    default:
      break;
  }
  if (alt) return key::Alt(scan_code);
  // Ctrl/2 types no character on the console, but the PC gives it a code (consoles send Ctrl/Space
  // as Ctrl/@, the same key).
  if (ctrl && vk == '2' && key.character == 0) return key::kCtrl2;
  const char16_t c = key.character;
  if (c == 0) return 0;
  // Only the letters and symbols of the upper half are typed: the glyphs of the control codes
  // are not.
  const int code = c < 0x80 ? c : UnicodeToCp866(c);
  if (c >= 0x80 && code < 0x80) return 0;
  return key::Char(static_cast<Byte>(code), static_cast<Byte>(scan_code));
}
