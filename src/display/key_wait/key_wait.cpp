#include "display/key_wait/key_wait.h"

#include "display/key_codes.h"
#include "display/platform.h"

namespace {

bool key_waiting;  // a key read ahead by BiosKeyReady
std::uint16_t waiting_key;
bool quitting;        // F10 or ESC came while the size notice showed, and ESC has been given
bool taking_changes;  // the watched file's changes are read as keys
bool change_kept;     // a change came while they were not

// While quitting, the keys that end the program by its own ways from wherever it is: ESC leaves
// any box or help page (and ends it at the main menu), then F10 ends it from the viewer.
std::uint16_t QuitKey() {
  if (quitting) return key::kF10;
  quitting = true;
  return key::kEsc;
}

// A change of the watched file not taken as a key ends the wait as time that passed does, so
// the callers wait on.
std::uint16_t ReadInput(int milliseconds) {
  if (quitting) return QuitKey();
  if (taking_changes && change_kept) {
    change_kept = false;
    return kFileChangeKey;
  }
  const std::uint16_t key = ReadPlatformInput(milliseconds);
  if (key != kFileChangeKey || taking_changes) return key;
  change_kept = true;
  return 0;
}

}  // namespace

std::uint16_t DeliverKey(std::uint16_t code, bool notice_shown) {
  if (!notice_shown) return code;
  if (code == key::kF10 || code == key::kEsc) return QuitKey();
  return 0;
}

// --- platform.h: keyboard ---

std::uint16_t BiosReadKey(bool /*extended*/) {
  for (;;) {
    if (key_waiting) {
      key_waiting = false;
      if (waiting_key != kFileChangeKey || taking_changes) return waiting_key;
      change_kept = true;  // read ahead while changes were taken, and they are not now
    }
    ShowScreenForKeys();
    const std::uint16_t key = ReadInput(-1);  // no time limit: a resize ends the wait at once
    if (key != 0) return key;
  }
}

bool BiosKeyReady() {
  if (key_waiting) return true;
  ShowScreenForKeys();
  const std::uint16_t key = ReadInput(0);
  if (key == 0) return false;
  key_waiting = true;
  waiting_key = key;
  return true;
}

std::uint16_t BiosPeekKey() {
  return BiosKeyReady() ? waiting_key : 0;
}

void LetTimePass(std::uint32_t hundredths, bool key_ends_it) {
  const int milliseconds = static_cast<int>(hundredths) * 10;
  if (!key_ends_it) {
    PauseFor(milliseconds);
    return;
  }
  if (key_waiting) return;
  ShowScreenForKeys();
  // One wake-up for the whole wait: a key, a resize or the time ends it.
  const std::uint16_t key = ReadInput(milliseconds);
  if (key == 0) return;
  key_waiting = true;
  waiting_key = key;
}

void TakeFileChanges(bool take) {
  taking_changes = take;
}

// --- platform.h: clock ---

std::uint32_t GetTickCount() {
  return static_cast<std::uint32_t>(MonotonicMilliseconds() * 182 / 10000);
}

// The time of day on the monotonic clock, taken modulo one day, so that the midnight rule of the
// timed wait still applies.
TimeOfDay GetTimeOfDay() {
  constexpr std::uint64_t kHundredthsPerDay = 8640000;
  const std::uint64_t t = MonotonicMilliseconds() / 10 % kHundredthsPerDay;
  return TimeOfDay{static_cast<int>(t / 360000), static_cast<int>(t / 6000 % 60),
                   static_cast<int>(t / 100 % 60), static_cast<int>(t % 100)};
}

// --- platform.h: the keyboard flags and the machine model ---

std::uint16_t ReadShiftFlags() {
  return 0;
}

Byte ReadMachineModel() {
  return 0xFF;
}  // not AT-class: the standard read, no E0h codes
