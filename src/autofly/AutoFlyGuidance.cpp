/*
 * Turns the aircraft's pose and a phase number into the point, altitude, heading, speed and rail
 * that the flight engine steers to. AutoFly_BuildGuidanceTarget is the hub: it copies the pose
 * into the target, then branches on the phase into the taxi rail, line-up or roll, approach, or
 * landing code. The builders at the end fill a fresh input record for one kind of manoeuvre and go
 * through that hub. No state is kept here between calls, so progress such as the rail index goes
 * out in the result and has to come back in with the next input. Rails are passed on as pointers,
 * so the caller's arrays must outlive the use of the target.
 */
#include "autofly/AutoFlyGuidance.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
// 60 nautical miles of 1852 m each, so results in metres agree with the code below that divides
// nautical miles by 60 to get degrees.
constexpr double kMetresPerDegree = 111120.0;

// A local east/north frame in metres around a reference latitude.
struct LocalFrame {
    // The cosine is taken once, at the reference latitude. Both conversions use it, so they are
    // exact inverses of each other away from the poles, but distances east drift as points move
    // far north or south of the reference.
    double lat0, lon0, cosLat;
    explicit LocalFrame(double lat, double lon) : lat0(lat), lon0(lon), cosLat(std::cos(lat * kDegToRad)) {}
    void toMetres(double lat, double lon, double* east, double* north) const {
        *east = (lon - lon0) * cosLat * kMetresPerDegree;
        *north = (lat - lat0) * kMetresPerDegree;
    }
    // Near a pole the cosine goes to zero and the division would blow up, so the longitude then
    // stays at the reference.
    void toLatLon(double east, double north, double* lat, double* lon) const {
        *lat = lat0 + north / kMetresPerDegree;
        *lon = lon0 + (cosLat > 1e-9 ? east / (cosLat * kMetresPerDegree) : 0.0);
    }
};

// An approach whose course differs from the runway's by more than this is an offset approach:
// flown along its own course to its decision point, then turned onto the runway's centre line
// at the alignment point, from where the straight-in approach goes on.
constexpr float kOffsetCourseDeg = 3.0f;
// A larger difference than this is not treated as an offset approach, and the caller falls back on
// the runway's own final.
constexpr float kOffsetCourseMaxDeg = 60.0f;
constexpr double kOffsetDecisionNm = 3.0;  // from the threshold, along the approach's course
constexpr double kOffsetAlignNm = 1.2;     // the centre-line point the turn-in aims at
// Kept larger than kOffsetAlignNm: the straight-in approach takes over at 1.55 nm, while the
// alignment point at 1.2 nm still lies ahead, so the aircraft never has to steer back to a point
// it has passed.
constexpr double kOffsetStraightInNm = 1.55;

// The aim point of an offset approach, or false when the approach is no offset one or the
// aircraft is close enough in to fly the runway's own final.
bool offsetApproachAim(const ApproachInputs& runwayFinal, float approachCourse, double* lat, double* lon) {
    // Brought into -180 to 180 so that courses on both sides of north compare properly: 358
    // against a runway course of 2 gives 356, which becomes -4 and counts as an offset of 4
    // degrees.
    float offset = approachCourse - runwayFinal.finalCourse;
    while (offset > 180.0f) offset -= 360.0f;
    while (offset < -180.0f) offset += 360.0f;
    // A course of exactly 0 means that none was given.
    if (approachCourse == 0.0f || std::fabs(offset) <= kOffsetCourseDeg || std::fabs(offset) > kOffsetCourseMaxDeg)
        return false;
    // Along is negative before the threshold, hence the sign changes in the distance tests here
    // and below.
    double along = 0.0, cross = 0.0;
    if (!Approach_AlongCrossNm(runwayFinal, &along, &cross) || -along <= kOffsetStraightInNm) return false;
    // Same threshold, other course: the ordinary lateral computation then leads the aircraft along
    // the offset course without code of its own.
    ApproachInputs own = runwayFinal;
    own.finalCourse = approachCourse;
    double ownAlong = 0.0, ownCross = 0.0;
    if (!Approach_AlongCrossNm(own, &ownAlong, &ownCross)) return false;
    // Measured along the approach's own course, while the straight-in test above uses the runway's
    // course.
    if (-ownAlong > kOffsetDecisionNm) {
        const ApproachLateralTarget lateral = AutoFly_ComputeApproachLateralTarget(own);
        if (!lateral.ok) return false;
        *lat = lateral.aimLat;
        *lon = lateral.aimLon;
        return true;
    }
    // Past the decision point: toward the alignment point on the runway's centre line.
    const double c = runwayFinal.finalCourse * kDegToRad;
    const double cosLat = std::cos(runwayFinal.thresholdLat * kDegToRad);
    // Nautical miles over 60 are degrees of latitude: -1.2 / 60 = -0.02. With a course of 90 the
    // latitude stays and the longitude moves west by 0.02 / cosLat.
    const double alongDeg = -kOffsetAlignNm / 60.0;
    *lat = runwayFinal.thresholdLat + std::cos(c) * alongDeg;
    *lon = runwayFinal.thresholdLon + (cosLat > 1e-9 ? std::sin(c) * alongDeg / cosLat : 0.0);
    return true;
}

