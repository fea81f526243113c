/*
 * Projects live traffic onto a flat local plane and tests it against fixed boxes to find targets
 * that should stop or slow the automated flight. Positions pass through offset into metres north
 * and east, which frame turns into along and cross distances from a runway or from the aircraft's
 * own heading. Three scans fill an outcome, while the conflict search works from relative motion
 * and returns an index into the traffic list. Nothing is kept between calls, and outputs are
 * written only on a hit, so callers must check the return value first.
 */
#include "autofly/AutoFlyTrafficHolds.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMetresPerDeg = 111120.0;
constexpr double kMetresPerNm = 1852.0;

struct Offset {
    double north = 0.0, east = 0.0;  // metres
};

// East shrinks with the cosine of the origin's latitude: at 60 degrees, 0.001 degrees is 111.12 m
// north but 55.56 m east.
Offset offset(double lat0, double lon0, double lat, double lon) {
    return {(lat - lat0) * kMetresPerDeg, (lon - lon0) * kMetresPerDeg * std::cos(lat0 * kPi / 180.0)};
}

// Along-track and (unsigned) cross-track metres of a point in the frame of an origin and
// a heading.
void frame(double lat0, double lon0, double headingDeg, double lat, double lon, double* along, double* cross) {
    const Offset d = offset(lat0, lon0, lat, lon);
    const double h = headingDeg * kPi / 180.0;
    *along = d.north * std::cos(h) + d.east * std::sin(h);
    *cross = std::fabs(-d.north * std::sin(h) + d.east * std::cos(h));
}

double distanceM(double lat0, double lon0, double lat, double lon) {
    const Offset d = offset(lat0, lon0, lat, lon);
    return std::hypot(d.north, d.east);
}

// Signed a - b brought into -180 to 180: 350 against 10 gives 340, then -20.
double headingDifference(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d < -180.0) d += 360.0;
    return d;
}

// Metres from a point to the guide line (its one point when it has one); -1 without one.
double distanceToGuide(const std::vector<AutoFlyTrafficGuidePoint>& guide, double lat, double lon) {
    if (guide.empty()) return -1.0;
    if (guide.size() == 1) return distanceM(lat, lon, guide[0].lat, guide[0].lon);
    double best = -1.0;
    for (std::size_t i = 0; i + 1 < guide.size(); ++i) {
        const Offset a = offset(lat, lon, guide[i].lat, guide[i].lon);
        const Offset b = offset(lat, lon, guide[i + 1].lat, guide[i + 1].lon);
        const double dx = b.east - a.east, dy = b.north - a.north;
        const double len2 = dx * dx + dy * dy;
        // Where the perpendicular from the point, which is the origin here, meets the segment,
        // held between its ends. With a 10 m west and b 30 m east, both 5 m north, t is 400 / 1600
        // = 0.25 and the distance 5 m. Two equal points have length 0 and fall back to a.
        double t = len2 > 0.0 ? -(a.east * dx + a.north * dy) / len2 : 0.0;
        t = t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
        const double d = std::hypot(a.east + t * dx, a.north + t * dy);
        if (best < 0.0 || d < best) best = d;
    }
    return best;
}

}  // namespace

bool AutoFlyTraffic_RunwayScan(const std::vector<LiveFlight>& traffic, const AutoFlyTrafficOwn& own,
                               const AutoFlyTrafficRunway& runway, bool clearedForTakeoff, int reason,
                               AutoFlyTrafficOutcome* out) {
    // The first match in list order ends the scan, so the target reported need not be the nearest.
    for (const LiveFlight& t : traffic) {
        if (!t.onGround) continue;
        double along = 0.0, cross = 0.0;
        frame(runway.lat, runway.lon, runway.heading, t.lat, t.lon, &along, &cross);
        const double alongNm = along / kMetresPerNm;
        const double e = distanceM(own.lat, own.lon, t.lat, t.lon);
        const bool onRunway = alongNm >= -0.08 && alongNm <= 1.2 && cross <= 45.0;
        bool stops = onRunway;
        if (!stops && clearedForTakeoff) {
            const double dh = std::fabs(headingDifference(t.heading, runway.heading));
            // Within 45 m of the centre line the heading must differ by more than 35 degrees, so a
            // target lined up 0.1 nm before the threshold does not count as converging.
            const bool converging = e <= 220.0 && alongNm >= -0.12 && alongNm <= 1.25 && cross <= 120.0 &&
                                    (t.groundSpeedKt > 1.0f || e <= 110.0) && (dh > 35.0 || cross > 45.0);
            const bool alongside = e <= 95.0 && std::fabs(t.altitudeFt - own.altitudeFt) <= 150.0f;
            stops = converging || alongside;
        }
        if (!stops) continue;
        if (out) {
            *out = AutoFlyTrafficOutcome{};
            out->stop = true;
            out->reason = reason;
            out->leader = t.callsign;
            out->distanceNm = clearedForTakeoff ? e / kMetresPerNm : alongNm;
        }
        return true;
    }
    return false;
}

