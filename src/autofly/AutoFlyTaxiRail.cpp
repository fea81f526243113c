#include "autofly/AutoFlyTaxiRail.h"

#include "autofly/AutoFlyAngles.h"
#include "autofly/AutoFlyLineup.h"
#include "autofly/AutoFlyProviderOperational.h"
#include "autofly/AutoFlyTaxiRailStep.h"
#include "base/AutoFlyLog.h"
#include "base/FlatEarth.h"
#include "base/Pilot.h"
#include "base/TickState.h"
#include "taxi/TaxiArrows.h"
#include "taxi/TaxiRoute.h"

#include "XPLMProcessing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
constexpr double kMetresPerDegree = 60.0 * 1852.0;

int railIndex = 0;
bool parkingReached = false;
// Where along the guide the aircraft was handed the rail (the projection's next point while
// the index was still 0; -1 none): the points before it were passed on joining, never
// followed, so the index moving over them toward the aircraft is no suspect jump.
int joinedAt = -1;

// The guide (point count and first point) the rail index belongs to.
struct GuideIdentity {
    long count = 0;
    double lat = 0.0, lon = 0.0;
};
GuideIdentity guideId;

// The rail points handed to the target builder: the guide's points, copied each step (the
// storage is kept, so a step allocates nothing once the guide has been seen).
std::vector<double> railPoints;

constexpr float kKnotsPerMs = 1.943844f;
// Farther from the guide than the rail target's capture radius, the aircraft first drives to it.
constexpr double kJoinGuideWithinM = 7.0;

// The last taxi skip, so the position-jump watcher can tell it from a teleport.
struct SkipRecord {
    float time = -1000.0f;
    double lat = 0.0, lon = 0.0;
    char source[16] = "UNKNOWN";
};
SkipRecord skipRecord;

struct EntryRail {
    int count = 0;
    double points[16] = {};
    char runway[8] = {};
    float time = -1000.0f;
};
EntryRail entryRail;

double flatMetres(double lat1, double lon1, double lat2, double lon2) {
    const double c = std::cos((lat1 + lat2) * 0.5 * kDegToRad);
    const double dLat = lat2 - lat1, dLon = (lon2 - lon1) * c;
    return std::sqrt(dLat * dLat + dLon * dLon) * kMetresPerDegree;
}

}  // namespace

bool AutoFlyProvider_ProjectOnTaxiGuide(AutoFlyGuideProjection* result, double lat, double lon) {
    AutoFlyGuideProjection r;
    r.lat = lat;
    r.lon = lon;
    const auto& g = taxiGuide;
    const int count = static_cast<int>(g.size());
    const double c = std::cos(lat * kDegToRad);
    if (count == 1) {
        r.found = true;
        r.lat = g[0].lat;
        r.lon = g[0].lon;
        const double dLat = g[0].lat - lat, dLon = (g[0].lon - lon) * c;
        r.distanceM = std::sqrt(dLat * dLat + dLon * dLon) * kMetresPerDegree;
    } else if (count >= 2) {
        double best = DBL_MAX;
        for (int j = 0; j + 1 < count; ++j) {
            const double dLat = g[j + 1].lat - g[j].lat, dLon = g[j + 1].lon - g[j].lon;
            const double len2 = dLat * dLat + c * c * dLon * dLon;
            if (len2 < 1e-18) continue;
            const double t = std::clamp(((lat - g[j].lat) * dLat + c * c * (lon - g[j].lon) * dLon) / len2, 0.0, 1.0);
            const double pLat = g[j].lat + t * dLat, pLon = g[j].lon + t * dLon;
            const double eLat = pLat - lat, eLon = (pLon - lon) * c;
            const double d2 = eLat * eLat + eLon * eLon;
            if (d2 < best) {  // strictly: the earlier segment wins a tie
                best = d2;
                r.found = true;
                r.segmentIndex = j;
                r.fraction = t;
                r.lat = pLat;
                r.lon = pLon;
            }
        }
        if (r.found) {
            r.nextIndex = std::clamp(r.segmentIndex + 1 + (r.fraction > 0.85 ? 1 : 0), 0, count - 1);
            r.distanceM = std::sqrt(best) * kMetresPerDegree;
        }
    }
    if (result) *result = r;
    return r.found;
}

