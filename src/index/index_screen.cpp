#include "index/index_screen.h"

#include <algorithm>
#include <cstring>

#include "display/char_fields.h"
#include "display/cp866.h"
#include "display/drawing.h"
#include "display/key_codes.h"
#include "display/platform.h"
#include "display/screen_service.h"
#include "index/titles.h"
#include "viewer/colours.h"
#include "viewer/viewer.h"

namespace {

constexpr ScreenWindow kWindow = kMainWindow;
constexpr int kRows = PageHeight(kWindow);  // the entries shown at once
constexpr int kFirstRow = kWindow.top + 2;
constexpr int kAreaLeft = kWindow.left + 1;
constexpr int kAreaWidth = kWindow.right - kWindow.left - 1;  // 78

// An entry's row: a blank, the number in four columns, two blanks, the title.
constexpr int kNumberWidth = 4;
constexpr int kTitleOffset = 1 + kNumberWidth + 2;  // of the title's first character in the row
constexpr int kTitleShown = kAreaWidth - kTitleOffset;

constexpr auto kHeading = Cp866(u8"Указатель разделов");
constexpr auto kNothingFits = Cp866(u8"Нет подходящих названий");
// The bottom line of the frame: the scroll mark, what is typed, the keys.
constexpr auto kFilterLabel = Cp866(u8" Отбор: ");
constexpr auto kTypeHint = Cp866(u8"наберите часть названия ");
constexpr auto kEnterHint = Cp866(u8" ENTER - переход ");
constexpr auto kEscHint = Cp866(u8" ESC - возврат ");
constexpr int kFilterColumn = kWindow.left + 6;
constexpr int kEscHintColumn = kWindow.right - 6 - kEscHint.length + 1;  // ends in column 74
constexpr int kEnterHintColumn = kEscHintColumn - 2 - kEnterHint.length;
constexpr int kFilterShown = kEnterHintColumn - 2 - (kFilterColumn + kFilterLabel.length);
static_assert(kFilterShown >= 20 &&
              kFilterColumn + kFilterLabel.length + kTypeHint.length < kEnterHintColumn - 1);

constexpr Byte kRule = static_cast<Byte>(UnicodeToCp866(U'═'));
constexpr Byte kScrollMarks[4][2] = {{' ', ' '}, {' ', 0x18}, {0x19, ' '}, {0x19, 0x18}};
constexpr Byte kBackspaceChar = 0x08;

// The index while it is shown.
struct IndexView {
  const TitleList* titles;
  Byte filter[kLineWidth];
  int filter_length;
  std::int16_t shown[kMaxSubsections + 1];  // shown[1..count]: positions in the title list
  int count;
  int selected;  // 1..count; 0 when nothing is shown
  int first;     // the entry on the first row
};

IndexView view;
Byte row_text[kAreaWidth];

void Filter(IndexView& v) {
  v.count = 0;
  for (int k = 1; k <= v.titles->count; ++k) {
    if (PassesFilter(v.titles->entries[k], v.filter, v.filter_length)) {
      v.shown[++v.count] = static_cast<std::int16_t>(k);
    }
  }
  v.selected = v.count > 0 ? 1 : 0;
  v.first = 1;
}

// Keeps the selected entry on the page, moving the page as little as it must.
void ShowSelected(IndexView& v) {
  const int last_first = std::max(1, v.count - kRows + 1);
  if (v.selected < v.first) v.first = v.selected;
  if (v.selected > v.first + kRows - 1) v.first = v.selected - kRows + 1;
  v.first = std::clamp(v.first, 1, last_first);
}

// Selects the entry of subsection, placed mid-page, if it is shown.
void SelectSubsection(IndexView& v, std::int16_t subsection) {
  for (int k = 1; k <= v.count; ++k) {
    if (v.titles->entries[v.shown[k]].subsection != subsection) continue;
    v.selected = k;
    v.first = k - kRows / 2;
    ShowSelected(v);
    return;
  }
}

void DrawEntry(const IndexView& v, int k, int row) {
  const TitleEntry& entry = v.titles->entries[v.shown[k]];
  FillChars(kBlank, row_text, kAreaWidth);
  for (int n = entry.subsection, at = kNumberWidth; n > 0 && at >= 1; n /= 10, --at)
    row_text[at] = static_cast<Byte>('0' + n % 10);
  std::memcpy(row_text + kTitleOffset, entry.text, kTitleShown);
  const bool selected = k == v.selected;
  const auto r = static_cast<std::int16_t>(row);
  WriteText(r, kAreaLeft, r, static_cast<std::int16_t>(kAreaLeft + kAreaWidth - 1), row_text,
            selected ? kSelectedLinkAttribute : kTextAttribute, false);
  if (selected || v.filter_length == 0) return;
  // What is typed stands out in the title as the references stand out in the text.
  const int at = FindFolded(entry.text, entry.length, v.filter, v.filter_length);
  if (at == 0 || at > kTitleShown) return;
  const int left = kAreaLeft + kTitleOffset + at - 1;
  const int right = std::min(left + v.filter_length - 1, kAreaLeft + kAreaWidth - 1);
  HighlightCells(r, static_cast<std::int16_t>(left), static_cast<std::int16_t>(right),
                 kLinkAttribute);
}

void DrawBottomLine(const IndexView& v) {
  const auto row = kWindow.bottom;
  Byte line[kScreenColumns];
  FillChars(kRule, line, kScreenColumns);
  WriteText(row, kWindow.left + 1, row, kWindow.right - 1, line, kFrameAttribute, false);
  int mark = 3;
  if (v.count <= kRows) {
    mark = 0;
  } else if (v.first == 1) {
    mark = 2;
  } else if (v.first + kRows - 1 >= v.count) {
    mark = 1;
  }
  WriteText(row, kWindow.left + 3, row, kWindow.left + 4, kScrollMarks[mark],
            kSelectedLinkAttribute, false);
  const int label_end = kFilterColumn + kFilterLabel.length - 1;
  WriteText(row, kFilterColumn, row, static_cast<std::int16_t>(label_end), kFilterLabel.bytes,
            kFrameAttribute, false);
  if (v.filter_length == 0) {
    WriteText(row, static_cast<std::int16_t>(label_end + 1), row,
              static_cast<std::int16_t>(label_end + kTypeHint.length), kTypeHint.bytes,
              kFrameAttribute, false);
  } else {
    // The end of a long filter, where the typing is.
    const int shown = std::min(v.filter_length, kFilterShown);
    const Byte* from = v.filter + v.filter_length - shown;
    WriteText(row, static_cast<std::int16_t>(label_end + 1), row,
              static_cast<std::int16_t>(label_end + shown), from, kLinkAttribute, false);
    const Byte blank = kBlank;
    const auto after = static_cast<std::int16_t>(label_end + shown + 1);
    WriteText(row, after, row, after, &blank, kFrameAttribute, false);
  }
  WriteText(row, kEnterHintColumn, row,
            static_cast<std::int16_t>(kEnterHintColumn + kEnterHint.length - 1), kEnterHint.bytes,
            kFrameAttribute, false);
  WriteText(row, kEscHintColumn, row,
            static_cast<std::int16_t>(kEscHintColumn + kEscHint.length - 1), kEscHint.bytes,
            kFrameAttribute, false);
}

void DrawList(const IndexView& v) {
  ClearWindow(kFirstRow, kAreaLeft, kFirstRow + kRows - 1, kAreaLeft + kAreaWidth - 1,
              kTextAttribute, 0, 0);
  if (v.count == 0) {
    Byte line[kAreaWidth];
    FillChars(kBlank, line, kAreaWidth);
    std::memcpy(line, kNothingFits.bytes, kNothingFits.length);
    DrawTitle(kFirstRow, kAreaLeft, kAreaLeft + kAreaWidth - 1, line, kTextAttribute);
  }
  for (int k = v.first; k <= v.count && k < v.first + kRows; ++k)
    DrawEntry(v, k, kFirstRow + k - v.first);
  DrawBottomLine(v);
  if (v.selected > 0) {
    SetHiddenCursorPlace(kFirstRow + v.selected - v.first, kAreaLeft + 1);
  } else {
    SetHiddenCursorPlace(kFirstRow, kAreaLeft);
  }
}

void DrawWindow(const Byte* title_field, int title_length) {
  DrawFrame(kWindow.top, kWindow.left, kWindow.bottom, kWindow.right, kFrameAttribute);
  WriteText(kWindow.top, kWindow.left + 3, kWindow.top,
            static_cast<std::int16_t>(kWindow.left + 3 + title_length), title_field,
            kFrameTitleAttribute, false);
  Byte heading[kAreaWidth];
  FillChars(kBlank, heading, kAreaWidth);
  std::memcpy(heading, kHeading.bytes, kHeading.length);
  DrawTitle(kWindow.top + 1, kAreaLeft, kAreaLeft + kAreaWidth - 1, heading, kTitleLineAttribute);
}

// The cursor and paging keys, by scan code; false for any other.
bool MoveByScan(IndexView& v, Byte scan_code) {
  switch (scan_code) {
    case scan::kUp:
      v.selected = std::max(v.selected - 1, 1);
      break;
    case scan::kDown:
      v.selected = std::min(v.selected + 1, v.count);
      break;
    case scan::kPgUp:
      v.selected = std::max(v.selected - kRows, 1);
      v.first -= kRows;
      break;
    case scan::kPgDn:
      v.selected = std::min(v.selected + kRows, v.count);
      v.first += kRows;
      break;
    case scan::kHome:
      v.selected = 1;
      break;
    case scan::kEnd:
      v.selected = v.count;
      break;
    default:
      return false;
  }
  if (v.count == 0) v.selected = 0;
  ShowSelected(v);
  return true;
}

void Type(IndexView& v, Byte character) {
  if (v.filter_length >= kLineWidth) return;
  v.filter[v.filter_length++] = character;
  Filter(v);
}

void TakeBack(IndexView& v, int characters) {
  if (v.filter_length == 0) return;
  v.filter_length = std::max(v.filter_length - characters, 0);
  Filter(v);
}

enum class Outcome { kStay, kChosen, kLeft };

Outcome Click(IndexView& v, const MouseEvent& mouse) {
  if (mouse.action == MouseAction::kWheelUp || mouse.action == MouseAction::kWheelDown) {
    MoveByScan(v, mouse.action == MouseAction::kWheelUp ? scan::kUp : scan::kDown);
    return Outcome::kStay;
  }
  if (mouse.action != MouseAction::kClick) return Outcome::kStay;
  if (mouse.row == kWindow.bottom) {
    if (mouse.column >= kEscHintColumn && mouse.column < kEscHintColumn + kEscHint.length) {
      return Outcome::kLeft;
    }
    if (mouse.column >= kEnterHintColumn && mouse.column < kEnterHintColumn + kEnterHint.length) {
      return v.selected > 0 ? Outcome::kChosen : Outcome::kStay;
    }
    return Outcome::kStay;
  }
  const int k = v.first + mouse.row - kFirstRow;
  if (mouse.row < kFirstRow || mouse.row >= kFirstRow + kRows || k > v.count) return Outcome::kStay;
  if (mouse.column < kAreaLeft || mouse.column >= kAreaLeft + kAreaWidth) return Outcome::kStay;
  v.selected = k;
  return Outcome::kChosen;
}

Outcome HandleKey(IndexView& v, const KeyRecord& key) {
  const Byte character = CharacterCode(key);
  if (key.code == kMouseKey) return Click(v, LastMouseEvent());
  if (character == key::CharacterOf(key::kEsc)) return Outcome::kLeft;
  if (character == key::CharacterOf(key::kEnter)) {
    return v.selected > 0 ? Outcome::kChosen : Outcome::kStay;
  }
  if (key.code == key::kCtrlBackspace) {
    TakeBack(v, v.filter_length);
  } else if (character == kBackspaceChar) {
    TakeBack(v, 1);
  } else if (character >= 0x20 && character != 0x7F) {
    Type(v, character);  // every character is typed, letters and digits of the keypad too
  } else if (character == 0) {
    MoveByScan(v, ScanCode(key));
  }
  return Outcome::kStay;
}

}  // namespace

bool RunIndex(const SubsectionDirectory& directory, const Byte* title_field, int title_length,
              std::int16_t current, const Byte* filter, int filter_length, std::int16_t& chosen) {
  IndexView& v = view;
  v.titles = &DatabaseTitles(directory);
  v.filter_length = std::clamp(filter_length, 0, kLineWidth);
  if (v.filter_length > 0) std::memcpy(v.filter, filter, v.filter_length);
  Filter(v);
  if (v.filter_length == 0) SelectSubsection(v, current);
  DrawWindow(title_field, title_length);
  for (;;) {
    DrawList(v);
    KeyRecord key{};
    ReadKey(key);
    SetHiddenCursorPlace(0, 0);
    const Outcome outcome = HandleKey(v, key);
    if (outcome == Outcome::kLeft) return false;
    if (outcome == Outcome::kChosen) {
      chosen = v.titles->entries[v.shown[v.selected]].subsection;
      return true;
    }
  }
}
