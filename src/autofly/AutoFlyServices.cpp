// The automated flight and the traffic-provider readers are not built yet: nothing is
// started, the automated flight is never active and it never skips a taxi leg.
#include "autofly/AutoFlyServices.h"

void AutoFlyOrchestration_Init(bool) {}

void VFT_Init() {}

void Clearance_Init() {}

bool AutoFlyServices_IsActive() { return false; }

bool AutoFlyServices_ConsumeRecentTaxiSkipReposition(double, double, float, double, const char** reason) {
    if (reason) *reason = nullptr;
    return false;
}

bool AutoFlyServices_UserSkipAheadOrFix(pilot*) { return false; }

void AutoFlyServices_ResetTaxiState(bool) {}

void AutoFlyServices_CaptureLineupEntryRail(const char*) {}

int AutoFlyServices_IntentSlots(VFTIntentSlot*, int) { return 0; }

void AutoFlyServices_ProviderTick() {}

void AutoFly_Toggle() {}

void AutoFly_Shutdown() {}

void VFT_Shutdown() {}

void Clearance_Shutdown() {}

void AutoFlyOrchestration_TriggerRandomFlight() {}
