// The pilot landing the aircraft and taxiing it on the ground, as scenario verbs do.
//
// A landing flies a 3-degree path to the touchdown point at a transport's usual final
// approach ground speed: when the aircraft is not already lined up with the landing
// heading it first flies to a point 5 nm out on the extended centre line (a join from
// vectors), then down the final. It never climbs on the way: below the path it holds its
// altitude until the path comes down to it; above it, it descends at up to 3000 ft/min.
// At the touchdown point the wheels meet the ground, the aircraft turns onto the landing
// heading and decelerates on the runway (about 0.2 g, brakes and reversers) down to a
// taxi speed, rolling on when the verb ends.
//
// Taxiing goes straight to a point on the ground at the given speed and stops there.
//
// The ground under the runway is the flat ground at the elevation of the airport near the
// touchdown point, as `place` sets it, so the touchdown happens at that airport's field
// elevation: the wheels on it, the reference point its resting height above it.
#include "Internal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace xpsim {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kFeetPerMetre = 1.0 / 0.3048;
constexpr double kApproachKnots = 140.0;
constexpr double kGlidePathDeg = 3.0;
constexpr double kJoinDistanceM = 5.0 * 1852.0;
constexpr double kLinedUpDeg = 5.0;  // within this of the landing heading: already on final
constexpr double kMaxDescentFpm = 3000.0;
constexpr double kRolloutDecelMps2 = 2.0;  // about 0.2 g
constexpr double kRolloutEndKnots = 20.0;
constexpr double kTouchdownTooHighFt = 50.0;  // above the ground by more at the point: no landing

double deg2rad(double d) { return d * kPi / 180.0; }

double wrap180(double d) {
    d = std::fmod(d + 180.0, 360.0);
    if (d < 0) d += 360.0;
    return d - 180.0;
}

double elevationFt() { return simGetd("sim/flightmodel/position/elevation") * kFeetPerMetre; }

double currentLat() { return simGetd("sim/flightmodel/position/latitude"); }
double currentLon() { return simGetd("sim/flightmodel/position/longitude"); }
}  // namespace

