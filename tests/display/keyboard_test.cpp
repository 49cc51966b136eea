#include "display/keyboard.h"

#include <gtest/gtest.h>

#include "support/memory_platform.h"

namespace {

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetMemoryPlatform(); }
  KeyRecord key{0xFFFF, 0xFFFF};
};

// Hundredths since midnight of the platform's time of day.
std::uint32_t Now() {
  TimeOfDay t = GetTimeOfDay();
  return ((t.hours * 60u + t.minutes) * 60u + t.seconds) * 100u + t.hundredths;
}

TEST_F(KeyboardTest, ReadKeyboardUsesTheExtendedReadOnlyOnAnAt) {
  const struct {
    Byte model;
    bool extended;
  } cases[] = {{0xFC, true}, {0xFF, false}, {0xFE, false}, {0xFB, false}, {0xFA, false}};
  for (const auto& c : cases) {
    ResetMemoryPlatform();
    memory.machine_model = c.model;
    PressKey(0x48E0, 0, 0x0020);
    ReadKeyboard(key);
    EXPECT_EQ(memory.last_read_extended, c.extended) << std::hex << int(c.model);
    EXPECT_EQ(key.code, 0x48E0);
    EXPECT_EQ(key.shift, 0x0020);
  }
}

TEST_F(KeyboardTest, ReadKeyboardWaitsForTheNextKeyAndTakesOnlyThat) {
  PressKey(key::kEsc, 250, 0x0004);
  PressKey(key::kEnter, 100);
  ReadKeyboard(key);
  EXPECT_EQ(key.code, 0x011B);
  EXPECT_EQ(key.shift, 0x0004);
  EXPECT_EQ(memory.keys.size(), 1u);
}

TEST_F(KeyboardTest, TimeOutZeroReturnsAtOnceAndLeavesTheKeyWaiting) {
  PressKey(key::kEnter);
  WaitKeyOrTimeout(0, key);
  EXPECT_EQ(key.code, 0);
  EXPECT_EQ(key.shift, 0);
  EXPECT_EQ(memory.keys.size(), 1u);
  EXPECT_EQ(memory.key_reads, 0);
}

TEST_F(KeyboardTest, AKeyWithinTheTimeOutIsReadWithTheStandardRead) {
  memory.machine_model = 0xFC;
  PressKey(0x48E0, 200, 0x0001);
  PressKey(key::kEsc, 100);
  std::uint32_t start = Now();
  WaitKeyOrTimeout(500, key);
  EXPECT_EQ(key.code, 0x48E0);
  EXPECT_EQ(key.shift, 0x0001);
  EXPECT_FALSE(memory.last_read_extended);
  EXPECT_EQ(Now() - start, 200u);     // at once: the poll that sees the key reads it
  EXPECT_EQ(memory.keys.size(), 1u);  // the later key stays for the next read
}

TEST_F(KeyboardTest, RunsOutOfTimeOnTheFirstReadingAtOrAfterTheTimeOut) {
  const struct {
    const char* name;
    std::uint32_t day_start;  // time of day at the start, hundredths since midnight
    std::uint16_t timeout;
  } cases[] = {
      {"10:59:58.00", 10 * 360000 + 59 * 6000 + 58 * 100, 500},
      {"23:59:58.00, across midnight", kHundredthsPerDay - 200, 500},
      {"23:59:59.99, across midnight", kHundredthsPerDay - 1, 500},
      {"one hundredth", 10 * 360000, 1},
      {"the longest", 12 * 360000, 65535},
  };
  for (const auto& c : cases) {
    ResetMemoryPlatform();
    memory.day_start = c.day_start;
    // A key long after the time-out ends a wait that missed it, instead of hanging the test.
    PressKey(key::kEsc, 100000);
    WaitKeyOrTimeout(c.timeout, key);
    EXPECT_EQ(key.code, 0) << c.name;
    EXPECT_EQ(key.shift, 0) << c.name;
    // The fake clock moves one hundredth for every empty poll.
    EXPECT_EQ(memory.clock, c.timeout) << c.name;
  }
}

TEST_F(KeyboardTest, AcrossMidnightTheWaitEndsAtThreeSecondsPast) {
  memory.day_start = kHundredthsPerDay - 200;  // 23:59:58.00
  PressKey(key::kEsc, 100000);
  WaitKeyOrTimeout(500, key);
  TimeOfDay t = GetTimeOfDay();
  EXPECT_EQ(t.hours, 0);
  EXPECT_EQ(t.minutes, 0);
  EXPECT_EQ(t.seconds, 3);
  EXPECT_EQ(t.hundredths, 0);
}

TEST_F(KeyboardTest, AKeyAfterTheTimeOutStaysWaiting) {
  PressKey(key::kEsc, 600);
  WaitKeyOrTimeout(500, key);
  EXPECT_EQ(key.code, 0);
  EXPECT_EQ(memory.keys.size(), 1u);
}

}  // namespace

namespace {

// The wait blocks on the platform instead of asking for the time and the keys over and over.
TEST_F(KeyboardTest, TheTimedWaitLetsTimePassInOneWait) {
  const struct {
    const char* name;
    std::uint32_t key_after;  // hundredths; past the time-out: no key ends the wait
    std::uint32_t clock_after;
  } cases[] = {
      {"time-out", 100000, 500},
      {"a key after two seconds", 200, 200},
  };
  for (const auto& c : cases) {
    ResetMemoryPlatform();
    PressKey(key::kEsc, c.key_after);
    WaitKeyOrTimeout(500, key);
    EXPECT_EQ(memory.clock, c.clock_after) << c.name;
    EXPECT_EQ(memory.waits, 1) << c.name;
  }
}

}  // namespace
