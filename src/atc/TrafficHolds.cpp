#include "atc/TrafficHolds.h"

#include <cstring>

#include "XPLMProcessing.h"
#include "atc/RunwayCrossingExchange.h"
#include "atc/RunwayTraffic.h"
#include "atc/TakeoffClearance.h"
#include "base/Pilot.h"
#include "radio/ATCPipeline.h"

namespace {

constexpr float kCrossingPollSeconds = 3.0f;
constexpr float kHeldShortPollSeconds = 3.0f;
constexpr float kLinedUpPollSeconds = 1.0f;

int crossingPolledIndex = -1;
float crossingNextPoll = 0.0f;
float takeoffNextPoll = 0.0f;

bool queueQuiet() { return !pipeline.hasNonAmbientPending() && !pipeline.isWaitingForConfirm(); }

// The departure a lined-up aircraft waits for is still on the runway, or (when the
// traffic does not show it) the provider still has it lining up or rolling.
bool precedingStillBlocks(pilot* f) {
    const char* preceding = f->lineUpPrecedingCallsign;
    RunwayGeometry rw;
    if (preceding[0] == '\0' || !RunwayTraffic_BuildGeometry(f, f->departureRunway, rw)) return false;
    for (const LiveFlight& t : RunwayTraffic_ReadFlights())
        if (RunwayTraffic_SameCallsign(t.callsign.c_str(), preceding)) return RunwayTraffic_IsOnRunway(t, rw, false);
    constexpr int kLineUp = 5, kTakeoffRoll = 6, kDepartureRole = 1;
    for (const VFTIntentSlot& s : RunwayTraffic_ReadIntents())
        if (RunwayTraffic_SameCallsign(s.callsign, preceding) && s.runwayRole == kDepartureRole &&
            (s.taxiState == kLineUp || s.taxiState == kTakeoffRoll))
            return true;
    return false;
}

}  // namespace

void TrafficHolds_Reset() {
    crossingPolledIndex = -1;
    crossingNextPoll = 0.0f;
    takeoffNextPoll = 0.0f;
}

void Ground_CheckLandingTrafficHoldResume(pilot* f) {
    if (f == nullptr) return;
    const int i = f->currentCrossingIndex;
    if (i < 0 || i >= static_cast<int>(f->runwayCrossings.size())) return;
    const pilot::runwayCrossing& c = f->runwayCrossings[static_cast<std::size_t>(i)];
    if (!c.trafficHold || c.crossingCleared || c.runwayVacated) return;
    if (f->isRadioBusy != 0 || !queueQuiet()) return;
    if (i != crossingPolledIndex) {
        crossingPolledIndex = i;
        crossingNextPoll = 0.0f;
    }
    const float now = XPLMGetElapsedTime();
    if (now < crossingNextPoll) return;
    crossingNextPoll = now + kCrossingPollSeconds;
    Ground_AnnounceCrossRunway(f);
}

void Takeoff_CheckTrafficHoldResume(pilot* f) {
    if (f == nullptr || (!f->takeoffTrafficHold && !f->lineUpAndWaitActive)) return;
    if (f->clearedToTakeOff) {
        f->takeoffTrafficHold = f->lineUpAndWaitActive = false;
        f->lineUpPrecedingCallsign[0] = '\0';
        return;
    }
    if (f->onGround != 1 || f->isOnHoldingPoint != 1 || f->isRadioBusy != 0 || !queueQuiet()) return;
    const float now = XPLMGetElapsedTime();
    if (now < takeoffNextPoll) return;

    char traffic[16], reason[24];
    float range = 0.0f;
    if (f->lineUpAndWaitActive) {
        takeoffNextPoll = now + kLinedUpPollSeconds;
        if (precedingStillBlocks(f)) return;
        const bool conflict = RunwayTraffic_Evaluate(f, f->departureRunway, traffic, &range, false, reason, 0.0f);
        if (conflict && !RunwayTraffic_SameCallsign(traffic, f->lineUpPrecedingCallsign)) return;
        f->lineUpAndWaitActive = false;
        f->lineUpPrecedingCallsign[0] = '\0';
        Takeoff_IssueTakeoffClearance(f);
        return;
    }
    takeoffNextPoll = now + kHeldShortPollSeconds;
    if (RunwayTraffic_Evaluate(f, f->departureRunway, traffic, &range, false, reason, 0.0f)) {
        const bool onRunway = RunwayTraffic_ReasonOnRunway(reason);
        char rolling[16];
        float speed = 0.0f;
        if (onRunway && RunwayTraffic_FindRollingDeparture(f, f->departureRunway, rolling, &speed))
            Takeoff_IssueLineUpAndWait(f, rolling, speed);
        return;
    }
    f->takeoffTrafficHold = false;
    Takeoff_IssueTakeoffClearance(f);
}