LandingResult landAircraft(double lat, double lon, double headingTrue, const std::function<void()>& frame) {
    LandingResult result;
    const double start = simTime();
    double fieldM = 0.0;
    if (airportElevationNear(lat, lon, &fieldM)) {
        setTerrainFlat(fieldM);
    } else if (!terrainHeightAt(lat, lon, &fieldM)) {
        result.error = "land: no ground under the touchdown point";
        return result;
    }
    const double fieldFt = fieldM * kFeetPerMetre;
    // The path brings the wheels to the runway: the reference point (the position) meets
    // it at its resting height above the ground.
    const double touchdownFt = (fieldM + aircraftRestingHeightM()) * kFeetPerMetre;
    const double mps = kApproachKnots * kKnotsToMps;
    const double tanPath = std::tan(deg2rad(kGlidePathDeg));

    double joinLat = 0, joinLon = 0;
    groundOffset(lat, lon, headingTrue + 180.0, kJoinDistanceM, &joinLat, &joinLon);
    const double toTouchdown = groundBearingDeg(currentLat(), currentLon(), lat, lon);
    bool joining = std::fabs(wrap180(toTouchdown - headingTrue)) > kLinedUpDeg;
    const double along = (joining ? groundDistanceM(currentLat(), currentLon(), joinLat, joinLon) + kJoinDistanceM
                                  : groundDistanceM(currentLat(), currentLon(), lat, lon));
    const double limit = 2.0 * along / mps + 60.0;

    simSetd("sim/cockpit2/autopilot/servos_on", 0);
    while (true) {
        const double aLat = currentLat(), aLon = currentLon();
        const double targetLat = joining ? joinLat : lat, targetLon = joining ? joinLon : lon;
        const double toTarget = groundDistanceM(aLat, aLon, targetLat, targetLon);
        const double step = mps * frameSeconds();
        if (toTarget <= step) {
            arriveAircraftAt(targetLat, targetLon);
            if (joining) {
                joining = false;
                hostLogf("land: joined the final 5 nm out, heading %.0f, at %.0f ft", headingTrue, elevationFt());
                continue;
            }
            break;
        }
        if (simTime() - start + 1e-9 >= limit) {
            char what[160];
            std::snprintf(what, sizeof what, "land: still %.0f m from the touchdown point after %.0f s",
                          toTarget + (joining ? kJoinDistanceM : 0.0), limit);
            result.error = what;
            return result;
        }
        // Steer toward the target; then the vertical speed that follows the path.
        steerAircraftToward(targetLat, targetLon, elevationFt(), kApproachKnots, 0.0);
        const double leftAfterStep = std::max(0.0, toTarget - step) + (joining ? kJoinDistanceM : 0.0);
        const double pathFt = touchdownFt + leftAfterStep * tanPath * kFeetPerMetre;
        const double dtMin = frameSeconds() / 60.0;
        double fpm = dtMin > 0 ? (pathFt - elevationFt()) / dtMin : 0.0;
        fpm = std::clamp(fpm, -kMaxDescentFpm, 0.0);
        simSetd("sim/flightmodel/position/vh_ind_fpm", fpm);
        frame();
    }

    const double heightFt = elevationFt() - touchdownFt;
    if (heightFt > kTouchdownTooHighFt) {
        char what[160];
        std::snprintf(what, sizeof what, "land: %.0f ft above the runway at the touchdown point", heightFt);
        result.error = what;
        return result;
    }
    // Touchdown: the wheels on the ground, the nose on the landing heading.
    placeAircraft(lat, lon, headingTrue, fieldM, true);
    result.touchedDown = true;
    hostLogf("land: touched down at %.6f %.6f, heading %.0f, field elevation %.0f ft", lat, lon, headingTrue, fieldFt);
    double knots = kApproachKnots;
    while (knots > kRolloutEndKnots) {
        knots = std::max(kRolloutEndKnots, knots - kRolloutDecelMps2 * frameSeconds() / kKnotsToMps);
        setGroundSpeedKnots(knots);
        simSetd("sim/flightmodel/position/vh_ind_fpm", 0);
        frame();
    }
    result.seconds = simTime() - start;
    result.lat = currentLat();
    result.lon = currentLon();
    hostLogf("land: rolled out at %.0f kt after %.0f s", knots, result.seconds);
    return result;
}

TaxiToResult taxiTo(double lat, double lon, double knots, double maxSeconds, const std::function<void()>& frame) {
    TaxiToResult result;
    const double start = simTime();
    const double mps = knots * kKnotsToMps;
    const double straight = groundDistanceM(currentLat(), currentLon(), lat, lon);
    const double limit = maxSeconds > 0 ? maxSeconds : 2.0 * straight / mps + 60.0;
    double lastLat = currentLat(), lastLon = currentLon();
    while (true) {
        const double left = groundDistanceM(currentLat(), currentLon(), lat, lon);
        if (left <= mps * frameSeconds()) {
            arriveAircraftAt(lat, lon);
            result.metres += left;
            result.arrived = true;
            break;
        }
        if (simTime() - start + 1e-9 >= limit) break;
        steerAircraftToward(lat, lon, elevationFt(), knots, 0.0);
        simSetd("sim/flightmodel/position/vh_ind_fpm", 0);
        frame();
        result.metres += groundDistanceM(lastLat, lastLon, currentLat(), currentLon());
        lastLat = currentLat();
        lastLon = currentLon();
    }
    setGroundSpeedKnots(0);
    result.seconds = simTime() - start;
    result.lat = currentLat();
    result.lon = currentLon();
    hostLogf("taxi-to: %s after %.0f m, %.0f s", result.arrived ? "stopped at the point" : "stopped short",
             result.metres, result.seconds);
    return result;
}

}  // namespace xpsim
