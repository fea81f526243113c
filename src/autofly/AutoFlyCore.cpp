// The every-frame flight loop of the automated flight and its hold on the simulator: the
// provider fills a target, the integrator steps toward it, and the pose goes into the
// simulator while the plane path is overridden. The simulator's latitude, longitude and
// elevation cannot be written: the aircraft moves through its local x, y and z, and the
// simulator derives the rest. Under the override the simulator draws the aircraft from psi,
// theta and phi; "q" is written alongside in the order X-Plane's note on positioning
// aircraft gives (the scalar part, then the roll, pitch and heading parts).
#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyAngles.h"

#include "base/AutoFlyLog.h"
#include "base/EntryGuard.h"
#include "base/GeoUtils.h"
#include "base/Log.h"

#include "XPLMDataAccess.h"
#include "XPLMGraphics.h"
#include "XPLMProcessing.h"
#include "XPLMScenery.h"
#include "XPLMUtilities.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kFtToM = 0.3048;
constexpr float kKtToMps = 0.5144f;

struct Refs {
    XPLMDataRef lat = nullptr, lon = nullptr, elevation = nullptr;
    XPLMDataRef localX = nullptr, localY = nullptr, localZ = nullptr;
    XPLMDataRef psi = nullptr, theta = nullptr, phi = nullptr;
    XPLMDataRef trueAirspeed = nullptr, vhIndFpm = nullptr;
    XPLMDataRef localVx = nullptr, localVy = nullptr, localVz = nullptr;
    XPLMDataRef groundspeed = nullptr, q = nullptr;
    XPLMDataRef overridePlanepath = nullptr, overrideForces = nullptr, overrideJoystick = nullptr;
    // Made on first use.
    XPLMDataRef paused = nullptr, yAgl = nullptr, restingHeight = nullptr;
    bool pausedLooked = false, yAglLooked = false, restingHeightLooked = false;
};

// The ground-height filter of the on-ground frames.
struct GroundFilter {
    bool hasPrevious = false, offsetKnown = false, smoothedKnown = false;
    double prevX = 0.0, prevZ = 0.0;
    double smoothed = 0.0;
    double offset = 1.2;
};

struct Core {
    bool active = false;
    bool useOverride = true;
    bool groundReseed = true;
    AutoFlyUpdateFn update = nullptr;
    AutoFlyTickFn tick = nullptr;
    void* userData = nullptr;
    XPLMDataRef published = nullptr;
    bool loopRegistered = false;
    // AutoFly holds the user's plane path, forces and joystick overrides (set them to 1 and
    // has not released them yet). The other elements of the plane-path override belong to
    // the AI aircraft, which other plugins take over through them. What each of the three
    // was before AutoFly took it is given back when AutoFly lets go.
    bool overridesHeld = false;
    int heldPlanepath = 0, heldForces = 0, heldJoystick = 0;
    Refs refs;
    GroundFilter ground;
    // The reference point's height above the terrain as AutoFly last wrote it, measured
    // with its own probe: the simulator's y_agl and ground flags need not follow an
    // aircraft whose plane path a plugin holds.
    bool ownHeightValid = false;
    double ownHeightM = 0.0;
    XPLMProbeRef probe = nullptr;
    float lastSurfaceLog = -1000.0f;
    float lastPosLog = 0.0f;
    AutoFlyState state;
    // A placement the simulator has not published yet: its latitude, longitude and elevation
    // follow the local coordinates only when its flight model runs, after this loop.
    bool placed = false;
    double placedLat = 0.0, placedLon = 0.0;
    float placedAltFt = 0.0f;
};

Core& core() {
    static Core c;
    return c;
}

XPLMDataRef find(const char* name) { return XPLMFindDataRef(name); }

// A handle for writing: null when the dataref is missing or the simulator does not let it
// be written, so each write below is skipped rather than refused by the simulator.
XPLMDataRef findWritable(const char* name) {
    XPLMDataRef ref = XPLMFindDataRef(name);
    return ref && XPLMCanWriteDataRef(ref) ? ref : nullptr;
}

