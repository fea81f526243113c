/*
 * Gives the plugin's shared state its initial values and passes a stop request to the connected
 * function, where a later connection replaces the earlier one.
 */
#include "base/PluginState.h"

int xpVersion = 0;
XPLMWindowID window = nullptr;
XPLMFlightLoopID mainTickLoop = nullptr;
int pluginEnabled = 0;
int engineRunning = 0;
int conflictingPluginDetected = 0;
std::string curlUserAgent = "Mozilla/5.0 (Windows NT 6.1; Win64; x64; rv:59.0) Gecko/20100101 Firefox/59.0";

namespace {
void (*stopHook)() = nullptr;
}  // namespace

void PluginState_SetStopHook(void (*stop)()) { stopHook = stop; }

void PluginState_StopPlugin() {
    if (stopHook) stopHook();
}
