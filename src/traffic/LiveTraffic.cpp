/*
 * Turns the simulator's TCAS target arrays into a list of flight records and sorts such records
 * into phases of flight. A read first makes sure the dataref handles are bound, then finds the
 * highest slot in use, copies the arrays in bulk, and filters and converts slot by slot. The
 * on-ground flag is settled during that read by comparing elevation with probed terrain, and the
 * classifier later takes it as given. The handles, the terrain probe and the terrain cache are
 * file-wide state that lasts from one read to the next until a reset.
 */
#include "traffic/LiveTraffic.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "XPLMDataAccess.h"
#include "XPLMGraphics.h"
#include "XPLMProcessing.h"
#include "XPLMScenery.h"
#include "base/AutoFlyLink.h"
#include "base/DeveloperMode.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Settings.h"

namespace {

constexpr int kSlots = 64;  // slot 0 is the user's aircraft
// Slot k owns the 8 bytes from 8 * k on, so slot 3 starts at byte 24. An id that fills all 8 has
// no terminating NUL.
constexpr int kIdBytes = 8;
constexpr float kMetresToFeet = 3.28084f;
constexpr float kMetresPerSecondToKnots = 1.94384f;
constexpr double kMetresPerDegree = 60.0 * 1852.0;
constexpr double kDegToRad = 0.0174533;
constexpr double kEarthRadiusNm = 3440.065;

// Above this elevation and speed a target is airborne without a probe.
constexpr float kSurelyAirborneM = 6000.0f;
constexpr float kSurelyAirborneKt = 80.0f;
// A probe result serves a slot this long and this far.
constexpr float kTerrainCacheSeconds = 1.0f;
// A target faster than 120 m/s, about 233 kt, leaves this circle before the second is up and can
// need a new probe sooner.
constexpr double kTerrainCacheMetres = 120.0;
// Added to the target's local y, so that the probe starts above the terrain even when the reported
// elevation lies below it.
constexpr float kProbeFromAboveM = 10000.0f;
// Without terrain, a target below this elevation is taken to be on the ground.
constexpr float kNoTerrainGroundM = 50.0f;
constexpr float kSummarySeconds = 30.0f;

// The terrain found below one slot's target.
struct TerrainCacheEntry {
    // Set only after a probe has hit; until then the other fields mean nothing.
    bool valid = false;
    float time = 0.0f;  // simulator seconds
    double lat = 0.0, lon = 0.0;
    double terrainM = 0.0;
};

// The reader's state, one for the plugin.
struct Reader {
    // Kept apart from available: initialised without available means the lookup was done and
    // something was missing, and it is not repeated until a reset.
    bool initialised = false;
    bool available = false;
    XPLMDataRef count = nullptr, lat = nullptr, lon = nullptr, ele = nullptr, psi = nullptr, vs = nullptr,
                speed = nullptr, flightId = nullptr, modeS = nullptr;
    // Created when the first target needs a probe, then reused for every slot.
    XPLMProbeRef probe = nullptr;
    float lastSummary = 0.0f;
    // Needed because a lastSummary of 0 cannot tell "never written" from "written at time 0".
    bool summaryWritten = false;
};
Reader reader;
// Indexed by TCAS slot, not by aircraft. When another aircraft takes over a slot, the distance
// test in terrainBelow decides whether the entry still serves.
TerrainCacheEntry trafficTerrainCache[kSlots];

const char* okOrNull(XPLMDataRef ref) { return ref ? "ok" : "NULL"; }

// The flight id of one slot: its 8 bytes up to the first NUL, trailing blanks removed.
std::string slotCallsign(const char* ids, int slot) {
    // The extra zero byte ends an id that uses all 8 bytes, so strlen stops inside the buffer.
    // "ABC12" padded with three blanks has length 8 here and is trimmed to 5.
    char id[kIdBytes + 1] = {};
    std::memcpy(id, ids + slot * kIdBytes, kIdBytes);
    std::size_t n = std::strlen(id);
    while (n > 0 && id[n - 1] == ' ') --n;
    return std::string(id, n);
}

// An empty string passes, so the caller tests for that first. A blank inside the id, as in "AB
// 12", fails. The cast matters because isalnum is undefined for negative char values.
bool lettersAndDigits(const std::string& s) {
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// The raw id with unprintable bytes as \xNN, for the developer log.
std::string printable(const char* ids, int slot) {
    std::string out;
    for (int i = 0; i < kIdBytes; ++i) {
        const unsigned char c = static_cast<unsigned char>(ids[slot * kIdBytes + i]);
        // Stops where slotCallsign stops, but trailing blanks are kept so that they show in the
        // log.
        if (c == 0) break;
        if (std::isprint(c)) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

// The terrain elevation in metres below a target, from the slot's cache while it is fresh
// and near, else from a probe (which refreshes the cache). False when the probe misses.
bool terrainBelow(int slot, double lat, double lon, float eleM, float now, double* terrainM) {
    TerrainCacheEntry& c = trafficTerrainCache[slot];
    if (c.valid) {
        const float age = now - c.time;
        const double north = (lat - c.lat) * kMetresPerDegree;
        // A degree of longitude shrinks with the cosine of the latitude, taken midway between the
        // two points. At 60 degrees north, 0.001 degree is about 56 m east but 111 m north.
        const double east = (lon - c.lon) * std::cos((lat + c.lat) * 0.5 * kDegToRad) * kMetresPerDegree;
        // A negative age means the simulator clock has gone back since the entry was stored; such
        // an entry is not used.
        if (age >= 0.0f && age < kTerrainCacheSeconds && std::sqrt(north * north + east * east) < kTerrainCacheMetres) {
            *terrainM = c.terrainM;
            return true;
        }
    }
    if (reader.probe == nullptr) reader.probe = XPLMCreateProbe(xplm_ProbeY);
    // Without a probe the caller falls back to judging by elevation alone; creation is tried again
    // on the next call.
    if (reader.probe == nullptr) return false;
    double x = 0.0, y = 0.0, z = 0.0;
    XPLMWorldToLocal(lat, lon, eleM, &x, &y, &z);
    XPLMProbeInfo_t info{};
    // The SDK requires the caller to fill in the structure size before the call.
    info.structSize = sizeof info;
    // A miss returns before the cache is touched, so nothing is remembered about it and the next
    // call probes again.
    if (XPLMProbeTerrainXYZ(reader.probe, static_cast<float>(x), static_cast<float>(y) + kProbeFromAboveM,
                            static_cast<float>(z), &info) != xplm_ProbeHitTerrain)
        return false;
    double hitLat = 0.0, hitLon = 0.0, hitEle = 0.0;
    // The hit comes back in local coordinates, whose y is not an elevation above sea level, so it
    // is converted before it is compared with the target's.
    XPLMLocalToWorld(info.locationX, info.locationY, info.locationZ, &hitLat, &hitLon, &hitEle);
    c.valid = true;
    c.time = now;
    // The position probed for is stored, since later calls measure their distance from it.
    c.lat = lat;
    c.lon = lon;
    c.terrainM = hitEle;
    *terrainM = hitEle;
    return true;
}

// Decides the on-ground flag from height above terrain and vertical speed. The tolerance for
// vertical speed narrows with height: 2 m up at 600 fpm counts as ground, 6 m up at 600 fpm as
// airborne, 6 m up at 100 fpm as ground. A target below the terrain has a negative height and
// passes the height tests too. High and fast targets return early and cost no probe.
bool onGroundAt(int slot, const LiveFlight& f, float eleM, float now) {
    if (eleM > kSurelyAirborneM && f.groundSpeedKt > kSurelyAirborneKt) return false;
    double terrain = 0.0;
    if (!terrainBelow(slot, f.lat, f.lon, eleM, now, &terrain)) return eleM < kNoTerrainGroundM;
    const double height = eleM - terrain;
    const float climb = std::fabs(f.verticalSpeedFpm);
    return (height <= 3.0 && climb < 900.0f) || (height <= 10.0 && climb < 250.0f);
}

// Counts of one read, for the developer summary.
struct ReadCounts {
    // For a completed read, total equals the emitted flights plus the three skip counts; the
    // user's slot is not in it.
    int total = 0, emptyCallsign = 0, noisyCallsign = 0, noPosition = 0;
    int speedZero = 0, speedNonZero = 0;
    float speedMin = 0.0f, speedMax = 0.0f;
};

void developerSummary(const ReadCounts& k, std::size_t emitted, float now) {
    if (!developerDEBUG) return;
    // The last condition lets the summary through at once when the clock has gone back, instead of
    // waiting for it to catch up.
    if (reader.summaryWritten && now - reader.lastSummary < kSummarySeconds && now >= reader.lastSummary) return;
    reader.summaryWritten = true;
    reader.lastSummary = now;
    if (emitted == 0) {
        LogRaw("Vorlane: TrafficReader \xE2\x80\x94 tick, 0 flights emitted\n");
        return;
    }
    LogRaw(
        "Vorlane: TrafficReader \xE2\x80\x94 TICK total=%d emitted=%zu skipped(emptyCS=%d, noisyCS=%d, NaN=%d) "
        "V_msc[zero=%d,nonzero=%d,rawMin=%.2f,rawMax=%.2f m/s]\n",
        k.total, emitted, k.emptyCallsign, k.noisyCallsign, k.noPosition, k.speedZero, k.speedNonZero,
        static_cast<double>(k.speedMin), static_cast<double>(k.speedMax));
}

}  // namespace

void TrafficReader_Init() {
    // Tested before the initialised flag, so a call made with support off does not use up the one
    // lookup.
    if (!gEnableTrafficProviderSupport) {
        reader.available = false;
        return;
    }
    if (reader.initialised) return;
    reader.initialised = true;
    reader.count = XPLMFindDataRef("sim/cockpit2/tcas/indicators/tcas_num_acf");
    reader.lat = XPLMFindDataRef("sim/cockpit2/tcas/targets/position/lat");
    reader.lon = XPLMFindDataRef("sim/cockpit2/tcas/targets/position/lon");
    reader.ele = XPLMFindDataRef("sim/cockpit2/tcas/targets/position/ele");
    reader.psi = XPLMFindDataRef("sim/cockpit2/tcas/targets/position/psi");
    reader.vs = XPLMFindDataRef("sim/cockpit2/tcas/targets/position/vertical_speed");
    reader.speed = XPLMFindDataRef("sim/cockpit2/tcas/targets/position/V_msc");
    reader.flightId = XPLMFindDataRef("sim/cockpit2/tcas/targets/flight_id");
    reader.modeS = XPLMFindDataRef("sim/cockpit2/tcas/targets/modeS_id");
    // All nine are required, which lets the readers below use each handle without testing it for
    // null.
    reader.available = reader.count && reader.lat && reader.lon && reader.ele && reader.psi && reader.vs &&
                       reader.speed && reader.flightId && reader.modeS;
    if (reader.available)
        LogRaw("Vorlane: TrafficReader \xE2\x80\x94 TCAS datarefs cached (reading position/lat,lon,ele directly)\n");
    else
        LogRaw(
            "Vorlane: TrafficReader \xE2\x80\x94 TCAS datarefs NOT found (count=%s lat=%s lon=%s ele=%s psi=%s vs=%s "
            "vmsc=%s fid=%s mode=%s) \xE2\x80\x94 traffic readings disabled\n",
            okOrNull(reader.count), okOrNull(reader.lat), okOrNull(reader.lon), okOrNull(reader.ele),
            okOrNull(reader.psi), okOrNull(reader.vs), okOrNull(reader.speed), okOrNull(reader.flightId),
            okOrNull(reader.modeS));
}

// Runs the lookup itself, so whichever caller comes first binds the handles; later calls only
// return the result.
bool TrafficReader_IsAvailable() {
    if (!gEnableTrafficProviderSupport) return false;
    TrafficReader_Init();
    return reader.available;
}

void TrafficReader_GetFlights(std::vector<LiveFlight>& flights) {
    flights.clear();
    if (!TrafficReader_IsAvailable()) return;
    const float now = XPLMGetElapsedTime();
    int ids[kSlots] = {};
    XPLMGetDatavi(reader.modeS, ids, 0, kSlots);
    int n = 1;
    // Searches from the top because slots may have gaps. With ids in slots 1, 2 and 5, n becomes 6
    // and slots 3 and 4 are visited too. If no slot above 0 has an id, n stays 1 and the read ends
    // early.
    for (int k = kSlots - 1; k >= 1; --k)
        if (ids[k] != 0) {
            n = k + 1;
            break;
        }
    ReadCounts counts;
    if (n <= 1) {
        developerSummary(counts, 0, now);
        return;
    }
    float lat[kSlots] = {}, lon[kSlots] = {}, ele[kSlots] = {}, psi[kSlots] = {}, vs[kSlots] = {}, speed[kSlots] = {};
    char idBytes[kSlots * kIdBytes] = {};
    XPLMGetDatavf(reader.lat, lat, 0, n);
    XPLMGetDatavf(reader.lon, lon, 0, n);
    XPLMGetDatavf(reader.ele, ele, 0, n);
    XPLMGetDatavf(reader.psi, psi, 0, n);
    XPLMGetDatavf(reader.vs, vs, 0, n);
    XPLMGetDatavf(reader.speed, speed, 0, n);
    // Offset and length count bytes here, not slots: n = 6 asks for 48.
    XPLMGetDatab(reader.flightId, idBytes, 0, n * kIdBytes);
    flights.reserve(static_cast<std::size_t>(n - 1));
    for (int k = 1; k < n; ++k) {
        ++counts.total;
        std::string callsign = slotCallsign(idBytes, k);
        if (callsign.empty()) {
            ++counts.emptyCallsign;
            continue;
        }
        if (!lettersAndDigits(callsign)) {
            ++counts.noisyCallsign;
            if (developerDEBUG)
                LogRaw("Vorlane: TrafficReader \xE2\x80\x94 skip noisy callsign slot=%d raw=\"%s\"\n", k,
                       printable(idBytes, k).c_str());
            continue;
        }
        // Another plugin fills these slots: a target whose state is no number is no target.
        if (!std::isfinite(lat[k]) || !std::isfinite(lon[k]) || !std::isfinite(ele[k]) || !std::isfinite(psi[k]) ||
            !std::isfinite(vs[k]) || !std::isfinite(speed[k])) {
            ++counts.noPosition;
            continue;
        }
        if (speed[k] == 0.0f)
            ++counts.speedZero;
        else
            ++counts.speedNonZero;
        // The first accepted speed seeds both extremes. Otherwise the initial 0 would win as
        // minimum: speeds of 60 and 70 would report 0 instead of 60.
        const bool firstSpeed = counts.speedZero + counts.speedNonZero == 1;
        counts.speedMin = firstSpeed ? speed[k] : std::fmin(counts.speedMin, speed[k]);
        counts.speedMax = firstSpeed ? speed[k] : std::fmax(counts.speedMax, speed[k]);

        LiveFlight f;
        f.callsign = std::move(callsign);
        // The mask keeps 24 bits, so the text is six digits and fits the 7-byte field; 0x1A2B
        // becomes "001a2b".
        std::snprintf(f.modeS, sizeof f.modeS, "%06x", static_cast<unsigned>(ids[k]) & 0xFFFFFFu);
        f.tcasSlot = k;
        f.lat = lat[k];
        f.lon = lon[k];
        f.altitudeFt = ele[k] * kMetresToFeet;
        f.groundSpeedKt = speed[k] * kMetresPerSecondToKnots;
        f.heading = psi[k];
        // The simulator publishes the targets' vertical speed in feet per minute.
        f.verticalSpeedFpm = vs[k];
        // Must come after the position and both speeds are set, because onGroundAt reads them from
        // f. The elevation is passed in metres, as the record holds feet.
        f.onGround = onGroundAt(k, f, ele[k], now);
        flights.push_back(std::move(f));
    }
    developerSummary(counts, flights.size(), now);
}

int TrafficReader_LookupSlotByCallsign(const char* callsign) {
    if (callsign == nullptr || callsign[0] == '\0') return -1;
    if (!TrafficReader_IsAvailable()) return -1;
    char idBytes[kSlots * kIdBytes] = {};
    // Reads every slot, whatever its mode S id, so a match may be a slot that
    // TrafficReader_GetFlights leaves out. With duplicate ids the lowest slot wins.
    XPLMGetDatab(reader.flightId, idBytes, 0, sizeof idBytes);
    for (int k = 1; k < kSlots; ++k) {
        const std::string id = slotCallsign(idBytes, k);
        if (!id.empty() && id == callsign) return k;
    }
    return -1;
}

void TrafficReader_Reset() {
    // The probe must go before the state is overwritten, since the handle is kept nowhere else.
    if (reader.probe != nullptr) XPLMDestroyProbe(reader.probe);
    reader = Reader();
    for (TerrainCacheEntry& c : trafficTerrainCache) c = TerrainCacheEntry();
}

void LiveTraffic_GetFlights(std::vector<LiveFlight>& flights) {
    // Cleared here as well, because with the setting off the reader is not called and the caller's
    // old entries would remain.
    flights.clear();
    if (liveTrafficEnabled) TrafficReader_GetFlights(flights);
}

void LiveTraffic_SetEnabled(bool enabled) { liveTrafficEnabled = enabled; }

void LiveTraffic_AmbientDispatch(pilot*) { VFT_Tick(); }

void LiveTraffic_ClassificationReference(const pilot& f, double* lat, double* lon) {
    *lat = f.lat;
    *lon = f.lon;
    if (!f.arrivalAirport.runways.empty()) {
        *lat = f.arrivalAirport.runways[0].lat;
        *lon = f.arrivalAirport.runways[0].lon;
    } else if (!f.departureAirport.runways.empty()) {
        *lat = f.departureAirport.runways[0].lat;
        *lon = f.departureAirport.runways[0].lon;
    }
}

// The airborne tests overlap, so their order decides. A target at 2000 ft, 140 kt and 8 nm,
// sinking 700 fpm, also meets the APPROACH test but is FINAL because that comes first.
TrafficCategory ClassifyTraffic(const LiveFlight& f, double userLat, double userLon) {
    if (f.onGround) {
        if (f.groundSpeedKt > 30.0f) return TrafficCategory::LANDED;
        if (f.groundSpeedKt > 5.0f) return TrafficCategory::TAXIING;
        return TrafficCategory::GROUND;
    }
    const double dLat = (f.lat - userLat) * kDegToRad;
    const double dLon = (f.lon - userLon) * kDegToRad;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) + std::cos(userLat * kDegToRad) *
                                                                   std::cos(f.lat * kDegToRad) * std::sin(dLon / 2) *
                                                                   std::sin(dLon / 2);
    // The angle between the two points times the earth radius. One degree of latitude apart gives
    // about 60.04 nm.
    const double d = 2.0 * kEarthRadiusNm * std::atan2(std::sqrt(a), std::sqrt(1.0 - a));
    const float alt = f.altitudeFt, vs = f.verticalSpeedFpm, kt = f.groundSpeedKt;
    if (vs > 500.0f && alt < 5000.0f && d < 15.0) return TrafficCategory::DEPARTING;
    if (alt < 3000.0f && kt < 200.0f && d < 12.0 && vs < 0.0f) return TrafficCategory::FINAL;
    // At 5000 ft and sinking 800 fpm, a target 20 nm away is APPROACH and one 30 nm away
    // DESCENDING.
    if (alt < 6000.0f && vs < -300.0f) return d < 25.0 ? TrafficCategory::APPROACH : TrafficCategory::DESCENDING;
    if (alt >= 6000.0f && vs < -300.0f) return TrafficCategory::DESCENDING;
    // Climbing or level makes no difference here: 12000 ft at +1500 fpm is ENROUTE, while 8000 ft
    // in level flight falls through to UNKNOWN.
    if (alt > 10000.0f) return TrafficCategory::ENROUTE;
    return TrafficCategory::UNKNOWN;
}