void AutoFlyRail_ResetTaxiState(bool log) {
    railIndex = 0;
    joinedAt = -1;
    parkingReached = false;
    railPoints.clear();
    guideId = GuideIdentity{};
    if (log) Telemetry_Event("USER", "TAXI_RESET", "idx reset; guide rejoin armed for rebuilt graph path");
}

int AutoFlyProvider_TaxiRailIndex() { return railIndex; }

void AutoFlyRail_CaptureLineupEntryRail(const char* reason) {
    const pilot& p = pilotObj;
    if (p.RunwayDeparture.name[0] == '\0') return;
    const auto& g = taxiGuide;
    if (g.empty() && p.runwayCrossings.empty()) return;
    const int count = static_cast<int>(g.size());

    double base[16] = {};
    int baseCount = 0, start = 0;
    AutoFlyGuideProjection proj;
    if (count > 0) {
        AutoFlyProvider_ProjectOnTaxiGuide(&proj, p.lat, p.lon);
        start = proj.found && proj.distanceM <= 35.0 ? proj.nextIndex : railIndex;
        start = std::clamp(start, 0, count - 1);
        std::vector<double> pairs;
        pairs.reserve(static_cast<size_t>(count) * 2);
        for (const auto& pt : g) {
            pairs.push_back(pt.lat);
            pairs.push_back(pt.lon);
        }
        baseCount = AutoFly_BuildLineupEntryRail(p.lat, p.lon, pairs.data(), count, start, 0.35, 2.0, base);
    }

    // The take-off runway entry: the current crossing when it is one, else the nearest.
    const pilot::runwayCrossing* entry = nullptr;
    double entryDist = -1.0;
    const double rangeM = 0.45 * 1852.0;
    auto usable = [&](const pilot::runwayCrossing& c, double* d) {
        if (!c.isTakeoffRunwayEntry || (c.isectLat == 0.0 && c.isectLon == 0.0)) return false;
        *d = flatMetres(p.lat, p.lon, c.isectLat, c.isectLon);
        return *d <= rangeM;
    };
    const int ci = p.currentCrossingIndex;
    double d = 0.0;
    if (ci >= 0 && ci < static_cast<int>(p.runwayCrossings.size()) &&
        usable(p.runwayCrossings[static_cast<size_t>(ci)], &d)) {
        entry = &p.runwayCrossings[static_cast<size_t>(ci)];
        entryDist = d;
    } else {
        for (const auto& c : p.runwayCrossings) {
            if (usable(c, &d) && (!entry || d < entryDist)) {
                entry = &c;
                entryDist = d;
            }
        }
    }

    int stored = baseCount;
    if (!entry) {
        if (baseCount == 0) return;
    } else {
        int slot = -1;
        for (int k = 1; k <= 6 && k < baseCount; ++k) {
            if (flatMetres(base[2 * k], base[2 * k + 1], entry->isectLat, entry->isectLon) <= 2.0) {
                slot = k;
                break;
            }
        }
        if (slot < 0) slot = baseCount == 0 ? 0 : std::min(baseCount, 5);
        base[2 * slot] = entry->isectLat;
        base[2 * slot + 1] = entry->isectLon;
        stored = slot + 1;
    }
    std::memcpy(entryRail.points, base, sizeof base);
    entryRail.count = stored;
    std::memset(entryRail.runway, 0, sizeof entryRail.runway);
    const size_t nameLength = strnlen(p.RunwayDeparture.name, sizeof p.RunwayDeparture.name);
    std::memcpy(entryRail.runway, p.RunwayDeparture.name, std::min(nameLength, sizeof entryRail.runway - 1));
    entryRail.time = XPLMGetElapsedTime();
    Telemetry_Event("USER", "LINEUP_ENTRY_CAPTURE",
                    "count=%d base=%d startIdx=%d/%d rwy=%s reason=%s projValid=%d projDist=%.1fm taxiIdx=%d entry=%d "
                    "entryRwy=%s entryDist=%.1fm",
                    stored, baseCount, start, count > 0 ? count - 1 : -1, entryRail.runway,
                    reason && *reason ? reason : "-", proj.found ? 1 : 0, proj.found ? proj.distanceM : -1.0, railIndex,
                    entry ? 1 : 0, entry ? entry->name.c_str() : "-", entry ? entryDist : -1.0);
}

