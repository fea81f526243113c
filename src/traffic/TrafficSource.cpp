/*
 * Gives the runway checks a fresh list of flights or intents on each call, taken from the
 * installed source's functions when there is one and from the live reader and provider otherwise.
 */
#include "traffic/TrafficSource.h"

#include <algorithm>
#include <cstddef>

namespace {

RunwayTrafficSource installedSource;
bool sourceInstalled = false;

}  // namespace

void RunwayTraffic_SetSource(const RunwayTrafficSource* source) {
    sourceInstalled = source != nullptr;
    installedSource = source ? *source : RunwayTrafficSource{};
}

std::vector<LiveFlight> RunwayTraffic_ReadFlights() {
    std::vector<LiveFlight> flights;
    if (!sourceInstalled)
        TrafficReader_GetFlights(flights);
    else if (installedSource.flights)
        installedSource.flights(flights);
    return flights;
}

std::vector<VFTIntentSlot> RunwayTraffic_ReadIntents() {
    constexpr int kCapacity = 64;
    std::vector<VFTIntentSlot> slots(kCapacity);
    int n = 0;
    if (!sourceInstalled)
        n = VFT_GetIntentSlots(slots.data(), kCapacity);
    else if (installedSource.intents)
        n = installedSource.intents(slots.data(), kCapacity);
    // The count comes from a callback, so it is clamped: -1 gives an empty list, 70 gives 64.
    slots.resize(static_cast<std::size_t>(std::clamp(n, 0, kCapacity)));
    return slots;
}