// Flat-earth distance with the cosine at the mean latitude, which gives the same result in both
// directions; meant for the short distances of a taxi route.
double distanceM(double lat1, double lon1, double lat2, double lon2) {
    const double cosMean = std::cos((lat1 + lat2) * 0.5 * kDegToRad);
    const double dy = (lat2 - lat1) * kMetresPerDegree;
    const double dx = (lon2 - lon1) * cosMean * kMetresPerDegree;
    return std::sqrt(dx * dx + dy * dy);
}

// Latitude and longitude both exactly 0 mark a position as not set. A point with just one of them
// at 0 counts as set.
bool isZero(double lat, double lon) { return lat == 0.0 && lon == 0.0; }

// Along and signed cross (nm) of a point from a runway threshold along its heading.
void runwayAlongCross(const AutoFlyOperationalRunway& rwy, double lat, double lon, double* along, double* cross) {
    // Rotates the offset from the threshold into the runway's axes. Cross is positive to the right
    // of the heading: with heading 0, a point to the east has a positive cross.
    const double h = rwy.heading * kDegToRad;
    const double dLat = lat - rwy.lat;
    const double dLon = (lon - rwy.lon) * std::cos(rwy.lat * kDegToRad);
    *along = (std::cos(h) * dLat + std::sin(h) * dLon) * 60.0;
    *cross = (std::cos(h) * dLon - std::sin(h) * dLat) * 60.0;
}

// The point at along and signed cross (nm) from a threshold along a heading.
void runwayPoint(double thrLat, double thrLon, float heading, double alongNm, double crossNm, double* lat,
                 double* lon) {
    // The inverse rotation of runwayAlongCross, with the same sign for cross: at heading 90, a
    // cross of 0.04 nm moves the point south, which is to the right.
    const double h = heading * kDegToRad;
    const double c = std::cos(thrLat * kDegToRad);
    *lat = thrLat + (alongNm * std::cos(h) - crossNm * std::sin(h)) / 60.0;
    *lon = thrLon + (c > 1e-9 ? (alongNm * std::sin(h) + crossNm * std::cos(h)) / 60.0 / c : 0.0);
}

// Zero, negative values and NaN take the fallback, since the comparison fails for all of them.
float orDefault(float value, float fallback) { return value > 0.0f ? value : fallback; }

// Also withdraws the takeoff clearance and the rail, so that neither survives from an earlier use
// of the same target. Speed, flight phase and motion limits are left as the caller set them.
void presetFromPose(const AutoFlyOperationalTargetInputs& in, AutoFlyTarget* t) {
    t->presentLat = in.lat;
    t->presentLon = in.lon;
    t->presentAltFt = in.altitudeFt;
    t->presentHeading = in.heading;
    t->onGround = in.onGround;
    t->takeoffCleared = false;
    t->railPoints = nullptr;
    t->railPointCount = 0;
}

}  // namespace

AutoFlyOperationalAircraftPose AutoFlyOperationalPose_Make(double lat, double lon, float altitudeFt, float heading,
                                                           float speedKt, bool onGround) {
    AutoFlyOperationalAircraftPose p;
    p.lat = lat;
    p.lon = lon;
    p.altitudeFt = altitudeFt;
    p.heading = heading;
    p.speedKt = speedKt;
    p.onGround = onGround;
    return p;
}

