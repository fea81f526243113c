// "Vorlane/test/ops_trace": switches a once-a-second log line on or off that reads the
// automated flight's lifecycle off the flight as it stands, whether or not AutoFly flies:
//     OPS_TRACE phase=<operational phase> action=<the radio action the procedure would take>
// The action is worked out on a copy of the flight object's procedure state, so tracing
// changes nothing.
#include "TestCommands.h"

#include "autofly/AutoFlyProviderOperational.h"
#include "base/EntryGuard.h"
#include "base/Log.h"
#include "base/Pilot.h"

#include "XPLMProcessing.h"

#include <cstdio>

namespace {

bool tracing = false;

float opsTraceLoop(float, float, int, void*) {
    AutoFlyOperationalSnapshot snapshot;
    AutoFlyProvider_FillOperationalSnapshot(&snapshot);
    const AutoFlyOperationalPhase phase =
        AutoFlyProvider_DeriveOperationalPhase(snapshot, pilotObj.onGround == 1, pilotObj.alt);
    AutoFlyOperationalState copy = pilotObj.autoFlyOps;
    const AutoFlyOpsAction action =
        AutoFlyOperationalProcedure_Step(&copy, phase, snapshot, false, 0.0f, 0.0f, nullptr);
    char line[128];
    std::snprintf(line, sizeof line, "OPS_TRACE phase=%s action=%s", AutoFlyOperationalPhase_Name(phase),
                  AutoFlyOpsAction_Name(action));
    WriteLogLine(line);
    return 1.0f;
}

const XPLMFlightLoop_f kLoop = VORLANE_GUARDED_OR(opsTraceLoop, 1.0f);

void stopTracing() {
    if (tracing) XPLMUnregisterFlightLoopCallback(kLoop, nullptr);
    tracing = false;
}

void toggleTracing() {
    if (tracing) {
        stopTracing();
        WriteLogLine("OPS_TRACE off");
        return;
    }
    tracing = true;
    XPLMRegisterFlightLoopCallback(kLoop, 1.0f, nullptr);
    WriteLogLine("OPS_TRACE on");
}

[[maybe_unused]] const bool stopAdded = TestCommands_AddStop(stopTracing);

}  // namespace

VORLANE_TEST_COMMAND(opsTrace, "ops_trace",
                     "Test build: log the automated flight's operational phase and next radio action once a second",
                     toggleTracing);
