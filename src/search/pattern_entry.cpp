#include "search/pattern_entry.h"

#include <algorithm>

#include "display/char_fields.h"
#include "display/cp866.h"
#include "display/key_codes.h"
#include "display/screen_service.h"

namespace {

constexpr int kBoxWidth = 78;      // columns 2 to 79
constexpr int kMaxTypedText = 70;  // a typed character first cuts the text to this
constexpr CellAttribute kBoxAttribute = 0x0B;
constexpr CellAttribute kFieldAttribute = 0x70;

constexpr auto kBoxTitle = Cp866(u8" Введите обpаз для поиска ");
static_assert(kBoxTitle.length == 26);
// The text search's own title, so that the user sees which search the box is for.
constexpr auto kTextBoxTitle = Cp866(u8" Введите текст для поиска по всей справке: ");
static_assert(kTextBoxTitle.length == 43);

constexpr Byte BoxChar(char32_t c) {
  return static_cast<Byte>(UnicodeToCp866(c));
}

// The three rows of the box, one after the other.
struct BoxRows {
  Byte bytes[3 * kBoxWidth];
};

// title_at: the column of the box (1 = its left corner) where the title's first character goes.
template <std::size_t N>
constexpr BoxRows MakeBoxRows(const Cp866Text<N>& title, int title_at) {
  BoxRows rows{};
  Byte* top = rows.bytes;
  Byte* middle = rows.bytes + kBoxWidth;
  Byte* bottom = rows.bytes + 2 * kBoxWidth;
  for (int i = 0; i < kBoxWidth; ++i) {
    top[i] = BoxChar(U'═');
    middle[i] = BoxChar(U'░');
    bottom[i] = BoxChar(U'═');
  }
  for (int i = 0; i < title.length; ++i)
    top[title_at - 1 + i] = title.bytes[i];
  top[0] = BoxChar(U'╔');
  top[kBoxWidth - 1] = BoxChar(U'╗');
  middle[0] = BoxChar(U'║');
  middle[1] = ' ';
  middle[kBoxWidth - 2] = ' ';
  middle[kBoxWidth - 1] = BoxChar(U'║');
  bottom[0] = BoxChar(U'╚');
  bottom[kBoxWidth - 1] = BoxChar(U'╝');
  return rows;
}

constexpr BoxRows kBoxRows = MakeBoxRows(kBoxTitle, 26);
// 16 rules before the title and 17 after it, as near the middle as 33 go.
constexpr BoxRows kTextBoxRows = MakeBoxRows(kTextBoxTitle, 18);
static_assert(1 + 16 + kTextBoxTitle.length + 17 + 1 == kBoxWidth);

// Columns 2 to 79 of each box row; the edit field covers columns 4 to 77 of the middle one.
const AttributeRun kBoxTable[4] = {
    {kBoxWidth, 1, 0, kBoxAttribute},
    {kBoxWidth, 1, 0, kBoxAttribute},
    {kBoxWidth, 1, 0, kBoxAttribute},
    {0, 0, 0, 0},
};
const AttributeRun kFieldTable[2] = {{kPatternWidth, 3, 0, kFieldAttribute}, {0, 0, 0, 0}};

// The patterns entered in this run, oldest first.
struct PatternHistory {
  Byte entries[kPatternHistorySize + 1][kPatternWidth];  // entries[1] .. entries[count]
  int count;
  int shown;
};

constexpr PatternHistory InitialHistory() {
  PatternHistory history{};
  for (auto& entry : history.entries) {
    for (Byte& c : entry)
      c = ' ';
  }
  history.count = 1;  // a single blank entry
  history.shown = 1;
  return history;
}

PatternHistory history = InitialHistory();

// The edit state of one call.
struct PatternEdit {
  Byte buffer[kPatternWidth];
  int length;  // position of the text's last character
  int cursor;  // 1 .. length + 1
  bool replace;
};

int TextLength(const Byte* field) {
  return FindNotChar(field, kBlank, kPatternWidth, 1, -1);
}

void Load(PatternEdit& edit, const Byte* text) {
  CopyChars(text, edit.buffer, kPatternWidth);
  edit.length = TextLength(edit.buffer);
  edit.cursor = 1;
  edit.replace = true;
}

void Backspace(PatternEdit& edit) {
  if (edit.cursor <= 1) return;
  Byte* b = edit.buffer;
  std::copy(b + edit.cursor - 1, b + edit.length, b + edit.cursor - 2);
  b[edit.length - 1] = kBlank;
  --edit.length;
  --edit.cursor;
}

void Delete(PatternEdit& edit) {
  if (edit.cursor > edit.length) return;
  Byte* b = edit.buffer;
  std::copy(b + edit.cursor, b + edit.length, b + edit.cursor - 1);
  b[edit.length - 1] = kBlank;
  --edit.length;
}

// The first character typed over a proposal replaces it; later ones are inserted, and the
// text never grows beyond one character more than the cut.
void Type(PatternEdit& edit, Byte character) {
  Byte* b = edit.buffer;
  if (edit.replace) {
    FillChars(kBlank, b, kPatternWidth);
    b[0] = character;
    edit.length = 1;
    edit.cursor = 2;
    edit.replace = false;
    return;
  }
  if (edit.length > kMaxTypedText) {
    FillChars(kBlank, b + kMaxTypedText, static_cast<std::int16_t>(edit.length - kMaxTypedText));
    edit.length = kMaxTypedText;
  }
  edit.cursor = std::min(edit.cursor, kMaxTypedText);
  std::copy_backward(b + edit.cursor - 1, b + edit.length, b + edit.length + 1);
  b[edit.cursor - 1] = character;
  ++edit.length;
  ++edit.cursor;
}

void Remember(const Byte* text) {
  ++history.count;
  if (history.count > kPatternHistorySize) {
    for (int k = 2; k <= kPatternHistorySize; ++k) {
      CopyChars(history.entries[k], history.entries[k - 1], kPatternWidth);
    }
    history.count = kPatternHistorySize;
  }
  CopyChars(text, history.entries[history.count], kPatternWidth);
}

std::int16_t EditPattern(Byte pattern[kPatternWidth], std::int16_t top_row, const BoxRows& rows) {
  history.shown = history.count;
  PatternEdit edit{};
  Load(edit, pattern);

  KeyRecord key{};
  auto field_row = static_cast<std::int16_t>(top_row + 1);
  ScreenService(kShowText, top_row, static_cast<std::int16_t>(top_row + 2),
                const_cast<Byte*>(rows.bytes), kBoxWidth, 0, 0, 0, key, kBoxTable);
  for (;;) {
    ScreenService(kShowText, field_row, field_row, edit.buffer, kPatternWidth + 2, field_row,
                  static_cast<std::int16_t>(3 + edit.cursor), 0, key, kFieldTable);
    ReadKey(key);
    Byte c = CharacterCode(key);
    Byte s = ScanCode(key);
    if (key.code == key::kEsc) {
      return 0;
    } else if (c == key::CharacterOf(key::kEnter)) {
      Remember(edit.buffer);
      CopyChars(edit.buffer, pattern, kPatternWidth);
      return static_cast<std::int16_t>(edit.length);
    } else if (key.code == key::kBackspace) {
      Backspace(edit);
    } else if (key.code == key::kCtrlBackspace) {
      FillChars(kBlank, edit.buffer, kPatternWidth);
      edit.length = 0;
      edit.cursor = 1;
    } else if (s == scan::kCtrlRight || s == scan::kCtrlEnd) {
      edit.cursor = edit.length + 1;
    } else if (s == scan::kRight) {
      edit.cursor = std::min(edit.cursor + 1, edit.length + 1);
    } else if (s == scan::kLeft) {
      edit.cursor = std::max(edit.cursor - 1, 1);
    } else if (s == scan::kCtrlLeft || s == scan::kCtrlHome) {
      edit.cursor = 1;
    } else if (s == scan::kDel) {
      Delete(edit);
    } else if (s == scan::kUp) {
      history.shown = history.shown - 1 < 1 ? history.count : history.shown - 1;
      Load(edit, history.entries[history.shown]);
    } else if (s == scan::kDown) {
      history.shown = history.shown + 1 > history.count ? 1 : history.shown + 1;
      Load(edit, history.entries[history.shown]);
    } else if (c == 0 && s != 0) {
      edit.replace = false;  // a key without a character means the proposal is being kept
    } else {
      Type(edit, c);
    }
  }
}

}  // namespace

std::int16_t EnterPattern(Byte pattern[kPatternWidth], std::int16_t top_row) {
  return EditPattern(pattern, top_row, kBoxRows);
}

std::int16_t EnterTextPattern(Byte pattern[kPatternWidth], std::int16_t top_row) {
  return EditPattern(pattern, top_row, kTextBoxRows);
}

void ResetPatternHistory() {
  history = InitialHistory();
}
