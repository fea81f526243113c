// Until the taxi rail is built the provider has no rail to follow: a taxi mode holds where
// it stands with its warning, and no line-up entry rail is ever captured.
#include "autofly/AutoFlyTaxiRailStep.h"

bool AutoFlyProvider_TaxiRailStep(AutoFlyTarget*, const AutoFlyLifecycleGuidanceChoice&, bool, bool) { return false; }

int AutoFlyProvider_TaxiRailIndex() { return 0; }

bool AutoFlyProvider_TaxiParkingReached() { return false; }

void AutoFlyProvider_LineupEntryRail(const char*, const double** points, int32_t* count) {
    if (points) *points = nullptr;
    if (count) *count = 0;
}

void AutoFlyProvider_DiscardLineupEntryRail() {}
