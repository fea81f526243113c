#include "autofly/AutoFlyTaxiRail.h"

#include "taxi/TaxiRoute.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
constexpr double kMetresPerDegree = 60.0 * 1852.0;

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