// Keeps the pointer to the points and does not copy them. The end point is switched on, so endLat
// and endLon must be real coordinates even where the rail's last point would do.
AutoFlyTaxiRailInputs AutoFlyTaxiRailInputs_MakeStandard(const double* points, int32_t count, int32_t startIndex,
                                                         double lat, double lon, float heading, float speedKt,
                                                         double endLat, double endLon, bool stopAtEnd) {
    AutoFlyTaxiRailInputs r;
    r.points = points;
    r.count = count;
    r.startIndex = startIndex;
    r.lat = lat;
    r.lon = lon;
    r.heading = heading;
    r.speedKt = speedKt;
    r.endLat = endLat;
    r.endLon = endLon;
    r.useEndPoint = true;
    r.handOverRail = true;
    r.stopAtEnd = stopAtEnd;
    // The same four distances that AutoFly_BuildTaxiRailTarget falls back on when a field is zero
    // or below; change both places together.
    r.captureRadiusM = 7.0f;
    r.pointReachedRadiusM = 5.0f;
    r.lookAheadM = 15.0f;
    r.endRadiusM = 6.0f;
    return r;
}

// Resets the whole record before copying the pose, so it must run before other fields are filled
// in; anything set earlier is lost.
void AutoFlyOperationalTargetInputs_Begin(AutoFlyOperationalTargetInputs* inputs, AutoFlyOperationalTargetPhase phase,
                                          const AutoFlyOperationalAircraftPose& pose) {
    if (!inputs) return;
    *inputs = AutoFlyOperationalTargetInputs{};
    inputs->phase = phase;
    inputs->lat = pose.lat;
    inputs->lon = pose.lon;
    inputs->altitudeFt = pose.altitudeFt;
    inputs->heading = pose.heading;
    inputs->speedKt = pose.speedKt;
    inputs->onGround = pose.onGround;
}

// ---- taxi rail -------------------------------------------------------------------------