double readD(XPLMDataRef r) { return r ? XPLMGetDatad(r) : 0.0; }
float readF(XPLMDataRef r) { return r ? XPLMGetDataf(r) : 0.0f; }
void writeD(XPLMDataRef r, double v) {
    if (r) XPLMSetDatad(r, v);
}
void writeF(XPLMDataRef r, float v) {
    if (r) XPLMSetDataf(r, v);
}
void writeI(XPLMDataRef r, int v) {
    if (r) XPLMSetDatai(r, v);
}

XPLMDataRef pausedRef() {
    Refs& r = core().refs;
    if (!r.pausedLooked) {
        r.paused = find("sim/time/paused");
        r.pausedLooked = true;
    }
    return r.paused;
}

XPLMDataRef yAglRef() {
    Refs& r = core().refs;
    if (!r.yAglLooked) {
        r.yAgl = find("sim/flightmodel/position/y_agl");
        r.yAglLooked = true;
    }
    return r.yAgl;
}

// The aircraft's reference point above the ground when it rests on its gear (metres); 0 when
// the aircraft does not say.
double restingHeightM() {
    Refs& r = core().refs;
    if (!r.restingHeightLooked) {
        r.restingHeight = find("sim/aircraft/gear/acf_h_eqlbm");
        r.restingHeightLooked = true;
    }
    const double h = readF(r.restingHeight);
    return std::isfinite(h) && h > 0.0 ? h : 0.0;
}

bool simPaused() {
    const XPLMDataRef p = pausedRef();
    return p && XPLMGetDatai(p) != 0;
}

double flatNm(double lat1, double lon1, double lat2, double lon2) {
    const double dLat = lat2 - lat1;
    const double dLon = WrapLongitudeDelta(lon1, lon2) * std::cos(lat1 * kDegToRad);
    return std::sqrt(dLat * dLat + dLon * dLon) * 60.0;
}

int readI(XPLMDataRef r) { return r ? XPLMGetDatai(r) : 0; }

int readPlanepath() {
    const Refs& r = core().refs;
    int first = 0;
    if (r.overridePlanepath) XPLMGetDatavi(r.overridePlanepath, &first, 0, 1);
    return first;
}

void writeOverrides(int planepath, int forces, int joystick) {
    const Refs& r = core().refs;
    if (r.overridePlanepath) XPLMSetDatavi(r.overridePlanepath, &planepath, 0, 1);
    writeI(r.overrideForces, forces);
    writeI(r.overrideJoystick, joystick);
}

// Takes the user's plane path, forces and joystick, keeping what each was.
void holdOverrides() {
    Core& c = core();
    if (!c.overridesHeld) {
        c.heldPlanepath = readPlanepath();
        c.heldForces = readI(c.refs.overrideForces);
        c.heldJoystick = readI(c.refs.overrideJoystick);
        c.overridesHeld = true;
    }
    writeOverrides(1, 1, 1);
}

// Gives the three back as they were before AutoFly took them; nothing when it holds none.
void releaseOverrides() {
    Core& c = core();
    if (!c.overridesHeld) return;
    c.overridesHeld = false;
    writeOverrides(c.heldPlanepath, c.heldForces, c.heldJoystick);
}

void writeLocal(double x, double y, double z) {
    const Refs& r = core().refs;
    writeD(r.localX, x);
    writeD(r.localY, y);
    writeD(r.localZ, z);
}

// The terrain's local height below (x, z), probed from above y; false when the probe (made
// on first use) does not hit.
bool probeTerrain(double x, double y, double z, double* hit) {
    Core& c = core();
    if (!c.probe) c.probe = XPLMCreateProbe(xplm_ProbeY);
    if (!c.probe) return false;
    XPLMProbeInfo_t info{};
    info.structSize = sizeof info;
    if (XPLMProbeTerrainXYZ(c.probe, static_cast<float>(x), static_cast<float>(y + 10000.0), static_cast<float>(z),
                            &info) != xplm_ProbeHitTerrain)
        return false;
    *hit = info.locationY;
    return true;
}