int AutoFlyProvider_LineupEntryRail(const char* departureRunway, float now, const double** points) {
    if (points) *points = nullptr;
    if (entryRail.count <= 0 || !departureRunway || std::strncmp(entryRail.runway, departureRunway, 7) != 0 ||
        !(now - entryRail.time < 600.0f))
        return 0;
    if (points) *points = entryRail.points;
    return std::min(entryRail.count, 7);
}

void AutoFlyProvider_DiscardLineupEntryRail() { entryRail = EntryRail{}; }

namespace {

// The guide changed under the rail (another count or first point): start again at its first
// point.
void rebaseOnGuideChange() {
    const auto& g = taxiGuide;
    const long count = static_cast<long>(g.size());
    if (count == guideId.count && std::fabs(g[0].lat - guideId.lat) <= 1e-7 &&
        std::fabs(g[0].lon - guideId.lon) <= 1e-7)
        return;
    if (railIndex != 0 || guideId.count != 0)
        Telemetry_Event("USER", "TAXI_REBUILD", "shared rail size %ld\u2192%ld, idx reset %d\u21920, first=(%.5f,%.5f)",
                        guideId.count, count, railIndex, g[0].lat, g[0].lon);
    railIndex = 0;
    joinedAt = -1;
    guideId.count = count;
    guideId.lat = g[0].lat;
    guideId.lon = g[0].lon;
    parkingReached = false;
}

// The guide's points as the target builder reads them. Copied every step: a guide rebuilt
// with the same count and first point (another route from the same place) must not leave
// the rail on the old one's points, and the copy costs no more than comparing would.
void copyRailPoints() {
    railPoints.resize(taxiGuide.size() * 2);
    for (size_t i = 0; i < taxiGuide.size(); ++i) {
        railPoints[2 * i] = taxiGuide[i].lat;
        railPoints[2 * i + 1] = taxiGuide[i].lon;
    }
}

// The first guide index at or after from where a runway crossing must still be held short
// of: neither cleared nor (with vacatedPasses) vacated; last when none.
int nextUnclearedCrossing(int from, int last, bool vacatedPasses) {
    int stop = last;
    for (const auto& c : pilotObj.runwayCrossings) {
        if (c.crossingCleared || (vacatedPasses && c.runwayVacated)) continue;
        if (c.guideIndex < 0 || c.guideIndex > last) continue;  // not placed on this guide
        if (c.guideIndex >= from && c.guideIndex < stop) stop = c.guideIndex;
    }
    return stop;
}

// Moves the rail index forward to where the aircraft really is, when it is close to the guide
// and not beyond the next crossing it must stop at. From index 0 as well once the aircraft is
// past the guide's first segment: one that meets its guide part-way (a parking beside the
// middle of its route) would otherwise be steered back towards the first point while
// following the rail forward. On the first segment the target builder passes the point.
// Joining from index 0 passes no point the aircraft has followed, so a long way in is no
// suspect jump: it waits, silently, until the aircraft is close enough to be trusted. So do
// the first points the target builder passes behind an aircraft handed the rail part-way
// along (off the runway by the exit's straight line, the guide's curve from the runway
// behind it): the index has followed nothing until it reaches where the aircraft joined.
void synchronise(const AutoFlyGuideProjection& proj, bool arrivalTaxi) {
    if (railIndex == 0 && proj.found && proj.distanceM <= kJoinGuideWithinM) joinedAt = proj.nextIndex;
    if (railIndex < 0 || (railIndex == 0 && proj.nextIndex <= 1)) return;
    if (!proj.found || !(proj.distanceM < 8.0) || proj.nextIndex <= railIndex) return;
    const int last = static_cast<int>(taxiGuide.size()) - 1;
    const int stop = nextUnclearedCrossing(railIndex, last, true);
    const bool trusted = proj.distanceM < 2.0 && stop >= proj.nextIndex;
    const int jump = proj.nextIndex - railIndex;
    if (!trusted && jump > (arrivalTaxi ? 4 : 8)) {
        if (railIndex == 0 || railIndex < joinedAt) return;
        Telemetry_Event("USER", "TAXI_RAIL_SYNC_REJECT",
                        "idx %d\u2192%d/%d jump=%d projSeg=%d t=%.2f dist=%.1fm cap=%d pos=(%.5f,%.5f)", railIndex,
                        proj.nextIndex, last, jump, proj.segmentIndex, proj.fraction, proj.distanceM, stop, proj.lat,
                        proj.lon);
        return;
    }
    Telemetry_Event("USER", "TAXI_RAIL_SYNC",
                    "idx %d\u2192%d/%d jump=%d projSeg=%d t=%.2f dist=%.1fm cap=%d trusted=%d pos=(%.5f,%.5f)",
                    railIndex, proj.nextIndex, last, jump, proj.segmentIndex, proj.fraction, proj.distanceM, stop,
                    trusted ? 1 : 0, proj.lat, proj.lon);
    railIndex = proj.nextIndex;
}

// Still on the runway landed on, faster than this (kt), the aircraft does not turn round
// toward a guide that leads back behind it: a turn begun at roll-out speed sweeps a circle
// wider than the runway. Turning round, it is held to walking pace (the integrator's floor
// in a turn is some 4 or 5 kt, below this).
constexpr float kTurnRoundAboveKt = 6.0f;
constexpr float kWalkingPaceKt = 2.0f;
// Meanwhile it rolls on straight ahead, toward a point this far along its heading (metres).
constexpr double kRollOnAheadM = 60.0;
// Led back along the runway, it steers to the centre line this far on (metres), until it is
// this near (metres, along the runway) where it joins the guide.
constexpr double kBackAheadM = 150.0;
constexpr double kJoinNearM = 30.0;
// Within this of the centre line (metres) the aircraft is on the runway or turning round
// on it (an airliner's tightest circle is some 40 to 60 m across).
constexpr double kOnRunwayM = 60.0;
// Rolling along the runway: within this of its centre line (metres).
constexpr double kAlignedOnRunwayM = 30.0;
// The guide leaves the runway this far (metres) or more behind the aircraft: it rolled past
// the last exit (an exit it only just ran past is left to the guide as it is).
constexpr double kLeavesBehindM = 100.0;
bool turnRoundLogged = false;
// Led back along the runway landed on, from the start of it until abeam the guide.
bool backTaxiing = false;

bool onLandingRunway() {
    const pilot& p = pilotObj;
    const bool on = p.clearedToLand == 1 && p.landedNotified && p.targetRunwayVacated == 0;
    if (!on) turnRoundLogged = backTaxiing = false;
    return on;
}

void logTurnRound(float off, float speedKt) {
    if (turnRoundLogged) return;
    turnRoundLogged = true;
    Telemetry_Event(
        "USER", "LANDING_TURN_ROUND",
        "guide leads back %.0f\u00b0 off the heading at %.0fkt: along rwy=%s, turning round at walking pace", off,
        speedKt, pilotObj.RunwayArrival.name);
}

// A point `ahead` metres along heading h (degrees) from (lat, lon).
void pointAlong(double lat, double lon, double h, double ahead, double* outLat, double* outLon) {
    *outLat = lat + ahead * std::cos(h * kDegToRad) / kMetresPerDegree;
    *outLon = lon + ahead * std::sin(h * kDegToRad) / (kMetresPerDegree * std::cos(lat * kDegToRad));
}

// Rolling fast with the target more than 90 degrees off the heading: on straight ahead,
// slowing to walking pace, without the rail (true when the target was changed so).
bool rollOnToSlow(AutoFlyTarget* target, float speedKt, float off) {
    if (!(speedKt > kTurnRoundAboveKt) || !(off > 90.0f)) return false;
    pointAlong(target->presentLat, target->presentLon, target->presentHeading, kRollOnAheadM, &target->targetLat,
               &target->targetLon);
    target->targetSpeedKt = kWalkingPaceKt;
    target->railPoints = nullptr;
    target->railPointCount = 0;
    logTurnRound(off, speedKt);
    return true;
}

float offHeading(const AutoFlyTarget& t) {
    if (flatMetres(t.presentLat, t.presentLon, t.targetLat, t.targetLon) < 1.0) return 0.0f;
    const float bearing = geo::FlatBearingF(t.presentLat, t.presentLon, t.targetLat, t.targetLon);
    return std::fabs(AutoFly_HeadingDiff(bearing - t.presentHeading));
}

// Along and across the runway landed on (metres from its threshold) of (lat, lon), and the
// runway's heading; false without one.
bool landingRunwayFrame(double lat, double lon, double* along, double* cross, float* heading) {
    const AutoFlyOperationalRunway rw = AutoFlyProvider_ArrivalRunway();
    if (rw.lat == 0.0 && rw.lon == 0.0) return false;
    const double h = rw.heading * kDegToRad;
    const double n = (lat - rw.lat) * kMetresPerDegree;
    const double e = (lon - rw.lon) * kMetresPerDegree * std::cos(rw.lat * kDegToRad);
    *along = n * std::cos(h) + e * std::sin(h);
    *cross = e * std::cos(h) - n * std::sin(h);
    *heading = rw.heading;
    return true;
}

// True when the aircraft, at along a metres down the runway landed on, within kAlignedOnRunwayM
// of its centre line and heading along it (within 30 degrees), has the guide leave the
// runway kLeavesBehindM or more behind it: where the guide first lies more than
// kAlignedOnRunwayM off the centre line.
bool guideLeavesRunwayBehind(const AutoFlyTarget& t, double a, double x, float heading) {
    if (!(std::fabs(x) <= kAlignedOnRunwayM) || !(std::fabs(AutoFly_HeadingDiff(t.presentHeading - heading)) < 30.0f))
        return false;
    for (const auto& g : taxiGuide) {
        double ga, gx;
        float gh;
        landingRunwayFrame(g.lat, g.lon, &ga, &gx, &gh);
        if (std::fabs(gx) > kAlignedOnRunwayM) return ga < a - kLeavesBehindM;
    }
    return false;
}

// An aircraft that rolled past the runway's last exit is led back along the runway to the
// exit behind it; the guide begins there, where it leaves the runway, and the way to it is
// the runway, not the straight line over the grass to the guide's nearest point. Still on
// the runway landed on, with the guide leaving it behind, the aircraft rolls on, slowing to
// walking pace, turns round, and taxis back along the centre line until it is within
// kJoinNearM (along the runway) of where it joins the guide (true when the target was set
// so).
bool backAlongLandingRunway(AutoFlyTarget* target, float speedKt, double joinLat, double joinLon) {
    if (!onLandingRunway()) return false;
    double a, x, ja, jx;
    float heading;
    if (!landingRunwayFrame(target->presentLat, target->presentLon, &a, &x, &heading)) return false;
    landingRunwayFrame(joinLat, joinLon, &ja, &jx, &heading);
    if (!backTaxiing) backTaxiing = guideLeavesRunwayBehind(*target, a, x, heading);
    if (backTaxiing && (!(std::fabs(x) <= kOnRunwayM) || !(ja < a - kJoinNearM))) backTaxiing = false;
    if (!backTaxiing) return false;
    const AutoFlyOperationalRunway rw = AutoFlyProvider_ArrivalRunway();
    pointAlong(rw.lat, rw.lon, heading, std::max(ja, a - kBackAheadM), &target->targetLat, &target->targetLon);
    target->railPoints = nullptr;
    target->railPointCount = 0;
    const float off = offHeading(*target);
    if (rollOnToSlow(target, speedKt, off)) return true;
    // Turning round at walking pace; turned, at the taxi speed.
    target->targetSpeedKt = off > 45.0f ? kWalkingPaceKt : 0.0f;
    if (off > 45.0f) logTurnRound(off, speedKt);
    return true;
}

// On a rail that leaves the runway landed on behind an aircraft still rolling along it: it
// rolls on to slow down first.
bool rollOnAlongLandingRunway(AutoFlyTarget* target, float speedKt) {
    if (!onLandingRunway()) return false;
    double a, x;
    float heading;
    if (!landingRunwayFrame(target->presentLat, target->presentLon, &a, &x, &heading)) return false;
    if (!guideLeavesRunwayBehind(*target, a, x, heading)) return false;
    return rollOnToSlow(target, speedKt, offHeading(*target));
}

}  // namespace

