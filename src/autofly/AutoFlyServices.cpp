// The answers of the automated flight and the traffic-provider readers. The provider is not
// built yet: the automated flight never skips a taxi leg.
#include "autofly/AutoFlyServices.h"

#include "autofly/AutoFlyTaxiRail.h"

bool AutoFlyServices_IsActive() { return AutoFlyCore_IsActive(); }

bool AutoFlyServices_ConsumeRecentTaxiSkipReposition(double, double, float, double, const char** reason) {
    if (reason) *reason = nullptr;
    return false;
}

bool AutoFlyServices_UserSkipAheadOrFix(pilot*) { return false; }

void AutoFlyServices_ResetTaxiState(bool log) { AutoFlyRail_ResetTaxiState(log); }

void AutoFlyServices_CaptureLineupEntryRail(const char* reason) { AutoFlyRail_CaptureLineupEntryRail(reason); }

int AutoFlyServices_IntentSlots(VFTIntentSlot* slots, int capacity) {
    return TrafficProvider_IntentSlots(slots, capacity);
}

void AutoFlyServices_ProviderTick() { TrafficProvider_Tick(); }

void AutoFlyOrchestration_TriggerRandomFlight() {}
