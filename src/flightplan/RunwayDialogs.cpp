#include "flightplan/RunwayDialogs.h"

#include "core/Log.h"

int manualChooseSID = 0;
int manualChooseSTAR = 0;

bool RunwayDialogs_ChooseRunwayShown() { return false; }

bool RunwayDialogs_AnyShown() { return false; }

void RunwayDialogs_GuardCloseBox() {}

void CreateDepartureRunwayDialog() { LogRaw("Vorlane: the Departure Runway dialog is not available yet\n"); }

void DepRwyDialog_CheckDeferredCancel() {}

void DialogMgr_InvalidateRwyCache() {}
