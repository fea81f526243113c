// The guide line: the taxi route with its corners replaced by short quadratic curves, then
// resampled into points about 5.6 m (0.003 nm) apart.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/DeveloperMode.h"
#include "base/FlatEarth.h"
#include "base/FlightPhase.h"
#include "base/GeoConstants.h"
#include "base/Log.h"
#include "taxi/TaxiArrows.h"
#include "taxi/TaxiRecords.h"
#include "taxi/TaxiRoute.h"

namespace {

constexpr double kStepNm = 0.003;            // spacing of the guide points
constexpr double kEndSnapNm = 0.00075;       // a last point this near the end moves onto it
constexpr double kRunwayRadiusNm = 0.0025;   // corner radius near the departure runway
constexpr double kTaxiwayRadiusNm = 0.0035;  // corner radius elsewhere
constexpr double kMaxCornerShare = 0.4;      // a curve takes at most 40 % of a leg
constexpr double kShortLegNm = 0.001;        // a shorter leg gives the curve no room on its side
constexpr double kRunwayAreaMetres = 340.0;  // the departure runway area around its threshold
constexpr double kTinyNm = 1e-9;

using GeoPoint = TaxiGuideCurvePoint;

// The airport model whose taxi nodes the route's points index: the arrival airport's for
// routes built after landing, else the departure airport's.
const Parser& RouteModel(const pilot* flight) {
    const bool arrived = static_cast<int>(flight->flightPhase) >= static_cast<int>(FlightPhase::Landing);
    return arrived && !flight->arrivalAirport.puntiTaxi.empty() ? flight->arrivalAirport : flight->departureAirport;
}

// Whether route point k lies in the departure runway area: within 340 m of the departure
// threshold and on the runway (a centre-line or runway-named point, or a runway node of
// the airport model the route came from).
bool IsDepartureRunwayArea(const pilot* flight, const std::vector<pilot::linePoint>& route, int k) {
    if (k < 0 || k >= static_cast<int>(route.size())) return false;
    const auto& slot = flight->RunwayDeparture;
    if (slot.lat == 0.0f && slot.lon == 0.0f) return false;
    const pilot::linePoint& p = route[k];
    if (geo::FlatDistanceNm(slot.lat, slot.lon, p.lat, p.lon, slot.lat) * geo::kMetresPerNm > kRunwayAreaMetres)
        return false;
    if (p.name == "CL" || p.name == "11/29" || (flight->departureRunway[0] && p.name == flight->departureRunway))
        return true;
    // A hold-short point was added on its bar, not taken from a node: never on the runway.
    if (p.name == "HOLD_SHORT") return false;
    const auto& nodes = RouteModel(flight).puntiTaxi;
    if (p.index < 0 || p.index >= static_cast<int>(nodes.size())) return false;
    return nodes[p.index].isRunway;
}

// The route with each corner replaced by a quadratic Bezier curve.
std::vector<GeoPoint> SmoothCorners(const pilot* flight, const std::vector<pilot::linePoint>& route) {
    const int n = static_cast<int>(route.size());
    std::vector<GeoPoint> out;
    out.push_back({route[0].lat, route[0].lon});
    for (int i = 1; i + 1 < n; ++i) {
        const GeoPoint a{route[i - 1].lat, route[i - 1].lon};
        const GeoPoint v{route[i].lat, route[i].lon};
        const GeoPoint b{route[i + 1].lat, route[i + 1].lon};
        const double cosLat = geo::CosDeg(v.lat);
        const double d1 = geo::FlatDistanceScaled(a.lat, a.lon, v.lat, v.lon, cosLat, geo::kNmPerDegree);
        const double d2 = geo::FlatDistanceScaled(v.lat, v.lon, b.lat, b.lon, cosLat, geo::kNmPerDegree);
        if (!(d1 > kTinyNm) || !(d2 > kTinyNm)) {
            out.push_back(v);
            continue;
        }
        // The angle at V between the directions to A and to B, in the scaled plane.
        const double ax = (a.lon - v.lon) * cosLat, ay = a.lat - v.lat;
        const double bx = (b.lon - v.lon) * cosLat, by = b.lat - v.lat;
        const double cosTheta = (ax * bx + ay * by) / (std::hypot(ax, ay) * std::hypot(bx, by));
        const double thetaDeg = cosTheta < -1.0 ? 180.0 : std::acos(cosTheta) * geo::kRadToDeg;
        if (cosTheta > 1.0 || thetaDeg < 5.0) {  // doubles back on itself: stays sharp
            out.push_back(v);
            continue;
        }
        const bool runwayArea = IsDepartureRunwayArea(flight, route, i - 1) ||
                                IsDepartureRunwayArea(flight, route, i) || IsDepartureRunwayArea(flight, route, i + 1);
        const double r = runwayArea ? kRunwayRadiusNm : kTaxiwayRadiusNm;
        const double sa = d1 > kShortLegNm ? std::min(kMaxCornerShare, r / d1) : 0.0;
        const double sb = d2 > kShortLegNm ? std::min(kMaxCornerShare, r / d2) : 0.0;
        const GeoPoint q0{v.lat + sa * (a.lat - v.lat), v.lon + sa * (a.lon - v.lon)};
        const GeoPoint q2{v.lat + sb * (b.lat - v.lat), v.lon + sb * (b.lon - v.lon)};
        const int m = std::clamp(static_cast<int>(std::floor(thetaDeg / 10.0)) + 3, 4, 12);
        for (int k = 0; k <= m; ++k) {
            const double t = static_cast<double>(k) / m;
            const double w0 = (1 - t) * (1 - t), w1 = 2 * (1 - t) * t, w2 = t * t;
            out.push_back({w0 * q0.lat + w1 * v.lat + w2 * q2.lat, w0 * q0.lon + w1 * v.lon + w2 * q2.lon});
        }
    }
    out.push_back({route[n - 1].lat, route[n - 1].lon});
    return out;
}

void AppendGuidePoint(std::vector<pilot::linePoint>& guide, const GeoPoint& p) {
    pilot::linePoint g;
    g.id = static_cast<int>(guide.size());
    g.index = g.id;
    g.lat = p.lat;
    g.lon = p.lon;
    guide.push_back(std::move(g));
}

// The guide: points kStepNm apart along the smoothed line, ending on its last point.
void Resample(const std::vector<GeoPoint>& s, std::vector<pilot::linePoint>& guide) {
    AppendGuidePoint(guide, s.front());
    double walked = 0.0;
    double emit = kStepNm;
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        const GeoPoint& p = s[i];
        const GeoPoint& q = s[i + 1];
        const double len =
            geo::FlatDistanceScaled(p.lat, p.lon, q.lat, q.lon, geo::CosMeanLat(p.lat, q.lat), geo::kNmPerDegree);
        if (len < kTinyNm) continue;
        while (emit <= walked + len) {
            const double f = std::clamp((emit - walked) / len, 0.0, 1.0);
            AppendGuidePoint(guide, {p.lat + f * (q.lat - p.lat), p.lon + f * (q.lon - p.lon)});
            emit += kStepNm;
        }
        walked += len;
    }
    const GeoPoint& end = s.back();
    pilot::linePoint& last = guide.back();
    if (TaxiDistanceNm(last.lat, last.lon, end.lat, end.lon) > kEndSnapNm) {
        AppendGuidePoint(guide, end);
    } else {
        last.lat = end.lat;
        last.lon = end.lon;
    }
}

}  // namespace

