#include "autofly/AutoFlyOrchestration.h"

#include "autofly/AutoFlyCore.h"
#include "base/AutoFlyLog.h"
#include "base/DeveloperMode.h"
#include "base/EntryGuard.h"
#include "base/Pilot.h"
#include "base/PluginState.h"
#include "base/Settings.h"

#include "XPLMDataAccess.h"
#include "XPLMProcessing.h"
#include "XPLMUtilities.h"

#include <cstdio>

AutoFlyOrchestrationState autoFlyOrchestration;

namespace {

// The target provider until the real one is built: the aircraft holds where it stands, on
// the ground or in the air, at its present heading and altitude.
struct HoldRefs {
    bool looked = false;
    XPLMDataRef lat = nullptr, lon = nullptr, elevation = nullptr, psi = nullptr, onGround = nullptr, yAgl = nullptr;
};

HoldRefs holdRefsFound;

HoldRefs& holdRefs() {
    HoldRefs& r = holdRefsFound;
    if (!r.looked) {
        r.lat = XPLMFindDataRef("sim/flightmodel/position/latitude");
        r.lon = XPLMFindDataRef("sim/flightmodel/position/longitude");
        r.elevation = XPLMFindDataRef("sim/flightmodel/position/elevation");
        r.psi = XPLMFindDataRef("sim/flightmodel/position/psi");
        r.onGround = XPLMFindDataRef("sim/flightmodel/failures/onground_any");
        r.yAgl = XPLMFindDataRef("sim/flightmodel/position/y_agl");
        r.looked = true;
    }
    return r;
}

void holdUpdate(AutoFlyTarget* target, void*) {
    const HoldRefs& r = holdRefs();
    target->presentLat = target->targetLat = r.lat ? XPLMGetDatad(r.lat) : 0.0;
    target->presentLon = target->targetLon = r.lon ? XPLMGetDatad(r.lon) : 0.0;
    target->presentAltFt = target->targetAltFt =
        r.elevation ? static_cast<float>(XPLMGetDatad(r.elevation) / 0.3048) : 0.0f;
    target->presentHeading = target->targetHeading = r.psi ? XPLMGetDataf(r.psi) : 0.0f;
    // On the ground when the simulator says so, or while the reference point stands within
    // the ground offsets' band above the terrain (AutoFly lifts it by the aircraft's offset).
    target->onGround = (r.onGround && XPLMGetDatai(r.onGround) != 0) || (r.yAgl && XPLMGetDataf(r.yAgl) <= 12.0f);
    target->flightPhase = static_cast<int>(pilotObj.flightPhase);
    AutoFly_ApplyKinematicsForCategory(target, pilotObj.category);
}

void holdTick(void*) {}

// The four loops of the random flight: their steps are not built yet, so each returns at
// once with its usual interval.
float pickDepartureLoop(float, float, int, void*) { return 2.0f; }
float relocateLoop(float, float, int, void*) { return 2.0f; }
float filePlanLoop(float, float, int, void*) { return 2.0f; }
float restartLoop(float, float, int, void*) { return 5.0f; }

// Each guarded wrapper is a function of its own: kept once, so the stop lets go of the
// very functions the start registered.
const XPLMFlightLoop_f kPickDepartureLoop = VORLANE_GUARDED_OR(pickDepartureLoop, 2.0f);
const XPLMFlightLoop_f kRelocateLoop = VORLANE_GUARDED_OR(relocateLoop, 2.0f);
const XPLMFlightLoop_f kFilePlanLoop = VORLANE_GUARDED_OR(filePlanLoop, 2.0f);
const XPLMFlightLoop_f kRestartLoop = VORLANE_GUARDED_OR(restartLoop, 5.0f);
bool loopsRegistered = false;

}  // namespace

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
    holdRefsFound = HoldRefs{};
    AutoFly_Init(holdUpdate, holdTick, nullptr, nullptr);
    autoFlyOrchestration.setupActive = randomFlightOnStart;
    autoFlyOrchestration.restartAfterLanding = randomFlightOnStart;
    if (loopsRegistered) return;
    XPLMRegisterFlightLoopCallback(kPickDepartureLoop, 8.0f, nullptr);
    XPLMRegisterFlightLoopCallback(kRelocateLoop, 15.0f, nullptr);
    XPLMRegisterFlightLoopCallback(kFilePlanLoop, 18.0f, nullptr);
    XPLMRegisterFlightLoopCallback(kRestartLoop, 120.0f, nullptr);
    loopsRegistered = true;
}

void AutoFlyOrchestration_Shutdown() {
    if (!loopsRegistered) return;
    XPLMUnregisterFlightLoopCallback(kPickDepartureLoop, nullptr);
    XPLMUnregisterFlightLoopCallback(kRelocateLoop, nullptr);
    XPLMUnregisterFlightLoopCallback(kFilePlanLoop, nullptr);
    XPLMUnregisterFlightLoopCallback(kRestartLoop, nullptr);
    loopsRegistered = false;
}
