// Where the runway checks and the shared taxi routes read the other aircraft from: the live
// traffic reader and the traffic provider's intents, or the lists a test puts in their place.
// Main thread only.
#pragma once

#include <vector>

#include "base/AutoFlyLink.h"
#include "traffic/LiveTraffic.h"

// Where the traffic is read from. Either function may be null (then nothing of that kind).
struct RunwayTrafficSource {
    void (*flights)(std::vector<LiveFlight>& out) = nullptr;
    int (*intents)(VFTIntentSlot* slots, int capacity) = nullptr;
};
// Replaces the source; null puts back the live traffic reader and the provider's intents.
void RunwayTraffic_SetSource(const RunwayTrafficSource* source);

// The source's flights and intents as the runway checks read them.
std::vector<LiveFlight> RunwayTraffic_ReadFlights();
std::vector<VFTIntentSlot> RunwayTraffic_ReadIntents();
