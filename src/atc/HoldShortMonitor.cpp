// The hold-short monitor of the current runway crossing and the runway the aircraft stands on.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "atc/RunwayCrossingExchange.h"
#include "atc/UnauthorizedMoveExchanges.h"
#include "base/DataRefs.h"
#include "base/FixedText.h"
#include "base/FlatEarth.h"
#include "base/GeoConstants.h"
#include "base/TickState.h"
#include "radio/ATCPipeline.h"
#include "radio/PlayOut.h"
#include "taxi/TaxiPath.h"
#include "taxi/TaxiRecords.h"
#include "taxi/TaxiRoute.h"

namespace {

constexpr int kUnauthorizedCrossingId = 889;
constexpr double kNoDistance = 999.0;

// The aircraft stands on a runway when it stands on its pavement: within half the runway's
// width of the centre line, a few metres more for where its reference point sits, and between
// the runway's ends give or take as much again as the wide band. A stand beside the runway or
// past its end is not on it. A runway whose width the file leaves out keeps the wide band
// (0.027 nm either side), and one whose ends coincide the fixed stretch along it.
constexpr double kOnRunwayBandNm = 0.027;
constexpr double kPastEdgeNm = 3.0 / 1852.0;
constexpr double kPastEndNm = 0.027;
constexpr double kFixedBeforeNm = 0.27, kFixedBeyondNm = 3.24;

bool AtOrigin(double lat, double lon) { return lat == 0.0 && lon == 0.0; }

// Whether two crossings name the same runway ("18" and "36" alike).
bool SameRunway(const std::string& a, const std::string& b) {
    using VK::TaxiPath::detail::SameRunwayDesignator;
    return SameRunwayDesignator(a.c_str(), b.c_str()) ||
           SameRunwayDesignator(VK::TaxiPath::detail::ReciprocalRunwayDesignator(a.c_str()).c_str(), b.c_str());
}

// A crossing's stop the aircraft rolled on past while the radio was busy (ground's
// instruction and its readback playing), stopping before the runway: it holds short there.
// It stands stopped (2 m/s at most, the speed an uncleared entry is called above) within the
// reach the crossing is asked for from (30 m past the stop along the lights), within a
// taxiway's half width of them, on the stop's side of the runway and off its pavement (half
// its width and the few metres for the reference point; the wide band without a width). One
// still rolling is left to the uncleared entry's call as before. The take-off runway's entry
// is held short of the same way: its bar is the holding point, which may lie too far from the
// threshold for the holding point's radius to find an aircraft stopped past it.
constexpr double kRolledPastReachNm = 30.0 / 1852.0;
constexpr double kNearTheLightsNm = 10.0 / 1852.0;
constexpr float kStoppedMps = 2.0f;
constexpr double kSameEndDeg = 1e-4;

bool RolledPastTheStopShortOfTheRunway(const pilot* f, const pilot::runwayCrossing& c) {
    if (f->speed > kStoppedMps) return false;
    const int count = static_cast<int>(taxiGuide.size());
    if (c.guideIndex < 0 || c.guideIndex + 1 >= count) return false;
    const auto perpOf = [&](double lat, double lon) {
        return geo::FlatSignedPerp(geo::FlatOffsetWrapped(c.centerLat, c.centerLon, lat, lon, geo::kNmPerDegree),
                                   c.runwayHeading);
    };
    const pilot::linePoint& stop = taxiGuide[static_cast<std::size_t>(c.guideIndex)];
    const double stopSide = perpOf(stop.lat, stop.lon);
    // The crossing's runway is the end it was found on (its centre-line point is that end's
    // threshold): the departure airport's, or the arrival's on the way in.
    double halfWidth = kOnRunwayBandNm;
    for (const Parser* airport : {&f->departureAirport, &f->arrivalAirport})
        for (const auto& end : airport->runways)
            if (c.name == end.name && std::fabs(end.lat - c.centerLat) < kSameEndDeg &&
                std::fabs(end.lon - c.centerLon) < kSameEndDeg && std::isfinite(end.width) && end.width > 0.0f)
                halfWidth = 0.5 * end.width / 1852.0 + kPastEdgeNm;
    const double side = perpOf(f->lat, f->lon);
    if (side * stopSide <= 0.0 || std::fabs(side) <= halfWidth) return false;

    // The nearest point of the lights' first stretch past the stop: past it (not the stop
    // itself, nearest to an aircraft still behind it), within the reach, near the aircraft.
    const double cosLat = geo::CosDeg(stop.lat);
    double walked = 0.0, nearest = kNoDistance, nearestAlong = 0.0;
    for (int g = c.guideIndex; g + 1 < count && walked < kRolledPastReachNm; ++g) {
        const pilot::linePoint& a = taxiGuide[static_cast<std::size_t>(g)];
        const pilot::linePoint& b = taxiGuide[static_cast<std::size_t>(g) + 1];
        const geo::FlatOffset ab = geo::FlatOffsetScaled(a.lat, a.lon, b.lat, b.lon, cosLat, geo::kNmPerDegree);
        const geo::FlatOffset ap = geo::FlatOffsetScaled(a.lat, a.lon, f->lat, f->lon, cosLat, geo::kNmPerDegree);
        const double len = geo::FlatLength(ab);
        if (!(len > 0.0)) continue;
        const double along = std::clamp((ap.north * ab.north + ap.east * ab.east) / len, 0.0, len);
        const double off = std::hypot(ap.north - ab.north * along / len, ap.east - ab.east * along / len);
        if (off < nearest) {
            nearest = off;
            nearestAlong = walked + along;
        }
        walked += len;
    }
    return nearest <= kNearTheLightsNm && nearestAlong > 0.0 && nearestAlong <= kRolledPastReachNm;
}

// The crossing at index k of the list, met without a clearance: the aircraft is told to hold
// short of it and of every other runway held short of at its bar.
void SendUnauthorizedCrossing(pilot* f, int k) {
    const pilot::runwayCrossing& c = f->runwayCrossings[static_cast<std::size_t>(k)];
    const std::string runways = RunwayCrossing_SharedBarRunways(f, k, "* and runway *");
    f->isRadioBusy = 1;
    radioBusySince = cachedElapsedTime;
    messaggio m = kEmptyMessage;
    m.id = kUnauthorizedCrossingId;
    FormatMessageText(m, "%s, you were not authorized to cross runway *%s*. Hold short runway *%s*.", f->nomeVolo,
                      c.name.c_str(), runways.c_str());
    char readback[512];
    std::snprintf(readback, sizeof readback, "Hold short runway *%s*, %s.", runways.c_str(), f->nomeVolo);
    CopyText(m.response, readback);
    SetFrequencyFilter(m.frequencyFilter, FrequencyFilterType::GROUND);
    m.busy = 4;
    m.speak = 1;
    m.confirm = true;
    m.onProcessed = Ground_UnauthorizedCrossingReadBack;
    m.onSayAgain = nullptr;
    pipeline.dispatch(f, m, "CheckIsOnHoldShortRunway");
}

}  // namespace

