// The three message boxes; each stays until a key (consumed) or 5 seconds.
#pragma once

void ShowOpenErrorBox();
void ShowNotFoundBox();
void ShowNoInformationBox();
