// The autopilot flying the FMS plan, as X-Plane's does with LNAV (GPSS) and VNAV engaged.
//
// Laterally the aircraft flies the FMS's active leg, as the SDK describes the calls that set
// the destination ("flying to") entry n: after XPLMSetDestinationFMSEntry the track is from
// entry n-1 to entry n, so an aircraft off that leg first turns to intercept it (at up to
// 45 degrees, steering for the point on the leg as far ahead of its abeam point as it is off
// the leg, at least kLeadM) and then follows it; after XPLMSetDirectToFMSFlightPlanEntry
// (X-Plane 12.1 and later) the track is from the aircraft's position straight to entry n, so
// it heads straight for the entry. Entry 0 has no leg before it: straight there too. When it
// reaches the destination entry (less than a frame's travel away) the FMS sequences on its
// own to the leg to the next one, as X-Plane's GPS/FMS does when the active waypoint is
// passed. A plugin may change the destination entry at any time, and the aircraft turns for
// the new leg on the next frame. Vertically it flies toward the destination entry's
// altitude (feet); an entry without an altitude (0) keeps the altitude flown. It climbs as
// X-Plane's airliner VNAV does in its climb phase (developer.x-plane.com, "Autopilot VNAV
// modes and Planemaker settings": speed-by-pitch with the autothrottle at climb power, up
// to the lower of the dialled and the FMS altitude): at the aircraft's climb rate,
// kMaxFpm, straight away, levelling off on reaching that altitude, not on a path stretched
// to the entry. It descends on a path that reaches the altitude at the entry when the rate
// allows, at most kMaxFpm. The
// autopilot's servos are on (sim/cockpit2/autopilot/servos_on 1) while it flies and off
// when it stops, at the last entry, when time runs out, or when the pilot takes over (a
// scenario's stop condition, e.g. an instruction shown that the pilot must act on); the
// aircraft then holds the track and altitude it had, as it does when the pilot disconnects
// LNAV and VNAV.
//
// Not modelled: turn anticipation (X-Plane's GPSS starts its turn before the waypoint), a
// VNAV descent path computed back from a constraint, speed targets; the ground speed is
// the one asked for. The altitude preselect bounds the vertical path (targetAltitudeFt).
#include "Internal.h"

#include "XPLMNavigation.h"

#include <algorithm>
#include <cmath>

