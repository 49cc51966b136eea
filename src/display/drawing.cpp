#include "display/drawing.h"

#include "display/char_fields.h"
#include "display/cp866.h"
#include "display/platform.h"

namespace {

constexpr Byte FrameChar(char32_t c) {
  return static_cast<Byte>(UnicodeToCp866(c));
}

constexpr Byte kTopLeft = FrameChar(U'╒');
constexpr Byte kTopRight = FrameChar(U'╕');
constexpr Byte kHorizontal = FrameChar(U'═');
constexpr Byte kVertical = FrameChar(U'│');
constexpr Byte kBottomLeft = FrameChar(U'╘');
constexpr Byte kBottomRight = FrameChar(U'╛');

// One run per row and the end entry.
AttributeRun write_table[kScreenRows + 2];
AttributeRun highlight_table[2];
Byte frame_line[kScreenColumns];
Byte title_line[kScreenColumns];  // 78 are used; the rest keeps a wide call inside the buffer
Byte paint_dummy[1];
Byte screen_save[kScreenBytes];
KeyRecord unused_key;

// Clamps a width to the line buffers, so that a call outside the limits stays inside them.
int LineWidth(int left, int right) {
  int w = right - left + 1;
  if (w < 0) return 0;
  if (w > kScreenColumns) return kScreenColumns;
  return w;
}

// A frame's top or bottom line of width w: the corners and the double edge between them.
void DrawEdgeLine(std::int16_t row, std::int16_t left, std::int16_t right, Byte first, Byte last,
                  CellAttribute attribute) {
  int w = LineWidth(left, right);
  if (w < 1) return;
  FillChars(kHorizontal, frame_line, static_cast<std::int16_t>(w));
  frame_line[0] = first;
  frame_line[w - 1] = last;
  WriteText(row, left, row, right, frame_line, attribute, false);
}

}  // namespace

void WriteText(std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t right,
               const Byte* text, CellAttribute attribute, bool beep) {
  int w = right - left + 1;
  int n = bottom - top + 1;
  if (n > kScreenRows) n = kScreenRows;  // the table has room for the screen's rows only
  if (n < 0) n = 0;
  for (int i = 1; i <= n; ++i) {
    write_table[i - 1] =
        AttributeRun{static_cast<Byte>(w), static_cast<Byte>(left - 1), 0, attribute};
  }
  write_table[n].length = 0;
  std::int16_t bottom_row = beep ? static_cast<std::int16_t>(-bottom) : bottom;
  // ShowText only reads the text.
  ScreenService(kShowText, top, bottom_row, const_cast<Byte*>(text), static_cast<std::int16_t>(w),
                0, 0, 0, unused_key, write_table);
}

void DrawFrame(std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t right,
               CellAttribute attribute) {
  DrawEdgeLine(top, left, right, kTopLeft, kTopRight, attribute);
  int w = LineWidth(left, right);
  if (w >= 1) {
    FillChars(kBlank, frame_line, kScreenColumns);
    frame_line[0] = kVertical;
    frame_line[w - 1] = kVertical;
    for (int r = top + 1; r <= bottom - 1; ++r) {
      WriteText(static_cast<std::int16_t>(r), left, static_cast<std::int16_t>(r), right, frame_line,
                attribute, false);
    }
  }
  DrawEdgeLine(bottom, left, right, kBottomLeft, kBottomRight, attribute);
}

std::int16_t TitleColumn(std::int16_t left, std::int16_t right, const Byte* title) {
  int w = LineWidth(left, right);
  int length = FindNotChar(title, kBlank, static_cast<std::int16_t>(w), 1, -1);
  int s = ((w - 1) - length) / 2;  // w - 1 = right - left within the screen
  if (s < 1) s = 1;
  return static_cast<std::int16_t>(left + s - 1);
}

void DrawTitle(std::int16_t row, std::int16_t left, std::int16_t right, const Byte* title,
               CellAttribute attribute) {
  int w = LineWidth(left, right);
  int length = FindNotChar(title, kBlank, static_cast<std::int16_t>(w), 1, -1);
  int s = TitleColumn(left, right, title) - left + 1;
  FillChars(kBlank, title_line, kScreenColumns);
  CopyChars(title, title_line + s - 1, static_cast<std::int16_t>(length));
  WriteText(row, left, row, right, title_line, attribute, false);
}

void SaveScreen(std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t right) {
  ScreenService(kSaveRect, top, bottom, screen_save, static_cast<std::int16_t>(right - left + 1), 0,
                0, static_cast<std::int16_t>(left - 1), unused_key, nullptr);
}

void RestoreScreen(std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t right) {
  ScreenService(kRestoreRect, top, bottom, screen_save, static_cast<std::int16_t>(right - left + 1),
                0, 0, static_cast<std::int16_t>(left - 1), unused_key, nullptr);
}

void HighlightCells(std::int16_t row, std::int16_t left, std::int16_t right,
                    CellAttribute attribute) {
  highlight_table[0] =
      AttributeRun{static_cast<Byte>(right - left + 1), static_cast<Byte>(left - 1), 0, attribute};
  highlight_table[1].length = 0;
  ScreenService(kPaintRuns, row, row, paint_dummy, 0, 0, 0, 0, unused_key, highlight_table);
}