bool AutoFly_BuildTaxiRailTarget(const AutoFlyTaxiRailInputs& in, AutoFlyTarget* target,
                                 AutoFlyTaxiRailResult* result) {
    // Cleared before the checks, so a caller never reads the values of an earlier call after a
    // failure.
    if (result) *result = AutoFlyTaxiRailResult{};
    // One point is enough here: it is then the last point at once and is steered to directly.
    if (!target || !in.points || in.count < 1) return false;
    const double* p = in.points;
    const int n = in.count;
    const int last = n - 1;
    const float capture = orDefault(in.captureRadiusM, 7.0f);
    const float reached = orDefault(in.pointReachedRadiusM, 5.0f);
    const float lookAhead = orDefault(in.lookAheadM, 15.0f);
    const float endRadius = orDefault(in.endRadiusM, 6.0f);

    // With the aircraft as origin, the distance to a point is simply the length of its vector, and
    // projections need no subtraction of the aircraft's position.
    const LocalFrame f(in.lat, in.lon);  // the aircraft at (0, 0)
    auto at = [&](int i, double* e, double* no) { f.toMetres(p[2 * i], p[2 * i + 1], e, no); };

    // An index from outside the rail is pulled to the nearest valid one, which also covers a rail
    // that has become shorter since the last call.
    int e = std::clamp(static_cast<int>(in.startIndex), 0, last);
    const double endLat = in.useEndPoint ? in.endLat : p[2 * last];
    const double endLon = in.useEndPoint ? in.endLon : p[2 * last + 1];
    const double toFirst = distanceM(in.lat, in.lon, p[0], p[1]);
    const double toEnd = distanceM(in.lat, in.lon, endLat, endLon);
    // Starts from the first point so that a rail of one point, which has no segments, still yields
    // a distance.
    double toRail = toFirst;
    for (int i = 0; i + 1 < n; ++i) {
        double ax, ay, bx, by;
        at(i, &ax, &ay);
        at(i + 1, &bx, &by);
        const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
        // Nearest point of the segment to the aircraft, as a fraction held between its ends. From
        // (-10, 5) to (30, 5): t = 400 / 1600 = 0.25, the nearest point is (0, 5) and the distance
        // 5 m. Two equal points give t = 0 instead of a division by zero.
        const double t = len2 > 1e-12 ? std::clamp(-(ax * dx + ay * dy) / len2, 0.0, 1.0) : 0.0;
        toRail = std::min(toRail, std::hypot(ax + t * dx, ay + t * dy));
    }

    // Step 1: pass the current point when reached, or when it already lies close behind.
    if (e < last) {
        double px, py;
        at(e, &px, &py);
        const double d = std::hypot(px, py);
        const double h = in.heading * kDegToRad;
        // Dot product of the heading, as an east/north unit vector, with the vector to the point;
        // negative means that the point is behind the wings.
        const bool behind = std::sin(h) * px + std::cos(h) * py < 0.0;
        // Without the second condition an aircraft that cut a corner wider than the reached radius
        // would turn back for the missed point. The speed limit keeps a nearly standing aircraft
        // from skipping points, and 40 m keeps a distant one from being dropped. The index
        // advances by one at most per call.
        if (d < reached || (in.speedKt > 3.0f && behind && d < 40.0)) ++e;
    }

    // Hands the whole rail to the engine once the aircraft is near its start or any part of it, or
    // has already passed the first point. Otherwise the rail is withheld and the engine gets just
    // the target point, which leads the aircraft to the rail first.
    auto attachByRule = [&]() {
        if (in.handOverRail && (toFirst <= capture || toRail <= capture || e > 0)) {
            target->railPoints = p;
            target->railPointCount = n;
        } else {
            target->railPoints = nullptr;
            target->railPointCount = 0;
        }
    };

    bool atEnd = false, holding = false;
    if (e >= last) {
        atEnd = true;
        // Holding makes the aircraft's own position the target and removes the rail, because a
        // rail left attached could still be followed. Without stopAtEnd the end point stays the
        // target, however close it is.
        if (in.stopAtEnd && toEnd <= endRadius) {
            holding = true;
            target->targetLat = in.lat;
            target->targetLon = in.lon;
            target->railPoints = nullptr;
            target->railPointCount = 0;
        } else {
            target->targetLat = endLat;
            target->targetLon = endLon;
            attachByRule();
        }
    } else {
        // Step 2: the look-ahead point along the rail from the aircraft's projection.
        double sx = 0.0, sy = 0.0;  // segment start: the previous point, or the aircraft
        // With index 0 the start stays at (0, 0), the aircraft itself, so the projection below
        // gives t = 0 and the look-ahead is measured from the aircraft toward the first point.
        if (e > 0) at(e - 1, &sx, &sy);
        double ex, ey;
        at(e, &ex, &ey);
        const double dx = ex - sx, dy = ey - sy, len2 = dx * dx + dy * dy;
        const double t = len2 > 1e-12 ? std::clamp(-(sx * dx + sy * dy) / len2, 0.0, 1.0) : 0.0;
        double cx = sx + t * dx, cy = sy + t * dy;
        // Distance still to be walked along the rail. If the projection lies 6 m before the next
        // point and the following segment is 20 m long, 15 - 6 = 9 m remain and the target lies 9
        // m into that segment.
        double remaining = lookAhead;
        int next = e;
        double tx = 0.0, ty = 0.0;
        bool found = false;
        // 0.926 m. Shorter pieces are stepped over without counting, so doubled points never lead
        // to a division by a length near zero.
        const double minSegM = 0.0005 * 1852.0;
        // The limit of 64 pieces bounds the work per call on a rail with very dense points.
        for (int segs = 0; segs < 64 && next < n; ++segs) {
            double nx, ny;
            at(next, &nx, &ny);
            const double len = std::hypot(nx - cx, ny - cy);
            if (len >= minSegM && len >= remaining) {
                tx = cx + (nx - cx) * remaining / len;
                ty = cy + (ny - cy) * remaining / len;
                found = true;
                break;
            }
            if (len >= minSegM) remaining -= len;
            cx = nx;
            cy = ny;
            ++next;
        }
        // Three outcomes: the look-ahead point was found, the rail ended first and its last point
        // is used, or the limit of pieces was reached and the last point walked to is used.
        if (found) {
            f.toLatLon(tx, ty, &target->targetLat, &target->targetLon);
        } else if (next >= n) {
            target->targetLat = p[2 * last];
            target->targetLon = p[2 * last + 1];
        } else {
            f.toLatLon(cx, cy, &target->targetLat, &target->targetLon);
        }
        attachByRule();
    }

    if (result) {
        // The index after a possible advance; passing it back as the next startIndex is what moves
        // the aircraft along the rail.
        result->railIndex = e;
        result->railAttached = target->railPoints != nullptr;
        result->atEnd = atEnd;
        result->holdingAtEnd = holding;
        result->distanceToFirstM = static_cast<float>(toFirst);
        result->distanceToRailM = static_cast<float>(toRail);
        result->distanceToEndM = static_cast<float>(toEnd);
    }
    return true;
}

// ---- line-up and takeoff roll ------------------------------------------------------------

