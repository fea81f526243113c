// Test commands that show or hide the developer taxi windows, as the Developer Tools
// window's buttons do. Like those buttons they act only in developer mode.
#include "TestCommands.h"

#include "autofly/CrossingDebug.h"
#include "autofly/TaxiVizDebug.h"
#include "base/DeveloperMode.h"
#include "base/Log.h"

namespace {

void toggleIfDeveloper(void (*toggle)(), const char* name) {
    if (!developerDEBUG) {
        LogError("TestBuild", "%s: the developer windows need developer mode; nothing shown", name);
        return;
    }
    toggle();
}

void trafficTaxiMap() { toggleIfDeveloper(CrossingDebug_Toggle, "traffic_taxi_map"); }
void taxiVisualizer() { toggleIfDeveloper(TaxiVizDebug_Toggle, "taxi_visualizer"); }

}  // namespace

VORLANE_TEST_COMMAND(trafficTaxiMap, "traffic_taxi_map", "Test build: show or hide the Traffic Taxi Map",
                     trafficTaxiMap);
VORLANE_TEST_COMMAND(taxiVisualizer, "taxi_visualizer", "Test build: show or hide the Taxi Network Visualizer",
                     taxiVisualizer);