void CheckIsOnHoldShortRunway(pilot* f) {
    if (f == nullptr || simulatorPause || f->runwayCrossings.empty()) return;
    auto& list = f->runwayCrossings;
    const int count = static_cast<int>(list.size());
    if (f->currentCrossingIndex < 0 || f->currentCrossingIndex >= count || f->taxiPoints.empty()) return;
    int k = f->currentCrossingIndex;
    while (k < count && list[k].crossingCleared) ++k;
    if (k >= count) return;
    pilot::runwayCrossing& c = list[k];

    const int guideCount = static_cast<int>(taxiGuide.size());
    const bool guideValid = c.guideIndex >= 0 && c.guideIndex < guideCount;
    double stopLat, stopLon;
    if (guideValid) {
        stopLat = taxiGuide[c.guideIndex].lat;
        stopLon = taxiGuide[c.guideIndex].lon;
    } else {
        stopLat = c.holdShortLat;
        stopLon = c.holdShortLon;
    }
    if (AtOrigin(stopLat, stopLon)) {
        stopLat = c.centerLat;
        stopLon = c.centerLon;
    }
    c.distHoldShort = TaxiDistanceNm(f->lat, f->lon, stopLat, stopLon);

    double minDist = kNoDistance;
    const bool guidePointSet = guideValid && !AtOrigin(taxiGuide[c.guideIndex].lat, taxiGuide[c.guideIndex].lon);
    if (guidePointSet)
        minDist =
            std::min(minDist, TaxiDistanceNm(f->lat, f->lon, taxiGuide[c.guideIndex].lat, taxiGuide[c.guideIndex].lon));
    if (c.routeIndex >= 0 && c.routeIndex < static_cast<int>(f->taxiPoints.size())) {
        const auto& p = f->taxiPoints[c.routeIndex];
        if (!AtOrigin(p.lat, p.lon)) minDist = std::min(minDist, TaxiDistanceNm(f->lat, f->lon, p.lat, p.lon));
    }
    if (!AtOrigin(c.holdShortLat, c.holdShortLon)) {
        const bool barOnGuide =
            !guidePointSet || TaxiDistanceNm(taxiGuide[c.guideIndex].lat, taxiGuide[c.guideIndex].lon, c.holdShortLat,
                                             c.holdShortLon) <= 0.02;
        if (barOnGuide) minDist = std::min(minDist, TaxiDistanceNm(f->lat, f->lon, c.holdShortLat, c.holdShortLon));
    }
    const double distIsect = TaxiDistanceNm(f->lat, f->lon, c.isectLat, c.isectLon);

    if (c.holdShortReached) return;
    // After a reset the taxi approval is lost; an IFR-cleared aircraft already rolling along
    // its guide has it back.
    if (f->isTaxiingApproved == 0) {
        if (!(f->isIFRCleared == 1 && guideCount >= 4 && f->speed > 2.0f && f->onGround == 1)) return;
        f->isTaxiingApproved = 1;
    }
    if (f->isRadioBusy == 1) return;

    const bool readyEntry = TaxiPathfinding_TakeoffRunwayEntryNeedsClearance(f, c);
    const double approach = readyEntry ? 0.045 : 0.0105;
    const double close = readyEntry ? 0.015 : 0.0035;
    if (!c.approachConf) {
        if (f->currentCrossingIndex == 0 && !f->HandoffTorreComunicato) {
            // An aircraft that starts at the first bar has to move away before it can stop there.
            if (c.distHoldShort > approach) c.approachConf = true;
            return;
        }
        c.approachConf = true;
    }
    const bool isClose =
        c.distHoldShort < close || minDist < close || (guideValid && RolledPastTheStopShortOfTheRunway(f, c));
    if (isClose && !c.holdShortReached) {
        c.holdShortReached = true;
        if (c.isTakeoffRunwayEntry && !readyEntry && !c.trafficHold) {
            f->isPBApproved = 1;
            f->isTaxiingApproved = 1;
            f->isOnHoldingPoint = 1;
        }
    }
    // A route may cross a runway, turn back clear of it on the far side and cross it again
    // (two lines that meet in a V beside it): the later meeting's intersection can lie near
    // the way over the earlier one. Until the earlier crossing is vacated the aircraft is
    // still on that runway under its clearance, not entering it again without one.
    bool onEarlierClearance = false;
    for (int j = f->currentCrossingIndex; j < k && !onEarlierClearance; ++j)
        onEarlierClearance = list[j].crossingCleared && !list[j].runwayVacated && SameRunway(list[j].name, c.name);
    if (distIsect < 0.016 && !c.crossingCleared && !c.holdShortReached && f->speed > 2.0f && !onEarlierClearance) {
        c.holdShortReached = true;
        SendUnauthorizedCrossing(f, k);
    }
}

