// The dialogs the hand-off key can act on (the runway, jump-to-waypoint and File Flight
// Plan windows) are not built yet, so the key never resolves to a dialog window and a
// closing window only gives the focus back.
#include "radio/HandoffFocus.h"

int gHandoffFocus = 0;

void SetHandoffFocusToMuiDialog() { gHandoffFocus = 3; }

bool ShouldShowHandoffOnMuiDialog() { return false; }

void NotifyMuiDialogClosed() {
    if (gHandoffFocus == 3) gHandoffFocus = 0;
}
