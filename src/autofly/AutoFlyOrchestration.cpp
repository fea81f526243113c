/*
 * Sets up random flights without the user, as a chain of simulator flight loops that run on their
 * own timers. One loop picks an airport and teleports the aircraft above it, the next puts it on a
 * parking, a third files a plan, and the last waits for the aircraft to come to rest after landing
 * and resets everything for another flight. The loops never call each other: each checks the flags
 * in the shared orchestration state and idles until the step before has set its own. When a step
 * fails for good, the flags are cleared and the chain starts again with another airport.
 */
#include "autofly/AutoFlyOrchestration.h"

#include "airport/RouteGeometry.h"
#include "atc/ATCFlowState.h"
#include "atc/GroundApprovals.h"
#include "autofly/AutoFlyCommands.h"
#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyProvider.h"
#include "autofly/AutoFlyRobotUser.h"
#include "base/FileUtils.h"
#include "base/AircraftProfile.h"
#include "base/AutoFlyLink.h"
#include "base/AutoFlyLog.h"
#include "base/DataRefs.h"
#include "base/DeveloperMode.h"
#include "base/EntryGuard.h"
#include "base/FilingState.h"
#include "base/FirstFrameState.h"
#include "base/FlatEarth.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/PluginState.h"
#include "base/Random.h"
#include "base/Settings.h"
#include "base/TickState.h"
#include "enroute/DescentController.h"
#include "enroute/WaypointSequencing.h"
#include "taxi/DepartureTaxi.h"
#include "taxi/TaxiRoute.h"
#include "windows/HeadlessFiling.h"

#include "XPLMDataAccess.h"
#include "XPLMNavigation.h"
#include "XPLMPlanes.h"
#include "XPLMProcessing.h"
#include "XPLMUtilities.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// The progress of the one setup under way. The loops, the pending test and the reset all work on
// this object, so a flag changed here moves the whole chain.
AutoFlyOrchestrationState autoFlyOrchestration;

namespace {

constexpr const char* kTag = "AutoFlyAutoStart";
constexpr const char* kAgent = "USER";
constexpr double kFeetPerMetre = 3.28084;
constexpr double kPi = 3.14159265358979323846;
// 5 nm in degrees of latitude, squared: (5 / 60)^2.
constexpr double kParkingRadiusDeg2 = 0.0069;
// The first teleport goes this far above the airport's elevation: the aircraft hangs in the
// air over the field until the next step puts it on a parking.
constexpr float kPickMarginM = 300.0f;
// The aircraft's reference point above the terrain at a parking.
constexpr double kParkingOffsetM = 1.0;
// Draws within one call. If none of them resolves, the loop tries again two seconds later instead
// of searching the whole pool in a single frame.
constexpr int kMaxDraws = 5;
// At one try every two seconds an airport gets about 30 seconds to load its parkings and terrain.
constexpr int kMaxDeferrals = 15;  // the 16th in a row gives up the airport
constexpr float kAtRestSeconds = 60.0f;

// The position in this list is the bit number in the region mask, so the order must match the
// array in AutoFlyOrchestration_RegionMask.
const char* const kRegionNames[] = {"europe", "northAmerica", "southAmerica", "africa", "asia", "oceania"};

AutoFlyOrchestrationState& st() { return autoFlyOrchestration; }

void unpause() {
    XPLMDataRef paused = XPLMFindDataRef("sim/time/paused");
    // A running simulator must be left alone: the command below is a toggle and would pause it.
    if (!paused || XPLMGetDatai(paused) == 0) return;
    // The pause dataref is read-only: the simulator's own command toggles it.
    XPLMCommandRef toggle = XPLMFindCommand("sim/operation/pause_toggle");
    if (toggle) XPLMCommandOnce(toggle);
}

// Step 0 starts over with another airport.
void rerollDeparture() {
    // Clears the flags of the first two steps only. planFiled and setupActive belong to the
    // callers: a failed filing leaves the setup active, while the full reset sets both itself.
    st().pickedIcao.clear();
    st().relocateDeferCount = 0;
    st().awaitingReadback = false;
    st().departurePicked = false;
    st().relocated = false;
}

// One deferred relocation; the 16th in a row gives up the airport.
void deferRelocation(int nullIsland, int parkings, const char* why) {
    AutoFlyOrchestrationState& s = st();
    ++s.relocateDeferCount;
    LogDebug(kTag, "DEFER relocate #%d: acNullIsland=%d parksSize=%d acfPos=(%.6f,%.6f)%s — retry in 2s",
             s.relocateDeferCount, nullIsland, parkings, static_cast<double>(pilotObj.lat),
             static_cast<double>(pilotObj.lon), why);
    if (s.relocateDeferCount > kMaxDeferrals) {
        LogDebug(kTag, "DEFER relocate: gave up on this airport — re-rolling Step 0 pick");
        rerollDeparture();
    }
}

// Each guarded wrapper is a function of its own: kept once, so the stop lets go of the
// very functions the start registered.
const XPLMFlightLoop_f kPickDepartureLoop = VORLANE_GUARDED_OR(AutoFlyOrchestration_PickDepartureLoop, 2.0f);
const XPLMFlightLoop_f kRelocateLoop = VORLANE_GUARDED_OR(AutoFlyOrchestration_RelocateLoop, 2.0f);
const XPLMFlightLoop_f kFilePlanLoop = VORLANE_GUARDED_OR(AutoFlyOrchestration_FilePlanLoop, 2.0f);
const XPLMFlightLoop_f kRestartLoop = VORLANE_GUARDED_OR(AutoFlyOrchestration_RestartLoop, 5.0f);
// Keeps a second start from registering the loops twice, and a stop without a start from
// unregistering anything.
bool loopsRegistered = false;
int flightsRestarted = 0;  // resets for a new random flight since load

}  // namespace