namespace {

// How far the aircraft's heading turns from runway pair i's nearer direction (0 to 90
// degrees) when it stands on that runway's pavement; a negative number when it does not.
double TurnFromRunwayStoodOn(const std::vector<Parser::runway>& ends, std::size_t i, double lat, double lon,
                             float heading) {
    const auto& e = ends[i];
    const double cosLat = geo::CosDeg(lat);
    const double h = e.heading * geo::kDegToRad;
    const auto alongFromEnd = [&](double pLat, double pLon) {
        return ((pLat - e.lat) * std::cos(h) + (pLon - e.lon) * cosLat * std::sin(h)) * 60.0;
    };
    const double dn = lat - e.lat, de = (lon - e.lon) * cosLat;
    const double perp = (dn * std::sin(h) - de * std::cos(h)) * 60.0;
    const double along = alongFromEnd(lat, lon);
    const double halfWidth =
        std::isfinite(e.width) && e.width > 0.0f ? 0.5 * e.width / 1852.0 + kPastEdgeNm : kOnRunwayBandNm;
    const double length = alongFromEnd(ends[i + 1].lat, ends[i + 1].lon);
    const double before = length > 0.0 ? kPastEndNm : kFixedBeforeNm;
    const double beyond = length > 0.0 ? length + kPastEndNm : kFixedBeyondNm;
    if (std::fabs(perp) > halfWidth || along < -before || along > beyond) return -1.0;
    const double diff = std::fabs(std::remainder(heading - e.heading, 180.0));
    return std::isfinite(diff) ? diff : 90.0;
}

}  // namespace

