#include "airport/RouteTerrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "airport/RouteGeometry.h"
#include "base/AircraftProfile.h"
#include "base/GeoUtils.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Settings.h"

namespace RouteTerrain {
namespace {

// The scan's log lines are the climb controller's, which asks for most of them.
constexpr const char* kTag = "ClimbController";
constexpr double kFeetPerMetre = 3.28084;

// Samples one leg from its start every step nm, at most *budgetNm of it; false when
// nothing was scanned (no budget left, or a leg shorter than 0.1 nm).
bool ScanTerrainLeg(float* budgetNm, const char* label, TerrainScanResult* r, double lat1, double lon1, double lat2,
                    double lon2, float stepNm) {
    if (*budgetNm <= 0.0f) return false;
    distanceToCoord leg;
    // Without a flight object the bearing stays true and no wind member is touched.
    CalcolaDistanzaCoordinata(lat1, lon1, lat2, lon2, &leg, 0, nullptr);
    if (leg.distance < 0.1f) return false;
    const float seg = std::min(*budgetNm, leg.distance);
    for (int i = 0;; ++i) {
        const float at = static_cast<float>(i) * stepNm;
        if (at > seg + 0.01f) break;
        pilot::flightPlanLoc point;
        point.lat = static_cast<float>(lat1);
        point.lon = static_cast<float>(lon1);
        DisegnaTraiettoria(lat1, lon1, leg.bearing, at, &point, nullptr);
        const int ft = static_cast<int>(CalcolaGroundElevation(point.lat, point.lon));
        ++r->sampleCount;
        if (ft > r->maxTerrainFt) {
            r->maxTerrainFt = ft;
            std::snprintf(r->maxAt, sizeof r->maxAt, "%s@%.1fnm", label, static_cast<double>(at));
        }
    }
    r->scannedNm += seg;
    *budgetNm -= seg;
    return true;
}

}  // namespace

bool ScanTerrainRoute(pilot* flight, bool alongRoute, TerrainScanResult* result) {
    if (!result) return false;
    std::memset(static_cast<void*>(result), 0, sizeof *result);
    if (!flight || !checkGroundElevation) return false;
    TerrainScanResult& r = *result;
    float budget = alongRoute ? 200.0f : 35.0f;
    const float step = alongRoute ? 2.0f : 0.5f;
    const int lastOrder = alongRoute ? 3 : 2;

    // The ground under the aircraft is a sample point of its own.
    const int under = static_cast<int>(flight->alt - flight->agl * kFeetPerMetre);
    if (under > r.maxTerrainFt) {
        r.maxTerrainFt = under;
        std::snprintf(r.maxAt, sizeof r.maxAt, "ownship");
    }

    double fromLat = flight->lat, fromLon = flight->lon;
    std::size_t first = 0;
    if (flight->onGround == 1) {
        if (flight->RunwayDeparture.lat != 0.0f || flight->RunwayDeparture.lon != 0.0f) {
            fromLat = flight->RunwayDeparture.lat;
            fromLon = flight->RunwayDeparture.lon;
        }
    } else {
        first = static_cast<std::size_t>(std::max(0, flight->actualFlightPlanIndex));
    }

    bool scanned = false;
    const std::vector<pilot::flightPlanLoc>& plan = flight->FlightPlan;
    if (plan.empty()) {
        const pilot::runwayInfo& arr = flight->RunwayArrival;
        if (arr.lat != 0.0f || arr.lon != 0.0f)
            scanned = ScanTerrainLeg(&budget, "direct-arrival", &r, fromLat, fromLon, arr.lat, arr.lon, step);
    } else {
        for (std::size_t i = first; i < plan.size() && budget > 0.0f; ++i) {
            const pilot::flightPlanLoc& fix = plan[i];
            if (fix.order > lastOrder) break;
            if (ScanTerrainLeg(&budget, fix.name.c_str(), &r, fromLat, fromLon, fix.lat, fix.lon, step)) scanned = true;
            fromLat = fix.lat;
            fromLon = fix.lon;
        }
    }
    // The ground under the aircraft alone is no scan of the route.
    if (!scanned && r.sampleCount == 0) return false;

    const AircraftCategoryProfile* profile = DescentController_GetProfile(flight->category);
    r.mountainous = r.maxTerrainFt > static_cast<int>(profile->mountainThresholdFt);
    r.marginFt = static_cast<float>(std::max(
        profile->obstacleClearanceFt, r.mountainous ? profile->terrainMarginMountainFt : profile->terrainMarginFlatFt));
    const double top = r.maxTerrainFt + static_cast<double>(r.marginFt);
    if (top > 0.0) {
        int fl = static_cast<int>(std::ceil(top / 100.0));
        fl = (fl + 4) / 5 * 5;
        r.safeFL = fl;
        r.valid = fl > 0;
    }

    flight->terrainIsMountainous = r.mountainous;
    flight->terrainMaxAheadFt = r.maxTerrainFt;
    flight->terrainSafeAltitudeFt = r.valid ? r.safeFL * 100.0 : 0.0;
    flight->belowTerrainSafe = flight->clearedFL > 0 && flight->clearedFL < r.safeFL;
    return r.valid;
}

int TerrainSafeFL(pilot* flight, bool alongRoute) {
    if (flight && alongRoute && flight->aircraftMassKg > 0.0f)
        flight->category = DescentController_ClassifyAircraft(flight->aircraftMassKg);
    TerrainScanResult r;
    const bool ok = ScanTerrainRoute(flight, alongRoute, &r);
    if (flight && r.sampleCount > 0)
        LogDebug(kTag, "terrain safe %s: FL%d maxTerrain=%dft margin=%.0fft scanned=%.1fnm samples=%d max=%s",
                 alongRoute ? "route" : "ahead", r.safeFL, r.maxTerrainFt, static_cast<double>(r.marginFt),
                 static_cast<double>(r.scannedNm), r.sampleCount, r.maxAt);
    return ok ? r.safeFL : 0;
}

}  // namespace RouteTerrain