// Sets up the autopilot side and arms the chain. The loops are registered even when no random
// flight is wanted at the start, so that a later request finds them running; until then they idle
// on their flags. With random flights disabled the argument is overruled.
void AutoFlyOrchestration_Init(bool randomFlightOnStart) {
    if (!randomFlightGenerationEnabled) randomFlightOnStart = false;
    AutoFly_SetLogEnabled(developerDEBUG);
    if (developerDEBUG) {
        char root[2048] = "";
        XPLMGetSystemPath(root);
        char name[64];
        std::snprintf(name, sizeof name, "%s.autopilot.log", kPluginProduct);
        AutoFly_SetLogFile(root, name);
    }
    AutoFly_SetUseOverride(true);
    AutoFly_Init(AutoFlyProvider_Update, AutoFlyProvider_Tick, nullptr, nullptr);
    autoFlyOrchestration.setupActive = randomFlightOnStart;
    // Set only here: a flight requested later is followed by another after landing only if this
    // start asked for random flights.
    autoFlyOrchestration.restartAfterLanding = randomFlightOnStart;
    if (randomFlightOnStart && !headlessRandomPlanOnly) {
        headlessRandomPlanOnly = true;
        PrintInfo("AutoFlyOrchestration", "headlessRandomPlanOnly -> true (random flight on start)");
    }
    // A repeated start has refreshed the flags above, but the callbacks are already in place.
    if (loopsRegistered) return;
    // The first calls are staggered in the order of the steps. After that each loop's return value
    // is the number of seconds until its next call.
    XPLMRegisterFlightLoopCallback(kPickDepartureLoop, 8.0f, nullptr);
    XPLMRegisterFlightLoopCallback(kRelocateLoop, 15.0f, nullptr);
    XPLMRegisterFlightLoopCallback(kFilePlanLoop, 18.0f, nullptr);
    XPLMRegisterFlightLoopCallback(kRestartLoop, 120.0f, nullptr);
    loopsRegistered = true;
}

// The callback and the null reference constant must match those given at registration, or the
// simulator would not find the entry. Clearing the flag lets a later start register again.
void AutoFlyOrchestration_Shutdown() {
    if (!loopsRegistered) return;
    XPLMUnregisterFlightLoopCallback(kPickDepartureLoop, nullptr);
    XPLMUnregisterFlightLoopCallback(kRelocateLoop, nullptr);
    XPLMUnregisterFlightLoopCallback(kFilePlanLoop, nullptr);
    XPLMUnregisterFlightLoopCallback(kRestartLoop, nullptr);
    loopsRegistered = false;
}

