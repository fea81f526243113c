// The answers of the automated flight (its taxi skip, skip command, taxi reset and line-up
// entry rail) and of the traffic-provider readers.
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
