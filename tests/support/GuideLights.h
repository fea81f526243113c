// Points placed along the taxi guide's lights, for tests that stand the aircraft where a
// pilot stops on or beside them.
#pragma once

#include "base/FlatEarth.h"
#include "base/GeoConstants.h"
#include "base/Pilot.h"
#include "taxi/TaxiRoute.h"

#include <cmath>
#include <cstddef>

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
