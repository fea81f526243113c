/*
 * Follows an aircraft on the ground against the runways it crosses or lands on. Two entry points
 * are called again and again with the pilot, whose fields hold the state between calls:
 * RunwayCrossing_Track takes a crossing from entered to vacated, and LandingRunway_Watch samples
 * the approach, settles the runway end landed on and watches for the exit. Both use a signed
 * distance off the centre line. Detection must come before the exit test, since it may replace
 * RunwayArrival, the line the exit is measured from.
 */
#include "atc/RunwayWatch.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "airport/RouteGeometry.h"
#include "atc/DialogReconciler.h"
#include "atc/TowerArrival.h"
#include "base/GeoConstants.h"
#include "base/GeoUtils.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/TickState.h"
#include "taxi/TaxiRoute.h"

namespace {

using geo::kDegToRad;
using geo::kNmPerDegree;

constexpr float kHoldShortMonitorSeconds = 0.2f;
constexpr float kMaxTrackingSpeedMps = 100.0f;
constexpr double kCentreLineNm = 0.012;        // touching the centre line
constexpr double kIntersectionNm = 0.025;      // on the runway at the crossing point
constexpr double kCrossingVacatedNm = 0.02;    // clear of the runway on the far side
constexpr double kEntryTurnVacatedNm = 0.018;  // a take-off entry that turned on the runway
constexpr float kLandingSampleSeconds = 5.0f;
constexpr int kLandingSamples = 6;
constexpr int kMinVotingSamples = 3;
constexpr double kClearedRunwayMargin = 0.65;  // score margin that keeps the cleared runway
constexpr double kWelcomeRangeNm = 2.0;
constexpr double kLandingVacatedNm = 0.035;
constexpr std::size_t kArrivalNameChars = 5;

// One clock for the whole file, shared by the calls for whichever pilot.
float lastHoldShortCheck = 0.0f;

// Periodic step: true when more than period seconds passed since it last ran, or when the
// clock went back (a new simulator session).
bool due(float now, float* last, float period) {
    // With last at 0 and a period of 5, nothing runs until now passes 5. A clock going from 900
    // back to 3 runs the step at once; without that test it would stay silent until 905.
    if (now >= *last && now - *last <= period) return false;
    *last = now;
    return true;
}

// Offsets of the aircraft from a point, in flat-earth nautical miles.
struct Offset {
    double north = 0.0;
    double east = 0.0;
};

Offset offsetFrom(double pointLat, double pointLon, double acfLat, double acfLon) {
    Offset o;
    o.north = (acfLat - pointLat) * kNmPerDegree;
    // A degree of longitude shrinks with latitude, to half its length at 60 degrees, hence the
    // cosine. The wrapped delta keeps two points astride the 180 degree meridian close together.
    o.east = WrapLongitudeDelta(pointLon, acfLon) * kNmPerDegree * std::cos(acfLat * kDegToRad);
    return o;
}

// Signed distance off a centre line through the point with true heading h.
double signedPerp(const Offset& o, double headingDeg) {
    const double h = headingDeg * kDegToRad;
    // Positive is left of the heading and negative is right: with heading 0, a point 0.03 to the
    // east gives -0.03.
    return o.north * std::sin(h) - o.east * std::cos(h);
}

// Zero counts as the positive side, so the result is never 0 and an entrySign of 0 can mean that
// no side is recorded yet.
int sideOf(double perp) { return perp < 0.0 ? -1 : 1; }

// The order matters: the entry side is recorded first, then the entry and the centre line contact,
// and the exit is judged last on the updated fields. On the tick that records an entry near the
// intersection, the side is taken from the present position, so the crossing cannot count as
// crossed yet.
void trackCrossing(pilot* f, pilot::runwayCrossing& c) {
    const Offset centre = offsetFrom(c.centerLat, c.centerLon, f->lat, f->lon);
    const double perp = signedPerp(centre, c.runwayHeading);
    const Offset toIntersection = offsetFrom(c.isectLat, c.isectLon, f->lat, f->lon);
    const double dist = std::hypot(toIntersection.north, toIntersection.east);
    const bool clearedEntry = c.crossingCleared && c.isTakeoffRunwayEntry;

    // Within 0.012 of the line a small movement could flip the sign, so the side is taken farther
    // out. An entry near the intersection overwrites it.
    if (c.crossingCleared && c.entrySign == 0 && std::fabs(perp) > kCentreLineNm) c.entrySign = sideOf(perp);

    if (!c.enteredRunway && dist < kIntersectionNm) {
        c.enteredRunway = true;
        c.entrySign = sideOf(perp);
        if (std::fabs(perp) < kCentreLineNm) c.touchedCL = true;
    } else if (clearedEntry && c.enteredRunway && std::fabs(perp) < kCentreLineNm) {
        c.touchedCL = true;
    }

    const bool otherSide = (c.entrySign < 0 && perp > 0.0) || (c.entrySign > 0 && perp < 0.0);
    if (otherSide && c.crossingCleared && !c.enteredRunway) {
        // Entered at an angle, away from the intersection: crossing the centre line counts.
        c.enteredRunway = true;
        c.touchedCL = true;
    }

    // An entry that reports ready is not marked vacated here, though its entry and centre line
    // fields are already up to date.
    if (TaxiPathfinding_TakeoffRunwayEntryReportsReady(f, c)) return;
    const bool crossed = c.enteredRunway && otherSide && std::fabs(perp) > kCrossingVacatedNm;
    // A plain crossing must come out on the far side: entered at -0.03, it is vacated at 0.021. A
    // cleared take-off entry that touched the centre line may leave on either side, so -0.019 is
    // enough.
    const bool turnedOff = clearedEntry && c.touchedCL && std::fabs(perp) > kEntryTurnVacatedNm;
    if (crossed || turnedOff) {
        c.runwayVacated = true;
        LogInfo("RunwayCrossing", "runway %s vacated (cleared %d)", c.name.c_str(), c.crossingCleared ? 1 : 0);
        DialogReconciler_ForceReeval();
    }
}

// The arrival runway end with the lowest score at the position; -1 without runways.
int bestRunwayEnd(pilot* f, double lat, double lon, float heading) {
    int best = -1;
    double bestScore = 0.0;
    const int count = static_cast<int>(f->arrivalAirport.runways.size());
    for (int i = 0; i < count; ++i) {
        const double score = ScoreLandingRunwaySample(f, i, nullptr, nullptr, nullptr, nullptr, lat, lon, heading);
        // The first score is taken whatever its value, since the cleared runway's bonus can make a
        // score negative. After that only a strictly lower one wins, so a tie keeps the end listed
        // first.
        if (best < 0 || score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

// The runway end the samples voted for most (the first listed on a tie); -1 for none.
int votedRunwayEnd(const pilot* f) {
    const int count = static_cast<int>(f->arrivalAirport.runways.size());
    std::vector<int> votes(static_cast<std::size_t>(count), 0);
    const int samples = f->landingRunwaySampleCount < kLandingSamples ? f->landingRunwaySampleCount : kLandingSamples;
    for (int i = 0; i < samples; ++i) {
        const int end = f->landingRunwaySamples[i];
        // Samples are indexes into the runway list; one outside the present list gets no vote.
        if (end >= 0 && end < count) ++votes[static_cast<std::size_t>(end)];
    }
    int winner = -1;
    for (int i = 0; i < count; ++i)
        if (votes[static_cast<std::size_t>(i)] > 0 &&
            (winner < 0 || votes[static_cast<std::size_t>(i)] > votes[static_cast<std::size_t>(winner)]))
            winner = i;
    return winner;
}

int runwayEndNamed(const pilot* f, const char* name) {
    const std::vector<Parser::runway>& ends = f->arrivalAirport.runways;
    for (std::size_t i = 0; i < ends.size(); ++i)
        if (std::strcmp(ends[i].name, name) == 0) return static_cast<int>(i);
    return -1;
}

// Keeps the latest six results in a ring, about 30 seconds at one every 5 seconds. The vote
// ignores their order, so overwriting the oldest slot is enough.
void sampleLandingRunway(pilot* f) {
    if (f->actualLandingRunwayDetected || f->arrivalAirport.runways.empty()) return;
    if (!due(cachedElapsedTime, &f->landingRunwaySampleTime, kLandingSampleSeconds)) return;
    const int best = bestRunwayEnd(f, f->lat, f->lon, f->heading);
    f->landingRunwaySamples[f->landingRunwaySampleNext] = best;
    f->landingRunwaySampleNext = (f->landingRunwaySampleNext + 1) % kLandingSamples;
    if (f->landingRunwaySampleCount < kLandingSamples) ++f->landingRunwaySampleCount;
}

void detectLandingRunway(pilot* f) {
    std::snprintf(f->clearedRunwayName, sizeof f->clearedRunwayName, "%s", f->RunwayArrival.name);
    // Set before the early return below, so the watch does not come back here even when no end
    // wins.
    f->actualLandingRunwayDetected = true;

    // One or two samples are too few for a vote, so the present position and heading decide.
    int winner = f->landingRunwaySampleCount < kMinVotingSamples ? bestRunwayEnd(f, f->lat, f->lon, f->heading)
                                                                 : votedRunwayEnd(f);
    if (winner < 0) {
        f->landedOnWrongRunway = false;
        return;
    }
    const int cleared = runwayEndNamed(f, f->RunwayArrival.name);
    // The cleared runway is kept unless it is clearly worse: against a winner at 0.60, a cleared
    // score of 1.20 is within 1.25 and keeps it, while 1.30 does not. A cleared name missing from
    // the list skips this test.
    if (cleared >= 0 && cleared != winner) {
        const double clearedScore =
            ScoreLandingRunwaySample(f, cleared, nullptr, nullptr, nullptr, nullptr, f->lat, f->lon, f->heading);
        const double winnerScore =
            ScoreLandingRunwaySample(f, winner, nullptr, nullptr, nullptr, nullptr, f->lat, f->lon, f->heading);
        if (clearedScore <= winnerScore + kClearedRunwayMargin) winner = cleared;
    }

    const Parser::runway& end = f->arrivalAirport.runways[static_cast<std::size_t>(winner)];
    if (std::strcmp(end.name, f->RunwayArrival.name) != 0) {
        f->landedOnWrongRunway = true;
        LogInfo("LandingRunway", "landed on %s, cleared for %s", end.name, f->RunwayArrival.name);
        const std::size_t chars = strnlen(end.name, kArrivalNameChars);  // the slot keeps 5 characters
        std::memcpy(f->RunwayArrival.name, end.name, chars);
        f->RunwayArrival.name[chars] = '\0';
        // Position and heading change along with the name, because the same call of the watch goes
        // on to measure from them.
        f->RunwayArrival.lat = end.lat;
        f->RunwayArrival.lon = end.lon;
        f->RunwayArrival.thresholdMeters = end.displacedThreshold;
        f->RunwayArrival.heading = end.heading;
    } else {
        f->landedOnWrongRunway = false;
    }
}

}  // namespace

// Lower is better. An end 2 nm away, 0.1 nm off its centre line and 10 degrees off in heading
// scores 0.6 + 0.45 + 0.16 = 1.21, or 0.96 if it is the arrival runway. A null pilot or an index
// out of range gives 1e9 and leaves the outputs untouched; each output pointer may be null.
double ScoreLandingRunwaySample(pilot* f, int end, double* dist, double* perp, double* along, double* hdgDiff,
                                double lat, double lon, float heading) {
    if (!f || end < 0 || end >= static_cast<int>(f->arrivalAirport.runways.size())) return 1e9;
    const Parser::runway& r = f->arrivalAirport.runways[static_cast<std::size_t>(end)];
    const Offset o = offsetFrom(r.lat, r.lon, lat, lon);
    const double h = r.heading * kDegToRad;
    const double d = std::hypot(o.north, o.east);
    const double a = std::cos(h) * o.north + std::sin(h) * o.east;
    const double squared = d * d - a * a;
    // On the centre line rounding can push the difference just below zero, and its root would be
    // NaN.
    const double p = squared > 0.0 ? std::sqrt(squared) : 0.0;
    const double diff = GetHeadingDifference(heading, r.heading);
    if (dist) *dist = d;
    if (perp) *perp = p;
    if (along) *along = a;
    if (hdgDiff) *hdgDiff = diff;
    double score = 6.0 * p + 0.045 * diff + 0.08 * d;
    if (std::strcmp(r.name, f->RunwayArrival.name) == 0) score -= 0.25;
    return score;
}

void RunwayCrossing_Track(pilot* f) {
    if (!f || f->onGround != 1 || simulatorPause || f->speed >= kMaxTrackingSpeedMps) return;
    if (f->clearedToTakeOff != 0 && !f->HandoffTorreComunicato) return;
    // The ready call empties taxiPoints, which ends the tracking even while crossings are still
    // listed.
    if (f->runwayCrossings.empty() || f->taxiPoints.empty()) return;

    if (due(cachedElapsedTime, &lastHoldShortCheck, kHoldShortMonitorSeconds)) CheckIsOnHoldShortRunway(f);
    for (pilot::runwayCrossing& c : f->runwayCrossings)
        if (c.holdShortReached && !c.runwayVacated) trackCrossing(f, c);
}

void LandingRunway_Watch(pilot* f) {
    if (!f || f->clearedToLand != 1) return;
    // Sampling starts with the landing clearance, so votes can be in hand before the landed flags
    // come up.
    sampleLandingRunway(f);

    const bool landed = f->onGround == 1 && f->landedNotified;
    // A latitude of exactly 0 stands for no arrival runway set.
    const bool arrivalSet = f->RunwayArrival.lat != 0.0f;
    if (!f->actualLandingRunwayDetected && landed && f->targetRunwayVacated == 0 && arrivalSet &&
        !f->arrivalAirport.runways.empty())
        detectLandingRunway(f);

    // Waits for the detection, so Tower_RunwayVacated runs with RunwayArrival already settled. The
    // flag is set before the call and keeps it to one.
    if (f->actualLandingRunwayDetected && landed && f->HandoffTorreComunicato &&
        f->targetAirportTowerInitialCallDone == 1 && !f->towerVacateMessageSent) {
        const Offset o = offsetFrom(f->RunwayArrival.lat, f->RunwayArrival.lon, f->lat, f->lon);
        if (std::hypot(o.north, o.east) < kWelcomeRangeNm) {
            f->towerVacateMessageSent = true;
            Tower_RunwayVacated(f);
        }
    }

    // Needs no detection, so an exit is also noticed when the airport lists no runways. Setting
    // targetRunwayVacated ends this test and rules out a later detection.
    if (landed && arrivalSet && f->targetRunwayVacated == 0) {
        const Offset o = offsetFrom(f->RunwayArrival.lat, f->RunwayArrival.lon, f->lat, f->lon);
        if (std::fabs(signedPerp(o, f->RunwayArrival.heading)) > kLandingVacatedNm) {
            f->targetRunwayVacated = 1;
            LogInfo("LandingRunway", "runway %s vacated", f->RunwayArrival.name);
            if (f->arrivalAirport.groundFrequency > 0.0) {
                f->handOffTo = "ground";
                f->nextFrequencyName = "GROUND";
                f->frequenzaObiettivoHandoffOnly = f->arrivalAirport.groundFrequency;
            }
        }
    }
}