bool AutoFlyProvider_TaxiRailStep(AutoFlyTarget* target, const AutoFlyLifecycleGuidanceChoice& choice,
                                  bool arrivalTaxi) {
    if (!target || taxiGuide.empty()) return false;
    rebaseOnGuideChange();
    copyRailPoints();

    const double lat = target->presentLat, lon = target->presentLon;
    AutoFlyGuideProjection proj;
    AutoFlyProvider_ProjectOnTaxiGuide(&proj, lat, lon);
    synchronise(proj, arrivalTaxi);

    const int count = static_cast<int>(taxiGuide.size());
    const int last = count - 1;
    const float speedKt = pilotObj.speed * kKnotsPerMs;
    AutoFlyLifecycleTargetInputs in;
    AutoFlyLifecycleTargetInputs_Begin(
        &in, choice,
        AutoFlyOperationalPose_Make(lat, lon, target->presentAltFt, target->presentHeading, speedKt, true));
    in.hasTaxiRail = true;
    in.rail = AutoFlyTaxiRailInputs_MakeStandard(railPoints.data(), count, railIndex, proj.found ? proj.lat : lat,
                                                 proj.found ? proj.lon : lon, target->presentHeading, speedKt,
                                                 taxiGuide[static_cast<size_t>(last)].lat,
                                                 taxiGuide[static_cast<size_t>(last)].lon, choice.taxiIn);
    // Not on the guide yet (the stand or the runway exit lies off it): drive to its nearest
    // point first, and follow the rail from there. Handed the rail from afar, the integrator
    // would follow it from the nearest point while the target pulled toward the first one.
    if (railIndex == 0 && proj.found && proj.distanceM > kJoinGuideWithinM) {
        in.hasTaxiRail = false;
        in.hasPoint = true;
        in.pointLat = proj.lat;
        in.pointLon = proj.lon;
        if (!AutoFlyLifecycle_BuildGuidanceTarget(in, target, nullptr)) return false;
        backAlongLandingRunway(target, speedKt, proj.lat, proj.lon);
        return true;
    }
    AutoFlyOperationalTargetResult result;
    if (!AutoFlyLifecycle_BuildGuidanceTarget(in, target, &result)) return false;
    // On the rail from the runway landed on, back behind the aircraft: the rail index stays
    // where it is while the aircraft rolls on to turn round.
    if (rollOnAlongLandingRunway(target, speedKt)) return true;

    const int before = railIndex;
    railIndex = result.rail.railIndex;
    if (railIndex != before)
        Telemetry_Event("USER", "TAXI_ADVANCE", "shared idx %d\u2192%d/%d next=(%.5f,%.5f) rail=%d guideDist=%.1fm",
                        before, railIndex, last, target->targetLat, target->targetLon, result.rail.railAttached ? 1 : 0,
                        result.rail.distanceToRailM);

    // The parking is reached once the aircraft holds within the end radius of the last point
    // (the rail index reaches the last point a whole segment before that).
    if (choice.taxiIn && result.rail.holdingAtEnd) {
        if (!parkingReached) {
            const std::string& parking = pilotObj.finalParkingName;
            Telemetry_Event("USER", "PARKING_REACHED", "hold at parking=%s dist=%.1fm idx=%d/%d",
                            parking.empty() ? "-" : parking.c_str(), result.rail.distanceToEndM, railIndex, last);
            Telemetry_Event("USER", "TAXI_GUIDE_CLEAR", "parking reached; clearing taxi guide size=%d", count);
        }
        parkingReached = true;
        taxiGuide.clear();
        TaxiArrows_Cleanup();
        railIndex = 0;
        railPoints.clear();
        guideId = GuideIdentity{};
        AutoFlyLifecycleGuidanceChoice hold;
        hold.mode = AutoFlyLifecycleGuidanceMode::HOLD;
        AutoFlyLifecycleTargetInputs_Begin(
            &in, hold, AutoFlyOperationalPose_Make(lat, lon, target->presentAltFt, target->presentHeading, 0.0f, true));
        AutoFlyLifecycle_BuildGuidanceTarget(in, target, nullptr);
    }
    return true;
}

