#include "control/screen_points.h"

#include "display/drawing.h"
#include "screens/message_boxes.h"
#include "screens/opening_screen.h"

void SaveUserScreenAndOpen() {
  SaveScreen(1, 1, 25, 80);  // before anything is drawn: this copy is what F6 and the end show
  ShowOpeningScreen();
}

void ReportOpenFailure() {
  ShowOpenErrorBox();
}

void RestoreUserScreen() {
  RestoreScreen(1, 1, 25, 80);
}