bool AutoFlyOrchestration_SetupPending() {
    const AutoFlyOrchestrationState& s = autoFlyOrchestration;
    // Filing turns setupActive off at once, so the second half bridges the gap: it holds while
    // both filed flags are still 0 and ends as soon as either is set.
    if (!randomFlightGenerationEnabled) return false;
    // The plan's Insert is armed by step 1.5 and commits on a later frame.
    return s.setupActive || (s.planFiled && isFPFiled == 0 && pilotObj.isFPFiled == 0);
}

int AutoFlyOrchestration_FlightsRestarted() { return flightsRestarted; }

// A request by the user takes the same path as the automatic restart, dropping whatever flight is
// under way.
void AutoFlyOrchestration_TriggerRandomFlight() {
    if (!randomFlightGenerationEnabled) return;
    AutoFly_Log("TRIGGER_RANDOM_FLIGHT (user) — resetting orchestration");
    AutoFlyOrchestration_ResetForNewFlight();
}

// ---- region files ---------------------------------------------------------------------

int AutoFlyOrchestration_RegionMask() {
    // Same order as kRegionNames. Europe and Asia selected set bits 0 and 4, which makes the mask
    // 0x11.
    const bool regions[] = {regionEurope, regionNorthAmerica, regionSouthAmerica,
                            regionAfrica, regionAsia,         regionOceania};
    int mask = 0;
    for (int i = 0; i < 6; ++i)
        if (regions[i]) mask |= 1 << i;
    return mask;
}

// Reduces a line to an upper-case ident: "  lfpg \r" becomes "LFPG". Returns false, leaving ident
// untouched, for blank lines, lines starting with # and anything under three characters.
bool AutoFlyOrchestration_RegionLine(const std::string& line, std::string* ident) {
    const size_t last = line.find_last_not_of(" \t\r\n");
    if (last == std::string::npos) return false;
    const size_t first = line.find_first_not_of(" \t");
    std::string text = line.substr(first, last - first + 1);
    if (text[0] == '#' || text.size() < 3) return false;
    // Upper case matters later: step 0 compares the ident letter by letter with the simulator's
    // and drops a mismatch.
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    *ident = text;
    return true;
}

// A region file lists a region's airport idents, a few hundred kilobytes at most.
constexpr long long kRegionFileMaxBytes = 1LL << 20;

// Appends to the pool without clearing it, so several regions can be loaded one after the other.
// An ident listed twice stays in twice and is drawn twice as often. Returns how many were added, 0
// when the file can't be read.
int AutoFlyOrchestration_LoadRegionFile(const char* region) {
    char root[2048] = "";
    XPLMGetSystemPath(root);
    const std::string sep = XPLMGetDirectorySeparator();
    // The system path already ends in a separator, so none is added after it.
    const std::string path = std::string(root) + "Resources" + sep + "plugins" + sep + kPluginProduct + sep +
                             "regions" + sep + region + ".dat";
    std::string inText;
    std::string why;
    const bool inOpened = ReadRegularFile(path, kRegionFileMaxBytes, &inText, &why);  // a regular file only, capped
    std::istringstream in(std::move(inText));
    if (!inOpened) {
        LogDebug(kTag, "airport region file MISSING: %s — skipping (%s)", path.c_str(), why.c_str());
        return 0;
    }
    int taken = 0;
    std::string line, ident;
    while (std::getline(in, line)) {
        if (!AutoFlyOrchestration_RegionLine(line, &ident)) continue;
        st().airportPool.push_back(ident);
        ++taken;
    }
    LogDebug(kTag, "airport region '%s' loaded: %d ICAO from %s", region, taken, path.c_str());
    return taken;
}

// ---- step 0: the departure --------------------------------------------------------------

