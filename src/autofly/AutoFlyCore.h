// The automated flight's engine: the target the provider fills each frame, the integrated
// aircraft between frames, the motion limits per aircraft category, the integrator and the
// every-frame flight loop that writes the pose into the simulator while the plane path is
// overridden. Main thread only.
#pragma once

#include "base/AutoFlyLink.h"

#include <cstdint>

// The command for one frame. The flight loop clears it, presets the flight phase to 2 and
// hands it to the provider, which fills it. Limits at zero or below take the defaults named
// beside them.
struct AutoFlyTarget {
    double presentLat = 0.0, presentLon = 0.0;  // where the aircraft is now
    float presentAltFt = 0.0f;                  // the climb or descent starts from here
    float presentHeading = 0.0f;                // for the logs only
    double targetLat = 0.0, targetLon = 0.0;    // the point to steer to
    float targetAltFt = 0.0f;
    float targetHeading = 0.0f;  // held during a takeoff roll without a rail below 60 kt
    bool onGround = false;
    bool takeoffCleared = false;  // may accelerate down the runway and rotate ("toCld")
    int32_t flightPhase = 2;      // FlightPhase: 0 Departure .. 5 Arrival
    float targetSpeedKt = 0.0f;   // zero or below: the cap of the phase
    // The nine limits of AutoFlyAircraftKinematicsProfile, in its order.
    float taxiTurnRateDegS = 0.0f;       // 3
    float minTurnRadiusM = 0.0f;         // 20
    float groundVisualOffsetM = 0.0f;    // reference point above the terrain on the ground
    float climbRateFpm = 0.0f;           // 2200
    float descentRateFpm = 0.0f;         // 1500
    float rotationSpeedKt = 0.0f;        // 130
    float climbCruiseSpeedCapKt = 0.0f;  // phases 0 to 2; 280
    float approachSpeedCapKt = 0.0f;     // phase 3; 220
    float finalSpeedCapKt = 0.0f;        // phases 4 and 5; 150
    // A taxi rail: latitude/longitude pairs owned by the provider, valid for the frame; a
    // rail is followed only with at least 2 points.
    const double* railPoints = nullptr;
    int32_t railPointCount = 0;
};

// The nine motion limits of an aircraft category, in the target's order.
struct AutoFlyAircraftKinematicsProfile {
    float taxiTurnRateDegS;
    float minTurnRadiusM;
    float groundVisualOffsetM;
    float climbRateFpm;
    float descentRateFpm;
    float rotationSpeedKt;
    float climbCruiseSpeedCapKt;
    float approachSpeedCapKt;
    float finalSpeedCapKt;
};

// The integrated aircraft between frames.
struct AutoFlyState {
    float heading = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    float speedKt = 0.0f;
    float verticalSpeedFpm = 0.0f;
    float smoothedHeading = 0.0f;  // "LP" in the logs
    bool stopRampArmed = false;
    float stopRampRefKt = 0.0f;
    int32_t railSegment = 0;
    double railFraction = 0.0;
    const double* railIdPoints = nullptr;
    int32_t railIdCount = 0;
    double railIdFirstLat = 0.0, railIdFirstLon = 0.0;
    double anchorElevationM = 0.0;
    double anchorLocalY = 0.0;
    bool anchorValid = false;
    float lastStepTime = -1.0f;
    double lat = 0.0, lon = 0.0;
    float altitudeFt = 0.0f;
    float headingCopy = 0.0f;
    float lastMoveLogTime = 0.0f, lastStepLogTime = 0.0f;
};

// The pose AutoFly_StepFor returns.
struct AutoFlyStepResult {
    double lat = 0.0, lon = 0.0;
    float altitudeFt = 0.0f;
    float heading = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    float speedKt = 0.0f;
    float verticalSpeedFpm = 0.0f;
};

// Ground visual offset of a category in feet: 5, 8 and 12 for MEDIUM, HEAVY and SUPER, 3
// for LIGHT and any other value. The approach geometry uses the same offsets.
float AutoFly_GroundVisualOffsetFt(int category);
float AutoFly_GroundVisualOffsetM(int category);

