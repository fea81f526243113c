// The answers of the automated flight and the traffic-provider readers. The readers and the
// provider are not built yet: the automated flight never skips a taxi leg.
#include "autofly/AutoFlyServices.h"

#include "autofly/AutoFlyProvider.h"
#include "autofly/AutoFlyTaxiRail.h"

void ChecklistDialog_Init() {}

void VFT_Init() {}

void Clearance_Init() {}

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

int AutoFlyServices_IntentSlots(VFTIntentSlot*, int) { return 0; }

void AutoFlyServices_ProviderTick() {}

void VFT_Shutdown() {}

void Clearance_Shutdown() {}

void CrossingDebug_Destroy() {}

void TaxiVizDebug_Destroy() {}

void AutoFlyOrchestration_TriggerRandomFlight() {}
