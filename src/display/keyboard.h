// Keyboard input: the key read of the screen service and the wait for a key with a time-out.
#pragma once

#include <cstdint>

#include "display/screen_service.h"

// Waits for one key without limit (extended read on AT-class machines).
void ReadKeyboard(KeyRecord& key);

// Waits for a key at most timeout hundredths of a second; the key is removed. On time-out
// both words are 0 and any key stays waiting. The time test comes before the key test.
void WaitKeyOrTimeout(std::uint16_t timeout, KeyRecord& key);