namespace xpsim {

namespace {
constexpr double kMaxFpm = 2500.0;  // a transport's usual climb or descent in VNAV
constexpr double kFeetPerMetre = 1.0 / 0.3048;
constexpr double kLeadM = 2.0 * 1852.0;  // how far ahead on the leg the aircraft steers at least
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

struct Entry {
    float lat = 0, lon = 0;
    int altitude = 0;
    char id[256] = {};
};

Entry entryAt(int index) {
    Entry e;
    XPLMNavType type = xplm_Nav_Unknown;
    XPLMNavRef ref = XPLM_NAV_NOT_FOUND;
    XPLMGetFMSEntryInfo(index, &type, e.id, &ref, &e.altitude, &e.lat, &e.lon);
    return e;
}

// The altitude flown toward for an entry. The autopilot's altitude preselect (the altitude
// the pilot dials, sim/cockpit/autopilot/altitude) bounds VNAV: it neither climbs above nor
// descends below the dialled altitude, and toward an entry without an altitude it flies to
// the dialled one. With nothing dialled (0) the entry's altitude alone counts.
double targetAltitudeFt(const Entry& e, double currentFt) {
    const double dial = simGetd("sim/cockpit/autopilot/altitude");
    if (dial <= 0) return e.altitude > 0 ? e.altitude : currentFt;
    const double wanted = e.altitude > 0 ? e.altitude : dial;
    if (wanted < currentFt) return std::max(wanted, std::min(dial, currentFt));
    if (wanted > currentFt) return std::min(wanted, std::max(dial, currentFt));
    return currentFt;
}

// The point the aircraft steers for on its way to destination entry `to` (index
// `destination`): the entry itself after a direct-to, or when it has no entry before it,
// or once the aircraft is near its end of the leg; otherwise the point on the leg from the
// entry before as far ahead of the aircraft's abeam point as the aircraft is off the leg
// (at least kLeadM), so that it intercepts the leg at up to 45 degrees and then follows it.
void steerPoint(int destination, const Entry& to, double* lat, double* lon) {
    *lat = to.lat;
    *lon = to.lon;
    if (destination <= 0 || fmsDirectTo(nullptr, nullptr)) return;
    const Entry from = entryAt(destination - 1);
    const double legM = groundDistanceM(from.lat, from.lon, to.lat, to.lon);
    if (legM < 1.0) return;
    const double course = groundBearingDeg(from.lat, from.lon, to.lat, to.lon);
    const double aLat = simGetd("sim/flightmodel/position/latitude");
    const double aLon = simGetd("sim/flightmodel/position/longitude");
    const double fromAircraftM = groundDistanceM(from.lat, from.lon, aLat, aLon);
    const double angle = (groundBearingDeg(from.lat, from.lon, aLat, aLon) - course) * kDegToRad;
    const double alongM = fromAircraftM * std::cos(angle);
    const double offM = std::fabs(fromAircraftM * std::sin(angle));
    const double aheadM = alongM + std::max(offM, kLeadM);
    if (aheadM >= legM) return;
    groundOffset(from.lat, from.lon, course, std::max(aheadM, 0.0), lat, lon);
}

// Metres from the aircraft through the destination entry to the last one.
double routeLeftMetres() {
    const int count = XPLMCountFMSEntries();
    double lat = simGetd("sim/flightmodel/position/latitude");
    double lon = simGetd("sim/flightmodel/position/longitude");
    double total = 0;
    for (int i = XPLMGetDestinationFMSEntry(); i >= 0 && i < count; ++i) {
        const Entry e = entryAt(i);
        total += groundDistanceM(lat, lon, e.lat, e.lon);
        lat = e.lat;
        lon = e.lon;
    }
    return total;
}
}  // namespace

FmsFlightResult flyFms(double knots, double maxSeconds, const std::function<void()>& frame,
                       const std::function<bool()>& stopWhen) {
    FmsFlightResult result;
    if (XPLMCountFMSEntries() == 0 || knots <= 0) return result;
    const double mps = knots * kKnotsToMps;
    const double limit = maxSeconds > 0 ? maxSeconds : 2.0 * routeLeftMetres() / mps + 60.0;
    const double start = simTime();
    simSetd("sim/cockpit2/autopilot/servos_on", 1);
    while (true) {
        const int count = XPLMCountFMSEntries();
        const int destination = XPLMGetDestinationFMSEntry();
        if (count == 0 || destination < 0 || destination >= count) break;
        const Entry e = entryAt(destination);
        const double altitudeFt = targetAltitudeFt(e, simGetd("sim/flightmodel/position/elevation") * kFeetPerMetre);
        double steerLat = e.lat, steerLon = e.lon;
        steerPoint(destination, e, &steerLat, &steerLon);
        const double left = groundDistanceM(simGetd("sim/flightmodel/position/latitude"),
                                            simGetd("sim/flightmodel/position/longitude"), e.lat, e.lon);
        steerAircraftToward(steerLat, steerLon, altitudeFt, knots, kMaxFpm, left);
        // A climb goes at the climb rate until the altitude is reached (the last frame's rate
        // just enough to level there); a descent keeps the path to the entry.
        const double climbFt = altitudeFt - simGetd("sim/flightmodel/position/elevation") * kFeetPerMetre;
        if (climbFt > 0 && frameSeconds() > 0)
            simSetd("sim/flightmodel/position/vh_ind_fpm", std::min(kMaxFpm, climbFt / (frameSeconds() / 60.0)));
        if (left <= mps * frameSeconds()) {
            ++result.entriesPassed;
            hostLogf("fly-fms: reached FMS entry %d %s", destination, e.id);
            if (destination == count - 1) {
                arriveAircraftAt(e.lat, e.lon);
                result.reachedLast = true;
                break;
            }
            XPLMSetDestinationFMSEntry(destination + 1);  // the FMS sequences to the next leg
            continue;
        }
        if (simTime() - start + 1e-9 >= limit) break;
        frame();
        if (stopWhen && stopWhen()) {
            // LNAV and VNAV off: the aircraft keeps its track and speed and levels off.
            simSetd("sim/flightmodel/position/vh_ind_fpm", 0);
            result.stopped = true;
            break;
        }
    }
    simSetd("sim/cockpit2/autopilot/servos_on", 0);
    result.seconds = simTime() - start;
    result.lat = simGetd("sim/flightmodel/position/latitude");
    result.lon = simGetd("sim/flightmodel/position/longitude");
    hostLogf("fly-fms: %s after %.0f s, %d entries reached",
             result.reachedLast ? "at the last entry"
             : result.stopped   ? "handed back to the pilot"
                                : "stopped",
             result.seconds, result.entriesPassed);
    return result;
}

}  // namespace xpsim
