#include "screens/help_screens.h"

#include <cstddef>

#include "display/cp866.h"
#include "display/drawing.h"
#include "display/key_codes.h"
#include "display/screen_service.h"

namespace {

constexpr CellAttribute kHelpAttribute = 0x70;

// A page as it is drawn: its rows one after another, and the length each row had in the source,
// so that a row of the wrong width stops the compilation.
struct HelpPage {
  Byte text[kHelpRows * kHelpColumns];
  int row_lengths[kHelpRows + 1];
  int rows;
};

template <std::size_t N>
consteval void AddRow(HelpPage& page, const Cp866Text<N>& row) {
  ++page.rows;
  if (page.rows > kHelpRows) return;
  page.row_lengths[page.rows] = row.length;
  for (int i = 0; i < row.length && i < kHelpColumns; ++i) {
    page.text[(page.rows - 1) * kHelpColumns + i] = row.bytes[i];
  }
}

template <std::size_t... N>
consteval HelpPage JoinRows(const Cp866Text<N>&... rows) {
  HelpPage page{};
  (AddRow(page, rows), ...);
  return page;
}

consteval bool EveryRowIsFull(const HelpPage& page) {
  if (page.rows != kHelpRows) return false;
  for (int row = 1; row <= kHelpRows; ++row) {
    if (page.row_lengths[row] != kHelpColumns) return false;
  }
  return true;
}

// Several words are spelt with the Latin p; the arrows are the PC glyph bytes 18h-1Bh.
constexpr HelpPage kPage1 =
    JoinRows(Cp866(u8"╔═════════════════════════════════════════════════════════════╗"),
             Cp866(u8"║                                                             ║"),
             Cp866(u8"║          С П Р А В О Ч Н А Я   И Н Ф О М А Ц И Я            ║"),
             Cp866(u8"║                                                             ║"),
             Cp866(u8"║  F1  -  Помощь                                              ║"),
             Cp866(u8"║  F2  -  Вывод текущего подpаздела в файл \"vatrek.txt\"       ║"),
             Cp866(u8"║  F5  -  Выбоp главного меню спpавочника                     ║"),
             Cp866(u8"║  F6  -  Обзоp экpана монитоpа     (Возвpат в \"ovrin\" - F6)  ║"),
             Cp866(u8"║  F7  -  Поиск обpаза в текущем подpазделе                   ║"),
             Cp866(u8"║         (Смотpи следующий кадp)                             ║"),
             Cp866(u8"║  F9  -  Вpеменный выход из пpогpаммы \"ovrin\" в DOS          ║"),
             Cp866(u8"║  F10 -  Выход из пpогpаммы \"ovrin\"                          ║"),
             Cp866(u8"║                                                             ║"),
             Cp866(u8"║                                                             ║"),
             Cp866(u8"║  <ESC>       -  Возвpат в пpедыдущий подpаздел спpавочника  ║"),
             Cp866(u8"║  <ENTER>     -  Пеpеход в следующий подpаздел               ║"),
             Cp866(u8"║                                                             ║"),
             Cp866(u8"║  ← ↑↓ →     \\                                               ║"),
             Cp866(u8"║  Home End    >  Пеpемещение текста и выбоp подpаздела       ║"),
             Cp866(u8"║  PgUp PgDn  /                                               ║"),
             Cp866(u8"║                                                             ║"),
             Cp866(u8"║                                         ovrin - Веpсия 1.2  ║"),
             Cp866(u8"╚══ <Esc>-Выход ═════ ↓ -Следующий кадp ══════════════════════╝"));

constexpr HelpPage kPage2 =
    JoinRows(Cp866(u8"╔═════════════════════════════════════════════════════════════╗"),
             Cp866(u8"║                                                             ║"),
             Cp866(u8"║             Поиск обpаза в текущем подpазделе               ║"),
             Cp866(u8"║                                                             ║"),
             Cp866(u8"║  F7  -  Задание обpаза и его поиск в текущем подpазделе     ║"),
             Cp866(u8"║         Поиск осуществляется сpеди выделенных яpким         ║"),
             Cp866(u8"║         цветом текстовых цепочек, соответствующих           ║"),
             Cp866(u8"║         указателям на следующие подpазделы спpавочника      ║"),
             Cp866(u8"║                                                             ║"),
             Cp866(u8"║                    Редактиpование обpаза:                   ║"),
             Cp866(u8"║         ←  →  Ctrl/←  Ctrl/→                                ║"),
             Cp866(u8"║         Ctrl/Home   Ctrl/End      - пеpемещение маpкеpа     ║"),
             Cp866(u8"║         <Del>  <Bs>               - удаление символа        ║"),
             Cp866(u8"║         Ctrl/<Bs>                 - удаление всех символов  ║"),
             Cp866(u8"║         ↑ ↓        - выбоp пpедыдущего/следующего обpаза    ║"),
             Cp866(u8"║         <ESC>      - отказ от ввода обpаза и его поиска     ║"),
             Cp866(u8"║         <ENTER>    - конец ввода и осуществление поиска     ║"),
             Cp866(u8"║                                                             ║"),
             Cp866(u8"║  Shft/F7 - поиск последнего обpаза впеpед                   ║"),
             Cp866(u8"║  Ctrl/F7 - поиск последнего обpаза назад                    ║"),
             Cp866(u8"║                                                             ║"),
             Cp866(u8"║                                         ovrin - Веpсия 1.2  ║"),
             Cp866(u8"╚══ <Esc>-Выход ════ ↑ -Пpедыдующий кадp ═════════════════════╝"));

static_assert(EveryRowIsFull(kPage1), "every row of help page 1 is 63 characters");
static_assert(EveryRowIsFull(kPage2), "every row of help page 2 is 63 characters");

// The page of the keys beyond the DOS reader's (?), laid out as the two above: the keys by kind,
// then the mouse and the command line; the version row is theirs.
constexpr HelpPage kAddedKeysPage =
    JoinRows(Cp866(u8"╔═════════════════════════════════════════════════════════════╗"),
             Cp866(u8"║                                                             ║"),
             Cp866(u8"║         Д О П О Л Н И Т Е Л Ь Н Ы Е   К Л А В И Ш И         ║"),
             Cp866(u8"║                                                             ║"),
             Cp866(u8"║  /  Alt/F7  -  Поиск текста во всей справке                 ║"),
             Cp866(u8"║  n  N       -  Повтор поиска текста вперед, назад           ║"),
             Cp866(u8"║  i          -  Указатель разделов: набранные буквы          ║"),
             Cp866(u8"║                отбирают названия, ENTER - переход           ║"),
             Cp866(u8"║  m буква    -  Метка на этом месте текста (a-z, A-Z)        ║"),
             Cp866(u8"║  ' буква    -  Переход к метке (ESC - возврат)              ║"),
             Cp866(u8"║  Пробел  b  -  Следующий, предыдущий кадр текста            ║"),
             Cp866(u8"║  q          -  Выход из программы \"ovrin\", как F10          ║"),
             Cp866(u8"║  ?          -  Эта страница                                 ║"),
             Cp866(u8"║                                                             ║"),
             Cp866(u8"║  Мышь: щелчок по ссылке - переход по ней, колесо -          ║"),
             Cp866(u8"║        прокрутка, щелчок по подсказке F1 или F10 в          ║"),
             Cp866(u8"║        нижней строке рамки - эта клавиша                    ║"),
             Cp866(u8"║                                                             ║"),
             Cp866(u8"║  ovrin ФАЙЛ РАЗДЕЛ  -  начать с раздела (номер, название)   ║"),
             Cp866(u8"║  ovrin --resume     -  продолжить с места, где закончили    ║"),
             Cp866(u8"║                                                             ║"),
             Cp866(u8"║                                         ovrin - Веpсия 1.2  ║"),
             Cp866(u8"╚══ Любая клавиша - возврат ══════════════════════════════════╝"));

static_assert(EveryRowIsFull(kAddedKeysPage), "every row of the added keys' page is 63 characters");

}  // namespace

const Byte* HelpPageText(int page) {
  return page == 2 ? kPage2.text : kPage1.text;
}

const Byte* AddedKeysPageText() {
  return kAddedKeysPage.text;
}

void ShowAddedKeysPage() {
  WriteText(2, 9, 24, 71, kAddedKeysPage.text, kHelpAttribute, false);
  KeyRecord key{};
  ReadKey(key);
}

void ShowHelpScreens() {
  int page = 1;
  for (;;) {
    WriteText(2, 9, 24, 71, HelpPageText(page), kHelpAttribute, false);
    KeyRecord key{};
    for (;;) {
      ReadKey(key);
      if (CharacterCode(key) == key::CharacterOf(key::kEsc)) return;
      // The scan code decides, so the keypad's 2 and 8 turn pages with Num Lock on as well.
      if (ScanCode(key) == scan::kDown) {
        page = 2;
        break;
      }
      if (ScanCode(key) == scan::kUp) {
        page = 1;
        break;
      }
    }
  }
}
