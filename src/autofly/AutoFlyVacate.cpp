#include "autofly/AutoFlyVacate.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

struct RunwayFrame {
    double lat0, lon0, cosLat, cosH, sinH;
    // Along and signed cross (nm) of a point relative to the threshold.
    void alongCross(double lat, double lon, double* along, double* cross) const {
        const double dLat = lat - lat0;
        const double dLon = (lon - lon0) * cosLat;
        *along = (cosH * dLat + sinH * dLon) * 60.0;
        *cross = (cosH * dLon - sinH * dLat) * 60.0;
    }
};

RunwayFrame frameOf(const AutoFlyOperationalRunway& r) {
    double c = std::cos(r.lat * kDegToRad);
    if (std::fabs(c) < 1e-6) c = c < 0.0 ? -1e-6 : 1e-6;
    return RunwayFrame{r.lat, r.lon, c, std::cos(r.heading * kDegToRad), std::sin(r.heading * kDegToRad)};
}

double angleBetween(double a, double b) {
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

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
    const RunwayFrame f = frameOf(runway);
    const bool aircraftOffCentre = std::fabs(crossNm) > 0.0027;
    for (int i = 0; i < count; ++i) {
        const AutoFlyOperationalTaxiNode& n = nodes[i];
        if (n.onRunway || !n.connected) continue;
        double along = 0.0, cross = 0.0;
        f.alongCross(n.lat, n.lon, &along, &cross);
        const double ahead = along - aheadNm;
        const double crossM = std::fabs(cross) * 1852.0;
        if (ahead < -0.06 || ahead > 0.85 || crossM < minOffsetM || crossM > 500.0) continue;
        const bool wrongSide = aircraftOffCentre && cross * crossNm <= 0.0;

        bool preferred = true;
        double turn = 0.0;
        if (n.sequence >= 0 && i + 1 < count && nodes[i + 1].sequence == n.sequence + 1) {
            double nextAlong = 0.0, nextCross = 0.0;
            f.alongCross(nodes[i + 1].lat, nodes[i + 1].lon, &nextAlong, &nextCross);
            const double gain = nextAlong - along;
            const double closer = std::fabs(cross) - std::fabs(nextCross);
            if (gain < -0.015) continue;
            if (gain < 0.02 && closer > 0.0135) continue;
            if (std::fabs(nextCross - cross) < 1e-5) continue;
            const double dAlong = nextAlong - along, dCross = nextCross - cross;
            const double bearing = runway.heading + std::atan2(dCross, dAlong) / kDegToRad;
            turn = angleBetween(bearing, runway.heading);
            preferred = turn <= 85.0 && closer <= 0.0135;
        }

        const double angle = std::atan2(std::fabs(cross - crossNm), std::max(ahead, 0.025)) / kDegToRad;
        double score = 7.5 * std::fabs(angle - 35.0);
        if (angle < 20.0) score += 25.0 * (20.0 - angle);
        if (angle > 70.0) score += 25.0 * (angle - 70.0);
        score += ahead >= 0.0 ? ahead * 1852.0 : 4.0 * std::fabs(ahead) * 1852.0;
        score += crossM < 105.0 ? 8.0 * (105.0 - crossM) : 0.2 * crossM;
        if (wrongSide) score += 250000.0;
        if (!preferred) score += 20.0 * turn + 100000.0;

        VacateNodeChoice& slot = preferred ? best : bestOther;
        if (!slot.found || score < slot.score) {
            slot.found = true;
            slot.lat = n.lat;
            slot.lon = n.lon;
            slot.score = score;
            slot.aheadNm = ahead;
            slot.crossNm = cross;
            slot.crossTrackM = crossM;
            slot.angle = angle;
            slot.name = n.name;
        }
    }
    return best.found ? best : bestOther;
}
