#include "base/DataRefs.h"

#include <cmath>

#include "base/GeoConstants.h"
#include "base/Log.h"

XPLMDataRef headingAttualeDataRef = nullptr, acfHeadingRef = nullptr;
XPLMDataRef rollDataRef = nullptr, pitchDataRef = nullptr;
XPLMDataRef CofG_refx = nullptr, CofG_refy = nullptr, CofG_refz = nullptr;
XPLMDataRef AircrafLatRef = nullptr, AircrafLonRef = nullptr;
XPLMDataRef acfMagneticVariationRef = nullptr;
XPLMDataRef indicatedAirspeedUserAcfRef = nullptr, indicatedTrueAirspeedUserAcfRef = nullptr;
XPLMDataRef isOnGroundDataRef = nullptr;
XPLMDataRef simulatorPauseDataRef = nullptr;
XPLMDataRef vrEnabledRef = nullptr;
XPLMDataRef overRidePlanePathRef = nullptr;
XPLMDataRef acfAGLRef = nullptr, acfHightRef = nullptr;
XPLMDataRef acfGearRestHeightRef = nullptr;
XPLMDataRef altTempErrRef = nullptr;
XPLMDataRef acfSpeedRef = nullptr, acfVerticalSpeedRef = nullptr;
XPLMDataRef acfLocalVxRef = nullptr, acfLocalVzRef = nullptr;
XPLMDataRef acfEngineStartedRef = nullptr;
XPLMDataRef tunedAutopilotAlt = nullptr;
XPLMDataRef oraSimulata = nullptr;
XPLMDataRef squawkCode = nullptr;
XPLMDataRef vNavAutopilotStateRef = nullptr, servosOnRef = nullptr;
XPLMDataRef groundTrackRef = nullptr;
XPLMDataRef aircraftWeight = nullptr;
XPLMDataRef ixeg_VNAV = nullptr, ixeg_LNAV = nullptr, ixeg_HDG = nullptr, ixeg_AP = nullptr;
XPLMDataRef windHeadingRef = nullptr, windSpeedRef = nullptr, barometerRef = nullptr;

