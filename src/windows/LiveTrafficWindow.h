// The live-traffic window "Live Traffic — All Flights": a snapshot of the tracked flights
// with their phase of flight, rebuilt at the same place by its "Refresh" button.
#pragma once

#include "ui/MuiWindow.h"

// Set by "Refresh"; the list is built again on the next frame (MUI_ProcessDeferredClose).
extern int liveTrafficRefreshRequested;

// Opens the list, or builds it again where it stands.
void CreateLiveTrafficDialog();
// The list's action callback: tag 1 "Refresh", tag 2 "Close".
void LiveTrafficDialogActionCallback(MUI_Window* window, int elementIndex, int tag);
