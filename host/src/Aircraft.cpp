// The user's aircraft: a kinematic point that moves along its heading at its ground
// speed and climbs at its vertical speed, with its state kept in the position datarefs.
//
// Plugins that override the flight path write local_x/y/z (and psi); a scenario may set
// latitude/longitude/elevation. Each frame the host notices which of the two was written
// since the last frame and derives the other from it.
//
// The position is the aircraft's reference point, as in X-Plane: at rest on its gear it
// sits sim/aircraft/gear/acf_h_eqlbm metres above the terrain, and y_agl (the reference
// point's height above the terrain) reads that much, not 0. Everything that puts the
// aircraft on the ground puts the reference point there. The gear touches the ground
// (onground_any/_all) while the reference point is no higher above the terrain than that
// height plus the gear's travel to full extension (kGearTravelM), a plugin holding the
// plane path included; with Options::frozenGroundUnderOverride those three keep their
// values while a plugin holds the plane path, since X-Plane does not promise they follow.
//
// Magnetic variation follows the aircraft: it is the slaved variation of the VOR nearest to
// it in the navigation database (0 with no VOR), within -180 to 180 and with X-Plane's sign:
// magnetic heading = true heading + sim/flightmodel/position/magnetic_variation, so an east
// variation reads negative. It is looked up again whenever the position changed.
#include "Internal.h"

#include "XPLMNavigation.h"

#include <algorithm>
#include <cmath>