bool AutoFly_BuildTakeoffLineupOrRollTarget(const AutoFlyOperationalTargetInputs& in, AutoFlyTarget* target,
                                            AutoFlyOperationalTargetResult* result) {
    // The result is reset and the request noted before the checks, so takeoffRollRequested is
    // valid even when the function returns false.
    if (result) {
        *result = AutoFlyOperationalTargetResult{};
        result->takeoffRollRequested = in.takeoffRoll;
    }
    const AutoFlyOperationalRunway& rwy = in.takeoffRunway;
    if (!target || isZero(rwy.lat, rwy.lon) || !in.lineupBuffer) return false;
    // Needed when this is called directly; through the dispatcher it merely repeats what has been
    // done already.
    presetFromPose(in, target);

    LineupInputs li;
    li.lat = in.lat;
    li.lon = in.lon;
    li.heading = in.heading;
    li.lineupLat = rwy.lat;
    li.lineupLon = rwy.lon;
    li.runwayHeading = rwy.heading;
    li.category = static_cast<uint32_t>(in.category);
    li.entryRail = in.entryRail;
    li.entryRailCount = in.entryRailCount;
    LineupOutputs out;
    if (!AutoFly_BuildLineupTarget(li, target, &out, in.lineupBuffer)) return false;
    if (result) {
        result->lineup = out;
        result->lineupCopy = out;
    }

    // An altitude of zero or below means none was given, and the present one is kept.
    target->targetAltFt = in.targetAltFt > 0.0f ? in.targetAltFt : target->presentAltFt;
    target->takeoffCleared = false;
    target->flightPhase = 1;
    target->targetHeading = rwy.heading;

    if (!out.aligned) {
        // The engine reads a speed of zero or below as the cap of the phase, which would be far
        // too fast for lining up, so that case is set to 8 kt as well as higher speeds.
        if (target->targetSpeedKt <= 0.0f || target->targetSpeedKt > 8.0f) target->targetSpeedKt = 8.0f;
        return true;
    }
    if (in.takeoffRoll) {
        // The factor 60 turns degrees into nautical miles for runwayPoint.
        const double along = out.along * 60.0;
        // The aim stays at least 1 nm ahead on the centre line and moves with the aircraft, so it
        // is never reached: at 0.5 nm past the threshold it lies at 1.5. Before the threshold it
        // is fixed 1 nm beyond it.
        const double aimAlong = along < 0.0 ? 1.0 : along + 1.0;
        runwayPoint(rwy.lat, rwy.lon, rwy.heading, aimAlong, 0.0, &target->targetLat, &target->targetLon);
        target->takeoffCleared = true;
        // The engine holds targetHeading at the start of the roll only when no rail is attached,
        // so a line-up rail must go before the aircraft accelerates.
        target->railPoints = nullptr;
        target->railPointCount = 0;
        if (result) result->takeoffRollStarted = 1;
        return true;
    }
    // Aligned but without a roll request: the aircraft's own position is the target, so it waits
    // in place.
    target->targetLat = in.lat;
    target->targetLon = in.lon;
    target->railPoints = nullptr;
    target->railPointCount = 0;
    target->takeoffCleared = false;
    return true;
}

// ---- landing rollout and vacate -----------------------------------------------------------

