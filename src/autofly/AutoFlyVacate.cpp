/*
 * Picks the taxi node a landed aircraft should steer to by scoring candidates in the runway's
 * frame, lowest score winning. Nodes outside a window along and beside the runway are dropped, as
 * are those whose taxi path leads back or runs parallel to it. The rest compete in two slots, and
 * the second is returned when the first stays empty.
 */
#include "autofly/AutoFlyVacate.h"
#include "autofly/AutoFlyAngles.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;

// A cosine kept away from 0, with its sign.
double guarded(double c) { return std::fabs(c) < 1e-6 ? std::copysign(1e-6, c) : c; }

}  // namespace

AutoFlyOperationalRunway AutoFlyOperationalRunway_Make(const char* name, double lat, double lon, float heading,
                                                       float elevationFt) {
    AutoFlyOperationalRunway r;
    r.name = name;
    r.lat = lat;
    r.lon = lon;
    r.heading = heading;
    r.elevationFt = elevationFt;
    return r;
}

VacateNodeChoice AutoFly_ChooseVacateNode(const AutoFlyOperationalRunway& runway,
                                          const AutoFlyOperationalTaxiNode* nodes, int count, double aheadNm,
                                          double crossNm, double minOffsetM) {
    VacateNodeChoice best, bestOther;
    if (!nodes || count <= 0) return best;
    const double c = std::cos(runway.heading * kDegToRad), s = std::sin(runway.heading * kDegToRad);
    const double cosLat = guarded(std::cos(runway.lat * kDegToRad));
    const auto frame = [&](double lat, double lon, double* along, double* cross) {
        const double dLat = lat - runway.lat, dLon = (lon - runway.lon) * cosLat;
        *along = (c * dLat + s * dLon) * 60.0;
        *cross = (c * dLon - s * dLat) * 60.0;
    };
    for (int i = 0; i < count; ++i) {
        const AutoFlyOperationalTaxiNode& n = nodes[i];
        if (n.onRunway || !n.connected) continue;
        double along, cross;
        frame(n.lat, n.lon, &along, &cross);
        const double ahead = along - aheadNm;
        const double crossTrackM = std::fabs(cross) * 1852.0;
        // Written as negated ranges so that a NaN coordinate fails them and the node is skipped.
        if (!(ahead >= -0.06 && ahead <= 0.85) || !(crossTrackM >= minOffsetM && crossTrackM <= 500.0)) continue;
        const bool wrongSide = std::fabs(crossNm) > 0.0027 && cross * crossNm <= 0.0;

        bool preferred = true;
        double turn = 0.0;
        // The path's next point is sought in the next array element alone, so a path's nodes must
        // be adjacent and in sequence order. A node without a successor stays preferred with turn
        // 0.
        if (n.sequence >= 0 && i + 1 < count && nodes[i + 1].sequence == n.sequence + 1) {
            double nextAlong, nextCross;
            frame(nodes[i + 1].lat, nodes[i + 1].lon, &nextAlong, &nextCross);
            const double gain = nextAlong - along;
            const bool closer = std::fabs(nextCross) < std::fabs(cross) - 0.0135;
            if (gain < -0.015 || (gain < 0.02 && closer) || std::fabs(nextCross - cross) < 1e-5) continue;
            const double bearing =
                std::atan2((nodes[i + 1].lon - n.lon) * cosLat, nodes[i + 1].lat - n.lat) / kDegToRad;
            turn = std::fabs(AutoFly_HeadingDiff(static_cast<float>(bearing) - runway.heading));
            preferred = turn <= 85.0 && !closer;
        }

        // The 0.025 nm floor keeps the angle below 90 degrees for a node abeam or behind.
        const double angle = std::atan2(std::fabs(cross - crossNm), std::max(ahead, 0.025)) / kDegToRad;
        // From the centre line, a node 0.2 nm ahead and 0.14 nm to the side lies at 35 degrees:
        // the angle costs almost 0, the distance 370 and the offset 0.2 x 259 = 52, about 422 in
        // total.
        double score = 7.5 * std::fabs(angle - 35.0);
        if (angle < 20.0) score += 25.0 * (20.0 - angle);
        if (angle > 70.0) score += 25.0 * (angle - 70.0);
        score += ahead >= 0.0 ? ahead * 1852.0 : 4.0 * std::fabs(ahead) * 1852.0;
        score += crossTrackM < 105.0 ? 8.0 * (105.0 - crossTrackM) : 0.2 * crossTrackM;
        // Outweighs the other terms together, so within a slot a node across the runway loses to
        // one on the aircraft's side.
        if (wrongSide) score += 250000.0;
        if (!preferred) score += 20.0 * turn + 100000.0;

        VacateNodeChoice& slot = preferred ? best : bestOther;
        if (score < slot.score) {
            slot.found = true;
            slot.lat = n.lat;
            slot.lon = n.lon;
            slot.score = score;
            slot.aheadNm = ahead;
            slot.crossNm = cross;
            slot.crossTrackM = crossTrackM;
            slot.angle = angle;
            slot.name = n.name;
        }
    }
    return best.found ? best : bestOther;
}
