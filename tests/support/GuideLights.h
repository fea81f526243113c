// Points placed along the taxi guide's lights, for tests that stand the aircraft where a
// pilot stops on or beside them.
#pragma once

#include "base/FlatEarth.h"
#include "base/GeoConstants.h"
#include "base/Pilot.h"
#include "taxi/TaxiRoute.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

// The point alongM metres along the lights from guide point `from` (behind it along the
// first leg when negative), sideM metres to the left of them.
inline pilot::linePoint alongTheLightsFrom(int from, double alongM, double sideM) {
    const double perM = 1.0 / geo::kMetresPerDegreeNm;
    const double cosLat = geo::CosDeg(taxiGuide[static_cast<std::size_t>(from)].lat);
    std::size_t k = static_cast<std::size_t>(from);
    double left = alongM;
    for (; k + 2 < taxiGuide.size(); ++k) {
        const double leg =
            geo::FlatMetresF(taxiGuide[k].lat, taxiGuide[k].lon, taxiGuide[k + 1].lat, taxiGuide[k + 1].lon, cosLat);
        if (left <= leg) break;
        left -= leg;
    }
    const pilot::linePoint& a = taxiGuide[k];
    const pilot::linePoint& b = taxiGuide[k + 1];
    const double north = (b.lat - a.lat) / perM, east = (b.lon - a.lon) / perM * cosLat;
    const double len = std::hypot(north, east);
    const double un = north / len, ue = east / len;
    pilot::linePoint p;
    p.lat = a.lat + (un * left + ue * sideM) * perM;
    p.lon = a.lon + (ue * left - un * sideM) * perM / cosLat;
    return p;
}

// The sharpest turn (degrees) between route points at least 2 m apart, the way from the
// aircraft onto the route left out, and where it lies.
inline double SharpestTurnAlong(const std::vector<pilot::linePoint>& route, std::string* where) {
    std::vector<pilot::linePoint> pts;
    for (const pilot::linePoint& p : route)
        if (pts.empty() || geo::FlatMetresF(pts.back().lat, pts.back().lon, p.lat, p.lon, geo::CosDeg(p.lat)) > 2.0)
            pts.push_back(p);
    double sharpest = 0.0;
    for (std::size_t i = 1; i + 1 < pts.size(); ++i) {
        const auto& a = pts[i - 1];
        const auto& b = pts[i];
        const auto& c = pts[i + 1];
        const double cosLat = geo::CosDeg(b.lat);
        const double in = std::atan2((b.lon - a.lon) * cosLat, b.lat - a.lat) / geo::kDegToRad;
        const double out = std::atan2((c.lon - b.lon) * cosLat, c.lat - b.lat) / geo::kDegToRad;
        const double turn = std::fabs(std::fmod(out - in + 540.0, 360.0) - 180.0);
        if (turn > sharpest) {
            sharpest = turn;
            *where = "point " + std::to_string(i) + " of " + std::to_string(pts.size()) + " (node " +
                     std::to_string(b.index) + ", " + std::to_string(b.lat) + " " + std::to_string(b.lon) + ")";
        }
    }
    return sharpest;
}
