// Placing the user's aircraft.
//
// XPLMPlaceUserAtLocation puts the aircraft in the air at the given point, heading and
// speed; XPLMPlaceUserAtAirport puts it on the ground at the airport's reference point,
// heading north. Both then load the flight there as the simulator does: the plane (102),
// airport (103) and scenery (104) messages follow over the next frames, not inside the call.
// The scenery loaded there puts the flat ground at the elevation of an airport within
// 10 km; an in-air start's engines run once the plane has loaded, whatever the user's
// start-up preference (SDK documentation of XPLMPlaceUserAtLocation).
#include "Internal.h"

#include "XPLMNavigation.h"
#include "XPLMPlanes.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace xpsim {

bool findAirportById(const char* id, double* lat, double* lon, double* elevationM);

namespace {

constexpr double kKnotsPerMps = 1.943844;

bool sameId(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

void place(double lat, double lon, double hdg, double elevM, bool onGround, double speedMps) {
    localOriginNear(lat, lon);
    // The scenery there is loaded with the move: the flat ground lies at the elevation of
    // an airport within 10 km, as the scenario's place verb has it.
    double fieldM = 0.0;
    if (!terrainFollowsAirports() && airportElevationNear(lat, lon, &fieldM)) setTerrainFlat(fieldM);
    placeAircraft(lat, lon, hdg, elevM, onGround);
    setGroundSpeedKnots(speedMps * kKnotsPerMps);
    if (onGround)
        loadFlight();
    else
        loadFlightStartingEngines();
}

}  // namespace

bool findAirportById(const char* id, double* lat, double* lon, double* elevationM) {
    if (!id || !*id) return false;
    auto matches = [&](XPLMNavRef ref, float* la, float* lo, float* h) {
        XPLMNavType type = xplm_Nav_Unknown;
        char navId[32] = {0};
        XPLMGetNavAidInfo(ref, &type, la, lo, h, nullptr, nullptr, navId, nullptr, nullptr);
        return type == xplm_Nav_Airport && sameId(navId, id);
    };
    float la = 0, lo = 0, h = 0;
    // The ID is a fragment to XPLMFindNavAid, so check the answer and walk the airports
    // when it matched only part of a longer ID.
    XPLMNavRef ref = XPLMFindNavAid(nullptr, id, nullptr, nullptr, nullptr, xplm_Nav_Airport);
    bool found = ref != XPLM_NAV_NOT_FOUND && matches(ref, &la, &lo, &h);
    if (!found && ref != XPLM_NAV_NOT_FOUND) {
        for (ref = XPLMFindFirstNavAidOfType(xplm_Nav_Airport); ref != XPLM_NAV_NOT_FOUND;
             ref = XPLMGetNextNavAid(ref)) {
            XPLMNavType type = xplm_Nav_Unknown;
            XPLMGetNavAidInfo(ref, &type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
            if (type != xplm_Nav_Airport) break;
            if (matches(ref, &la, &lo, &h)) {
                found = true;
                break;
            }
        }
    }
    if (!found) return false;
    if (lat) *lat = la;
    if (lon) *lon = lo;
    if (elevationM) *elevationM = h;
    return true;
}

}  // namespace xpsim

using namespace xpsim;

void XPLMPlaceUserAtLocation(double latitudeDegrees, double longitudeDegrees, float elevationMetersMSL,
                             float headingDegreesTrue, float speedMetersPerSecond) {
    XPSIM_MAIN_THREAD_ONLY(XPLMPlaceUserAtLocation);
    if (!std::isfinite(latitudeDegrees) || !std::isfinite(longitudeDegrees) || std::fabs(latitudeDegrees) > 90.0 ||
        std::fabs(longitudeDegrees) > 180.0 || !std::isfinite(elevationMetersMSL) ||
        !std::isfinite(headingDegreesTrue) || !std::isfinite(speedMetersPerSecond)) {
        hostLogf(
            "XPLMPlaceUserAtLocation: %f, %f (elevation %f m, heading %f, speed %f m/s) is not a place; "
            "the aircraft stays where it is",
            latitudeDegrees, longitudeDegrees, elevationMetersMSL, headingDegreesTrue, speedMetersPerSecond);
        return;
    }
    double hdg = std::fmod(headingDegreesTrue, 360.0f);
    if (hdg < 0) hdg += 360.0;
    place(latitudeDegrees, longitudeDegrees, hdg, elevationMetersMSL, false, speedMetersPerSecond);
}

void XPLMPlaceUserAtAirport(const char* inAirportCode) {
    XPSIM_MAIN_THREAD_ONLY(XPLMPlaceUserAtAirport);
    double lat = 0, lon = 0, elev = 0;
    if (!findAirportById(inAirportCode, &lat, &lon, &elev)) {
        hostLogf("XPLMPlaceUserAtAirport: unknown airport '%s'; the aircraft stays where it is",
                 inAirportCode ? inAirportCode : "(null)");
        return;
    }
    place(lat, lon, 0.0, elev, true, 0.0);
}
