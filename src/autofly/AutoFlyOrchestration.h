// The random-flight orchestration: at start-up it sets up the AutoFly core (its log, the
// override and the target provider) and registers the four loops of the random flight,
// which stay idle while random-flight generation is off.
#pragma once

#include <string>
#include <vector>

struct AutoFlyOrchestrationState {
    bool restartAfterLanding = false;  // the restart watcher is armed
    bool setupActive = false;          // the set-up steps are running
    bool departurePicked = false;
    bool relocated = false;
    bool planFiled = false;
    std::string pickedIcao;
    int relocateDeferCount = 0;
    float atRestSince = 0.0f;
    std::vector<std::string> airportPool;
    int airportPoolMask = -1;
};

extern AutoFlyOrchestrationState autoFlyOrchestration;

// Called once by XPluginStart.
void AutoFlyOrchestration_Init(bool randomFlightOnStart);
// Called by XPluginStop: lets the four loops go (a second call does nothing).
void AutoFlyOrchestration_Shutdown();