float AutoFlyOrchestration_PickDepartureLoop(float, float, int, void*) {
    // Draws an airport from the pool, checks it against the simulator's navigation data and places
    // the aircraft above it. Setting departurePicked hands over to step 1 and makes this loop
    // idle.
    AutoFlyOrchestrationState& s = st();
    if (!randomFlightGenerationEnabled || !s.setupActive || s.departurePicked) return 2.0f;

    const int mask = AutoFlyOrchestration_RegionMask();
    // The files are read again only when the selection has changed or the pool is empty, not on
    // each pick.
    if (mask != s.airportPoolMask || s.airportPool.empty()) {
        s.airportPoolMask = mask;
        s.airportPool.clear();
        for (int i = 0; i < 6; ++i)
            if (mask & (1 << i)) AutoFlyOrchestration_LoadRegionFile(kRegionNames[i]);
        // The stored mask stays that of the user's selection, so the European pool remains in use
        // until the selection changes.
        if (s.airportPool.empty()) {
            LogDebug(kTag, "no regions selected (or all files missing) — falling back to Europe");
            AutoFlyOrchestration_LoadRegionFile("europe");
        }
        LogDebug(kTag, "airport pool rebuilt: mask=0x%02x size=%d", static_cast<unsigned>(mask),
                 static_cast<int>(s.airportPool.size()));
    }
    // Also keeps the modulo below from dividing by zero.
    if (s.airportPool.empty()) {
        LogDebug(kTag, "Step 0: airport pool empty after region filter — retry in 2s");
        return 2.0f;
    }

    for (int draw = 0; draw < kMaxDraws; ++draw) {
        const std::string& icao = s.airportPool[static_cast<size_t>(Random_Draw()) % s.airportPool.size()];
        // The lookup matches a fragment of an ident, so a search for three letters can return an
        // airport whose longer ident contains them. The comparison with the full ident below
        // catches this.
        const XPLMNavRef ref = XPLMFindNavAid(nullptr, icao.c_str(), nullptr, nullptr, nullptr, xplm_Nav_Airport);
        if (ref == XPLM_NAV_NOT_FOUND) continue;
        float lat = 0.0f, lon = 0.0f, heightM = 0.0f;
        char id[32] = {};
        XPLMGetNavAidInfo(ref, nullptr, &lat, &lon, &heightM, nullptr, nullptr, id, nullptr, nullptr);
        if (icao != id) {
            LogDebug(kTag, "Step 0: ID mismatch for '%s' — got '%s' instead, skipping", icao.c_str(), id);
            continue;
        }
        // Above the field, not at sea level: the field may lie well above it. The parking
        // elevation comes from the terrain in step 1.
        const float elevationM = (std::isfinite(heightM) ? heightM : 0.0f) + kPickMarginM;
        LogDebug(kTag, "Step 0 random EU dep: %s (%.5f,%.5f) → teleporting to %.0fm (elev deferred to Step 1)",
                 icao.c_str(), static_cast<double>(lat), static_cast<double>(lon), static_cast<double>(elevationM));
        Telemetry_Event(kAgent, "AUTOSTART_DEP_PICKED", "icao=%s pos=(%.5f,%.5f) teleported", icao.c_str(),
                        static_cast<double>(lat), static_cast<double>(lon));
        // The simulator loads the scenery around the new place, which step 1 needs for its terrain
        // probe. Heading and speed are both 0.
        XPLMPlaceUserAtLocation(lat, lon, elevationM, 0.0f, 0.0f);
        // Kept for step 1, which waits until the airport model carries the same ident before it
        // trusts the parkings.
        s.pickedIcao = icao;
        s.relocateDeferCount = 0;
        s.departurePicked = true;
        return 2.0f;
    }
    LogDebug(kTag, "Step 0: could not resolve any EU airport — retry in 2s");
    return 2.0f;
}

// ---- step 1: a parking ------------------------------------------------------------------

namespace {

// The position the simulator holds a frame after the placement, against the parking's.
void readBackPlacement(const Parser::parking& park) {
    // Reports only: without the position datarefs nothing is logged, and the caller goes on to the
    // next step all the same. A missing height dataref shows as 0.
    if (!AircrafLatRef || !AircrafLonRef) return;
    const double lat = XPLMGetDatad(AircrafLatRef), lon = XPLMGetDatad(AircrafLonRef);
    const double altFt = acfHightRef ? XPLMGetDatad(acfHightRef) * kFeetPerMetre : 0.0;
    const double aglFt = acfAGLRef ? XPLMGetDataf(acfAGLRef) * kFeetPerMetre : 0.0;
    LogDebug(kTag, "post-teleport readback: pos=(%.6f,%.6f) target=(%.6f,%.6f) alt=%.0fft AGL=%.1fft", lat, lon,
             static_cast<double>(park.lat), static_cast<double>(park.lon), altFt, aglFt);
    Telemetry_Event(kAgent, "AUTOSTART_RELOCATE_DONE",
                    "parking='%s' target=(%.6f,%.6f) hdg=%.0f readback=(%.6f,%.6f) alt=%.0fft AGL=%.1fft",
                    park.name.c_str(), static_cast<double>(park.lat), static_cast<double>(park.lon),
                    static_cast<double>(park.heading), lat, lon, altFt, aglFt);
}

}  // namespace