AircraftOnRunway DetectAircraftOnRunway(pilot* f) {
    AircraftOnRunway result;
    if (f == nullptr) return result;
    const auto& ends = f->departureAirport.runways;
    if (ends.size() < 2) return result;
    const float heading = DataRefs_ReadFloat(acfHeadingRef, f->heading);
    // Where runways cross, the aircraft stands on each: it is on the one it is lined up
    // along (the first listed when it points along none better).
    std::size_t best = ends.size();
    double bestTurn = 0.0;
    for (std::size_t i = 0; i + 1 < ends.size(); i += 2) {
        const double turn = TurnFromRunwayStoodOn(ends, i, f->lat, f->lon, heading);
        if (turn < 0.0 || (best < ends.size() && !(turn < bestTurn))) continue;
        best = i;
        bestTurn = turn;
    }
    if (best == ends.size()) return result;
    double diff = std::fmod(heading - ends[best].heading, 360.0);
    if (diff > 180.0) diff -= 360.0;
    if (diff < -180.0) diff += 360.0;
    result.found = true;
    result.endIndex = static_cast<int>(std::fabs(diff) <= 90.0 ? best : best + 1);
    CopyText(result.designator, 5, ends[result.endIndex].name);
    return result;
}

bool AircraftOnDepartureRunway(pilot* f) {
    if (f == nullptr) return false;
    const char* departure = f->RunwayDeparture.name;
    if (departure[0] == '\0') return DetectAircraftOnRunway(f).found;
    // The departure runway itself is looked at: where another runway crosses it, the aircraft
    // stands on both.
    const auto& ends = f->departureAirport.runways;
    const float heading = DataRefs_ReadFloat(acfHeadingRef, f->heading);
    for (std::size_t i = 0; i + 1 < ends.size(); i += 2)
        if ((std::strcmp(ends[i].name, departure) == 0 || std::strcmp(ends[i + 1].name, departure) == 0) &&
            TurnFromRunwayStoodOn(ends, i, f->lat, f->lon, heading) >= 0.0)
            return true;
    return false;
}
