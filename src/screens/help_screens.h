// The two pages of built-in help (F1, F3, F4), and the page of the keys beyond the DOS reader's
// (?).
#pragma once

#include "database/help_types.h"

inline constexpr int kHelpRows = 23;
inline constexpr int kHelpColumns = 63;

// The pages as stored, rows 1..23 of 63 characters each (page is 1 or 2).
const Byte* HelpPageText(int page);

// Shows page 1; Down shows page 2, Up page 1, ESC returns.
void ShowHelpScreens();

// The page of the added keys as stored, 23 rows of 63 characters, as HelpPageText.
const Byte* AddedKeysPageText();

// Shows the page of the added keys where the help pages stand; any key returns.
void ShowAddedKeysPage();
