#include "screens/opening_screen.h"

#include <cstdint>

#include "display/char_fields.h"
#include "display/drawing.h"

namespace {

constexpr Byte kShade = 0xB0;  // light shade
constexpr CellAttribute kOpeningAttribute = 0x3E;
constexpr int kStepCount = 38;
constexpr int kFillLength = 92;  // the largest step: 23 rows of 4 columns
constexpr int kPasses = 3;       // each rectangle is written three times; that sets the pace

struct OpeningStep {
  std::int16_t top;
  std::int16_t left;
  std::int16_t bottom;
  std::int16_t right;
};

// From the centre outwards: every later pair adds a strip above and below, or left and right.
constexpr OpeningStep kSteps[kStepCount + 1] = {
    {0, 0, 0, 0},     {13, 39, 13, 42}, {12, 37, 14, 44}, {12, 33, 14, 36}, {12, 45, 14, 48},
    {10, 33, 11, 48}, {15, 33, 16, 48}, {10, 29, 16, 32}, {10, 48, 16, 52}, {9, 29, 9, 52},
    {17, 29, 17, 52}, {9, 25, 17, 28},  {9, 53, 17, 56},  {7, 25, 8, 56},   {18, 25, 19, 56},
    {7, 21, 19, 24},  {7, 57, 19, 60},  {6, 21, 6, 60},   {20, 21, 20, 60}, {6, 17, 20, 20},
    {6, 61, 20, 64},  {5, 17, 5, 64},   {21, 17, 21, 64}, {5, 13, 21, 16},  {5, 65, 21, 68},
    {4, 13, 4, 68},   {22, 13, 22, 68}, {4, 9, 22, 12},   {4, 69, 22, 72},  {3, 9, 3, 72},
    {23, 9, 23, 72},  {3, 5, 23, 8},    {3, 73, 23, 76},  {2, 5, 2, 76},    {24, 5, 24, 76},
    {2, 1, 24, 4},    {2, 77, 24, 80},  {1, 1, 1, 80},    {25, 1, 25, 80},
};

constexpr bool EveryStepFitsTheFill() {
  for (int step = 1; step <= kStepCount; ++step) {
    const OpeningStep& s = kSteps[step];
    if ((s.bottom - s.top + 1) * (s.right - s.left + 1) > kFillLength) return false;
  }
  return true;
}
static_assert(EveryStepFitsTheFill());

}  // namespace

void ShowOpeningScreen() {
  static Byte fill[kFillLength];
  FillChars(kShade, fill, kFillLength);
  for (int step = 1; step <= kStepCount; ++step) {
    const OpeningStep& s = kSteps[step];
    for (int pass = 1; pass <= kPasses; ++pass) {
      WriteText(s.top, s.left, s.bottom, s.right, fill, kOpeningAttribute, false);
    }
  }
}
