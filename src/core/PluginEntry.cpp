// The five entry points the simulator calls.
#include "XPLMDefs.h"
#include "XPLMUtilities.h"

#include <cstdio>

namespace {
constexpr const char* kProduct = "Vorlane";
constexpr const char* kVersion = "1.0.2-alpha";
constexpr int kBuildNumber = 0;
constexpr const char* kSignature = "org.vorlane.vorlane";
constexpr const char* kDescription = "A plugin for emulate ATC functions";
}  // namespace

PLUGIN_API int XPluginStart(char* outName, char* outSig, char* outDesc) {
    std::snprintf(outName, 256, "%s v%s+build.%d", kProduct, kVersion, kBuildNumber);
    std::snprintf(outSig, 256, "%s", kSignature);
    std::snprintf(outDesc, 256, "%s", kDescription);
    XPLMDebugString("Vorlane: plugin start invoked...\n");
    return 1;
}

PLUGIN_API void XPluginStop(void) {}

PLUGIN_API int XPluginEnable(void) { return 1; }

PLUGIN_API void XPluginDisable(void) {}

PLUGIN_API void XPluginReceiveMessage(XPLMPluginID, int, void*) {}