// Returns indices into parkings, in their original order, and counts why the others were turned
// down. The centre is a point on or near the field; a parking must lie within the radius of it
// and, if possible, near a taxi node.
AutoFlyParkingFilter AutoFlyOrchestration_FilterParkings(const std::vector<Parser::parking>& parkings, double centreLat,
                                                         double centreLon,
                                                         const std::vector<Parser::linePoint>* network) {
    AutoFlyParkingFilter result;
    const double lonScale = std::cos(centreLat * kPi / 180.0);
    // As far from the nearest taxi node as a departure route may begin: from farther no
    // route leads away and the flight would never taxi.
    const auto nearNetwork = [&](const Parser::parking& p) {
        // Without a taxi network there is nothing to measure against, so each parking passes.
        if (network == nullptr || network->empty()) return true;
        for (const Parser::linePoint& n : *network)
            if (geo::FlatDistanceScaled(p.lat, p.lon, n.lat, n.lon, lonScale, geo::kMetresPerDegreeEquator) <=
                kDepartureMaxStartGapM)
                return true;
        return false;
    };
    std::vector<int> offNetwork;
    for (size_t i = 0; i < parkings.size(); ++i) {
        const Parser::parking& p = parkings[i];
        // A position of exactly 0/0 counts as unset.
        if (p.lat == 0.0f && p.lon == 0.0f) {
            ++result.zeroRejects;
            continue;
        }
        const double dLat = p.lat - centreLat;
        const double dLon = (p.lon - centreLon) * lonScale;
        // Compared squared, which saves the root: 0.05 and 0.05 degree give 0.005 and stay, 0.06
        // and 0.06 give 0.0072 and are rejected.
        if (dLat * dLat + dLon * dLon > kParkingRadiusDeg2) {
            ++result.farRejects;
            continue;
        }
        (nearNetwork(p) ? result.kept : offNetwork).push_back(static_cast<int>(i));
    }
    // Parkings off the network are a last resort, better than giving up the airport. Of 12 in
    // range with 3 near a node, 3 are kept and 9 counted as rejects; with none near, all 12 are
    // kept and none counted.
    if (result.kept.empty())
        result.kept.swap(offNetwork);
    else
        result.offNetworkRejects = static_cast<int>(offNetwork.size());
    return result;
}