bool AutoFlyProvider_TaxiParkingReached() { return parkingReached; }

void AutoFlyProvider_TaxiInEndsHere(const char* why, const char* parking) {
    if (parkingReached) return;
    const pilot& p = pilotObj;
    Telemetry_Event("USER", "PARKING_REACHED",
                    "hold at parking=%s dist=0.0m idx=0/0 (%s at %s: stopped clear of rwy=%s)",
                    parking != nullptr && parking[0] != '\0' ? parking : "-", why, p.arrICAO.c_str(),
                    p.RunwayArrival.name);
    parkingReached = true;
}

// ---- the taxi skip -----------------------------------------------------------------------

namespace {

// Flat distance in nautical miles, the longitude scaled at the first point's latitude.
double flatNm(double lat1, double lon1, double lat2, double lon2) {
    return geo::FlatDistanceNm(lat1, lon1, lat2, lon2, lat1);
}

// Bearing from (lat1, lon1) to (lat2, lon2) in degrees 0 .. 360; false when the points meet.
bool bearing(double lat1, double lon1, double lat2, double lon2, float* out) {
    if (std::fabs(lat2 - lat1) < 1e-9 && std::fabs(lon2 - lon1) < 1e-9) return false;
    *out = geo::FlatBearingF(lat1, lon1, lat2, lon2);
    return true;
}

}  // namespace

