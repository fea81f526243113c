// The automated flight and the traffic-provider readers are not built yet: nothing is
// started, the automated flight is never active and it never skips a taxi leg.
#include "autofly/AutoFlyServices.h"

bool gEnableTrafficProviderSupport = true;

void AutoFlyOrchestration_Init(bool) {}

void ChecklistDialog_Init() {}

void VFT_Init() {}

void Clearance_Init() {}

bool AutoFly_IsActive() { return false; }

bool AutoFlyProvider_ConsumeRecentTaxiSkipReposition(double, double, float, double, const char** reason) {
    if (reason) *reason = nullptr;
    return false;
}

bool AutoFly_UserSkipAheadOrFix(pilot*) { return false; }

void AutoFlyProvider_ResetTaxiState(bool) {}

void AutoFlyProvider_CaptureLineupEntryRail(const char*) {}

int VFT_GetIntentSlots(VFTIntentSlot*, int) { return 0; }

void VFT_Tick() {}

bool headlessRandomPlanOnly = false;

void AutoFly_Toggle() {}

void AutoFly_Shutdown() {}

void VFT_Shutdown() {}

void Clearance_Shutdown() {}

void CrossingDebug_Destroy() {}

void TaxiVizDebug_Destroy() {}

void AutoFlyOrchestration_TriggerRandomFlight() {}
