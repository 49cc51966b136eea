#include "display/keyboard.h"

#include "display/platform.h"

namespace {

constexpr Byte kAtClassModel = 0xFC;
constexpr long kHundredthsPerDay = 24L * 60 * 60 * 100;

long Hundredths(const TimeOfDay& time) {
  return ((time.hours * 60L + time.minutes) * 60 + time.seconds) * 100 + time.hundredths;
}

}  // namespace

void ReadKeyboard(KeyRecord& key) {
  // Only the AT's extended service tells the separate cursor block from the keypad.
  bool extended = ReadMachineModel() == kAtClassModel;
  key.code = BiosReadKey(extended);
  key.shift = ReadShiftFlags();
}

void WaitKeyOrTimeout(std::uint16_t timeout, KeyRecord& key) {
  key.code = 0;
  key.shift = 0;
  long start = Hundredths(GetTimeOfDay());
  for (;;) {
    long elapsed = Hundredths(GetTimeOfDay()) - start;
    if (elapsed < 0) elapsed += kHundredthsPerDay;  // midnight has passed
    if (elapsed >= timeout) return;
    if (BiosKeyReady()) {
      // The standard read even on an AT: the caller only wants to know that a key came.
      key.code = BiosReadKey(false);
      key.shift = ReadShiftFlags();
      return;
    }
    LetTimePass(static_cast<std::uint32_t>(timeout - elapsed), true);
  }
}
