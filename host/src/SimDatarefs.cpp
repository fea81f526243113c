// The catalogue of simulator datarefs, with their types and the versions that have them.
// Doubles are also readable as floats, as in the simulator.
#include "SimDatarefs.h"

#include "XPLMDataAccess.h"

namespace xpsim {

namespace {
constexpr int I = xplmType_Int;
constexpr int F = xplmType_Float;
constexpr int D = xplmType_Float | xplmType_Double;
constexpr int IA = xplmType_IntArray;
constexpr int FA = xplmType_FloatArray;
constexpr int B = xplmType_Data;
constexpr bool RW = true;
constexpr bool RO = false;
}  // namespace

const std::vector<SimDatarefSpec>& simDatarefCatalog() {
    static const std::vector<SimDatarefSpec> catalog = {
        // name                                                  type  w   n    initial xp11  xp12
        {"sim/version/xplane_internal_version", I, RO, 1, 0, true, true},

        // graphics: VR is entered and left by the user (the host's setVr)
        {"sim/graphics/VR/enabled", I, RO, 1, 0, true, true},

        // time
        {"sim/time/paused", I, RO, 1, 0, true, true},
        {"sim/time/total_running_time_sec", F, RO, 1, 0, true, true},
        {"sim/time/total_flight_time_sec", F, RW, 1, 0, true, true},
        {"sim/time/local_time_sec", F, RW, 1, 43200, true, false},
        {"sim/time/local_time_sec", F, RO, 1, 43200, false, true},
        {"sim/time/zulu_time_sec", F, RW, 1, 43200, true, true},
        {"sim/time/sim_speed", I, RW, 1, 1, true, true},

        // position and attitude of the user's aircraft
        {"sim/flightmodel/position/latitude", D, RO, 1, 0, true, true},
        {"sim/flightmodel/position/longitude", D, RO, 1, 0, true, true},
        {"sim/flightmodel/position/elevation", D, RO, 1, 0, true, true},
        {"sim/flightmodel/position/local_x", D, RW, 1, 0, true, true},
        {"sim/flightmodel/position/local_y", D, RW, 1, 0, true, true},
        {"sim/flightmodel/position/local_z", D, RW, 1, 0, true, true},
        // where the local frame's origin lies; it moves when the simulator shifts the origin
        {"sim/flightmodel/position/lat_ref", F, RO, 1, 0, true, true},
        {"sim/flightmodel/position/lon_ref", F, RO, 1, 0, true, true},
        {"sim/flightmodel/position/local_vx", F, RW, 1, 0, true, true},
        {"sim/flightmodel/position/local_vy", F, RW, 1, 0, true, true},
        {"sim/flightmodel/position/local_vz", F, RW, 1, 0, true, true},
        {"sim/flightmodel/position/psi", F, RW, 1, 0, true, true},
        {"sim/flightmodel/position/true_psi", F, RO, 1, 0, true, true},
        {"sim/flightmodel/position/mag_psi", F, RO, 1, 0, true, true},
        {"sim/flightmodel/position/theta", F, RW, 1, 0, true, true},
        {"sim/flightmodel/position/phi", F, RW, 1, 0, true, true},
        {"sim/flightmodel/position/q", FA, RW, 4, 0, true, true},
        {"sim/flightmodel/position/hpath", F, RO, 1, 0, true, true},
        {"sim/flightmodel/position/magnetic_variation", F, RO, 1, 0, true, true},
        {"sim/flightmodel/position/indicated_airspeed", F, RW, 1, 0, true, true},
        {"sim/flightmodel/position/indicated_airspeed2", F, RW, 1, 0, true, true},
        {"sim/flightmodel/position/true_airspeed", F, RO, 1, 0, true, true},
        {"sim/flightmodel/position/groundspeed", F, RO, 1, 0, true, true},
        {"sim/flightmodel/position/vh_ind_fpm", F, RW, 1, 0, true, true},
        {"sim/flightmodel/position/vh_ind", F, RO, 1, 0, true, true},
        {"sim/flightmodel/position/y_agl", F, RO, 1, 0, true, true},
        {"sim/flightmodel/misc/machno", F, RO, 1, 0, true, true},
        {"sim/flightmodel/failures/onground_any", I, RO, 1, 1, true, true},
        {"sim/flightmodel/failures/onground_all", I, RO, 1, 1, true, true},
        {"sim/flightmodel/engine/ENGN_running", IA, RW, 16, 0, true, true},
        {"sim/flightmodel/weight/m_total", F, RO, 1, 60000, true, true},
        // the height of the reference point above the ground at rest on the gear, metres: a
        // 60-tonne twin-jet airliner's (an aircraft file's value, writable as in X-Plane)
        {"sim/aircraft/gear/acf_h_eqlbm", F, RW, 1, 3.0, true, true},
        {"sim/flightmodel/controls/flaprqst", F, RW, 1, 0, true, true},
        {"sim/cockpit2/gauges/indicators/wind_speed_kts", F, RO, 1, 0, true, true},
        {"sim/cockpit2/gauges/indicators/wind_heading_deg_mag", F, RO, 1, 0, true, true},

        // overrides
        {"sim/operation/override/override_planepath", IA, RW, 20, 0, true, true},
        {"sim/operation/override/override_joystick", I, RW, 1, 0, true, true},
        {"sim/operation/override/override_forces", I, RW, 1, 0, true, true},
        {"sim/operation/sound/speech_on", I, RW, 1, 1, true, true},

        // radios, transponder, autopilot, switches
        {"sim/cockpit2/radios/actuators/com1_frequency_hz", I, RW, 1, 11870, true, true},
        {"sim/cockpit2/radios/actuators/com1_frequency_hz_833", I, RW, 1, 118700, true, true},
        {"sim/cockpit2/radios/actuators/com1_standby_frequency_hz_833", I, RW, 1, 121500, true, true},
        {"sim/cockpit2/radios/actuators/com2_frequency_hz_833", I, RW, 1, 121500, true, true},
        {"sim/cockpit/radios/transponder_code", I, RW, 1, 1200, true, true},
        {"sim/cockpit/autopilot/altitude", F, RW, 1, 0, true, true},
        {"sim/cockpit/autopilot/autopilot_state", I, RW, 1, 0, true, true},
        {"sim/cockpit2/autopilot/servos_on", I, RO, 1, 0, true, true},
        {"sim/cockpit2/switches/beacon_on", I, RW, 1, 0, true, true},
        {"sim/cockpit2/controls/parking_brake_ratio", F, RW, 1, 1, true, true},
        {"sim/aircraft/view/acf_tailnum", B, RO, 40, 0, true, true},
        {"sim/aircraft/parts/acf_gear_deploy", FA, RW, 10, 1, true, true},

        // weather at the aircraft
        {"sim/weather/barometer_sealevel_inhg", F, RW, 1, 29.92, true, true},
        {"sim/weather/temperature_sealevel_c", F, RW, 1, 15, true, true},
        // the reported visibility: metres in both, statute miles at the aircraft in 12
        {"sim/weather/visibility_reported_m", F, RW, 1, 16093, true, true},
        {"sim/weather/aircraft/visibility_reported_sm", F, RO, 1, 10, false, true},
        // the wind where the aircraft is, degrees true (deprecated in 12, still published)
        {"sim/weather/wind_direction_degt", F, RO, 1, 0, true, true},
        // X-Plane 11's wind layers are scalars whose names end in a literal index.
        {"sim/weather/wind_direction_degt[0]", F, RO, 1, 0, true, false},
        {"sim/weather/wind_direction_degt[1]", F, RO, 1, 0, true, false},
        {"sim/weather/wind_direction_degt[2]", F, RO, 1, 0, true, false},
        {"sim/weather/wind_speed_kt[0]", F, RO, 1, 0, true, false},
        {"sim/weather/wind_speed_kt[1]", F, RO, 1, 0, true, false},
        {"sim/weather/wind_speed_kt[2]", F, RO, 1, 0, true, false},
        {"sim/weather/aircraft/altimeter_temperature_error", F, RO, 1, 0, false, true},
        {"sim/weather/aircraft/qnh_pas", F, RO, 1, 101325, false, true},
        {"sim/weather/aircraft/wind_now_direction_degt", F, RO, 1, 0, false, true},
        {"sim/weather/aircraft/wind_speed_kts", FA, RO, 13, 0, false, true},
        {"sim/weather/region/wind_direction_degt", FA, RW, 13, 0, false, true},
        {"sim/weather/region/wind_speed_msc", FA, RW, 13, 0, false, true},
        {"sim/weather/region/atmosphere_alt_levels_m", FA, RO, 13, 0, false, true},

        // traffic (TCAS targets; slot 0 is the user's aircraft)
        {"sim/cockpit2/tcas/indicators/tcas_num_acf", I, RO, 1, 0, true, true},
        {"sim/cockpit2/tcas/targets/modeS_id", IA, RW, 64, 0, true, true},
        {"sim/cockpit2/tcas/targets/flight_id", B, RW, 512, 0, true, true},
        {"sim/cockpit2/tcas/targets/position/lat", FA, RW, 64, 0, true, true},
        {"sim/cockpit2/tcas/targets/position/lon", FA, RW, 64, 0, true, true},
        {"sim/cockpit2/tcas/targets/position/ele", FA, RW, 64, 0, true, true},
        {"sim/cockpit2/tcas/targets/position/psi", FA, RW, 64, 0, true, true},
        {"sim/cockpit2/tcas/targets/position/V_msc", FA, RW, 64, 0, true, true},
        {"sim/cockpit2/tcas/targets/position/vertical_speed", FA, RW, 64, 0, true, true},

        // EFIS map and weather radar
        {"sim/cockpit2/EFIS/map_range", I, RW, 1, 2, true, true},
        {"sim/cockpit2/EFIS/map_range_copilot", I, RW, 1, 2, true, true},
        // the range the knob selects (WeatherRadar.cpp)
        {"sim/cockpit2/EFIS/map_range_nm", F, RO, 1, 20, false, true},
        {"sim/cockpit2/EFIS/map_range_nm_copilot", F, RO, 1, 20, false, true},
        {"sim/cockpit2/EFIS/EFIS_weather_on", I, RW, 1, 0, true, true},
        {"sim/cockpit2/EFIS/EFIS_weather_on_copilot", I, RW, 1, 0, true, true},
        {"sim/cockpit2/EFIS/EFIS_weather_mode", I, RW, 1, 0, false, true},
        {"sim/cockpit2/EFIS/EFIS_weather_mode_copilot", I, RW, 1, 0, false, true},
        {"sim/cockpit2/EFIS/EFIS_weather_gain", F, RW, 1, 1, false, true},
        {"sim/cockpit2/EFIS/EFIS_weather_gain_copilot", F, RW, 1, 1, false, true},
        {"sim/cockpit2/EFIS/EFIS_weather_tilt", F, RW, 1, 0, false, true},
        {"sim/cockpit2/EFIS/EFIS_weather_tilt_copilot", F, RW, 1, 0, false, true},
        {"sim/cockpit2/EFIS/EFIS_weather_auto_tilt", I, RW, 1, 0, false, true},
        {"sim/cockpit2/EFIS/EFIS_weather_auto_tilt_copilot", I, RW, 1, 0, false, true},
        {"sim/cockpit2/EFIS/EFIS_weather_stab", I, RW, 1, 1, false, true},
        {"sim/cockpit2/EFIS/EFIS_weather_stab_copilot", I, RW, 1, 1, false, true},
        {"sim/cockpit2/EFIS/EFIS_weather_multiscan", I, RW, 1, 0, false, true},
        {"sim/cockpit2/EFIS/EFIS_weather_multiscan_copilot", I, RW, 1, 0, false, true},
        {"sim/cockpit2/EFIS/EFIS_weather_gcs", I, RW, 1, 0, false, true},
        {"sim/cockpit2/EFIS/EFIS_weather_gcs_copilot", I, RW, 1, 0, false, true},
        {"sim/cockpit2/EFIS/EFIS_weather_alpha", F, RW, 1, 1, false, true},
        {"sim/cockpit2/EFIS/EFIS_weather_alpha_copilot", F, RW, 1, 1, false, true},
        {"sim/cockpit2/EFIS/EFIS_weather_sector_width", F, RW, 1, 90, false, true},
        {"sim/cockpit2/EFIS/EFIS_weather_sector_brg", F, RW, 1, 0, false, true},
        {"sim/cockpit2/EFIS/EFIS_weather_sweeps_per_sec", F, RW, 1, 0.5, false, true},
        {"sim/cockpit2/EFIS/EFIS_weather_antenna_limit", F, RW, 1, 60, false, true},
    };
    return catalog;
}

}  // namespace xpsim
