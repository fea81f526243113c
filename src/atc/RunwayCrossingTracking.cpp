#include "atc/RunwayCrossingTracking.h"

#include <cmath>

#include "atc/DialogReconciler.h"
#include "base/FlatEarth.h"
#include "base/GeoConstants.h"
#include "base/Log.h"
#include "base/PeriodicStep.h"
#include "base/Pilot.h"
#include "base/TickState.h"
#include "taxi/TaxiRoute.h"

namespace {

using geo::kNmPerDegree;

constexpr float kHoldShortMonitorSeconds = 0.2f;
constexpr float kMaxTrackingSpeedMps = 100.0f;
constexpr double kCentreLineNm = 0.012;        // touching the centre line
constexpr double kIntersectionNm = 0.025;      // on the runway at the crossing point
constexpr double kCrossingVacatedNm = kRunwayCrossingVacatedNm;  // clear of the runway on the far side
constexpr double kEntryTurnVacatedNm = 0.018;  // a take-off entry that turned on the runway
constexpr double kInLineNm = 0.003;            // a point on the centre line extended
constexpr double kMeetingReachNm = 0.006;      // at the route's meeting with the runway

float lastHoldShortCheck = 0.0f;

// The aircraft's offset from a point, in flat-earth nautical miles (the longitude
// difference the short way round, scaled at the aircraft's latitude).
geo::FlatOffset aircraftFrom(const pilot* f, double pointLat, double pointLon) {
    return geo::FlatOffsetWrapped(pointLat, pointLon, f->lat, f->lon, kNmPerDegree);
}

int sideOf(double perp) { return perp < 0.0 ? -1 : 1; }

// Whether the route, after meeting the crossing's runway, leaves it again on the side it came
// from (it turns on the runway's edge, or runs along it and turns off, rather than crossing
// it): the first route point after the meeting that lies clear of the runway is on the side
// of the point the meeting's segment starts from.
bool RouteLeavesOnItsOwnSide(const pilot* f, const pilot::runwayCrossing& c) {
    const auto& pts = f->taxiPoints;
    const int from = c.routeIndex;
    if (from < 0 || from >= static_cast<int>(pts.size())) return false;
    const auto perpOf = [&](const pilot::linePoint& p) {
        return geo::FlatSignedPerp(geo::FlatOffsetWrapped(c.centerLat, c.centerLon, p.lat, p.lon, kNmPerDegree),
                                   c.runwayHeading);
    };
    const double before = perpOf(pts[from]);
    // A route that came onto the runway over its end, in line with its centre line, came from
    // neither side: off the runway to either side it has left it.
    if (std::fabs(before) <= kInLineNm) return true;
    for (std::size_t j = static_cast<std::size_t>(from) + 1; j < pts.size(); ++j) {
        const double side = perpOf(pts[j]);
        if (std::fabs(side) > kCrossingVacatedNm) return side * before > 0.0;
    }
    return false;
}

void trackCrossing(pilot* f, pilot::runwayCrossing& c) {
    const geo::FlatOffset centre = aircraftFrom(f, c.centerLat, c.centerLon);
    const double perp = geo::FlatSignedPerp(centre, c.runwayHeading);
    const geo::FlatOffset toIntersection = aircraftFrom(f, c.isectLat, c.isectLon);
    const double dist = std::hypot(toIntersection.north, toIntersection.east);
    const bool clearedEntry = c.crossingCleared && c.isTakeoffRunwayEntry;
    // A cleared crossing whose route turns back off the runway to the side it came from (it
    // turns on the runway, or runs along it and turns off) is vacated there, as a take-off
    // entry that turned on the runway is.
    const bool clearedTurnBack = c.crossingCleared && !c.isTakeoffRunwayEntry &&
                                 RouteLeavesOnItsOwnSide(f, c);
    // A route that turns back over a wide runway's pavement beside its centre line (a corner
    // laid on the runway's edge) meets the runway off the centre line: the aircraft that
    // comes round within reach of the meeting has been on the runway there, and is off it
    // once clear of the runway beyond that reach.
    const bool atMeeting = clearedTurnBack && dist < kMeetingReachNm;

    if (c.crossingCleared && c.entrySign == 0 && std::fabs(perp) > kCentreLineNm) c.entrySign = sideOf(perp);

    if (!c.enteredRunway && dist < kIntersectionNm) {
        c.enteredRunway = true;
        c.entrySign = sideOf(perp);
        if (std::fabs(perp) < kCentreLineNm) c.touchedCL = true;
    } else if ((clearedEntry || clearedTurnBack) && c.enteredRunway && (std::fabs(perp) < kCentreLineNm || atMeeting)) {
        c.touchedCL = true;
    }

    const bool otherSide = (c.entrySign < 0 && perp > 0.0) || (c.entrySign > 0 && perp < 0.0);
    if (otherSide && c.crossingCleared && !c.enteredRunway) {
        // Entered at an angle, away from the intersection: crossing the centre line counts.
        c.enteredRunway = true;
        c.touchedCL = true;
    }

    if (TaxiPathfinding_TakeoffRunwayEntryReportsReady(f, c)) return;
    const bool crossed = c.enteredRunway && otherSide && std::fabs(perp) > kCrossingVacatedNm;
    const bool turnedOff = (clearedEntry || (clearedTurnBack && !otherSide)) && c.touchedCL &&
                           std::fabs(perp) > kEntryTurnVacatedNm && !atMeeting;
    if (crossed || turnedOff) {
        c.runwayVacated = true;
        LogInfo("RunwayCrossing", "runway %s vacated (cleared %d)", c.name.c_str(), c.crossingCleared ? 1 : 0);
        DialogReconciler_ForceReeval();
    }
}

}  // namespace

void RunwayCrossing_Track(pilot* f) {
    if (!f || f->onGround != 1 || simulatorPause || f->speed >= kMaxTrackingSpeedMps) return;
    if (f->clearedToTakeOff != 0 && !f->HandoffTorreComunicato) return;
    if (f->runwayCrossings.empty() || f->taxiPoints.empty()) return;

    if (PeriodicStepDue(cachedElapsedTime, &lastHoldShortCheck, kHoldShortMonitorSeconds)) CheckIsOnHoldShortRunway(f);
    for (pilot::runwayCrossing& c : f->runwayCrossings)
        if (c.holdShortReached && !c.runwayVacated) trackCrossing(f, c);
}
