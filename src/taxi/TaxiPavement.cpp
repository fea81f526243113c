// The airport's pavement as the taxi routes see it: whether a point lies on a paved area of
// the scenery, and how far a straight leg runs off the pavement.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/FlatEarth.h"
#include "taxi/TaxiPath.h"

namespace VK {
namespace TaxiPath {

namespace {

// Even-odd test of a ring in degrees (a flat scaling of the longitude changes nothing).
bool InRing(const std::vector<Parser::DebugLinearNode>& ring, double lat, double lon) {
    bool in = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const auto& a = ring[i];
        const auto& b = ring[j];
        if ((a.lat > lat) != (b.lat > lat) && lon < (b.lon - a.lon) * (lat - a.lat) / (b.lat - a.lat) + a.lon) in = !in;
    }
    return in;
}

}  // namespace

bool TaxiPavementCovers(const Parser& airport, double lat, double lon) {
    for (const Parser::pavedArea& area : airport.pavedAreas) {
        if (lat < area.minLat || lat > area.maxLat || lon < area.minLon || lon > area.maxLon) continue;
        if (area.rings.empty() || !InRing(area.rings[0], lat, lon)) continue;
        bool hole = false;
        for (std::size_t k = 1; k < area.rings.size() && !hole; ++k) hole = InRing(area.rings[k], lat, lon);
        if (!hole) return true;
    }
    return false;
}

namespace {

// TaxiPavementGapM, given up once a stretch runs more than stopAboveM off the pavement (the
// answer is then that stretch so far).
double GapUpTo(const Parser& airport, double fromLat, double fromLon, double toLat, double toLon, double skipEndM,
               double stopAboveM) {
    if (airport.pavedAreas.empty()) return 0.0;
    const double length = geo::FlatMetresF(fromLat, fromLon, toLat, toLon);
    if (!(length > 0.0)) return 0.0;
    constexpr double kStepM = 1.0;
    const int steps = std::max(1, static_cast<int>(length / kStepM));
    double run = 0.0, worst = 0.0;
    for (int s = 0; s <= steps; ++s) {
        const double t = static_cast<double>(s) / steps;
        const bool atEnd = (1.0 - t) * length < skipEndM;
        if (!atEnd && !TaxiPavementCovers(airport, fromLat + t * (toLat - fromLat), fromLon + t * (toLon - fromLon))) {
            run += length / steps;
            worst = std::max(worst, run);
            if (worst > stopAboveM) break;
        } else {
            run = 0.0;
        }
    }
    return worst;
}

}  // namespace

double TaxiPavementGapM(const Parser& airport, double fromLat, double fromLon, double toLat, double toLon,
                        double skipEndM) {
    return GapUpTo(airport, fromLat, fromLon, toLat, toLon, skipEndM, std::numeric_limits<double>::infinity());
}

bool TaxiLegLeavesPavement(const Parser& airport, double fromLat, double fromLon, double toLat, double toLon) {
    return GapUpTo(airport, fromLat, fromLon, toLat, toLon, 0.0, kOffPavementM) > kOffPavementM;
}

}  // namespace TaxiPath
}  // namespace VK