AutoFlyAircraftKinematicsProfile AutoFly_KinematicsProfileForCategory(int category);
// Copies the nine limits into the target; nothing for a null target.
void AutoFly_ApplyKinematicsProfile(AutoFlyTarget* target, const AutoFlyAircraftKinematicsProfile& profile);
void AutoFly_ApplyKinematicsForCategory(AutoFlyTarget* target, int category);

// Clears every field; last step time -1, heading and smoothed heading to heading,
// position, altitude and heading copy as given.
void AutoFlyState_Init(AutoFlyState* state, double lat, double lon, float altitudeFt, float heading);

// One integration step of dt seconds (outside (0, 0.5]: 0.02) toward the target; updates
// the state and returns the new pose. Allocates nothing.
AutoFlyStepResult AutoFly_StepFor(AutoFlyState* state, const AutoFlyTarget& target, float dt);

// The speed multiplier (time-lapse of speeds, rates and turn rates): a value not above 0
// (NaN included) becomes 1.
void AutoFly_SetSpeed(float multiplier);
float AutoFly_GetSpeed();

// ---- the flight loop and the simulator -------------------------------------------------

using AutoFlyUpdateFn = void (*)(AutoFlyTarget* target, void* userData);
using AutoFlyTickFn = void (*)(void* userData);

// Stores the provider's callbacks, finds the datarefs, registers datarefName (when not
// empty) as a writable 0/1 integer and the every-frame flight loop.
void AutoFly_Init(AutoFlyUpdateFn update, AutoFlyTickFn tick, void* userData, const char* datarefName);
// At plugin stop: off, overrides given back, the dataref and the flight loop unregistered.
void AutoFly_Shutdown();
// Switches AutoFly on or off (switching off pauses the simulator). Switching on takes the
// user's plane-path, forces and joystick overrides (with the use-override flag); switching
// off gives each back the value it had before.
void AutoFly_Toggle();
// When the plugin is disabled: AutoFly stops flying and gives the overrides back as at
// switch-off (its flight loop does not run while the plugin sleeps), without pausing.
void AutoFly_OnPluginDisabled();
// While AutoFly flies under its overrides: the gear's height above the terrain (metres; the
// reference point's height it last wrote, from its own terrain probe, less the resting
// height of sim/aircraft/gear/acf_h_eqlbm). False otherwise, or when the probe missed: then
// the simulator's y_agl and ground flags are all there is.
bool AutoFly_OwnGearHeightM(float* metres);
// The gear touches the ground (as the simulator's onground_any tells) within this height.
constexpr float kAutoFlyGearContactM = 0.5f;
// Whether AutoFly flies the aircraft; the rest of the plugin asks AutoFly_IsActive
// (base/AutoFlyLink.h), which start-up connects to this.
bool AutoFlyCore_IsActive();
void AutoFly_SetUseOverride(bool useOverride);
// The heading normalised to [0, 360), written to the state and the simulator.
void AutoFly_SetHeading(float heading);
// Places the aircraft at the position, altitude (feet) and heading.
void AutoFly_ForcePose(double lat, double lon, float altitudeFt, float heading);
// The pose last placed while the simulator does not show it yet (until AutoFly's next step):
// the present position to fly from. False when there is none.
bool AutoFly_PlacedPose(double* lat, double* lon, float* altitudeFt);
// The every-frame flight loop (registered by AutoFly_Init); always -1.
float AutoFly_FlightLoop(float sinceLastCall, float sinceLastLoop, int counter, void* refcon);
// The attitude quaternion written to "q" with psi, theta and phi, in the order of X-Plane's
// note on positioning aircraft: the scalar part, then the roll, pitch and heading parts.
void AutoFly_AttitudeQuaternion(float heading, float pitch, float roll, float q[4]);
// The core's integrated aircraft (read-only for the logs and the tests).
const AutoFlyState& AutoFly_State();