// The height of the on-ground frame at local (x, z): the terrain below plus the aircraft's
// offset, smoothed; written with x and z. moved says whether the step moved the aircraft
// with takeoff clearance (for the log).
void applyGroundHeight(double x, double z, const AutoFlyTarget& target, bool moved) {
    Core& c = core();
    GroundFilter& g = c.ground;
    if (c.groundReseed) {
        g.hasPrevious = g.offsetKnown = g.smoothedKnown = false;
        c.groundReseed = false;
    }
    const double localY = readD(c.refs.localY);
    double hit;
    if (!probeTerrain(x, localY, z, &hit)) return;
    const float now = XPLMGetElapsedTime();
    if (AutoFly_LogEnabled() && now - c.lastSurfaceLog > 5.0f) {
        double hLat, hLon, hElev;
        XPLMLocalToWorld(x, hit, z, &hLat, &hLon, &hElev);
        AutoFly_Log("GROUND_SURFACE raw=%.2fm lat=%.6f lon=%.6f roll=%d", hElev, hLat, hLon, moved ? 1 : 0);
        c.lastSurfaceLog = now;
    }
    const double movedM = g.hasPrevious ? std::hypot(x - g.prevX, z - g.prevZ) : 0.0;
    const auto inBand = [](double v) { return v >= 0.25 && v <= 12.0; };
    const double yAgl = readF(yAglRef());
    if (!g.hasPrevious || !g.offsetKnown || movedM > 30.0) {
        const double base = inBand(target.groundVisualOffsetM) ? target.groundVisualOffsetM : 1.2;
        double candidate = yAgl;
        bool anchored = false;
        if (g.hasPrevious && movedM <= 30.0 && c.refs.localY) {
            candidate = inBand(localY - hit) ? localY - hit : yAgl;
        } else if (!g.hasPrevious && c.state.anchorValid) {
            if (inBand(c.state.anchorLocalY - hit)) {
                candidate = c.state.anchorLocalY - hit;
                anchored = true;
            }
        }
        // On the ground the aircraft rests on its gear: a height measured while the gear is
        // still above the ground (a landing is taken with it up to 6 ft high) counts only
        // down to the resting height, or the aircraft would roll on with its gear in the air.
        // Nor does the category's offset lift it above that height: the heaviest category's
        // would hold a jumbo's gear off the ground.
        const double resting = restingHeightM();
        if (resting > 0.0 && candidate > resting) candidate = resting;
        g.offset = inBand(candidate) ? std::fmax(base, candidate) : base;
        if (resting > 0.0 && g.offset > resting) g.offset = resting;
        g.offsetKnown = true;
        AutoFly_Log("GROUND_OFFSET offset=%.2fm readback=%.2f ground=%.2f yagl=%.2f requested=%.2f anchor=%d", g.offset,
                    localY, hit, yAgl, static_cast<double>(target.groundVisualOffsetM), anchored ? 1 : 0);
    }
    const double y = hit + g.offset;
    if (g.hasPrevious && g.smoothedKnown && movedM <= 30.0 && std::fabs(g.smoothed - y) <= 1.0) {
        const double k = y > g.smoothed ? 0.35 : 0.12;
        g.smoothed += k * (y - g.smoothed);
        g.smoothed = std::fmax(y - 0.05, std::fmin(y + 0.2, g.smoothed));
    } else {
        g.smoothed = y;
        g.smoothedKnown = true;
    }
    writeLocal(x, g.smoothed, z);
    c.ownHeightM = g.smoothed - hit;
    c.ownHeightValid = true;
    g.hasPrevious = true;
    g.prevX = x;
    g.prevZ = z;
}

int readPublished(void*) { return core().active ? 1 : 0; }

void writePublished(void*, int value) {
    if ((value != 0) != core().active) AutoFly_Toggle();
}

const XPLMFlightLoop_f kLoop = VORLANE_GUARDED_OR(AutoFly_FlightLoop, -1.0f);

}  // namespace