bool AutoFlyTraffic_TaxiLeader(const std::vector<LiveFlight>& traffic, const AutoFlyTrafficOwn& own,
                               const std::vector<AutoFlyTrafficGuidePoint>& guide, AutoFlyTrafficOutcome* out) {
    const LiveFlight* leader = nullptr;
    double leaderAlong = 0.0;
    for (const LiveFlight& t : traffic) {
        if (!t.onGround) continue;
        double along = 0.0, cross = 0.0;
        frame(own.lat, own.lon, own.heading, t.lat, t.lon, &along, &cross);
        // Requiring along above 0 drops targets behind and also one at the aircraft's own
        // position.
        if (along <= 0.0 || along > 0.12 * kMetresPerNm || cross > 22.0) continue;
        if (!leader || along < leaderAlong) {
            leader = &t;
            leaderAlong = along;
        }
    }
    if (!leader) return false;
    // The guide is tested after the nearest target is picked: when that one is off the line the
    // result is false, even with another on it farther ahead. An empty guide gives -1 and ends
    // here too.
    const double offGuide = distanceToGuide(guide, leader->lat, leader->lon);
    if (offGuide < 0.0 || offGuide > 18.0) return false;
    if (out) {
        *out = AutoFlyTrafficOutcome{};
        out->reason = kTrafficReasonTaxiLeader;
        out->leader = leader->callsign;
        out->distanceNm = leaderAlong / kMetresPerNm;
        if (leaderAlong < 35.0) {
            out->stop = true;
        } else {
            // A leader at 10 kt gives 6 kt, one at 20 kt gives 12, cut to 8, and one at 4 kt gives
            // 2.4, raised to 3.
            float cap = 0.6f * leader->groundSpeedKt;
            if (leader->groundSpeedKt < 1.5f || cap < 3.0f) cap = 3.0f;
            out->speedCapKt = cap > 8.0f ? 8.0f : cap;
        }
    }
    return true;
}

bool AutoFlyTraffic_FinalSpacing(const std::vector<LiveFlight>& traffic, const AutoFlyTrafficOwn& own,
                                 const AutoFlyTrafficRunway& arrival, AutoFlyTrafficOutcome* out) {
    double ownAlong = 0.0, ownCross = 0.0;
    frame(arrival.lat, arrival.lon, arrival.heading, own.lat, own.lon, &ownAlong, &ownCross);
    // Negative before the threshold: with the aircraft at -5 nm and a target at -3.5 nm, the gap
    // is 1.5 nm.
    const double ownNm = ownAlong / kMetresPerNm;
    for (const LiveFlight& t : traffic) {
        double along = 0.0, cross = 0.0;
        frame(arrival.lat, arrival.lon, arrival.heading, t.lat, t.lon, &along, &cross);
        const double u = along / kMetresPerNm;
        // onGround is not tested, so a target that has landed still counts up to 0.5 nm past the
        // threshold.
        if (u < ownNm + 0.1 || u > 0.5 || cross > 926.0) continue;
        if (std::fabs(t.altitudeFt - own.altitudeFt) > 800.0f) continue;
        const double gap = u - ownNm;
        if (gap >= 2.0) continue;
        if (out) {
            *out = AutoFlyTrafficOutcome{};
            out->reason = kTrafficReasonFinalSpacing;
            out->leader = t.callsign;
            out->distanceNm = gap;
            out->speedCapKt = t.groundSpeedKt > 50.0f ? 0.9f * t.groundSpeedKt : 70.0f;
        }
        return true;
    }
    return false;
}

int AutoFlyTraffic_AirborneConflict(const std::vector<LiveFlight>& traffic, const AutoFlyTrafficOwn& own,
                                    double* minRangeNm, double* timeToClosestS) {
    const double ownH = own.heading * kPi / 180.0;
    const double ownVe = own.groundSpeedKt * std::sin(ownH), ownVn = own.groundSpeedKt * std::cos(ownH);
    for (std::size_t i = 0; i < traffic.size(); ++i) {
        const LiveFlight& t = traffic[i];
        if (t.onGround || std::fabs(t.altitudeFt - own.altitudeFt) > 1000.0f) continue;
        const Offset d = offset(own.lat, own.lon, t.lat, t.lon);
        const double rx = d.east / kMetresPerNm, ry = d.north / kMetresPerNm;
        const double h = t.heading * kPi / 180.0;
        const double vx = t.groundSpeedKt * std::sin(h) - ownVe, vy = t.groundSpeedKt * std::cos(h) - ownVn;
        const double v2 = vx * vx + vy * vy;
        // Nearly equal velocities keep the range constant, so there is no closest approach to
        // solve for and the division below would be by almost 0.
        if (v2 < 1e-6) continue;
        // Time of the smallest range, negative when the two are drawing apart; nm over knots gives
        // hours. Head-on at 90 kt each and 1 nm apart, it is 1 / 180 h, or 20 s.
        const double tHours = -(rx * vx + ry * vy) / v2;
        const double tSec = tHours * 3600.0;
        if (tSec <= 0.0 || tSec >= 30.0) continue;
        // Horizontal miss distance; height enters through the present altitudes alone, not through
        // climb or descent.
        const double miss = std::hypot(rx + vx * tHours, ry + vy * tHours);
        if (miss >= 2.0) continue;
        if (minRangeNm) *minRangeNm = miss;
        if (timeToClosestS) *timeToClosestS = tSec;
        return static_cast<int>(i);
    }
    return -1;
}

const char* AutoFlyTraffic_ReasonName(int reason) {
    switch (reason) {
        case kTrafficReasonTaxiLeader:
            return "TAXI_LEADER";
        case kTrafficReasonHoldShortTraffic:
            return "HOLD_SHORT_TFC";
        case kTrafficReasonTakeoffQueue:
            return "TAKEOFF_QUEUE";
        case kTrafficReasonFinalSpacing:
            return "FINAL_SPACING";
        default:
            return "none";
    }
}
