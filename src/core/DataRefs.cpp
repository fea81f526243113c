#include "core/DataRefs.h"

XPLMDataRef headingAttualeDataRef = nullptr, acfHeadingRef = nullptr;
XPLMDataRef rollDataRef = nullptr, pitchDataRef = nullptr;
XPLMDataRef CofG_refx = nullptr, CofG_refy = nullptr, CofG_refz = nullptr;
XPLMDataRef AircrafLatRef = nullptr, AircrafLonRef = nullptr;
XPLMDataRef acfMagneticVariationRef = nullptr;
XPLMDataRef indicatedAirspeedUserAcfRef = nullptr, indicatedTrueAirspeedUserAcfRef = nullptr;
XPLMDataRef isOnGroundDataRef = nullptr;
XPLMDataRef simulatorPauseDataRef = nullptr;
XPLMDataRef overRidePlanePathRef = nullptr;
XPLMDataRef acfAGLRef = nullptr, acfHightRef = nullptr;
XPLMDataRef altTempErrRef = nullptr;
XPLMDataRef acfSpeedRef = nullptr, acfVerticalSpeedRef = nullptr;
XPLMDataRef acfEngineStartedRef = nullptr;
XPLMDataRef tunedAutopilotAlt = nullptr;
XPLMDataRef oraSimulata = nullptr;
XPLMDataRef squawkCode = nullptr;
XPLMDataRef vNavAutopilotStateRef = nullptr, servosOnRef = nullptr;
XPLMDataRef groundTrackRef = nullptr;
XPLMDataRef aircraftWeight = nullptr;
XPLMDataRef ixeg_VNAV = nullptr, ixeg_LNAV = nullptr, ixeg_HDG = nullptr, ixeg_AP = nullptr;
XPLMDataRef windHeadingRef = nullptr, windSpeedRef = nullptr, barometerRef = nullptr;

void DataRefs_FindAttitude() {
    headingAttualeDataRef = XPLMFindDataRef("sim/flightmodel/position/psi");
    rollDataRef = XPLMFindDataRef("sim/flightmodel/position/phi");
    pitchDataRef = XPLMFindDataRef("sim/flightmodel/position/theta");
    CofG_refx = XPLMFindDataRef("sim/flightmodel/position/local_x");
    CofG_refy = XPLMFindDataRef("sim/flightmodel/position/local_y");
    CofG_refz = XPLMFindDataRef("sim/flightmodel/position/local_z");
}

void DataRefs_FindRemaining(int xplaneVersion) {
    acfHeadingRef = XPLMFindDataRef("sim/flightmodel/position/psi");
    AircrafLatRef = XPLMFindDataRef("sim/flightmodel/position/latitude");
    AircrafLonRef = XPLMFindDataRef("sim/flightmodel/position/longitude");
    acfMagneticVariationRef = XPLMFindDataRef("sim/flightmodel/position/magnetic_variation");
    indicatedAirspeedUserAcfRef = XPLMFindDataRef("sim/flightmodel/position/indicated_airspeed2");
    indicatedTrueAirspeedUserAcfRef = XPLMFindDataRef("sim/flightmodel/position/true_airspeed");
    isOnGroundDataRef = XPLMFindDataRef("sim/flightmodel/failures/onground_any");
    simulatorPauseDataRef = XPLMFindDataRef("sim/time/paused");
    overRidePlanePathRef = XPLMFindDataRef("sim/operation/override/override_planepath");
    acfAGLRef = XPLMFindDataRef("sim/flightmodel/position/y_agl");
    acfHightRef = XPLMFindDataRef("sim/flightmodel/position/elevation");
    altTempErrRef = XPLMFindDataRef("sim/weather/aircraft/altimeter_temperature_error");
    acfSpeedRef = XPLMFindDataRef("sim/flightmodel/position/groundspeed");
    acfVerticalSpeedRef = XPLMFindDataRef("sim/flightmodel/position/vh_ind_fpm");
    acfEngineStartedRef = XPLMFindDataRef("sim/flightmodel/engine/ENGN_running");
    tunedAutopilotAlt = XPLMFindDataRef("sim/cockpit/autopilot/altitude");
    oraSimulata = XPLMFindDataRef("sim/time/local_time_sec");
    squawkCode = XPLMFindDataRef("sim/cockpit/radios/transponder_code");
    vNavAutopilotStateRef = XPLMFindDataRef("sim/cockpit/autopilot/autopilot_state");
    servosOnRef = XPLMFindDataRef("sim/cockpit2/autopilot/servos_on");
    groundTrackRef = XPLMFindDataRef("sim/flightmodel/position/hpath");
    aircraftWeight = XPLMFindDataRef("sim/flightmodel/weight/m_total");
    ixeg_VNAV = XPLMFindDataRef("ixeg/733/MCP/mcp_vnav_ann");
    ixeg_LNAV = XPLMFindDataRef("ixeg/733/MCP/mcp_lnav_ann");
    ixeg_HDG = XPLMFindDataRef("ixeg/733/MCP/mcp_hdg_ann");
    ixeg_AP = XPLMFindDataRef("ixeg/733/MCP/mcp_a_comm_ann");
    const bool xp12 = xplaneVersion >= 12000;
    windHeadingRef =
        XPLMFindDataRef(xp12 ? "sim/weather/aircraft/wind_now_direction_degt" : "sim/weather/wind_direction_degt[0]");
    windSpeedRef =
        XPLMFindDataRef(xp12 ? "sim/cockpit2/gauges/indicators/wind_speed_kts" : "sim/weather/wind_speed_kt[0]");
    barometerRef = XPLMFindDataRef(xp12 ? "sim/weather/aircraft/qnh_pas" : "sim/weather/barometer_sealevel_inhg");
}
