// The autopilot flying the FMS plan, as X-Plane's does with LNAV (GPSS) and VNAV engaged.
//
// Laterally the aircraft heads straight for the FMS's destination ("flying to") entry; when
// it reaches that entry (less than a frame's travel away) the FMS sequences on its own to
// the next one, as X-Plane's GPS/FMS does when the active waypoint is passed. A plugin may
// move the destination entry at any time (XPLMSetDestinationFMSEntry), and the aircraft
// turns toward the new one on the next frame. Vertically it flies toward the destination
// entry's altitude (feet), reaching it at the entry when the rate allows, at most
// kMaxFpm up or down; an entry without an altitude (0) keeps the altitude flown. The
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
        const double left = steerAircraftToward(e.lat, e.lon, altitudeFt, knots, kMaxFpm);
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