// Works in two passes. The first chooses a parking and places the aircraft; the next call, two
// seconds later, reads the position back and only then sets relocated, which lets step 1.5 file.
// Whatever is not ready yet counts as a deferral and is tried again.
float AutoFlyOrchestration_RelocateLoop(float, float, int, void*) {
    AutoFlyOrchestrationState& s = st();
    if (!randomFlightGenerationEnabled || !s.setupActive || !s.departurePicked || s.relocated) return 2.0f;
    if (s.awaitingReadback) {
        readBackPlacement(s.placedParking);
        s.awaitingReadback = false;
        s.relocated = true;
        return 2.0f;
    }
    pilot& f = pilotObj;
    const std::vector<Parser::parking>& parkings = f.departureAirport.parkings;
    const int total = static_cast<int>(parkings.size());
    // Within 0.001 degree of 0/0 the aircraft's position is taken as not yet known.
    const bool nullIsland = std::fabs(f.lat) < 0.001 && std::fabs(f.lon) < 0.001;
    if (nullIsland || parkings.empty()) {
        deferRelocation(nullIsland ? 1 : 0, total, "");
        return 2.0f;
    }
    // The model may still be the airport the aircraft left: its parkings lie elsewhere.
    if (s.pickedIcao != actualAptICAO) {
        char why[64];
        std::snprintf(why, sizeof why, " airport=%s not %s yet", actualAptICAO, s.pickedIcao.c_str());
        deferRelocation(0, total, why);
        return 2.0f;
    }

    LogDebug(kTag, "ENTER: depAirport.ICAO=%s parkings=%d acfPos=(%.6f,%.6f) depRwy=(%.6f,%.6f,hdr=%.0f)",
             actualAptICAO, total, static_cast<double>(f.lat), static_cast<double>(f.lon),
             static_cast<double>(f.RunwayDeparture.lat), static_cast<double>(f.RunwayDeparture.lon),
             static_cast<double>(f.RunwayDeparture.heading));
    // The departure runway is the better centre; a coordinate of 0 counts as unset and falls back
    // to the aircraft, which step 0 left above the field.
    const double centreLat = f.RunwayDeparture.lat != 0.0f ? f.RunwayDeparture.lat : f.lat;
    const double centreLon = f.RunwayDeparture.lon != 0.0f ? f.RunwayDeparture.lon : f.lon;
    LogDebug(kTag, "filter centre=(%.6f,%.6f) threshold=5nm (dL²+(dM·cos lat)²<=0.0069)", centreLat, centreLon);
    const AutoFlyParkingFilter filter =
        AutoFlyOrchestration_FilterParkings(parkings, centreLat, centreLon, &f.departureAirport.puntiTaxi);
    const int valid = static_cast<int>(filter.kept.size());
    LogDebug(kTag, "filter result: %d valid / %d total (reject zero-coord=%d far=%d off-network=%d)", valid, total,
             filter.zeroRejects, filter.farRejects, filter.offNetworkRejects);
    // Counts as a deferral, as the airport's data may still be arriving. It also keeps the draw
    // below from a modulo by zero.
    if (valid == 0) {
        LogDebug(kTag, "no valid parkings after filter (apt.dat may still be loading)");
        deferRelocation(0, total, " no parking near the runway");
        return 2.0f;
    }

    // The draw picks a place in the kept list, which then yields the index into the full parking
    // list.
    const int index = filter.kept[static_cast<size_t>(Random_Draw()) % filter.kept.size()];
    const Parser::parking& park = parkings[static_cast<size_t>(index)];
    LogDebug(kTag, "relocate → parking #%d '%s' (%.6f,%.6f) hdg=%.0f  [%d valid of %d]", index, park.name.c_str(),
             static_cast<double>(park.lat), static_cast<double>(park.lon), static_cast<double>(park.heading), valid,
             total);
    float terrainFt = 0.0f;
    // Without ground under the parking there is no elevation to place the aircraft at, so nothing
    // is moved yet.
    if (!CalcolaGroundElevationHit(park.lat, park.lon, &terrainFt)) {
        deferRelocation(0, total, " no terrain under the parking yet");
        return 2.0f;
    }
    // From here on nothing defers any more, so the count of failures in a row ends.
    s.relocateDeferCount = 0;
    f.category = AutoFlyProvider_AircraftCategory();
    // The aircraft's position is its reference point, which rests on the gear above the ground.
    const double offsetM = std::max(kParkingOffsetM, static_cast<double>(DataRefs_ReadGearRestHeight()));
    // Terrain at 656.168 ft is 200 m; with an offset of 2.5 m the aircraft goes to 202.5 m, turned
    // back into feet for the placing call.
    const double elevationM = terrainFt / kFeetPerMetre + offsetM;
    LogDebug(kTag, "terrain probe at (%.6f,%.6f) = %.1fft cat=%s weight=%.0fkg offset=%.2fm → teleport elevation=%.2fm",
             static_cast<double>(park.lat), static_cast<double>(park.lon), static_cast<double>(terrainFt),
             DescentController_CategoryName(f.category), static_cast<double>(f.aircraftMassKg), offsetM, elevationM);
    // Latitude, longitude and elevation are read-only in the simulator: the pose goes in
    // through the local coordinates, at rest on the parking, without a reload of the flight.
    for (const char* velocity : {"sim/flightmodel/position/local_vx", "sim/flightmodel/position/local_vy",
                                 "sim/flightmodel/position/local_vz"}) {
        // Speed gained while hanging in the air would otherwise carry on at the parking. A
        // velocity that is missing or can't be written is left alone.
        XPLMDataRef ref = XPLMFindDataRef(velocity);
        if (ref && XPLMCanWriteDataRef(ref)) XPLMSetDataf(ref, 0.0f);
    }
    AutoFly_PlaceAircraft(park.lat, park.lon, static_cast<float>(elevationM * kFeetPerMetre), park.heading, false);

    // Kept for the readback on the next call, which compares the simulator's position with this
    // parking.
    s.placedParking = park;
    s.awaitingReadback = true;
    return 2.0f;
}

