/*
 * Turns the aircraft's position and heading into a point to steer for on the runway centreline
 * and, where needed, a short path onto it. Positions move into a flat frame at the line-up point,
 * in metres along and across the runway, and results are turned back into latitude and longitude.
 * The target builder tries its cases in order: aligned, near enough to need no path, the given
 * entry rail, then a computed curve. The entry rail builder thins a point list into the pair
 * layout the target builder reads.
 */
#include "autofly/AutoFlyLineup.h"
#include "autofly/AutoFlyAngles.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kMetresPerDeg = 60.0 * 1852.0;
// The least distance the line-up's target lies ahead of the aircraft along the runway.
constexpr double kAheadOfAircraftM = 0.25 * 1852.0;

// Flat-earth distance, for short ranges: at 60 degrees of latitude 0.01 degree of longitude counts
// 556 m, 0.01 degree of latitude 1111 m.
double flatMetres(double lat1, double lon1, double lat2, double lon2) {
    const double dLat = lat2 - lat1, dLon = (lon2 - lon1) * std::cos(lat1 * kDegToRad);
    return std::sqrt(dLat * dLat + dLon * dLon) * kMetresPerDeg;
}

// The line-up point's frame: along the runway heading and across it (right positive), metres.
struct Frame {
    double lat0, lon0, c, s, cosLat;
    // On heading 90, c is 0 and s is 1: a point 0.001 degree north comes out 0 m along and -111 m
    // across, left of the centreline.
    void toFrame(double lat, double lon, double* along, double* cross) const {
        const double dLat = lat - lat0, dLon = (lon - lon0) * cosLat;
        *along = (c * dLat + s * dLon) * kMetresPerDeg;
        *cross = (c * dLon - s * dLat) * kMetresPerDeg;
    }
    void toWorld(double along, double cross, double* lat, double* lon) const {
        *lat = lat0 + (c * along - s * cross) / kMetresPerDeg;
        *lon = lon0 + (s * along + c * cross) / kMetresPerDeg / cosLat;
    }
};

double toleranceOf(uint32_t category) {
    switch (category) {
        case 0:
            return 8.0;
        case 1:
            return 10.0;
        case 2:
            return 15.0;
        case 3:
            return 20.0;
        default:
            return 15.0;
    }
}

}  // namespace