namespace {

constexpr const char* kTag = "DataRefs";

// Start-up looks the handles up in two steps: the attitude rows early, the rest after the
// airport index is built. The aircraft rows are published by an aircraft's own plugin, which
// the simulator starts only as it loads that aircraft: after this plugin's start-up, so
// they are looked up again whenever the user's plane loads.
enum class Step { Attitude, Remaining, Aircraft };

struct DataRefRow {
    XPLMDataRef* handle;
    const char* xp11Name;  // name before X-Plane 12 (version below 12000); null: none there
    const char* xp12Name;  // name from X-Plane 12 on
    bool required;         // the simulator itself publishes it; missing means a wrong name
    Step step;
};

constexpr bool kRequired = true;
constexpr bool kOptional = false;

// One row a handle, in the order start-up looks them up.
const DataRefRow kDataRefs[] = {
    {&headingAttualeDataRef, "sim/flightmodel/position/psi", "sim/flightmodel/position/psi", kRequired, Step::Attitude},
    {&rollDataRef, "sim/flightmodel/position/phi", "sim/flightmodel/position/phi", kRequired, Step::Attitude},
    {&pitchDataRef, "sim/flightmodel/position/theta", "sim/flightmodel/position/theta", kRequired, Step::Attitude},
    {&CofG_refx, "sim/flightmodel/position/local_x", "sim/flightmodel/position/local_x", kRequired, Step::Attitude},
    {&CofG_refy, "sim/flightmodel/position/local_y", "sim/flightmodel/position/local_y", kRequired, Step::Attitude},
    {&CofG_refz, "sim/flightmodel/position/local_z", "sim/flightmodel/position/local_z", kRequired, Step::Attitude},

    {&acfHeadingRef, "sim/flightmodel/position/psi", "sim/flightmodel/position/psi", kRequired, Step::Remaining},
    {&AircrafLatRef, "sim/flightmodel/position/latitude", "sim/flightmodel/position/latitude", kRequired,
     Step::Remaining},
    {&AircrafLonRef, "sim/flightmodel/position/longitude", "sim/flightmodel/position/longitude", kRequired,
     Step::Remaining},
    {&acfMagneticVariationRef, "sim/flightmodel/position/magnetic_variation",
     "sim/flightmodel/position/magnetic_variation", kRequired, Step::Remaining},
    {&indicatedAirspeedUserAcfRef, "sim/flightmodel/position/indicated_airspeed2",
     "sim/flightmodel/position/indicated_airspeed2", kRequired, Step::Remaining},
    {&indicatedTrueAirspeedUserAcfRef, "sim/flightmodel/position/true_airspeed",
     "sim/flightmodel/position/true_airspeed", kRequired, Step::Remaining},
    {&isOnGroundDataRef, "sim/flightmodel/failures/onground_any", "sim/flightmodel/failures/onground_any", kRequired,
     Step::Remaining},
    {&simulatorPauseDataRef, "sim/time/paused", "sim/time/paused", kRequired, Step::Remaining},
    {&vrEnabledRef, "sim/graphics/VR/enabled", "sim/graphics/VR/enabled", kRequired, Step::Attitude},
    {&overRidePlanePathRef, "sim/operation/override/override_planepath", "sim/operation/override/override_planepath",
     kRequired, Step::Remaining},
    {&acfAGLRef, "sim/flightmodel/position/y_agl", "sim/flightmodel/position/y_agl", kRequired, Step::Remaining},
    // The aircraft file's height of the reference point above the ground at rest on the gear.
    {&acfGearRestHeightRef, "sim/aircraft/gear/acf_h_eqlbm", "sim/aircraft/gear/acf_h_eqlbm", kRequired,
     Step::Remaining},
    {&acfHightRef, "sim/flightmodel/position/elevation", "sim/flightmodel/position/elevation", kRequired,
     Step::Remaining},
    // X-Plane 12 only: before it the altimeter's temperature error is not published.
    {&altTempErrRef, nullptr, "sim/weather/aircraft/altimeter_temperature_error", kRequired, Step::Remaining},
    {&acfSpeedRef, "sim/flightmodel/position/groundspeed", "sim/flightmodel/position/groundspeed", kRequired,
     Step::Remaining},
    // The velocity in the local frame: the aircraft's speed over the ground while a plugin
    // holds the plane path (the flight model, which updates groundspeed, is off then).
    {&acfLocalVxRef, "sim/flightmodel/position/local_vx", "sim/flightmodel/position/local_vx", kRequired,
     Step::Remaining},
    {&acfLocalVzRef, "sim/flightmodel/position/local_vz", "sim/flightmodel/position/local_vz", kRequired,
     Step::Remaining},
    {&acfVerticalSpeedRef, "sim/flightmodel/position/vh_ind_fpm", "sim/flightmodel/position/vh_ind_fpm", kRequired,
     Step::Remaining},
    {&acfEngineStartedRef, "sim/flightmodel/engine/ENGN_running", "sim/flightmodel/engine/ENGN_running", kRequired,
     Step::Remaining},
    {&tunedAutopilotAlt, "sim/cockpit/autopilot/altitude", "sim/cockpit/autopilot/altitude", kRequired,
     Step::Remaining},
    {&oraSimulata, "sim/time/local_time_sec", "sim/time/local_time_sec", kRequired, Step::Remaining},
    {&squawkCode, "sim/cockpit/radios/transponder_code", "sim/cockpit/radios/transponder_code", kRequired,
     Step::Remaining},
    {&vNavAutopilotStateRef, "sim/cockpit/autopilot/autopilot_state", "sim/cockpit/autopilot/autopilot_state",
     kRequired, Step::Remaining},
    {&servosOnRef, "sim/cockpit2/autopilot/servos_on", "sim/cockpit2/autopilot/servos_on", kRequired, Step::Remaining},
    {&groundTrackRef, "sim/flightmodel/position/hpath", "sim/flightmodel/position/hpath", kRequired, Step::Remaining},
    {&aircraftWeight, "sim/flightmodel/weight/m_total", "sim/flightmodel/weight/m_total", kRequired, Step::Remaining},
    // Another vendor's 737 autopilot annunciators: only while that aircraft is loaded.
    {&ixeg_VNAV, "ixeg/733/MCP/mcp_vnav_ann", "ixeg/733/MCP/mcp_vnav_ann", kOptional, Step::Aircraft},
    {&ixeg_LNAV, "ixeg/733/MCP/mcp_lnav_ann", "ixeg/733/MCP/mcp_lnav_ann", kOptional, Step::Aircraft},
    {&ixeg_HDG, "ixeg/733/MCP/mcp_hdg_ann", "ixeg/733/MCP/mcp_hdg_ann", kOptional, Step::Aircraft},
    {&ixeg_AP, "ixeg/733/MCP/mcp_a_comm_ann", "ixeg/733/MCP/mcp_a_comm_ann", kOptional, Step::Aircraft},
    // The wind at the aircraft on both versions (degrees true, knots). X-Plane 11's
    // "sim/weather/wind_direction_degt[0]" and "wind_speed_kt[0]" are the lowest layer's
    // settings, not the wind where the aircraft is; its "sim/weather/wind_speed_kt" is in
    // metres per second whatever its name says.
    {&windHeadingRef, "sim/weather/wind_direction_degt", "sim/weather/aircraft/wind_now_direction_degt", kRequired,
     Step::Remaining},
    {&windSpeedRef, "sim/cockpit2/gauges/indicators/wind_speed_kts", "sim/cockpit2/gauges/indicators/wind_speed_kts",
     kRequired, Step::Remaining},
    // Inches of mercury before X-Plane 12, pascal from X-Plane 12 on.
    {&barometerRef, "sim/weather/barometer_sealevel_inhg", "sim/weather/aircraft/qnh_pas", kRequired, Step::Remaining},
};

void findStep(Step step, int xplaneVersion) {
    const bool xp12 = xplaneVersion >= 12000;
    for (const DataRefRow& row : kDataRefs) {
        if (row.step != step) continue;
        const char* name = xp12 ? row.xp12Name : row.xp11Name;
        if (!name) {
            *row.handle = nullptr;
            continue;
        }
        *row.handle = XPLMFindDataRef(name);
        if (!*row.handle && row.required) LogError(kTag, "required dataref not found: %s", name);
    }
}

void logRefused(const char* what) { LogError(kTag, "refused to write a non-finite %s into a dataref", what); }

template <typename T>
bool writeFinite(XPLMDataRef ref, T value, void (*set)(XPLMDataRef, T), const char* what) {
    if (!ref) return false;
    if (!std::isfinite(value)) {
        logRefused(what);
        return false;
    }
    set(ref, value);
    return true;
}

}  // namespace

