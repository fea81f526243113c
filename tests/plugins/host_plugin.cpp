// A plugin that exercises the host's datarefs, flight loops, commands, menus and
// messages, and records what it sees for the host tests.
#include "HostPluginState.h"

#include "XPLMDataAccess.h"
#include "XPLMMenus.h"
#include "XPLMPlugin.h"
#include "XPLMProcessing.h"
#include "XPLMUtilities.h"

#include <algorithm>
#include <cstring>

namespace {

HostPluginState state;
int readTag, writeTag;  // distinct refcons

int getInt(void* ref) {
    state.readRefSeen = ref;
    return state.intValue;
}
void setInt(void* ref, int v) {
    state.writeRefSeen = ref;
    state.intValue = v;
}
int getFloats(void*, float* out, int offset, int max) {
    if (!out) return 8;
    if (offset < 0 || offset >= 8 || max <= 0) return 0;
    const int n = std::min(max, 8 - offset);
    std::memcpy(out, state.floats + offset, sizeof(float) * static_cast<size_t>(n));
    return n;
}

float secondsLoop(float sinceMine, float, int counter, void*) {
    state.secondsLoopCalls.push_back(XPLMGetElapsedTime());
    state.secondsLoopSinceMine.push_back(sinceMine);
    state.counters.push_back(counter);
    state.loopOwnerIdSeen = XPLMGetMyID();
    return 0.5f;
}

float framesLoop(float, float, int, void*) {
    state.framesLoopCycles.push_back(XPLMGetCycleNumber());
    return -3.0f;
}

float createdLoop(float, float, int, void*) {
    state.createdLoopCalls.push_back(XPLMGetElapsedTime());
    return 0.0f;  // idle until scheduled again
}

int cmdBefore(XPLMCommandRef, XPLMCommandPhase phase, void*) {
    state.beforePhases.push_back(phase);
    return state.beforeReturns;
}
int cmdAfter(XPLMCommandRef, XPLMCommandPhase phase, void*) {
    state.afterPhases.push_back(phase);
    return 1;
}
int pauseBefore(XPLMCommandRef, XPLMCommandPhase, void*) { return state.pauseBeforeReturns; }
int pauseAfter(XPLMCommandRef, XPLMCommandPhase phase, void*) {
    if (phase == xplm_CommandBegin) ++state.pauseAfterCalls;
    return 1;
}

void menuHandler(void* menuRef, void* itemRef) {
    if (menuRef == &state) state.picked.push_back(reinterpret_cast<long>(itemRef));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) HostPluginState* xpsim_test_host_state() { return &state; }

PLUGIN_API int XPluginStart(char* name, char* sig, char* desc) {
    std::strcpy(name, "Host test plugin");
    std::strcpy(sig, "xpsim.test.host");
    std::strcpy(desc, "Exercises datarefs, flight loops, commands and menus");
    state = HostPluginState{};
    state.myId = XPLMGetMyID();

    XPLMRegisterDataAccessor("xpsim_test/int", xplmType_Int, 1, getInt, setInt, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &readTag, &writeTag);
    XPLMRegisterDataAccessor("xpsim_test/floats", xplmType_FloatArray, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, getFloats, nullptr, nullptr, nullptr, nullptr, nullptr);

    XPLMRegisterFlightLoopCallback(secondsLoop, 1.0f, nullptr);
    XPLMRegisterFlightLoopCallback(framesLoop, -3.0f, nullptr);
    XPLMCreateFlightLoop_t params{sizeof(XPLMCreateFlightLoop_t), xplm_FlightLoop_Phase_AfterFlightModel, createdLoop,
                                  nullptr};
    state.createdLoop = XPLMCreateFlightLoop(&params);

    XPLMCommandRef cmd = XPLMCreateCommand("xpsim_test/cmd", "Test command");
    XPLMRegisterCommandHandler(cmd, cmdBefore, 1, nullptr);
    XPLMRegisterCommandHandler(cmd, cmdAfter, 0, nullptr);
    XPLMCommandRef pause = XPLMFindCommand("sim/operation/pause_toggle");
    XPLMRegisterCommandHandler(pause, pauseBefore, 1, nullptr);
    XPLMRegisterCommandHandler(pause, pauseAfter, 0, nullptr);

    const int item = XPLMAppendMenuItem(XPLMFindPluginsMenu(), "Host Test", nullptr, 0);
    state.menu = XPLMCreateMenu("Host Test", XPLMFindPluginsMenu(), item, menuHandler, &state);
    XPLMAppendMenuItem(state.menu, "First", reinterpret_cast<void*>(1), 0);
    XPLMAppendMenuItem(state.menu, "Second", reinterpret_cast<void*>(2), 0);
    XPLMAppendMenuSeparator(state.menu);
    XPLMAppendMenuItemWithCommand(state.menu, "Run command", cmd);
    XPLMAppendMenuItem(state.menu, "Disabled", reinterpret_cast<void*>(4), 0);
    XPLMEnableMenuItem(state.menu, 4, 0);
    XPLMCheckMenuItem(state.menu, 1, xplm_Menu_Checked);
    return 1;
}

PLUGIN_API void XPluginStop(void) {}

PLUGIN_API int XPluginEnable(void) {
    ++state.enableCalls;
    return 1;
}

PLUGIN_API void XPluginDisable(void) { ++state.disableCalls; }

PLUGIN_API void XPluginReceiveMessage(XPLMPluginID from, int msg, void* param) {
    state.messageFrom.push_back(from);
    state.messageId.push_back(msg);
    state.messageParam.push_back(reinterpret_cast<long>(param));
}