namespace xpsim {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthRadiusM = 6378137.0;
constexpr double kFpmToMps = 0.00508;
// How far the reference point may rise above its resting height with the wheels still on
// the ground: the struts extend and the tyres unload before the gear leaves it.
constexpr double kGearTravelM = 0.5;

struct Written {
    double lat = 0, lon = 0, elev = 0;
    double x = 0, y = 0, z = 0;
};

Written& written() {
    static Written w;
    return w;
}

// Where the magnetic variation was last looked up.
struct VariationPoint {
    bool valid = false;
    double lat = 0, lon = 0;
};

VariationPoint& variationPoint() {
    static VariationPoint p;
    return p;
}

// True while the aircraft rolls backwards (a push-back): X-Plane's ground speed is a
// magnitude, so the direction of travel shows only in the track (hpath, opposite the
// heading) and the velocity vector.
bool& reversing() {
    static bool r = false;
    return r;
}

// The direction the aircraft travels in, degrees true.
double travelDirection(double psi) { return reversing() ? std::fmod(psi + 180.0, 360.0) : psi; }

double deg2rad(double d) { return d * kPi / 180.0; }

double wrap360(double d) {
    d = std::fmod(d, 360.0);
    return d < 0 ? d + 360.0 : d;
}

void storePosition(double lat, double lon, double elev) {
    localOriginNear(lat, lon);
    double x, y, z;
    worldToLocal(lat, lon, elev, &x, &y, &z);
    simSetd("sim/flightmodel/position/latitude", lat);
    simSetd("sim/flightmodel/position/longitude", lon);
    simSetd("sim/flightmodel/position/elevation", elev);
    simSetd("sim/flightmodel/position/local_x", x);
    simSetd("sim/flightmodel/position/local_y", y);
    simSetd("sim/flightmodel/position/local_z", z);
    written() = Written{lat, lon, elev, x, y, z};
}

// Picks up what a plugin or a scenario wrote since the last frame.
void syncExternalWrites() {
    const Written& w = written();
    const double x = simGetd("sim/flightmodel/position/local_x");
    const double y = simGetd("sim/flightmodel/position/local_y");
    const double z = simGetd("sim/flightmodel/position/local_z");
    if (x != w.x || y != w.y || z != w.z) {
        double lat, lon, elev;
        localToWorld(x, y, z, &lat, &lon, &elev);
        storePosition(lat, lon, elev);
        return;
    }
    const double lat = simGetd("sim/flightmodel/position/latitude");
    const double lon = simGetd("sim/flightmodel/position/longitude");
    const double elev = simGetd("sim/flightmodel/position/elevation");
    if (lat != w.lat || lon != w.lon || elev != w.elev) storePosition(lat, lon, elev);
}

// A VOR's slaved variation is east-positive (nav.dat); X-Plane's dataref is its negative.
void updateMagneticVariation() {
    const double lat = simGetd("sim/flightmodel/position/latitude");
    const double lon = simGetd("sim/flightmodel/position/longitude");
    // The variation changes by tenths of a degree over tens of miles: look it up again only
    // once the aircraft has moved about a mile, not on every frame of a moving aircraft.
    constexpr double kLookupStepDeg = 0.015;
    VariationPoint& at = variationPoint();
    if (at.valid && std::fabs(at.lat - lat) < kLookupStepDeg && std::fabs(at.lon - lon) < kLookupStepDeg) return;
    at = VariationPoint{true, lat, lon};
    float flat = static_cast<float>(lat), flon = static_cast<float>(lon);
    const XPLMNavRef vor = XPLMFindNavAid(nullptr, nullptr, &flat, &flon, nullptr, xplm_Nav_VOR);
    float slaved = 0.0f;
    if (vor != XPLM_NAV_NOT_FOUND)
        XPLMGetNavAidInfo(vor, nullptr, nullptr, nullptr, nullptr, nullptr, &slaved, nullptr, nullptr, nullptr);
    // nav.dat writes some slaved variations from 0 to 360 (356.7 for 3.3 west); X-Plane's
    // variation lies within -180 to 180.
    double east = static_cast<double>(slaved);
    if (east > 180.0) east -= 360.0;
    if (east < -180.0) east += 360.0;
    simSetd("sim/flightmodel/position/magnetic_variation", east == 0.0 ? 0.0 : -east);
}

void updateDerived(double groundHeight, bool groundKnown) {
    updateMagneticVariation();
    const double elev = simGetd("sim/flightmodel/position/elevation");
    const double psi = simGetd("sim/flightmodel/position/psi");
    const double gs = simGetd("sim/flightmodel/position/groundspeed");
    const double vs = simGetd("sim/flightmodel/position/vh_ind_fpm") * kFpmToMps;
    const double agl = groundKnown ? elev - groundHeight : elev;
    const bool onGround = agl <= aircraftRestingHeightM() + kGearTravelM;
    const bool overridden = simGetd("sim/operation/override/override_planepath", 0) != 0;
    if (!(overridden && options().frozenGroundUnderOverride)) {
        simSetd("sim/flightmodel/position/y_agl", agl);
        simSetd("sim/flightmodel/failures/onground_any", onGround ? 1 : 0);
        simSetd("sim/flightmodel/failures/onground_all", onGround ? 1 : 0);
    }
    simSetd("sim/flightmodel/position/true_psi", psi);
    const double track = travelDirection(psi);
    simSetd("sim/flightmodel/position/hpath", gs > 0 ? track : psi);
    const double magvar = simGetd("sim/flightmodel/position/magnetic_variation");
    simSetd("sim/flightmodel/position/mag_psi", wrap360(psi + magvar));
    // The velocities are the flight model's; while a plugin holds the plane path the flight
    // model is off and they keep what that plugin writes.
    if (simGetd("sim/operation/override/override_planepath", 0) == 0) {
        simSetd("sim/flightmodel/position/local_vx", gs * std::sin(deg2rad(track)));
        simSetd("sim/flightmodel/position/local_vz", -gs * std::cos(deg2rad(track)));
        simSetd("sim/flightmodel/position/local_vy", vs);
    }
    simSetd("sim/flightmodel/position/vh_ind", vs);
    simSetd("sim/flightmodel/misc/machno", simGetd("sim/flightmodel/position/true_airspeed") / 340.29);
}

void advanceClocks(double dt) {
    simSetd("sim/time/total_running_time_sec", simTime());
    if (simPaused()) return;
    simSetd("sim/time/total_flight_time_sec", simGetd("sim/time/total_flight_time_sec") + dt);
    simSetd("sim/time/local_time_sec", std::fmod(simGetd("sim/time/local_time_sec") + dt, 86400.0));
    simSetd("sim/time/zulu_time_sec", std::fmod(simGetd("sim/time/zulu_time_sec") + dt, 86400.0));
}

}  // namespace

