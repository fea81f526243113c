// The departure, arrival and choose-runway dialogs, as the main tick sees them (SID
// filing is in SidFiling.h).
//
// The dialogs are not built yet: none is ever shown and no cancel is deferred.
#pragma once

#include "flightplan/SidFiling.h"

class pilot;

// Non-zero when the user picks the SID in the Departure Runway dialog.
extern int manualChooseSID;
// Non-zero when the user picks the STAR in the Arrival Runway dialog.
extern int manualChooseSTAR;

// True while the Choose Runway window is shown.
bool RunwayDialogs_ChooseRunwayShown();
// True while the Choose Runway, Departure Runway or Arrival Runway window is shown.
bool RunwayDialogs_AnyShown();
// Makes a runway dialog the user may not close visible again after its close box.
void RunwayDialogs_GuardCloseBox();
// Opens the Departure Runway dialog, where a filing with a hand-picked runway ends (not
// built yet: it only logs that it is not available).
void CreateDepartureRunwayDialog();
// Runs a Cancel of the Departure Runway dialog that was deferred to this frame.
void DepRwyDialog_CheckDeferredCancel();

// Empties the runway dialogs' per-runway SID and STAR result caches.
void DialogMgr_InvalidateRwyCache();