bool AutoFlyProvider_SkipTaxiAhead(double distanceNm, const char* source, double* newLat, double* newLon,
                                   float* newHeading, int* oldIndex, int* newIndex, int* guideCount,
                                   double* advancedNm) {
    const char* label = source && *source ? source : "UNKNOWN";
    pilot& p = pilotObj;
    const auto& g = taxiGuide;
    const int count = static_cast<int>(g.size());
    if (!(distanceNm > 0.0) || simulatorPause || p.onGround != 1 || count < 2 || p.isOnHoldingPoint == 1) return false;
    if (p.flightPhase <= FlightPhase::Approach && (p.clearedToTakeOff == 1 || p.isTaxiingApproved != 1)) return false;

    const int ci = p.currentCrossingIndex;
    if (ci >= 0 && ci < static_cast<int>(p.runwayCrossings.size())) {
        const auto& c = p.runwayCrossings[static_cast<size_t>(ci)];
        if (c.holdShortReached && !c.runwayVacated) {
            Telemetry_Warn("USER", "TAXI_SKIP_BLOCKED",
                           "source=%s reason=active-crossing ci=%d rwy=%s hs=%d clr=%d ent=%d vac=%d vacR=%d "
                           "pos=(%.5f,%.5f) idx=%d guide=%d",
                           label, ci, c.name.c_str(), c.holdShortReached ? 1 : 0, c.crossingCleared ? 1 : 0,
                           c.enteredRunway ? 1 : 0, c.runwayVacated ? 1 : 0, c.vacatedReported ? 1 : 0, p.lat, p.lon,
                           railIndex, count);
            return false;
        }
    }

    AutoFlyGuideProjection proj;
    if (!AutoFlyProvider_ProjectOnTaxiGuide(&proj, p.lat, p.lon)) return false;
    const int last = count - 1;
    const int e = std::max(proj.nextIndex, railIndex);
    const int searchFrom = std::max(e - 1, 0);
    int stop = last;
    for (const auto& c : p.runwayCrossings) {
        if (c.crossingCleared || c.guideIndex < searchFrom || c.guideIndex >= last) continue;
        stop = std::min(stop, c.guideIndex);
    }
    if (stop <= 0 || stop < std::max(e, 1)) return false;

    // Walk along the guide from the projected point, never past the stop.
    double curLat = proj.lat, curLon = proj.lon;
    double remaining = distanceNm, advanced = 0.0;
    int i = std::max(e, 1);
    double segLat = curLat, segLon = curLon;  // the start of the last walked segment
    double posLat = curLat, posLon = curLon;
    for (;;) {
        const auto& pt = g[static_cast<size_t>(i)];
        const double len = flatNm(curLat, curLon, pt.lat, pt.lon);
        segLat = curLat;
        segLon = curLon;
        if (i == stop || remaining <= len) {
            if (i != stop && len > 1e-6) {
                const double f = remaining / len;
                posLat = curLat + (pt.lat - curLat) * f;
                posLon = curLon + (pt.lon - curLon) * f;
                advanced += remaining;
            } else {
                posLat = pt.lat;
                posLon = pt.lon;
                advanced += len;
            }
            break;
        }
        remaining -= len;
        advanced += len;
        curLat = pt.lat;
        curLon = pt.lon;
        ++i;
    }

    float heading = AutoFlyProvider_TrueHeading();  // the caller places with a true heading
    const auto& end = g[static_cast<size_t>(i)];
    if (flatNm(segLat, segLon, posLat, posLon) < 1e-4 && i < last) {
        const auto& next = g[static_cast<size_t>(i + 1)];
        bearing(posLat, posLon, next.lat, next.lon, &heading);
    } else {
        bearing(segLat, segLon, end.lat, end.lon, &heading);
    }

    const int before = railIndex;
    railIndex = i;
    joinedAt = -1;
    if (newLat) *newLat = posLat;
    if (newLon) *newLon = posLon;
    if (newHeading) *newHeading = heading;
    if (oldIndex) *oldIndex = before;
    if (newIndex) *newIndex = i;
    if (guideCount) *guideCount = count;
    if (advancedNm) *advancedNm = advanced;
    Telemetry_Event("USER", "TAXI_SKIP_AHEAD",
                    "source=%s idx %d\u2192%d/%d advance=%.3fnm cap=%d cur=(%.5f,%.5f) pos=(%.5f,%.5f) alt=%.0fft "
                    "hdg=%.0f ci=%d",
                    label, before, i, last, advanced, stop, p.lat, p.lon, posLat, posLon, p.alt, heading, ci);
    skipRecord.time = XPLMGetElapsedTime();
    skipRecord.lat = posLat;
    skipRecord.lon = posLon;
    std::snprintf(skipRecord.source, sizeof skipRecord.source, "%s", label);
    return true;
}

bool AutoFlyRail_ConsumeRecentTaxiSkipReposition(double lat, double lon, float maxAgeS, double maxDistM,
                                                 const char** source) {
    if (source) *source = "";
    const SkipRecord skip = skipRecord;
    skipRecord.time = -1000.0f;  // a skip explains one jump at most
    if (skip.time <= -1000.0f || XPLMGetElapsedTime() - skip.time > maxAgeS) return false;
    const double dN = (lat - skip.lat) * kMetresPerDegree;
    const double dE = (lon - skip.lon) * kMetresPerDegree * std::cos(lat * kDegToRad);
    if (!(std::sqrt(dN * dN + dE * dE) <= maxDistM)) return false;
    if (source) {
        static char lastSource[16];
        std::memcpy(lastSource, skip.source, sizeof lastSource);
        *source = lastSource;
    }
    return true;
}
