// The simulator's own traffic: targets that the "traffic" scenario verb places, each
// moving straight on at its speed and heading, published in the TCAS target arrays as
// X-Plane publishes its AI aircraft there (slot 0 is the user's aircraft; a plugin that
// overrides TCAS writes them itself). See "Overriding TCAS and providing traffic
// information" on developer.x-plane.com.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Internal.h"
#include "xpsim/Host.h"

namespace xpsim {

namespace {

struct Target {
    bool active = false;
    std::string callsign;
    double lat = 0.0, lon = 0.0;
    double altFt = 0.0;
    double hdg = 0.0;
    double knots = 0.0;
    bool ground = false;
};

Target targets[64];

constexpr double kFtToM = 0.3048;
constexpr double kKnotsToMs = 1852.0 / 3600.0;

void publish(int slot) {
    const Target& t = targets[slot];
    // A distinct mode S id for each slot while active (the reader needs one to see it).
    simSetd("sim/cockpit2/tcas/targets/modeS_id", t.active ? 0xA00000 + slot : 0.0, slot);
    // The flight ids are one byte array: the whole array is read and written back.
    std::vector<double> ids;
    getDatarefValues("sim/cockpit2/tcas/targets/flight_id", &ids, nullptr);
    if (ids.size() >= static_cast<std::size_t>(slot * 8 + 8)) {
        for (int i = 0; i < 8; ++i)
            ids[static_cast<std::size_t>(slot * 8 + i)] =
                t.active && i < static_cast<int>(t.callsign.size()) ? static_cast<unsigned char>(t.callsign[i]) : 0.0;
        setDatarefValues("sim/cockpit2/tcas/targets/flight_id", ids, nullptr);
    }
    double eleM = t.altFt * kFtToM;
    if (t.active && t.ground) {
        double terrain = 0.0;
        if (terrainHeightAt(t.lat, t.lon, &terrain)) eleM = terrain;
    }
    simSetd("sim/cockpit2/tcas/targets/position/lat", t.active ? t.lat : 0.0, slot);
    simSetd("sim/cockpit2/tcas/targets/position/lon", t.active ? t.lon : 0.0, slot);
    simSetd("sim/cockpit2/tcas/targets/position/ele", t.active ? eleM : 0.0, slot);
    simSetd("sim/cockpit2/tcas/targets/position/psi", t.active ? t.hdg : 0.0, slot);
    simSetd("sim/cockpit2/tcas/targets/position/V_msc", t.active ? t.knots * kKnotsToMs : 0.0, slot);
    simSetd("sim/cockpit2/tcas/targets/position/vertical_speed", 0.0, slot);
    int count = 1;
    for (int s = 1; s < 64; ++s)
        if (targets[s].active) count = s + 1;
    simSetd("sim/cockpit2/tcas/indicators/tcas_num_acf", count);
}

}  // namespace

bool trafficPlace(int slot, const std::string& callsign, double lat, double lon, double altFt, double hdg, double knots,
                  bool ground, std::string* error) {
    if (slot < 1 || slot > 63) {
        if (error) *error = "traffic: the slot must be 1 to 63 (0 is the user's aircraft)";
        return false;
    }
    if (callsign.empty() || callsign.size() > 8) {
        if (error) *error = "traffic: the callsign must be 1 to 8 characters";
        return false;
    }
    if (std::fabs(lat) > 90.0 || std::fabs(lon) > 180.0) {
        if (error) *error = "traffic: not a location";
        return false;
    }
    if (knots < 0.0) {
        if (error) *error = "traffic: the speed must not be below 0 knots";
        return false;
    }
    targets[slot] =
        Target{true, callsign, lat, lon, altFt, std::fmod(std::fmod(hdg, 360.0) + 360.0, 360.0), knots, ground};
    publish(slot);
    hostLogf("traffic: slot %d %s at %.5f, %.5f, %s, heading %.0f at %.0f kt", slot, callsign.c_str(), lat, lon,
             ground ? "on the ground" : (std::to_string(static_cast<long>(altFt)) + " ft").c_str(), hdg, knots);
    return true;
}

bool trafficClear(int slot, std::string* error) {
    if (slot < 1 || slot > 63) {
        if (error) *error = "traffic-clear: the slot must be 1 to 63";
        return false;
    }
    targets[slot] = Target{};
    publish(slot);
    return true;
}

void trafficStep(double dt) {
    if (simPaused()) return;
    for (int s = 1; s < 64; ++s) {
        Target& t = targets[s];
        if (!t.active || t.knots <= 0.0) continue;
        groundOffset(t.lat, t.lon, t.hdg, t.knots * kKnotsToMs * dt, &t.lat, &t.lon);
        publish(s);
    }
}

void trafficReset() {
    for (Target& t : targets) t = Target{};
}

}  // namespace xpsim
