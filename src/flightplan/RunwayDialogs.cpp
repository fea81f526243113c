#include "flightplan/RunwayDialogs.h"

int manualChooseSID = 0;
int manualChooseSTAR = 0;

bool RunwayDialogs_ChooseRunwayShown() { return false; }

bool RunwayDialogs_AnyShown() { return false; }

void RunwayDialogs_GuardCloseBox() {}

void DepRwyDialog_CheckDeferredCancel() {}

void DialogMgr_InvalidateRwyCache() {}