bool AutoFly_BuildLandingRolloutOrVacateTarget(const AutoFlyOperationalRunway& rwy,
                                               const AutoFlyOperationalTaxiNode* nodes, int32_t count, bool vacate,
                                               AutoFlyTarget* target, AutoFlyLandingOpsResult* res) {
    if (res) *res = AutoFlyLandingOpsResult{};
    if (!target || isZero(rwy.lat, rwy.lon)) return false;
    target->takeoffCleared = false;
    target->railPoints = nullptr;
    target->railPointCount = 0;
    // An elevation of zero or below counts as not given and leaves the present altitude.
    target->targetAltFt = rwy.elevationFt > 0.0f ? rwy.elevationFt : target->presentAltFt;
    target->targetHeading = rwy.heading;
    double along = 0.0, cross = 0.0;
    // The position is read from the target, not from a separate input, so presentLat, presentLon
    // and presentAltFt must be filled before the call.
    runwayAlongCross(rwy, target->presentLat, target->presentLon, &along, &cross);
    // About 74 m: the least sideways distance of a vacate target, so that it lies clearly off the
    // centre line and makes the aircraft turn.
    constexpr double kMinOffsetNm = 0.04;

    if (!vacate) {
        runwayPoint(rwy.lat, rwy.lon, rwy.heading, along + 0.35, 0.0, &target->targetLat, &target->targetLon);
        target->targetSpeedKt = 45.0f;
        if (res) {
            res->mode = 1;
            res->speedCapKt = 45.0f;
            res->aheadNm = 0.35;
        }
        return true;
    }

    VacateNodeChoice c = AutoFly_ChooseVacateNode(rwy, nodes, count, along, cross, 95.0);
    // The second choice, with the smaller last argument, is tried only when the first finds no
    // node.
    if (!c.found) c = AutoFly_ChooseVacateNode(rwy, nodes, count, along, cross, 45.0);
    // The aircraft's side of the centreline; on it (within a centimetre) the right.
    const double ownSide = cross * 1852.0 < -0.01 ? -1.0 : 1.0;

    if (!c.found) {
        // No usable node: creep ahead and off to the side the aircraft is already on, rather than
        // across the runway.
        runwayPoint(rwy.lat, rwy.lon, rwy.heading, along + 0.08, ownSide * kMinOffsetNm, &target->targetLat,
                    &target->targetLon);
        target->targetSpeedKt = 6.0f;
        if (res) {
            res->mode = 3;
            res->speedCapKt = 6.0f;
            res->aheadNm = 0.08;
            res->side = ownSide;
            // Here this is the aircraft's own distance from the centre line; in mode 2 the same
            // field holds the target's.
            res->lateralOffsetM = cross * 1852.0;
        }
        return true;
    }

    const double nodeAlong = along + c.aheadNm;
    double offset = c.crossNm;
    // More than 5 m off the centre line, a node on the other side would mean crossing back over
    // it. The distance is kept but mirrored: aircraft at 0.01 nm, node at -0.06, target at 0.06.
    if (std::fabs(cross) * 1852.0 > 5.0 && offset * cross <= 0.0)
        offset = ownSide * std::max(std::fabs(offset), kMinOffsetNm);
    if (std::fabs(offset) < kMinOffsetNm) {
        // Widens a small offset to the minimum on its own side: -0.03 becomes -0.04. An offset of
        // practically zero has no side and takes the aircraft's.
        const double sign = std::fabs(offset) < 1e-9 ? ownSide : (offset < 0.0 ? -1.0 : 1.0);
        offset = sign * kMinOffsetNm;
    }
    // A node less than 0.025 nm ahead, or already passed, would demand too sharp a turn, so the
    // target moves to 0.045 nm ahead: a node 0.01 ahead becomes 0.045, one at 0.03 stays.
    const double targetAlong = nodeAlong >= along + 0.025 ? nodeAlong : along + 0.045;
    const double ahead = targetAlong - along;
    runwayPoint(rwy.lat, rwy.lon, rwy.heading, targetAlong, offset, &target->targetLat, &target->targetLon);
    target->targetSpeedKt = 8.0f;
    if (res) {
        res->mode = 2;
        res->speedCapKt = 8.0f;
        res->aheadNm = ahead;
        res->lateralOffsetM = offset * 1852.0;
        // Angle in degrees between the runway and the way to the target. From the centre line to
        // 0.04 nm aside and 0.045 ahead it is about 42.
        res->angle = std::atan2(std::fabs(offset - cross), std::max(ahead, 0.025)) / kDegToRad;
        res->targetName = c.name;
    }
    return true;
}

// ---- the dispatcher -----------------------------------------------------------------------

