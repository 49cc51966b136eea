// The history of subsections left, for ESC: 64 entries; when full, the middle is forgotten.
#pragma once

#include <cstdint>

#include "database/help_types.h"

// Empties the history.
void ResetHistory();

// Stores a new top entry; on a full stack entries 2 to 32 are forgotten first.
void PushHistory(std::int16_t subsection, std::int16_t top_line, std::int16_t selected_link);

// Takes the top entry; status := -1 (arguments unchanged) when the history is empty, else 0.
void PopHistory(std::int16_t& subsection, std::int16_t& top_line, std::int16_t& selected_link,
                std::int16_t& status);

// Forgets the entries whose subsection has no text in directory (a database read anew), the
// others kept in their order.
void ForgetHistoryWithoutText(const SubsectionDirectory& directory);
