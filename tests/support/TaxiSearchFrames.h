// The ground-checks loop's taxi searches, frame after frame, as the plugin runs them: an
// answer that waits for them comes on the frame they end.
#pragma once

#include "base/Pilot.h"
#include "taxi/DepartureTaxi.h"

namespace testsupport {

// Advances the prepared departure and arrival searches with the given frame share until
// neither has work left; the number of frames that took.
inline int runTaxiSearchFrames(long long share = kTaxiFrameWorkNodes, pilot* flight = &pilotObj) {
    int frames = 0;
    for (bool more = true; more && frames < 100000; ++frames) {
        const bool departure = DepartureTaxi_AdvancePrepared(flight, share);
        const bool arrival = ArrivalTaxi_AdvancePrepared(flight, share);
        more = departure || arrival;
    }
    return frames;
}

}  // namespace testsupport