bool AutoFly_BuildGuidanceTarget(const AutoFlyOperationalTargetInputs& in, AutoFlyTarget* target,
                                 AutoFlyOperationalTargetResult* result) {
    if (result) *result = AutoFlyOperationalTargetResult{};
    if (!target) return false;
    // Done before the phase is checked, so after a false return for an unknown phase the target
    // holds the pose and altitude but no valid point to steer to.
    presetFromPose(in, target);
    target->targetAltFt = in.targetAltFt;
    if (in.phase < 0 || in.phase >= kAutoFlyTargetPhaseCount) return false;

    const bool hasLandingRunway = !isZero(in.landingRunway.lat, in.landingRunway.lon);
    // A target point of (0, 0) means none, and the aircraft then stays where it is.
    auto pointOrPresent = [&]() {
        if (isZero(in.targetLat, in.targetLon)) {
            target->targetLat = target->presentLat;
            target->targetLon = target->presentLon;
        } else {
            target->targetLat = in.targetLat;
            target->targetLon = in.targetLon;
        }
    };

    switch (in.phase) {
        case 0:
            target->flightPhase = 0;
            target->targetLat = target->presentLat;
            target->targetLon = target->presentLon;
            target->targetAltFt = target->presentAltFt;
            return true;
        case 1:
        case 9:
            target->flightPhase = 0;
            // On the ground the requested altitude is ignored in favour of the present one.
            target->targetAltFt = target->presentAltFt;
            // An unusable rail, with no points, is not an error: the plain target point takes
            // over.
            if (in.hasTaxiRail && AutoFly_BuildTaxiRailTarget(in.rail, target, result ? &result->rail : nullptr))
                return true;
            pointOrPresent();
            return true;
        case 2:
        case 3: {
            // A copy, so that the phase alone decides about the roll: 2 lines up and waits, 3
            // rolls, whatever the caller put into takeoffRoll.
            AutoFlyOperationalTargetInputs copy = in;
            copy.takeoffRoll = in.phase == 3;
            return AutoFly_BuildTakeoffLineupOrRollTarget(copy, target, result);
        }
        case 4:
        case 5:
        case 6:
            // The point is taken as given, without the fallback for (0, 0), and the flight phase
            // stays as preset before the call.
            target->targetLat = in.targetLat;
            target->targetLon = in.targetLon;
            if (hasLandingRunway) target->targetHeading = in.landingRunway.heading;
            return true;
        case 7: {
            if (!hasLandingRunway) {
                target->targetLat = in.targetLat;
                target->targetLon = in.targetLon;
                return true;
            }
            const AutoFlyOperationalRunway& rwy = in.landingRunway;
            ApproachInputs a;
            a.valid = in.approachValid;
            a.lat = in.lat;
            a.lon = in.lon;
            a.altitudeFt = in.altitudeFt;
            // Height above the threshold, not above the terrain below the aircraft.
            a.heightFt = in.altitudeFt - rwy.elevationFt;
            a.heading = in.heading;
            a.groundSpeedKt = in.speedKt;
            a.thresholdLat = rwy.lat;
            a.thresholdLon = rwy.lon;
            a.thresholdElevationFt = rwy.elevationFt;
            a.finalCourse = rwy.heading;
            a.category = in.category;
            a.altitudeCapFt = in.approachAltitudeCapFt;
            a.established = in.approachEstablished;
            // Computed and reported even when an offset approach then supplies the aim, so
            // approachLateral in the result may differ from the target point.
            const ApproachLateralTarget lateral = AutoFly_ComputeApproachLateralTarget(a);
            if (result) result->approachLateral = lateral;
            double offsetLat = 0.0, offsetLon = 0.0;
            // The order sets the priority: the offset approach first, then the runway's own final,
            // and last a fixed point when neither gives an aim.
            if (offsetApproachAim(a, rwy.approachCourse, &offsetLat, &offsetLon)) {
                target->targetLat = offsetLat;
                target->targetLon = offsetLon;
            } else if (lateral.ok) {
                target->targetLat = lateral.aimLat;
                target->targetLon = lateral.aimLon;
            } else {
                const double h = rwy.heading * kDegToRad;
                const double c = std::cos(rwy.lat * kDegToRad);
                // 0.045 degrees is 2.7 nm beyond the threshold along the runway, so the aircraft
                // keeps going in the runway's direction.
                target->targetLat = rwy.lat + 0.045 * std::cos(h);
                target->targetLon = rwy.lon + (c > 1e-9 ? 0.045 * std::sin(h) / c : 0.0);
            }
            target->targetAltFt = rwy.elevationFt;
            target->targetHeading = rwy.heading;
            // Called last, so that what it writes into the target stands over the altitude and
            // heading set just above.
            AutoFly_ApplyApproachTarget(a, target);
            return true;
        }
        case 8:
            // Without a runway there is nothing to roll along, so the present position and
            // altitude are held.
            if (!hasLandingRunway) {
                target->flightPhase = 4;
                target->targetLat = target->presentLat;
                target->targetLon = target->presentLon;
                target->targetAltFt = target->presentAltFt;
                return true;
            }
            return AutoFly_BuildLandingRolloutOrVacateTarget(in.landingRunway, in.landingNodes, in.landingNodeCount,
                                                             in.vacate, target, result ? &result->landing : nullptr);
        default:
            return false;
    }
}

// ---- convenience builders ------------------------------------------------------------------

bool AutoFly_BuildHoldGuidanceTarget(const AutoFlyOperationalAircraftPose& pose, float altitudeFt,
                                     AutoFlyTarget* target) {
    AutoFlyOperationalTargetInputs in;
    AutoFlyOperationalTargetInputs_Begin(&in, 0, pose);
    if (!AutoFly_BuildGuidanceTarget(in, target, nullptr)) return false;
    // Set after the build, because phase 0 writes the present altitude over any requested one.
    target->targetAltFt = altitudeFt;
    return true;
}

// The point and altitude are used as given in phases 4 to 6; phases 1 and 9 take the point but
// keep the present altitude, and phase 0 ignores both.
bool AutoFly_BuildPointGuidanceTarget(const AutoFlyOperationalAircraftPose& pose, AutoFlyOperationalTargetPhase phase,
                                      double lat, double lon, float altitudeFt, AutoFlyTarget* target) {
    AutoFlyOperationalTargetInputs in;
    AutoFlyOperationalTargetInputs_Begin(&in, phase, pose);
    in.targetLat = lat;
    in.targetLon = lon;
    in.targetAltFt = altitudeFt;
    return AutoFly_BuildGuidanceTarget(in, target, nullptr);
}