double aircraftRestingHeightM() {
    const double h = simGetd("sim/aircraft/gear/acf_h_eqlbm");
    return std::isfinite(h) && h > 0.0 ? h : 0.0;
}

void aircraftReset() {
    written() = Written{};
    variationPoint() = VariationPoint{};
    reversing() = false;
    simSetd("sim/flightmodel/position/groundspeed", 0);
    // The flight starts with the aircraft resting on its gear.
    double ground = 0;
    const bool known = terrainHeightAt(0, 0, &ground);
    storePosition(0, 0, (known ? ground : 0.0) + aircraftRestingHeightM());
    updateDerived(ground, known);
}

void aircraftStep(double dt) {
    advanceClocks(dt);
    syncExternalWrites();
    double lat = simGetd("sim/flightmodel/position/latitude");
    double lon = simGetd("sim/flightmodel/position/longitude");
    double elev = simGetd("sim/flightmodel/position/elevation");
    const bool overridden = simGetd("sim/operation/override/override_planepath", 0) != 0;
    if (!simPaused() && !overridden) {
        const double psi = deg2rad(travelDirection(simGetd("sim/flightmodel/position/psi")));
        const double dist = simGetd("sim/flightmodel/position/groundspeed") * dt;
        lat += (dist * std::cos(psi) / kEarthRadiusM) * 180.0 / kPi;
        lon += (dist * std::sin(psi) / (kEarthRadiusM * std::cos(deg2rad(lat)))) * 180.0 / kPi;
        elev += simGetd("sim/flightmodel/position/vh_ind_fpm") * kFpmToMps * dt;
    }
    double ground = 0;
    const bool known = terrainHeightAt(lat, lon, &ground);
    // The gear holds the reference point up; it does not hold an overridden aircraft.
    if (known && elev < ground + aircraftRestingHeightM()) elev = ground + aircraftRestingHeightM();
    if (!overridden) storePosition(lat, lon, elev);
    updateDerived(ground, known);
}

void shiftLocalOrigin(double northM, double eastM) {
    const double lat = simGetd("sim/flightmodel/position/latitude");
    const double lon = simGetd("sim/flightmodel/position/longitude");
    const double elev = simGetd("sim/flightmodel/position/elevation");
    moveLocalOrigin(lat + northM / kEarthRadiusM * 180.0 / kPi,
                    lon + eastM / (kEarthRadiusM * std::cos(deg2rad(lat))) * 180.0 / kPi);
    storePosition(lat, lon, elev);  // the aircraft stays where it is in the world
}

void placeAircraft(double lat, double lon, double headingTrue, double elevationM, bool onGround) {
    double ground = 0;
    localOriginNear(lat, lon);
    const bool known = terrainHeightAt(lat, lon, &ground);
    double elev = elevationM;
    if (onGround) {
        elev = (known ? ground : elevationM) + aircraftRestingHeightM();
        simSetd("sim/flightmodel/position/vh_ind_fpm", 0);
    }
    simSetd("sim/flightmodel/position/psi", wrap360(headingTrue));
    storePosition(lat, lon, elev);
    updateDerived(ground, known);
    hostLogf("aircraft placed at %.6f %.6f, heading %.1f, elevation %.1f m%s", lat, lon, headingTrue, elev,
             onGround ? " on the ground" : "");
}

