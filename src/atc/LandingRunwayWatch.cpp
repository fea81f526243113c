#include "atc/LandingRunwayWatch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "airport/RouteGeometry.h"
#include "atc/ArrivalGround.h"
#include "atc/TowerArrival.h"
#include "base/FlatEarth.h"
#include "base/GeoConstants.h"
#include "base/GeoUtils.h"
#include "base/Log.h"
#include "base/PeriodicStep.h"
#include "base/Pilot.h"
#include "base/TickState.h"
#include "taxi/DepartureTaxi.h"

namespace {

using geo::kDegToRad;
using geo::kNmPerDegree;

constexpr float kLandingSampleSeconds = 5.0f;
constexpr int kLandingSamples = 6;
constexpr int kMinVotingSamples = 3;
constexpr double kClearedRunwayMargin = 0.65;  // score margin that keeps the cleared runway
constexpr double kWelcomeRangeNm = 2.0;
constexpr std::size_t kArrivalNameChars = 5;
constexpr double kMetresPerNm = 1852.0;
constexpr float kRollAlongRunwayDeg = 60.0f;  // a roll within this of an end's course runs toward it

// The aircraft's offset from a point, in flat-earth nautical miles (the longitude
// difference the short way round, scaled at the aircraft's latitude).
geo::FlatOffset aircraftFrom(const pilot* f, double pointLat, double pointLon) {
    return geo::FlatOffsetWrapped(pointLat, pointLon, f->lat, f->lon, kNmPerDegree);
}

// Within welcome range of the arrival runway: of its slot's threshold, or of any runway end
// of the arrival airport (a pack may misplace the slot's end kilometres along the runway).
bool nearArrivalRunway(const pilot* f) {
    const geo::FlatOffset o = aircraftFrom(f, f->RunwayArrival.lat, f->RunwayArrival.lon);
    if (std::hypot(o.north, o.east) < kWelcomeRangeNm) return true;
    for (const Parser::runway& end : f->arrivalAirport.runways) {
        const geo::FlatOffset e = aircraftFrom(f, end.lat, end.lon);
        if (std::hypot(e.north, e.east) < kWelcomeRangeNm) return true;
    }
    return false;
}

// The arrival runway end with the lowest score at the position; -1 without runways.
int bestRunwayEnd(pilot* f, double lat, double lon, float heading) {
    int best = -1;
    double bestScore = 0.0;
    const int count = static_cast<int>(f->arrivalAirport.runways.size());
    for (int i = 0; i < count; ++i) {
        const double score = ScoreLandingRunwaySample(f, i, nullptr, nullptr, nullptr, nullptr, lat, lon, heading);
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

// How far the aircraft is off the centre line of arrival runway end i, in nm, when that end's
// paved strip holds it rolling toward its far end: within half the runway's width of its
// centre line, between its two ends, heading along it; -1 when it does not.
double offStripCentreNm(const pilot* f, std::size_t i) {
    const std::vector<Parser::runway>& ends = f->arrivalAirport.runways;
    const Parser::runway& r = ends[i];
    const std::size_t other = i ^ 1u;
    if (r.width <= 0.0f || other >= ends.size()) return -1.0;
    if (GetHeadingDifference(TrueHeadingOf(f), r.heading) > kRollAlongRunwayDeg) return -1.0;
    const geo::FlatOffset o = aircraftFrom(f, r.lat, r.lon);
    const geo::FlatOffset far = aircraftFrom(f, ends[other].lat, ends[other].lon);
    const double length = std::hypot(o.north - far.north, o.east - far.east);
    const double h = r.heading * kDegToRad;
    const double along = std::cos(h) * o.north + std::sin(h) * o.east;
    const double perp = std::fabs(geo::FlatSignedPerp(o, r.heading));
    if (along < 0.0 || along > length || perp > r.width / 2.0 / kMetresPerNm) return -1.0;
    return perp;
}

// The arrival runway end whose paved strip the aircraft is on, rolling toward its far end.
// The cleared end whenever its strip holds the aircraft: a field may list one strip twice
// under two names (Kotzebue's 08/26 and 09/27), the centre lines a few metres apart, and
// the wheels on it are on the runway cleared whichever line they are nearer. Otherwise the
// nearest centre line when strips overlap; -1 when on none. Close parallels, a couple of
// hundred metres apart, are told apart by this where a score is not.
int runwayEndUnderWheels(const pilot* f) {
    const int cleared = runwayEndNamed(f, f->RunwayArrival.name);
    if (cleared >= 0 && offStripCentreNm(f, static_cast<std::size_t>(cleared)) >= 0.0) return cleared;
    int found = -1;
    double foundPerp = 0.0;
    for (std::size_t i = 0; i < f->arrivalAirport.runways.size(); ++i) {
        const double perp = offStripCentreNm(f, i);
        if (perp < 0.0) continue;
        if (found < 0 || perp < foundPerp) {
            found = static_cast<int>(i);
            foundPerp = perp;
        }
    }
    return found;
}

// The touchdown roll: the runway the wheels first roll on after touching down, forgotten
// whenever the aircraft is in the air again (a touch-and-go, a bounce).
void followLandingRoll(pilot* f) {
    if (f->actualLandingRunwayDetected) return;
    if (f->onGround != 1) {
        f->landingRollRunwayEnd = -1;
        return;
    }
    if (f->landingRollRunwayEnd < 0) f->landingRollRunwayEnd = runwayEndUnderWheels(f);
}

void sampleLandingRunway(pilot* f) {
    if (f->actualLandingRunwayDetected || f->arrivalAirport.runways.empty()) return;
    if (!PeriodicStepDue(cachedElapsedTime, &f->landingRunwaySampleTime, kLandingSampleSeconds)) return;
    const int best = bestRunwayEnd(f, f->lat, f->lon, TrueHeadingOf(f));
    f->landingRunwaySamples[f->landingRunwaySampleNext] = best;
    f->landingRunwaySampleNext = (f->landingRunwaySampleNext + 1) % kLandingSamples;
    if (f->landingRunwaySampleCount < kLandingSamples) ++f->landingRunwaySampleCount;
}

void detectLandingRunway(pilot* f) {
    std::snprintf(f->clearedRunwayName, sizeof f->clearedRunwayName, "%s", f->RunwayArrival.name);
    f->actualLandingRunwayDetected = true;

    // The runway the roll was on, or the one under the wheels now, settles it; without
    // either (a runway without a width, the roll off any strip) the samples vote.
    int winner = f->landingRollRunwayEnd >= 0 ? f->landingRollRunwayEnd : runwayEndUnderWheels(f);
    const bool underWheels = winner >= 0;
    if (!underWheels)
        winner = f->landingRunwaySampleCount < kMinVotingSamples ? bestRunwayEnd(f, f->lat, f->lon, TrueHeadingOf(f))
                                                                 : votedRunwayEnd(f);
    if (winner < 0) {
        f->landedOnWrongRunway = false;
        return;
    }
    const int cleared = runwayEndNamed(f, f->RunwayArrival.name);
    if (!underWheels && cleared >= 0 && cleared != winner) {
        const double clearedScore =
            ScoreLandingRunwaySample(f, cleared, nullptr, nullptr, nullptr, nullptr, f->lat, f->lon, TrueHeadingOf(f));
        const double winnerScore =
            ScoreLandingRunwaySample(f, winner, nullptr, nullptr, nullptr, nullptr, f->lat, f->lon, TrueHeadingOf(f));
        if (clearedScore <= winnerScore + kClearedRunwayMargin) winner = cleared;
    }

    const Parser::runway& end = f->arrivalAirport.runways[static_cast<std::size_t>(winner)];
    if (std::strcmp(end.name, f->RunwayArrival.name) != 0) {
        f->landedOnWrongRunway = true;
        LogInfo("LandingRunway", "landed on %s, cleared for %s", end.name, f->RunwayArrival.name);
        const std::size_t chars = strnlen(end.name, kArrivalNameChars);  // the slot keeps 5 characters
        std::memcpy(f->RunwayArrival.name, end.name, chars);
        f->RunwayArrival.name[chars] = '\0';
        f->RunwayArrival.lat = end.lat;
        f->RunwayArrival.lon = end.lon;
        f->RunwayArrival.thresholdMeters = end.displacedThreshold;
        f->RunwayArrival.heading = end.heading;
    } else {
        f->landedOnWrongRunway = false;
    }
}

}  // namespace

double ScoreLandingRunwaySample(pilot* f, int end, double* dist, double* perp, double* along, double* hdgDiff,
                                double lat, double lon, float heading) {
    if (!f || end < 0 || end >= static_cast<int>(f->arrivalAirport.runways.size())) return 1e9;
    const Parser::runway& r = f->arrivalAirport.runways[static_cast<std::size_t>(end)];
    const geo::FlatOffset o = geo::FlatOffsetWrapped(r.lat, r.lon, lat, lon, kNmPerDegree);
    const double h = r.heading * kDegToRad;
    const double d = std::hypot(o.north, o.east);
    const double a = std::cos(h) * o.north + std::sin(h) * o.east;
    const double squared = d * d - a * a;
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

void LandingRunway_Watch(pilot* f) {
    if (!f || f->clearedToLand != 1) return;
    sampleLandingRunway(f);
    followLandingRoll(f);

    const bool landed = f->onGround == 1 && f->landedNotified;
    const bool arrivalSet = f->RunwayArrival.lat != 0.0f;
    if (!f->actualLandingRunwayDetected && landed && f->targetRunwayVacated == 0 && arrivalSet &&
        !f->arrivalAirport.runways.empty())
        detectLandingRunway(f);

    if (f->actualLandingRunwayDetected && landed && f->HandoffTorreComunicato &&
        f->targetAirportTowerInitialCallDone == 1 && !f->towerVacateMessageSent) {
        if (nearArrivalRunway(f)) {
            f->towerVacateMessageSent = true;
            Tower_RunwayVacated(f);
        }
    }

    if (landed && arrivalSet && f->targetRunwayVacated == 0) {
        // Past a hold-short line beside the runway, else a fuselage's length clear of its edge.
        if (ArrivalRunwayVacatedAt(f, f->lat, f->lon)) {
            f->targetRunwayVacated = 1;
            LogInfo("LandingRunway", "runway %s vacated", f->RunwayArrival.name);
            if (f->arrivalAirport.groundFrequency > 0.0) {
                f->handOffTo = "ground";
                f->nextFrequencyName = "GROUND";
                f->frequenzaObiettivoHandoffOnly = f->arrivalAirport.groundFrequency;
            } else if (f->isTaxiingApproved == 1 && f->flightPhase == FlightPhase::Arrival) {
                // Without ground the tower's taxi instruction was read back on the roll-out:
                // the way to the parking is laid from where the aircraft left the runway, on the
                // frame its searches, spread over the frames from here, end.
                if (!ArrivalTaxi_HoldAnswer(f, ArrivalGround_BuildRoute)) ArrivalGround_BuildRoute(f);
            }
        }
    }
}
