// The user's aircraft: a kinematic point that moves along its heading at its ground
// speed and climbs at its vertical speed, with its state kept in the position datarefs.
//
// Plugins that override the flight path write local_x/y/z (and psi); a scenario may set
// latitude/longitude/elevation. Each frame the host notices which of the two was written
// since the last frame and derives the other from it.
#include "Internal.h"

#include <cmath>

namespace xpsim {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthRadiusM = 6378137.0;
constexpr double kKnotsToMps = 0.514444;
constexpr double kFpmToMps = 0.00508;

struct Written {
    double lat = 0, lon = 0, elev = 0;
    double x = 0, y = 0, z = 0;
};

Written& written() {
    static Written w;
    return w;
}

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

void updateDerived(double groundHeight, bool groundKnown) {
    const double elev = simGetd("sim/flightmodel/position/elevation");
    const double psi = simGetd("sim/flightmodel/position/psi");
    const double gs = simGetd("sim/flightmodel/position/groundspeed");
    const double vs = simGetd("sim/flightmodel/position/vh_ind_fpm") * kFpmToMps;
    const double agl = groundKnown ? elev - groundHeight : elev;
    const bool onGround = agl < 0.5;
    simSetd("sim/flightmodel/position/y_agl", agl);
    simSetd("sim/flightmodel/failures/onground_any", onGround ? 1 : 0);
    simSetd("sim/flightmodel/failures/onground_all", onGround ? 1 : 0);
    simSetd("sim/flightmodel/position/true_psi", psi);
    simSetd("sim/flightmodel/position/hpath", psi);
    const double magvar = simGetd("sim/flightmodel/position/magnetic_variation");
    simSetd("sim/flightmodel/position/mag_psi", wrap360(psi - magvar));
    simSetd("sim/cockpit2/gauges/indicators/ground_track_deg", psi);
    simSetd("sim/flightmodel/position/local_vx", gs * std::sin(deg2rad(psi)));
    simSetd("sim/flightmodel/position/local_vz", -gs * std::cos(deg2rad(psi)));
    simSetd("sim/flightmodel/position/local_vy", vs);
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

void aircraftReset() {
    written() = Written{};
    simSetd("sim/flightmodel/position/groundspeed", 0);
    storePosition(0, 0, 0);
    double ground = 0;
    const bool known = terrainHeightAt(0, 0, &ground);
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
        const double psi = deg2rad(simGetd("sim/flightmodel/position/psi"));
        const double dist = simGetd("sim/flightmodel/position/groundspeed") * dt;
        lat += (dist * std::cos(psi) / kEarthRadiusM) * 180.0 / kPi;
        lon += (dist * std::sin(psi) / (kEarthRadiusM * std::cos(deg2rad(lat)))) * 180.0 / kPi;
        elev += simGetd("sim/flightmodel/position/vh_ind_fpm") * kFpmToMps * dt;
    }
    double ground = 0;
    const bool known = terrainHeightAt(lat, lon, &ground);
    if (known && elev < ground) elev = ground;  // the wheels stay on the terrain
    if (!overridden) storePosition(lat, lon, elev);
    updateDerived(ground, known);
}

void placeAircraft(double lat, double lon, double headingTrue, double elevationM, bool onGround) {
    double ground = 0;
    localOriginNear(lat, lon);
    const bool known = terrainHeightAt(lat, lon, &ground);
    double elev = elevationM;
    if (onGround) {
        elev = known ? ground : elevationM;
        simSetd("sim/flightmodel/position/vh_ind_fpm", 0);
    }
    simSetd("sim/flightmodel/position/psi", wrap360(headingTrue));
    storePosition(lat, lon, elev);
    updateDerived(ground, known);
    hostLogf("aircraft placed at %.6f %.6f, heading %.1f, elevation %.1f m%s", lat, lon, headingTrue, elev,
             onGround ? " on the ground" : "");
}

void setGroundSpeedKnots(double knots) {
    const double mps = knots * kKnotsToMps;
    simSetd("sim/flightmodel/position/groundspeed", mps);
    simSetd("sim/flightmodel/position/true_airspeed", mps);
    simSetd("sim/flightmodel/position/indicated_airspeed", knots);
    simSetd("sim/flightmodel/position/indicated_airspeed2", knots);
}

}  // namespace xpsim
