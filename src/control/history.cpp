#include "control/history.h"

namespace {

constexpr int kHistorySize = 64;

struct HistoryEntry {
  std::int16_t subsection;
  std::int16_t top_line;
  std::int16_t selected_link;
};

struct HistoryStack {
  HistoryEntry entries[kHistorySize + 1];  // entries[1] .. entries[count]; count is the top
  int count;
};

HistoryStack history;

}  // namespace

void ResetHistory() {
  history.count = 0;
}

void PushHistory(std::int16_t subsection, std::int16_t top_line, std::int16_t selected_link) {
  if (history.count >= kHistorySize) {
    // Forget the middle: the oldest entry and the 32 most recent ones survive.
    for (int k = 33; k <= kHistorySize; ++k)
      history.entries[k - 31] = history.entries[k];
    history.count = 33;
  }
  ++history.count;
  history.entries[history.count] = HistoryEntry{subsection, top_line, selected_link};
}

void PopHistory(std::int16_t& subsection, std::int16_t& top_line, std::int16_t& selected_link,
                std::int16_t& status) {
  if (history.count <= 0) {
    status = -1;
    return;
  }
  const HistoryEntry& top = history.entries[history.count];
  subsection = top.subsection;
  top_line = top.top_line;
  selected_link = top.selected_link;
  --history.count;
  status = 0;
}