// ---- step 1.5: the plan -----------------------------------------------------------------

float AutoFlyOrchestration_FilePlanLoop(float, float, int, void*) {
    AutoFlyOrchestrationState& s = st();
    if (!randomFlightGenerationEnabled || !s.setupActive || !s.relocated || s.planFiled) return 2.0f;
    pilot& f = pilotObj;
    // Normally step 0 has left its ident here; otherwise the pilot's departure serves, and without
    // either the step waits.
    if (s.pickedIcao.empty()) {
        LogDebug(kTag, "Step 1.5: depICAO empty — using depAirportICAO from pilot");
        s.pickedIcao = f.depICAO;
        if (s.pickedIcao.empty()) {
            LogDebug(kTag, "Step 1.5: still no depICAO — retry in 2s");
            return 2.0f;
        }
    }
    f.vfrFlight = true;
    LogDebug(kTag, "Step 1.5: filing random plan from %s (vfr=%d forced)", s.pickedIcao.c_str(), 1);
    if (AutoFly_FileRandomPlan(s.pickedIcao.c_str(), true)) {
        Telemetry_Event(kAgent, "AUTOSTART_FP_FILED", "icao=%s vfr=%d", s.pickedIcao.c_str(), f.vfrFlight ? 1 : 0);
        // Ends the chain: with setupActive off the first three loops idle, and planFiled keeps the
        // setup pending until the plan is committed.
        s.planFiled = true;
        s.setupActive = false;
        return 2.0f;
    }
    LogDebug(kTag, "Step 1.5: FileRandomIFR returned failure — will retry with a new random EU airport in 5s");
    Telemetry_Warn(kAgent, "AUTOSTART_FP_FAIL", "icao=%s — re-rolling in 5s", s.pickedIcao.c_str());
    // A failed filing costs the airport. Clearing relocated makes this loop idle, while step 0
    // picks anew on its own two-second timer, perhaps before the five seconds here are over.
    rerollDeparture();
    return 5.0f;
}

// ---- the restart after landing ----------------------------------------------------------

float AutoFlyOrchestration_RestartLoop(float, float, int, void*) {
    AutoFlyOrchestrationState& s = st();
    if (!randomFlightGenerationEnabled || !s.restartAfterLanding) return 5.0f;
    const pilot& f = pilotObj;
    // At rest once the taxi in is over: a stop on the way (a crossing, traffic) is none.
    const bool atRest = f.landedNotified && f.onGround == 1 && f.speed * 1.94384f <= 1.0f && taxiGuide.empty();
    // The speed is converted from metres per second to knots: 0.5 is 0.97 knots and counts as
    // rest, 0.6 is 1.17 and does not. Moving again drops the countdown, so the 60 seconds must run
    // without a break.
    if (!atRest) {
        s.atRestSince = 0.0f;
        return 5.0f;
    }
    const float now = XPLMGetElapsedTime();
    // 0 means that no countdown is running; the first call at rest only notes the time.
    if (s.atRestSince == 0.0f) {
        s.atRestSince = now;
        Telemetry_Event(kAgent, "FLIGHT_AT_REST", "landed+stopped — 60s countdown to auto-restart");
        return 5.0f;
    }
    const float atRestFor = now - s.atRestSince;
    // Checked every five seconds or so, so the restart may come a little after the full minute.
    if (atRestFor < kAtRestSeconds) return 5.0f;
    // Reported before the reset, which clears both idents.
    Telemetry_Event(kAgent, "FLIGHT_RESTART", "landed+at-rest=%.0fs dep=%s arr=%s — resetting for new flight",
                    static_cast<double>(atRestFor), f.depICAO.c_str(), f.arrICAO.c_str());
    AutoFlyOrchestration_ResetForNewFlight();
    s.atRestSince = 0.0f;
    return 5.0f;
}

