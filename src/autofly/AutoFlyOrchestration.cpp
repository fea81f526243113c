#include "autofly/AutoFlyOrchestration.h"

#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyProvider.h"
#include "autofly/AutoFlyRobotUser.h"
#include "base/AutoFlyLog.h"
#include "base/DeveloperMode.h"
#include "base/EntryGuard.h"
#include "base/Pilot.h"
#include "base/PluginState.h"
#include "base/Settings.h"

#include "XPLMProcessing.h"
#include "XPLMUtilities.h"

#include <cstdio>

AutoFlyOrchestrationState autoFlyOrchestration;

namespace {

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
    AutoFly_Init(AutoFlyProvider_Update, AutoFlyProvider_Tick, nullptr, nullptr);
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
