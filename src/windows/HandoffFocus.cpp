// The dialogs the hand-off key can act on are the runway dialogs and the File Flight Plan
// form; the jump-to-waypoint window does not exist yet and is never counted as open.
#include "windows/HandoffFocus.h"

#include "flightplan/FlightPlanWindows.h"
#include "radio/RadioState.h"
#include "windows/RadioBox.h"

#include "XPLMProcessing.h"

int gHandoffFocus = 0;

namespace {

// The first open dialog window, in the order the hand-off key looks at them.
MUI_Window* firstOpenDialog() {
    MUI_Window* const order[] = {&muiDepRunwayWin, &muiArrRunwayWin, &muiChooseRunwayWin, &muiFileFlightPlanWin};
    for (MUI_Window* w : order)
        if (w->isOpen) return w;
    return nullptr;
}

}  // namespace

int ResolveHandoffFocus() {
    const bool buttons = readbackWinIsOpen == 1 || dialogIsOpen == 1;
    const bool selector = FinestraFrequenzeAperta != 0;
    const int f = gHandoffFocus;
    if (!firstOpenDialog()) {
        if (f == 2 && buttons) return 2;
        if (selector) return 1;
        return buttons ? 2 : 0;
    }
    if (f == 3) return 3;
    if (f == 2 && buttons) return 2;
    return selector ? 1 : 3;
}

void SetHandoffFocusToMuiDialog() { gHandoffFocus = 3; }

bool ShouldShowHandoffOnMuiDialog() { return ResolveHandoffFocus() == 3; }

void NotifyMuiDialogClosed() {
    if (gHandoffFocus == 3) gHandoffFocus = 0;
    const float now = XPLMGetElapsedTime();
    if (MUI_Window* w = firstOpenDialog())
        w->pulseStart = now;
    else if (FinestraFrequenzeAperta)
        freqBoxPulseStart = now;
    else
        radioBoxPulseStart = now;
}