// The attitude rows carry the same name for both versions.
void DataRefs_FindAttitude() { findStep(Step::Attitude, 12000); }

void DataRefs_FindRemaining(int xplaneVersion) {
    findStep(Step::Remaining, xplaneVersion);
    findStep(Step::Aircraft, xplaneVersion);
}

void DataRefs_FindAircraft(int xplaneVersion) { findStep(Step::Aircraft, xplaneVersion); }

float DataRefs_ReadGearRestHeight() {
    const float resting = DataRefs_ReadFloat(acfGearRestHeightRef);
    return std::isfinite(resting) && resting > 0.0f ? resting : 0.0f;
}

float DataRefs_ReadGearHeightAboveGround(float fallback) {
    return acfAGLRef ? XPLMGetDataf(acfAGLRef) - DataRefs_ReadGearRestHeight() : fallback;
}

float DataRefs_ReadGroundSpeed(float fallback) {
    if (DataRefs_ReadFirstInt(overRidePlanePathRef) == 1 && acfLocalVxRef && acfLocalVzRef)
        return std::hypot(XPLMGetDataf(acfLocalVxRef), XPLMGetDataf(acfLocalVzRef));
    return DataRefs_ReadFloat(acfSpeedRef, fallback);
}

float DataRefs_ReadTrueAirspeed(float fallback, float windFromTrue, float windKnots) {
    if (DataRefs_ReadFirstInt(overRidePlanePathRef) == 1 && acfLocalVxRef && acfLocalVzRef) {
        // The local frame: x east, z south. The wind blows toward windFromTrue + 180.
        const double w = static_cast<double>(windKnots) / geo::kMetresPerSecondToKnots;
        const double from = static_cast<double>(windFromTrue) * geo::kDegToRad;
        const double windEast = -w * std::sin(from), windSouth = w * std::cos(from);
        const double airEast = static_cast<double>(XPLMGetDataf(acfLocalVxRef)) - windEast;
        const double airSouth = static_cast<double>(XPLMGetDataf(acfLocalVzRef)) - windSouth;
        const double speed = std::hypot(airEast, airSouth);
        return std::isfinite(speed) ? static_cast<float>(speed) : fallback;
    }
    return DataRefs_ReadFloat(indicatedTrueAirspeedUserAcfRef, fallback);
}

int DataRefs_ReadInt(XPLMDataRef ref, int fallback) { return ref ? XPLMGetDatai(ref) : fallback; }

float DataRefs_ReadFloat(XPLMDataRef ref, float fallback) { return ref ? XPLMGetDataf(ref) : fallback; }

double DataRefs_ReadDouble(XPLMDataRef ref, double fallback) { return ref ? XPLMGetDatad(ref) : fallback; }

int DataRefs_ReadFirstInt(XPLMDataRef ref, int fallback) {
    if (!ref) return fallback;
    int value = fallback;
    XPLMGetDatavi(ref, &value, 0, 1);
    return value;
}

bool DataRefs_WriteInt(XPLMDataRef ref, int value) {
    if (!ref) return false;
    XPLMSetDatai(ref, value);
    return true;
}

bool DataRefs_WriteFloat(XPLMDataRef ref, float value) { return writeFinite(ref, value, XPLMSetDataf, "float"); }

bool DataRefs_WriteDouble(XPLMDataRef ref, double value) { return writeFinite(ref, value, XPLMSetDatad, "double"); }

bool DataRefs_WriteFloatArray(XPLMDataRef ref, const float* values, int offset, int count) {
    if (!ref || !values || count <= 0) return false;
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) {
            logRefused("float array element");
            return false;
        }
    }
    XPLMSetDatavf(ref, const_cast<float*>(values), offset, count);
    return true;
}
