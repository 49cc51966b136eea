#include "control/history.h"

#include <gtest/gtest.h>

namespace {

struct Popped {
  std::int16_t subsection, top_line, selected_link, status;
};

Popped Pop() {
  Popped p{-5, -5, -5, 99};
  PopHistory(p.subsection, p.top_line, p.selected_link, p.status);
  return p;
}

TEST(History, EmptyPopLeavesTheArgumentsAlone) {
  ResetHistory();
  Popped p = Pop();
  EXPECT_EQ(p.status, -1);
  EXPECT_EQ(p.subsection, -5);
  EXPECT_EQ(p.top_line, -5);
  EXPECT_EQ(p.selected_link, -5);
}

TEST(History, PopsInReverseOrder) {
  ResetHistory();
  PushHistory(3, 10, 2);
  PushHistory(7, 1, 4);
  Popped b = Pop();
  EXPECT_EQ(b.status, 0);
  EXPECT_EQ(b.subsection, 7);
  EXPECT_EQ(b.top_line, 1);
  EXPECT_EQ(b.selected_link, 4);
  Popped a = Pop();
  EXPECT_EQ(a.subsection, 3);
  EXPECT_EQ(a.top_line, 10);
  EXPECT_EQ(a.selected_link, 2);
  EXPECT_EQ(Pop().status, -1);
}

// Pushes P1..Pcount, entry k being (k, 100 + k, 200 + k); then expects the pops to give the
// listed subsections in order and then an empty stack.
void PushThenExpectPops(int count, const std::vector<int>& expected) {
  ResetHistory();
  for (int k = 1; k <= count; ++k) {
    PushHistory(static_cast<std::int16_t>(k), static_cast<std::int16_t>(100 + k),
                static_cast<std::int16_t>(200 + k));
  }
  for (int k : expected) {
    Popped p = Pop();
    ASSERT_EQ(p.status, 0);
    EXPECT_EQ(p.subsection, k);
    EXPECT_EQ(p.top_line, 100 + k);
    EXPECT_EQ(p.selected_link, 200 + k);
  }
  EXPECT_EQ(Pop().status, -1);
}

TEST(History, SixtyFourPushesPopLikeAStack) {
  std::vector<int> expected;
  for (int k = 64; k >= 1; --k)
    expected.push_back(k);
  PushThenExpectPops(64, expected);
}

TEST(History, TheSixtyFifthPushForgetsTheMiddle) {
  std::vector<int> expected;
  for (int k = 65; k >= 33; --k)
    expected.push_back(k);
  expected.push_back(1);  // P2 .. P32 are gone
  PushThenExpectPops(65, expected);
}

TEST(History, AFullStackForgetsAgainOnEveryOverflow) {
  // P65 overflows (P1, P33..P65 stay); 30 more pushes fill the stack again, so P96
  // overflows a second time and keeps P1 and the 32 most recent entries P64..P95.
  std::vector<int> expected;
  for (int k = 96; k >= 64; --k)
    expected.push_back(k);
  expected.push_back(1);
  PushThenExpectPops(96, expected);
}

}  // namespace
