// What the plugin's top starts of the automated flight and the traffic-provider readers,
// and their answers to the subsystems' questions (base/AutoFlyLink.h), which start-up
// connects.
#pragma once

#include "autofly/AutoFlyCommands.h"
#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyOrchestration.h"
#include "base/AutoFlyLink.h"
#include "traffic/ClearanceChannel.h"
#include "traffic/TrafficProviderReaders.h"

class pilot;

// The answers behind base/AutoFlyLink.h's functions, in its hooks' order.
bool AutoFlyServices_IsActive();
bool AutoFlyServices_ConsumeRecentTaxiSkipReposition(double lat, double lon, float maxAgeS, double maxDistM,
                                                     const char** reason);
bool AutoFlyServices_UserSkipAheadOrFix(pilot* flight);
void AutoFlyServices_ResetTaxiState(bool log);
void AutoFlyServices_CaptureLineupEntryRail(const char* reason);
int AutoFlyServices_IntentSlots(VFTIntentSlot* slots, int capacity);
void AutoFlyServices_ProviderTick();

// The developer windows "Traffic Taxi Map" and "Taxi Network Visualizer".
void CrossingDebug_Destroy();
void TaxiVizDebug_Destroy();
