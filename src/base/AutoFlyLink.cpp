#include "base/AutoFlyLink.h"

bool gEnableTrafficProviderSupport = true;
bool headlessRandomPlanOnly = false;

namespace {

AutoFlyHooks hooks;

}  // namespace

void AutoFly_SetHooks(const AutoFlyHooks& connected) { hooks = connected; }

bool AutoFly_IsActive() { return hooks.isActive && hooks.isActive(); }

bool AutoFlyProvider_ConsumeRecentTaxiSkipReposition(double lat, double lon, float maxAgeS, double maxDistM,
                                                     const char** reason) {
    if (hooks.consumeRecentTaxiSkipReposition)
        return hooks.consumeRecentTaxiSkipReposition(lat, lon, maxAgeS, maxDistM, reason);
    if (reason) *reason = nullptr;
    return false;
}

bool AutoFly_UserSkipAheadOrFix(pilot* flight) { return hooks.userSkipAheadOrFix && hooks.userSkipAheadOrFix(flight); }

void AutoFlyProvider_ResetTaxiState(bool log) {
    if (hooks.resetTaxiState) hooks.resetTaxiState(log);
}

void AutoFlyProvider_CaptureLineupEntryRail(const char* reason) {
    if (hooks.captureLineupEntryRail) hooks.captureLineupEntryRail(reason);
}

int VFT_GetIntentSlots(VFTIntentSlot* slots, int capacity) {
    return hooks.intentSlots ? hooks.intentSlots(slots, capacity) : 0;
}

void VFT_Tick() {
    if (hooks.providerTick) hooks.providerTick();
}