void AutoFly_Init(AutoFlyUpdateFn update, AutoFlyTickFn tick, void* userData, const char* datarefName) {
    Core& c = core();
    c.update = update;
    c.tick = tick;
    c.userData = userData;
    Refs& r = c.refs;
    r.lat = find("sim/flightmodel/position/latitude");
    r.lon = find("sim/flightmodel/position/longitude");
    r.elevation = find("sim/flightmodel/position/elevation");
    r.localX = findWritable("sim/flightmodel/position/local_x");
    r.localY = findWritable("sim/flightmodel/position/local_y");
    r.localZ = findWritable("sim/flightmodel/position/local_z");
    r.psi = findWritable("sim/flightmodel/position/psi");
    r.theta = findWritable("sim/flightmodel/position/theta");
    r.phi = findWritable("sim/flightmodel/position/phi");
    r.trueAirspeed = find("sim/flightmodel/position/true_airspeed");
    r.vhIndFpm = find("sim/flightmodel/position/vh_ind_fpm");
    r.localVx = findWritable("sim/flightmodel/position/local_vx");
    r.localVy = findWritable("sim/flightmodel/position/local_vy");
    r.localVz = findWritable("sim/flightmodel/position/local_vz");
    r.groundspeed = find("sim/flightmodel/position/groundspeed");
    r.q = findWritable("sim/flightmodel/position/q");
    r.overridePlanepath = findWritable("sim/operation/override/override_planepath");
    r.overrideForces = findWritable("sim/operation/override/override_forces");
    r.overrideJoystick = findWritable("sim/operation/override/override_joystick");
    if (datarefName && *datarefName && !c.published) {
        c.published = XPLMRegisterDataAccessor(datarefName, xplmType_Int, 1, VORLANE_GUARDED(readPublished),
                                               VORLANE_GUARDED(writePublished), nullptr, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (c.published) AutoFly_Log("dataref registered: %s (0/1)", datarefName);
    }
    if (!c.loopRegistered) {
        XPLMRegisterFlightLoopCallback(kLoop, -1.0f, nullptr);
        c.loopRegistered = true;
    }
}

void AutoFly_Shutdown() {
    Core& c = core();
    c.active = false;
    c.ownHeightValid = false;
    c.groundReseed = true;
    // Only what AutoFly holds is released, to what it was before: the AI aircraft's plane
    // paths, and overrides another plugin set while AutoFly was off, stay as their owners
    // left them.
    releaseOverrides();
    if (c.published) XPLMUnregisterDataAccessor(c.published);
    c.published = nullptr;
    if (c.loopRegistered) XPLMUnregisterFlightLoopCallback(kLoop, nullptr);
    c.loopRegistered = false;
    if (c.probe) XPLMDestroyProbe(c.probe);
    c.probe = nullptr;
    c.refs = Refs{};  // found again by the next start
}

void AutoFly_Toggle() {
    Core& c = core();
    const Refs& r = c.refs;
    c.lastPosLog = 0.0f;
    c.groundReseed = true;
    c.placed = false;  // switched on, AutoFly starts from what the simulator shows
    c.ownHeightValid = false;
    c.active = !c.active;
    if (c.active) {
        const float heading = readF(r.psi ? r.psi : find("sim/flightmodel/position/psi"));
        AutoFlyState_Init(&c.state, readD(r.lat), readD(r.lon), static_cast<float>(readD(r.elevation) / kFtToM),
                          heading);
        c.state.lastStepTime = XPLMGetElapsedTime();
        c.state.pitch = readF(r.theta);
        c.state.roll = readF(r.phi);
        c.state.speedKt = readF(r.trueAirspeed) * 1.94384f;
        c.state.verticalSpeedFpm = readF(r.vhIndFpm);
        c.state.anchorElevationM = readD(r.elevation);
        c.state.anchorLocalY = readD(r.localY);
        c.state.anchorValid = r.elevation && r.localY;
    }
    if (c.useOverride && c.active)
        holdOverrides();
    else
        releaseOverrides();
    // The simulator stops where AutoFly left the aircraft. Its pause is a command (the
    // dataref that shows it cannot be written), and a toggle: sent only when not paused.
    if (!c.active && !simPaused()) {
        if (XPLMCommandRef pause = XPLMFindCommand("sim/operation/pause_toggle")) XPLMCommandOnce(pause);
    }
    AutoFly_Log("%s (mult=%.1fx seedHdg=%.0f useOverride=%d)", c.active ? "ON" : "OFF",
                static_cast<double>(AutoFly_GetSpeed()), static_cast<double>(c.state.heading), c.useOverride ? 1 : 0);
}

void AutoFly_OnPluginDisabled() {
    Core& c = core();
    if (!c.active && !c.overridesHeld) return;
    c.active = false;
    c.groundReseed = true;
    c.ownHeightValid = false;
    releaseOverrides();
    AutoFly_Log("OFF (plugin disabled; overrides handed back)");
}

bool AutoFly_OwnGearHeightM(float* metres) {
    const Core& c = core();
    if (!c.active || !c.overridesHeld || !c.ownHeightValid) return false;
    if (metres) *metres = static_cast<float>(c.ownHeightM - restingHeightM());
    return true;
}

bool AutoFlyCore_IsActive() { return core().active; }

void AutoFly_SetUseOverride(bool useOverride) { core().useOverride = useOverride; }

void AutoFly_SetHeading(float heading) {
    Core& c = core();
    heading = AutoFly_Wrap360(heading);
    c.groundReseed = true;
    c.state.heading = heading;
    c.state.smoothedHeading = heading;
    writeF(c.refs.psi, heading);
    AutoFly_Log("SetHeading %.1f\xC2\xB0 (reset smoothed+LP)", static_cast<double>(heading));
}

void AutoFly_ForcePose(double lat, double lon, float altitudeFt, float heading) {
    Core& c = core();
    heading = AutoFly_Wrap360(heading);
    double x, y, z;
    XPLMWorldToLocal(lat, lon, altitudeFt * kFtToM, &x, &y, &z);
    writeLocal(x, y, z);
    AutoFlyState& s = c.state;
    s.altitudeFt = altitudeFt;
    s.headingCopy = heading;
    s.verticalSpeedFpm = 0.0f;
    s.lat = lat;
    s.lon = lon;
    s.heading = heading;
    s.smoothedHeading = heading;
    s.anchorElevationM = altitudeFt * kFtToM;
    s.anchorLocalY = y;
    s.anchorValid = c.refs.elevation && c.refs.localY;
    s.railIdPoints = nullptr;
    s.railIdCount = 0;
    s.railIdFirstLat = s.railIdFirstLon = 0.0;
    s.railSegment = 0;
    s.railFraction = 0.0;
    c.groundReseed = true;
    c.placed = c.active;  // switched off, the simulator follows the local coordinates itself
    c.placedLat = lat;
    c.placedLon = lon;
    c.placedAltFt = altitudeFt;
    writeF(c.refs.psi, heading);
    AutoFly_Log("ForcePose pos=(%.6f,%.6f) alt=%.0fft hdg=%.1f", lat, lon, static_cast<double>(altitudeFt),
                static_cast<double>(heading));
}

// The attitude quaternion of X-Plane's note on positioning aircraft: the scalar part, then
// the parts about the roll, pitch and heading axes.
void AutoFly_AttitudeQuaternion(float heading, float pitch, float roll, float q[4]) {
    const double h = heading * kDegToRad / 2.0, p = pitch * kDegToRad / 2.0, r = roll * kDegToRad / 2.0;
    const double ch = std::cos(h), sh = std::sin(h), cp = std::cos(p), sp = std::sin(p), cr = std::cos(r),
                 sr = std::sin(r);
    q[0] = static_cast<float>(ch * cp * cr + sh * sp * sr);
    q[1] = static_cast<float>(ch * cp * sr - sh * sp * cr);
    q[2] = static_cast<float>(ch * sp * cr + sh * cp * sr);
    q[3] = static_cast<float>(-ch * sp * sr + sh * cp * cr);
}

const AutoFlyState& AutoFly_State() { return core().state; }

bool AutoFly_PlacedPose(double* lat, double* lon, float* altitudeFt) {
    const Core& c = core();
    if (!c.placed) return false;
    if (lat) *lat = c.placedLat;
    if (lon) *lon = c.placedLon;
    if (altitudeFt) *altitudeFt = c.placedAltFt;
    return true;
}

float AutoFly_FlightLoop(float, float, int, void*) {
    Core& c = core();
    if (!c.active || !c.update) return -1.0f;
    const float now = XPLMGetElapsedTime();
    // Nothing moves while the simulator is paused; the step time keeps up with the clock.
    if (simPaused()) {
        c.state.verticalSpeedFpm = 0.0f;
        c.state.lastStepTime = now;
        return -1.0f;
    }
    float dt = now - c.state.lastStepTime;
    if (!(dt > 0.0f) || dt > 0.5f) dt = 0.02f;
    c.state.lastStepTime = now;

    AutoFlyTarget target;
    target.flightPhase = 2;
    c.update(&target, c.userData);
    // The aircraft flies on from where it was placed, not from where the simulator still
    // shows it; from the next frame on the simulator shows the pose written below.
    if (c.placed) {
        target.presentLat = c.placedLat;
        target.presentLon = c.placedLon;
        target.presentAltFt = c.placedAltFt;
        c.placed = false;
    }
    // A pose that is no number (a broken dataref, a hostile aircraft file) cannot be flown:
    // AutoFly stops, says why, and writes nothing from it.
    if (!std::isfinite(target.presentLat) || !std::isfinite(target.presentLon) ||
        !std::isfinite(target.presentAltFt) || !std::isfinite(target.presentHeading) ||
        !std::isfinite(target.targetLat) || !std::isfinite(target.targetLon) || !std::isfinite(target.targetAltFt)) {
        LogError("AutoFly",
                 "AutoFly stopped: the aircraft's pose or its target is not a number (position %f, %f at %f ft, "
                 "heading %f; target %f, %f at %f ft)",
                 target.presentLat, target.presentLon, static_cast<double>(target.presentAltFt),
                 static_cast<double>(target.presentHeading), target.targetLat, target.targetLon,
                 static_cast<double>(target.targetAltFt));
        AutoFly_Toggle();
        return -1.0f;
    }
    if (!c.useOverride) {
        if (c.tick) c.tick(c.userData);
        return -1.0f;
    }

    const AutoFlyStepResult res = AutoFly_StepFor(&c.state, target, dt);
    const double dist = flatNm(target.presentLat, target.presentLon, target.targetLat, target.targetLon);
    const Refs& r = c.refs;
    const bool usableRail = target.railPoints && target.railPointCount >= 2;
    const float rotation = target.rotationSpeedKt > 0.0f ? target.rotationSpeedKt : 130.0f;
    const bool og = target.onGround, tc = target.takeoffCleared;

    // The position. Each branch measures the height above the terrain it wrote; a probe
    // that does not hit leaves none for the frame.
    c.ownHeightValid = false;
    if (!og || (tc && !usableRail && res.speedKt >= rotation)) {
        double x, y, z;
        XPLMWorldToLocal(res.lat, res.lon, res.altitudeFt * kFtToM, &x, &y, &z);
        writeLocal(x, y, z);
        double hit;
        if (probeTerrain(x, y, z, &hit)) {
            c.ownHeightM = y - hit;
            c.ownHeightValid = true;
        }
        c.groundReseed = true;
    } else if (usableRail && (tc || dist >= 0.0002)) {
        double x, y, z;
        XPLMWorldToLocal(res.lat, res.lon, readD(r.elevation), &x, &y, &z);
        applyGroundHeight(x, z, target, tc);
    } else if (!usableRail && (tc || dist >= 0.0002)) {
        const double step = std::fmin(res.speedKt / 3600.0 * dt, dist) * 1852.0;
        const double h = res.heading * kDegToRad;
        const double x = readD(r.localX) + std::sin(h) * step;
        const double z = readD(r.localZ) - std::cos(h) * step;
        applyGroundHeight(x, z, target, tc);
    } else {
        // Closer than 0.0002 nm without clearance: the aircraft holds where it stands.
        applyGroundHeight(readD(r.localX), readD(r.localZ), target, false);
    }

    // Attitude and velocities.
    writeF(r.psi, res.heading);
    writeF(r.theta, res.pitch);
    writeF(r.phi, res.roll);
    if (r.q) {
        float q[4];
        AutoFly_AttitudeQuaternion(res.heading, res.pitch, res.roll, q);
        XPLMSetDatavf(r.q, q, 0, 4);
    }
    const float mps = res.speedKt * kKtToMps;
    if (r.trueAirspeed && XPLMCanWriteDataRef(r.trueAirspeed)) writeF(r.trueAirspeed, mps);
    if (r.groundspeed && XPLMCanWriteDataRef(r.groundspeed)) writeF(r.groundspeed, mps);
    if (r.vhIndFpm && XPLMCanWriteDataRef(r.vhIndFpm)) writeF(r.vhIndFpm, res.verticalSpeedFpm);
    const double h = res.heading * kDegToRad;
    writeF(r.localVx, static_cast<float>(std::sin(h) * mps));
    writeF(r.localVy, res.verticalSpeedFpm * 0.00508f);
    writeF(r.localVz, static_cast<float>(-std::cos(h) * mps));

    if (c.tick) c.tick(c.userData);

    if (og && !tc && res.speedKt > 0.5f && now - c.state.lastMoveLogTime >= 1.0f) {
        AutoFly_Log("MOVE dt=%.3f pos=(%.6f,%.6f) hdg=%.1f LP=%.1f tgt=(%.6f,%.6f) dist=%.4fnm spd=%.2fkt",
                    static_cast<double>(dt), res.lat, res.lon, static_cast<double>(res.heading),
                    static_cast<double>(c.state.smoothedHeading), target.targetLat, target.targetLon, dist,
                    static_cast<double>(res.speedKt));
        c.state.lastMoveLogTime = now;
    }
    if (now - c.lastPosLog >= 30.0f) {
        AutoFly_Log(
            "POS cur=(%.4f,%.4f)@%.0fft hdg=%.0f pitch=%.0f roll=%.0f | tgt=(%.4f,%.4f)@%.0fft | dist=%.2fnm "
            "spd=%.0fkt fpm=%+.0f mult=%.1fx onGnd=%d toCld=%d phase=%d",
            target.presentLat, target.presentLon, static_cast<double>(target.presentAltFt),
            static_cast<double>(res.heading), static_cast<double>(res.pitch), static_cast<double>(res.roll),
            target.targetLat, target.targetLon, static_cast<double>(target.targetAltFt), dist,
            static_cast<double>(res.speedKt), static_cast<double>(res.verticalSpeedFpm),
            static_cast<double>(AutoFly_GetSpeed()), og ? 1 : 0, tc ? 1 : 0, target.flightPhase);
        c.lastPosLog = now;
    }
    if (target.flightPhase > 3 && now - c.state.lastStepLogTime >= 1.0f) {
        char line[321];
        std::snprintf(line, sizeof line,
                      "Step ph=%d og=%d toCld=%d dt=%.3f | spd=%.1f | alt cur=%.1f new=%.1f tgt=%.1f diff=%+.1f "
                      "fpm=%+.0f | hdg=%.1f | pos=(%.5f,%.5f) tgt=(%.5f,%.5f) dist=%.4f | mult=%.1f",
                      target.flightPhase, og ? 1 : 0, tc ? 1 : 0, static_cast<double>(dt),
                      static_cast<double>(res.speedKt), static_cast<double>(target.presentAltFt),
                      static_cast<double>(res.altitudeFt), static_cast<double>(target.targetAltFt),
                      static_cast<double>(target.targetAltFt - target.presentAltFt),
                      static_cast<double>(res.verticalSpeedFpm), static_cast<double>(res.heading), res.lat, res.lon,
                      target.targetLat, target.targetLon, dist, static_cast<double>(AutoFly_GetSpeed()));
        LogRaw("Vorlane:AutoFlyStep %s\n", line);
        c.state.lastStepLogTime = now;
    }
    return -1.0f;
}