bool AutoFly_BuildLineupTarget(const LineupInputs& in, AutoFlyTarget* target, LineupOutputs* outputs, double* buffer) {
    if (!target || !buffer) return false;
    LineupOutputs out;
    const double r = in.runwayHeading * kDegToRad;
    const Frame f{in.lineupLat, in.lineupLon, std::cos(r), std::sin(r), std::cos(in.lineupLat * kDegToRad)};
    double alongM = 0.0, crossM = 0.0;
    f.toFrame(in.lat, in.lon, &alongM, &crossM);
    const double crossTrack = std::fabs(crossM);
    const float headingError = AutoFly_HeadingDiff(in.heading - in.runwayHeading);
    const double tol = toleranceOf(in.category);
    out.along = alongM / kMetresPerDeg;
    out.crossTrackM = crossTrack;
    out.headingError = headingError;
    out.lateralToleranceM = tol;

    const auto finish = [&]() {
        if (outputs) *outputs = out;
        return true;
    };
    const auto noRail = [&]() {
        // The caller's target may still hold the rail of an earlier call, so both fields are
        // cleared.
        target->railPoints = nullptr;
        target->railPointCount = 0;
        out.railCount = 0;
    };
    // Aligned: straight down the centreline.
    if (crossTrack < tol && std::fabs(headingError) < 15.0f) {
        // Measured from the aircraft, so the target stays a nautical mile ahead during the roll:
        // 200 m along gives 2052 m.
        f.toWorld(alongM + 1852.0, 0.0, &target->targetLat, &target->targetLon);
        noRail();
        out.targetLat = target->targetLat;
        out.targetLon = target->targetLon;
        out.aligned = true;
        out.rolling = alongM >= 120.0;
        return finish();
    }
    // The target lies 0.5 nm past the line-up point, and at least a quarter of a mile ahead of
    // an aircraft that entered farther down the runway (an intersection departure): a point
    // behind it would draw it back along the runway, facing the wrong way, and hold it there.
    double farLat, farLon;
    // At 0 m along this gives 926 m; at 600 m the second term wins with 1063 m.
    f.toWorld(std::max(0.5 * 1852.0, alongM + kAheadOfAircraftM), 0.0, &farLat, &farLon);
    target->targetLat = out.targetLat = farLat;
    target->targetLon = out.targetLon = farLon;
    // Near enough sideways but not yet turned: from 92.6 m before the line-up point onwards the
    // target alone is enough.
    if (crossTrack <= tol && alongM / 1852.0 > -0.05) {
        noRail();
        return finish();
    }

    // A rail along the entry rail, joining the centreline.
    if (in.entryRail && in.entryRailCount >= 1) {
        // The aircraft's own position comes first, so the spacing test below has a point to
        // measure from.
        buffer[0] = in.lat;
        buffer[1] = in.lon;
        int n = 1;
        // Stops at seven points: the eighth place in the buffer is kept for the join with the
        // centreline.
        for (int i = 0; i < in.entryRailCount && n < 7; ++i) {
            const double pLat = in.entryRail[2 * i], pLon = in.entryRail[2 * i + 1];
            if (pLat == 0.0 && pLon == 0.0) continue;
            if (flatMetres(in.lat, in.lon, pLat, pLon) > 650.0) continue;
            if (flatMetres(buffer[2 * (n - 1)], buffer[2 * (n - 1) + 1], pLat, pLon) < 2.0) continue;
            buffer[2 * n] = pLat;
            buffer[2 * n + 1] = pLon;
            ++n;
        }
        if (n > 1) {
            double lastAlong = 0.0, lastCross = 0.0;
            f.toFrame(buffer[2 * (n - 1)], buffer[2 * (n - 1) + 1], &lastAlong, &lastCross);
            const double lastTrack = std::fabs(lastCross);
            // The rail must end over 5 m nearer the centreline than the aircraft, or close to it.
            // With tolerances of 8 to 20 m the second bound comes to 25 m. Otherwise the curve
            // below overwrites the buffer.
            if (lastTrack < crossTrack - 5.0 || lastTrack < std::max(25.0, 1.25 * tol)) {
                double jLat, jLon;
                // Ahead of both the aircraft and the rail's end: -50 m and 10 m along give a join
                // at 130 m.
                f.toWorld(std::max({alongM + 80.0, lastAlong + 120.0, 80.0}), 0.0, &jLat, &jLon);
                if (flatMetres(buffer[2 * (n - 1)], buffer[2 * (n - 1) + 1], jLat, jLon) >= 2.0) {
                    buffer[2 * n] = jLat;
                    buffer[2 * n + 1] = jLon;
                    ++n;
                }
                target->railPoints = buffer;
                target->railPointCount = n;
                target->targetLat = out.targetLat = jLat;
                target->targetLon = out.targetLon = jLon;
                out.railCount = n;
                return finish();
            }
        }
    }

    // Otherwise a curve onto the centreline: a cubic Bezier through eight points.
    double p[4][2];
    p[0][0] = alongM;
    p[0][1] = crossM;
    // Nearly parallel but off to one side: the first control point is pulled towards the
    // centreline without crossing it. At 20 m across k is 19, which leaves 1 m.
    if (std::fabs(headingError) < 20.0f && crossTrack > tol && alongM / 1852.0 > -0.1) {
        const double k = std::min(0.95 * crossTrack, 32.0);
        p[1][0] = alongM + 35.0;
        p[1][1] = crossM - std::copysign(k, crossM);
        p[3][0] = std::max(alongM + 85.0, 80.0);
        p[2][0] = p[3][0] - 30.0;
    } else {
        // Otherwise the curve leaves along the aircraft's own heading, so it starts without a
        // kink.
        const double e = headingError * kDegToRad;
        p[1][0] = alongM + 42.0 * std::cos(e);
        p[1][1] = crossM + 42.0 * std::sin(e);
        p[3][0] = std::max(alongM + 135.0, 80.0);
        p[2][0] = p[3][0] - 70.0;
    }
    // The last two control points lie on the centreline, which makes the curve arrive parallel to
    // it.
    p[3][1] = p[2][1] = 0.0;
    const double ts[8] = {0.0, 0.1, 0.22, 0.38, 0.56, 0.74, 0.9, 1.0};
    for (int i = 0; i < 8; ++i) {
        const double t = ts[i], u = 1.0 - t;
        const double b0 = u * u * u, b1 = 3 * t * u * u, b2 = 3 * t * t * u, b3 = t * t * t;
        const double a = b0 * p[0][0] + b1 * p[1][0] + b2 * p[2][0] + b3 * p[3][0];
        const double x = b0 * p[0][1] + b1 * p[1][1] + b2 * p[2][1] + b3 * p[3][1];
        f.toWorld(a, x, &buffer[2 * i], &buffer[2 * i + 1]);
    }
    // The target stays at the far point set earlier, beyond the curve's end.
    target->railPoints = buffer;
    target->railPointCount = 8;
    out.railCount = 8;
    return finish();
}

int AutoFly_BuildLineupEntryRail(double lat, double lon, const double* points, int count, int startIndex,
                                 double maxRangeNm, double minSpacingM, double* dst) {
    // Written as a negated comparison so that a NaN range is refused too.
    if (!points || !dst || count <= 0 || !(maxRangeNm > 0.0)) return 0;
    const int start = std::max(0, std::min(startIndex, count - 1));
    int n = 0;
    for (int i = start; i < count && n < 7; ++i) {
        const double pLat = points[2 * i], pLon = points[2 * i + 1];
        // Ends the rail instead of skipping the point: a later one back within range is not taken.
        if (flatMetres(lat, lon, pLat, pLon) / 1852.0 > maxRangeNm) break;
        // Spacing counts from the last point kept: points at 0, 4, 8 and 12 m with a 10 m minimum
        // leave 0 and 12.
        if (n > 0 && minSpacingM > 0.0 && flatMetres(dst[2 * (n - 1)], dst[2 * (n - 1) + 1], pLat, pLon) < minSpacingM)
            continue;
        dst[2 * n] = pLat;
        dst[2 * n + 1] = pLon;
        ++n;
    }
    return n;
}