double steerAircraftToward(double lat, double lon, double altitudeFt, double knots, double maxFpm,
                           double verticalDistM) {
    const double aLat = simGetd("sim/flightmodel/position/latitude");
    const double aLon = simGetd("sim/flightmodel/position/longitude");
    const double north = deg2rad(lat - aLat) * kEarthRadiusM;
    const double east = deg2rad(lon - aLon) * kEarthRadiusM * std::cos(deg2rad(aLat));
    const double distM = std::hypot(north, east);
    const double mps = knots * kKnotsToMps;
    if (distM > 1.0) simSetd("sim/flightmodel/position/psi", wrap360(std::atan2(east, north) * 180.0 / kPi));
    setGroundSpeedKnots(knots);
    // The vertical speed that reaches the altitude at the point, within the aircraft's rate.
    const double diffFt = altitudeFt - simGetd("sim/flightmodel/position/elevation") / 0.3048;
    const double minutesToGo = mps > 0 ? (verticalDistM >= 0 ? verticalDistM : distM) / mps / 60.0 : 0.0;
    double fpm = minutesToGo > 1e-3 ? diffFt / minutesToGo : 0.0;
    fpm = std::max(-maxFpm, std::min(maxFpm, fpm));
    simSetd("sim/flightmodel/position/vh_ind_fpm", fpm);
    return distM;
}

void arriveAircraftAt(double lat, double lon) {
    simSetd("sim/flightmodel/position/vh_ind_fpm", 0);
    double ground = 0;
    const bool known = terrainHeightAt(lat, lon, &ground);
    double elev = simGetd("sim/flightmodel/position/elevation");
    if (known && elev < ground + aircraftRestingHeightM()) elev = ground + aircraftRestingHeightM();
    storePosition(lat, lon, elev);
    updateDerived(ground, known);
}

double groundDistanceM(double lat1, double lon1, double lat2, double lon2) {
    const double north = deg2rad(lat2 - lat1) * kEarthRadiusM;
    const double east = deg2rad(lon2 - lon1) * kEarthRadiusM * std::cos(deg2rad(lat1));
    return std::hypot(north, east);
}

double groundBearingDeg(double lat1, double lon1, double lat2, double lon2) {
    const double north = deg2rad(lat2 - lat1) * kEarthRadiusM;
    const double east = deg2rad(lon2 - lon1) * kEarthRadiusM * std::cos(deg2rad(lat1));
    return wrap360(std::atan2(east, north) * 180.0 / kPi);
}

void groundOffset(double lat, double lon, double courseDeg, double distM, double* outLat, double* outLon) {
    const double c = deg2rad(courseDeg);
    *outLat = lat + (distM * std::cos(c) / kEarthRadiusM) * 180.0 / kPi;
    *outLon = lon + (distM * std::sin(c) / (kEarthRadiusM * std::cos(deg2rad(lat)))) * 180.0 / kPi;
}

bool airportElevationNear(double lat, double lon, double* elevM) {
    float flat = static_cast<float>(lat), flon = static_cast<float>(lon);
    const XPLMNavRef ref = XPLMFindNavAid(nullptr, nullptr, &flat, &flon, nullptr, xplm_Nav_Airport);
    if (ref == XPLM_NAV_NOT_FOUND) return false;
    float alat = 0, alon = 0, height = 0;
    XPLMGetNavAidInfo(ref, nullptr, &alat, &alon, &height, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (groundDistanceM(lat, lon, alat, alon) > 10000.0) return false;
    *elevM = height;
    return true;
}

void setGroundSpeedKnots(double knots) {
    // A negative speed rolls the aircraft backwards; every published speed stays a
    // magnitude, and the pitot reads nothing of air coming from behind.
    reversing() = knots < 0;
    const double mps = std::fabs(knots) * kKnotsToMps;
    const double indicated = reversing() ? 0.0 : knots;
    simSetd("sim/flightmodel/position/groundspeed", mps);
    simSetd("sim/flightmodel/position/true_airspeed", mps);
    simSetd("sim/flightmodel/position/indicated_airspeed", indicated);
    simSetd("sim/flightmodel/position/indicated_airspeed2", indicated);
}

}  // namespace xpsim
