// What host_plugin records, read by the host tests through xpsim_test_host_state().
#pragma once

#include <vector>

struct HostPluginState {
    int myId = -1;
    // flight loops: simulated time of each call
    std::vector<float> secondsLoopCalls;  // legacy loop: first after 1 s, then every 0.5 s
    std::vector<float> secondsLoopSinceMine;
    std::vector<int> framesLoopCycles;  // legacy loop: every 3rd frame
    std::vector<int> counters;
    std::vector<float> createdLoopCalls;  // created loop, scheduled by the test
    void* createdLoop = nullptr;
    int loopOwnerIdSeen = -1;  // XPLMGetMyID inside a flight loop
    // commands: phases seen by the before and after handlers of xpsim_test/cmd
    std::vector<int> beforePhases, afterPhases;
    int beforeReturns = 1;
    int pauseBeforeReturns = 1;  // before-handler on sim/operation/pause_toggle
    int pauseAfterCalls = 0;
    // menus
    void* menu = nullptr;      // the plugin's submenu
    std::vector<long> picked;  // item refs in pick order
    // messages
    std::vector<int> messageFrom, messageId;
    std::vector<long> messageParam;
    int disableCalls = 0, enableCalls = 0;
    // dataref accessors
    int intValue = 7;
    float floats[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    void* readRefSeen = nullptr;
    void* writeRefSeen = nullptr;
};
