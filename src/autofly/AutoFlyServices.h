// What the plugin's top starts of the automated flight and the traffic-provider readers.
#pragma once

class pilot;

// Traffic-provider support: on at load, switched off at start-up outside developer mode.
extern bool gEnableTrafficProviderSupport;

void AutoFlyOrchestration_Init(bool randomFlightOnStart);
void ChecklistDialog_Init();
void VFT_Init();
void Clearance_Init();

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

// What an outside traffic provider says one aircraft intends.
struct VFTIntentSlot {
    char callsign[16] = {};
    int taxiState = 0;   // 5 line-up, 6 take-off roll
    int runwayRole = 0;  // 1 departure
    char runway[8] = {};
    int slot = 0;          // TCAS target slot 1..63
    int controllable = 0;  // the provider may steer it
    int capabilities = 0;  // the provider's capability bits
};
// Copies up to capacity active intent slots into slots and returns how many; 0 while
// traffic-provider support is off.
int VFT_GetIntentSlots(VFTIntentSlot* slots, int capacity);
// Lets the traffic provider refresh its caches; nothing while its support is off.
void VFT_Tick();

class pilot;

// Set while a random flight is only being planned without the automated flight flying.
extern bool headlessRandomPlanOnly;
// Switches the automated flight on or off.
void AutoFly_Toggle();
// At plugin stop: switches the automated flight off and releases what it holds.
void AutoFly_Shutdown();
void VFT_Shutdown();
void Clearance_Shutdown();
// The developer windows "Traffic Taxi Map" and "Taxi Network Visualizer".
void CrossingDebug_Destroy();
void TaxiVizDebug_Destroy();
// Plans and starts a random flight.
void AutoFlyOrchestration_TriggerRandomFlight();