std::vector<TaxiGuideCurvePoint> TaxiGuide_SmoothCorners(const pilot* flight) {
    if (!flight || flight->taxiPoints.size() < 2) return {};
    return SmoothCorners(flight, flight->taxiPoints);
}

bool TaxiGuide_RouteLit(const pilot* flight) {
    if (!flight || flight->taxiPoints.size() < 2) return false;
    std::vector<pilot::linePoint> guide;
    Resample(SmoothCorners(flight, flight->taxiPoints), guide);
    return guide.size() >= kLitGuidePoints;
}

void TracciaTaxiGuide(pilot* flight) {
    if (!flight) return;
    if (flight->clearedToTakeOff == 1 &&
        static_cast<int>(flight->flightPhase) <= static_cast<int>(FlightPhase::Approach)) {
        if (!flight->taxiPoints.empty() || !taxiGuide.empty()) {
            flight->taxiPoints.clear();
            taxiGuide.clear();
            if (developerDEBUG) LogRaw("Vorlane:TaxiGuide cleared after the take-off clearance\n");
        }
        TaxiArrows_Cleanup();
        return;
    }
    if (flight->taxiPoints.size() < 2 || !taxiGuide.empty()) return;
    const std::vector<pilot::linePoint> route = flight->taxiPoints;
    Resample(SmoothCorners(flight, route), taxiGuide);
    if (developerDEBUG) {
        LogRaw("Vorlane:TaxiGuide built: route %d points, guide %d points\n", static_cast<int>(route.size()),
               static_cast<int>(taxiGuide.size()));
        WriteTaxiGuideGeoJSON(flight, taxiGuide);
    }
}
