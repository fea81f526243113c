// What the subsystems ask of the automated flight and of an outside traffic provider, both
// of which live in autofly/, above every subsystem: whether the automated flight flies the
// aircraft, its taxi skips and taxi rail, and what the provider says of other aircraft.
// autofly/ answers through the hooks below, which the plugin's start-up connects
// (plugin/Hooks.cpp); while a hook is unconnected its function answers as an automated
// flight that never flies and a provider that knows nothing.
#pragma once

class pilot;

// Traffic-provider support: on at load, switched off at start-up outside developer mode.
extern bool gEnableTrafficProviderSupport;
// Set while a random flight is only being planned without the automated flight flying.
extern bool headlessRandomPlanOnly;

// What an outside traffic provider says one aircraft intends.
struct VFTIntentSlot {
    char callsign[16] = {};  // at most 11 characters
    int phase = 0;           // the provider's phase code
    int taxiState = 0;   // 5 line-up, 6 take-off roll
    int runwayRole = 0;  // 1 departure
    char runway[8] = {};
    int slot = 0;          // TCAS target slot 1..63
    int controllable = 0;  // the provider may steer it
    int capabilities = 0;  // the provider's capability bits
};

struct AutoFlyHooks {
    bool (*isActive)() = nullptr;
    bool (*consumeRecentTaxiSkipReposition)(double lat, double lon, float maxAgeS, double maxDistM,
                                            const char** reason) = nullptr;
    bool (*userSkipAheadOrFix)(pilot* flight) = nullptr;
    void (*resetTaxiState)(bool log) = nullptr;
    void (*captureLineupEntryRail)(const char* reason) = nullptr;
    int (*intentSlots)(VFTIntentSlot* slots, int capacity) = nullptr;
    void (*providerTick)() = nullptr;
};
void AutoFly_SetHooks(const AutoFlyHooks& hooks);

// True while the automated flight flies the aircraft.
bool AutoFly_IsActive();
// True when an automated-flight taxi skip happened at most maxAgeS seconds ago and ended
// within maxDistM metres of (lat, lon); *reason, when given, gets the skip's source or
// null. The recorded skip is forgotten in every case.
bool AutoFlyProvider_ConsumeRecentTaxiSkipReposition(double lat, double lon, float maxAgeS, double maxDistM,
                                                     const char** reason);
// The user's Skip fix: on the ground the automated flight skips its taxi ahead and
// answers true; otherwise false, and the caller skips the fix itself.
bool AutoFly_UserSkipAheadOrFix(pilot* flight);
// Resets the automated flight's taxi rail after the taxi route was rebuilt.
void AutoFlyProvider_ResetTaxiState(bool log);
// Captures the guide points from the aircraft to the runway entry for the automated
// line-up (reason is only logged).
void AutoFlyProvider_CaptureLineupEntryRail(const char* reason);
// Copies up to capacity active intent slots into slots and returns how many are active,
// which may be more than capacity (callers clamp); 0 while traffic-provider support is off.
int VFT_GetIntentSlots(VFTIntentSlot* slots, int capacity);
// Lets the traffic provider refresh its caches; nothing while its support is off.
void VFT_Tick();
