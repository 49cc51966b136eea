#include "screens/message_boxes.h"

#include <cstdint>

#include "display/cp866.h"
#include "display/drawing.h"
#include "display/keyboard.h"
#include "display/platform.h"

namespace {

constexpr CellAttribute kBoxAttribute = 0x74;
constexpr std::uint16_t kBoxTimeout = 500;  // hundredths of a second

// The 25-character texts of the two wide boxes carry one more blank, so that column 52 just
// inside the right side line is cleared as well.
constexpr auto kOpenErrorText = Cp866(u8"  ОШИБКА ОТКРЫТИЯ ФАЙЛА   ");
constexpr auto kDatabaseNameText = Cp866(u8"         zor.#h#          ");
constexpr auto kNotFoundText = Cp866(u8"     ОБРАЗ НЕ НАЙДЕН      ");
constexpr auto kSorryText = Cp866(u8"     ИЗВИНИТЕ -   ");
constexpr auto kNoInformationText = Cp866(u8"  НЕТ ИНФОРМАЦИИ  ");

static_assert(kOpenErrorText.length == 26 && kDatabaseNameText.length == 26 &&
              kNotFoundText.length == 26);
static_assert(kSorryText.length == 18 && kNoInformationText.length == 18);

// While the box is drawn, sounds its tone and waits, the hidden cursor stands on the first
// character of its first text, given at row and left with its length, where a screen reader
// following the cursor starts reading.
void PlaceCursorOnBoxText(int row, int left, const Byte* text, int length) {
  int column = left;
  for (int i = 0; i < length && text[i] == ' '; ++i)
    ++column;
  SetHiddenCursorPlace(row, column);
}

// The box stays until a key, which is taken away unread, or until the time-out.
void WaitForBoxEnd() {
  KeyRecord key{};
  WaitKeyOrTimeout(kBoxTimeout, key);
  SetHiddenCursorPlace(0, 0);
}

}  // namespace

void ShowOpenErrorBox() {
  PlaceCursorOnBoxText(8, 27, kOpenErrorText.data(), kOpenErrorText.length);
  DrawFrame(6, 26, 12, 53, kBoxAttribute);
  WriteText(8, 27, 8, 52, kOpenErrorText.data(), kBoxAttribute, true);
  WriteText(10, 27, 10, 52, kDatabaseNameText.data(), kBoxAttribute, true);
  WaitForBoxEnd();
}

void ShowNotFoundBox() {
  PlaceCursorOnBoxText(12, 27, kNotFoundText.data(), kNotFoundText.length);
  DrawFrame(11, 26, 13, 53, kBoxAttribute);
  WriteText(12, 27, 12, 52, kNotFoundText.data(), kBoxAttribute, true);
  WaitForBoxEnd();
}

void ShowNoInformationBox() {
  PlaceCursorOnBoxText(8, 32, kSorryText.data(), kSorryText.length);
  DrawFrame(6, 29, 12, 53, kBoxAttribute);
  WriteText(8, 32, 8, 49, kSorryText.data(), kBoxAttribute, false);
  WriteText(10, 32, 10, 49, kNoInformationText.data(), kBoxAttribute, true);
  WaitForBoxEnd();
}