// Puts the pilot's record, the global copies of its flags and the controllers back to the state
// before a flight, then arms step 0. The order counts: the autopilot is stopped first and
// setupActive set towards the end, once nothing of the old flight remains. A new per-flight field
// needs its start value here, or it carries over into the next flight.
void AutoFlyOrchestration_ResetForNewFlight() {
    // The call is a toggle: on an inactive autopilot it would start it.
    if (AutoFly_IsActive()) AutoFly_Toggle();

    pilot& f = pilotObj;
    f.FlightPlan.clear();
    f.FlightPlanBackup.clear();
    // The flag exists twice, in the pilot's record and as a global. Both must go to 0 together, as
    // the pending test reads both; the three approvals below are paired the same way.
    f.isFPFiled = isFPFiled = 0;
    f.isIFRCleared = 0;
    f.isIFRRequested = 0;  // else the next flight's clearance is never offered
    f.isPBApproved = isPBApproved = 0;
    f.isEngStartApproved = isEngStartApproved = 0;
    f.isTaxiingApproved = isTaxiingApproved = 0;
    f.clearedToTakeOff = 0;
    f.clearedToLand = 0;
    f.isOnHoldingPoint = 0;
    // Also takes away the at-rest condition, so the restart loop can't fire again before the next
    // landing.
    f.landedNotified = false;
    f.serviceTerminated = false;  // else the next arrival never calls ground
    f.ifrCancelled = false;
    f.destroyMissedApproach = false;
    f.targetRunwayVacated = 0;
    f.startedOnRunway = false;
    f.unauthorizedTakeoffDetected = false;
    f.actualLandingRunwayDetected = false;
    f.landedOnWrongRunway = false;
    f.towerVacateMessageSent = false;
    f.distruggereFinestraTower = false;
    f.HandoffTorreComunicato = false;
    f.ilsAltitudeReached = false;
    f.QuotaIntercILSAnnunciata = false;
    f.isAcfLinedUp = 0;
    f.isInHolding = 0;
    f.holdingHeading = 0;
    f.holdingUntil = 0.0f;
    f.todReached = 0;
    f.altezzaDiscesaFeet = 0;
    f.actualFlightPlanIndex = 0;
    f.plannedFL = 0;
    f.clearedFL = 0;
    f.orarioDiDecollo = 0.0f;
    f.frequenzaObiettivoHandoffOnly = 0.0;
    f.distanzaDestinazioneLinear = 0.0f;
    f.distanzaDestinazioneTotale = -1;
    f.flightPhase = FlightPhase::Departure;
    f.sidSelezionata = false;
    f.starSelezionata = false;
    f.sidFiled = false;
    f.starFiled = false;
    f.numeroDiSidTrovate = 0;
    f.numeroDiStarTrovate = 0;
    // Step 1.5 falls back on this ident when step 0 left none, so the old departure must not
    // linger.
    f.depICAO.clear();
    f.arrICAO.clear();
    f.sids.clear();
    f.sidFixes.clear();
    f.stars.clear();
    f.starFixes.clear();
    f.taxiPoints.clear();
    f.runwayCrossings.clear();
    // With the list of crossings emptied, -1 points at none of them, where 0 would name the first.
    f.currentCrossingIndex = -1;
    // An empty guide is also part of the at-rest test, which takes it as the end of the taxi in.
    taxiGuide.clear();
    // Set again by step 1 when it places the aircraft.
    f.category = 0;
    f.todDistanceNm = 0.0;
    f.todAltitudeFt = 0.0;
    f.targetAltitudeFt = 0.0;
    f.approachAltitudeFt = 0.0;
    f.terrainMaxAheadFt = 0.0;
    f.terrainSafeAltitudeFt = 0.0;
    f.terrainIsMountainous = false;
    f.windComponentKt = 0.0;
    f.effectiveDescentRate = 0.0;
    f.distRemainingNm = 0.0;
    f.savedCruiseAlt = 0.0;
    DescentController_Reset();
    WaypointSequencing_Reset();
    airborneStart = 0.0f;

    atcFlow.CleanupForNewFlight();

    AutoFlyOrchestrationState& s = st();
    // Clears the steps' flags; planFiled has to follow separately, or step 1.5 would take the old
    // plan for the new flight's and never file.
    rerollDeparture();
    s.planFiled = false;
    s.setupActive = true;
    if (!headlessRandomPlanOnly) {
        headlessRandomPlanOnly = true;
        PrintInfo("AutoFlyOrchestration", "headlessRandomPlanOnly -> true (random flight requested)");
    }
    unpause();
    // Counts requests by the user and automatic restarts alike; the first flight set up at the
    // start is not included.
    ++flightsRestarted;
    AutoFly_Log("RESET_FOR_NEW_FLIGHT done — Step 0 will pick a fresh airport");
}
