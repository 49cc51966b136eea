#include "control/history.h"

#include <algorithm>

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

void ForgetHistoryWithoutText(const SubsectionDirectory& directory) {
  const int count = std::min<int>(directory.count, kMaxSubsections);
  int kept = 0;
  for (int k = 1; k <= history.count; ++k) {
    const int s = history.entries[k].subsection;
    if (s < 1 || s > count || directory.entries[s].record == 0) continue;
    history.entries[++kept] = history.entries[k];
  }
  history.count = kept;
}
