// The user's screen at the start and the end of the run.
#pragma once

// Saves the whole screen (the user's), then shows the opening screen.
void SaveUserScreenAndOpen();

// The database could not be opened: the open-error box.
void ReportOpenFailure();

// Puts the user's screen back; the cursor is left hidden.
void RestoreUserScreen();
