// The answers of the automated flight and the traffic-provider readers. The provider is not
// built yet: the automated flight never skips a taxi leg.
#include "autofly/AutoFlyServices.h"

#include "autofly/AutoFlyProvider.h"
#include "autofly/AutoFlyTaxiRail.h"

bool AutoFlyServices_IsActive() { return AutoFlyCore_IsActive(); }

bool AutoFlyServices_ConsumeRecentTaxiSkipReposition(double lat, double lon, float maxAgeS, double maxDistM,
                                                     const char** reason) {
    return AutoFlyRail_ConsumeRecentTaxiSkipReposition(lat, lon, maxAgeS, maxDistM, reason);
}

bool AutoFlyServices_UserSkipAheadOrFix(pilot* flight) { return AutoFlyCommands_UserSkipAheadOrFix(flight); }

void AutoFlyServices_ResetTaxiState(bool log) {
    AutoFlyRail_ResetTaxiState(log);
    AutoFlyProvider_ResetLineupSpeedGuard();
}

void AutoFlyServices_CaptureLineupEntryRail(const char* reason) { AutoFlyRail_CaptureLineupEntryRail(reason); }

int AutoFlyServices_IntentSlots(VFTIntentSlot* slots, int capacity) {
    return TrafficProvider_IntentSlots(slots, capacity);
}

void AutoFlyServices_ProviderTick() { TrafficProvider_Tick(); }