bool AutoFly_BuildGenericGuidanceTarget(const AutoFlyOperationalAircraftPose& pose, AutoFlyOperationalTargetPhase phase,
                                        double lat, double lon, float altitudeFt,
                                        const AutoFlyOperationalRunway* runway, AutoFlyTarget* target,
                                        AutoFlyOperationalTargetResult* result) {
    AutoFlyOperationalTargetInputs in;
    AutoFlyOperationalTargetInputs_Begin(&in, phase, pose);
    in.targetLat = lat;
    in.targetLon = lon;
    in.targetAltFt = altitudeFt;
    // A null runway leaves the default one in place; with a runway given, phases 4 to 6 also set
    // the target heading from it.
    if (runway) in.landingRunway = *runway;
    return AutoFly_BuildGuidanceTarget(in, target, result);
}

bool AutoFly_BuildTaxiRailGuidanceTarget(const AutoFlyOperationalAircraftPose& pose,
                                         AutoFlyOperationalTargetPhase phase, const AutoFlyTaxiRailInputs& rail,
                                         AutoFlyTarget* target, AutoFlyOperationalTargetResult* result) {
    AutoFlyOperationalTargetInputs in;
    AutoFlyOperationalTargetInputs_Begin(&in, phase, pose);
    // The rail is looked at only in phases 1 and 9; with another phase it has no effect. The
    // record is copied, but its points are still the caller's array.
    in.rail = rail;
    in.hasTaxiRail = true;
    in.targetAltFt = pose.altitudeFt;
    return AutoFly_BuildGuidanceTarget(in, target, result);
}

bool AutoFly_BuildTakeoffGuidanceTarget(const AutoFlyOperationalAircraftPose& pose,
                                        const AutoFlyOperationalRunway& runway, int32_t category, double* buffer,
                                        const double* entryRail, int32_t entryCount, bool roll, float altitudeFt,
                                        AutoFlyTarget* target, AutoFlyOperationalTargetResult* result) {
    AutoFlyOperationalTargetInputs in;
    // The phase carries the choice between waiting and rolling, since the dispatcher derives
    // takeoffRoll from it. The buffer must not be null, or the build returns false.
    AutoFlyOperationalTargetInputs_Begin(&in, roll ? 3 : 2, pose);
    in.takeoffRunway = runway;
    in.category = category;
    in.lineupBuffer = buffer;
    in.entryRail = entryRail;
    in.entryRailCount = entryCount;
    in.takeoffRoll = roll;
    in.targetAltFt = altitudeFt;
    return AutoFly_BuildGuidanceTarget(in, target, result);
}

bool AutoFly_BuildApproachGuidanceTarget(const AutoFlyOperationalAircraftPose& pose,
                                         const AutoFlyOperationalRunway& runway, int32_t category,
                                         int32_t altitudeCapFt, bool valid, bool established, AutoFlyTarget* target,
                                         AutoFlyOperationalTargetResult* result) {
    AutoFlyOperationalTargetInputs in;
    // No target altitude is passed, because phase 7 with a runway starts from the threshold
    // elevation and lets the approach code finish it.
    AutoFlyOperationalTargetInputs_Begin(&in, 7, pose);
    in.landingRunway = runway;
    in.category = category;
    in.approachAltitudeCapFt = altitudeCapFt;
    in.approachValid = valid;
    in.approachEstablished = established;
    return AutoFly_BuildGuidanceTarget(in, target, result);
}

bool AutoFly_BuildLandingGuidanceTarget(const AutoFlyOperationalAircraftPose& pose,
                                        const AutoFlyOperationalRunway& runway, const AutoFlyOperationalTaxiNode* nodes,
                                        int32_t count, bool vacate, AutoFlyTarget* target,
                                        AutoFlyOperationalTargetResult* result) {
    AutoFlyOperationalTargetInputs in;
    AutoFlyOperationalTargetInputs_Begin(&in, 8, pose);
    in.targetAltFt = pose.altitudeFt;
    in.landingRunway = runway;
    // Nodes are needed only when vacating; the plain rollout does not look at them.
    in.landingNodes = nodes;
    in.landingNodeCount = count;
    in.vacate = vacate;
    return AutoFly_BuildGuidanceTarget(in, target, result);
}
