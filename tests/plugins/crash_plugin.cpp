// A plugin that crashes on request, to check that the host reports it.
#include "XPLMDefs.h"
#include "XPLMUtilities.h"

#include <cstdint>
#include <cstring>

namespace {
int crash(XPLMCommandRef, XPLMCommandPhase phase, void*) {
    if (phase == xplm_CommandBegin) {
        // An unmapped address that is not null, so a sanitizer build crashes the same way.
        volatile std::uintptr_t nowhere = 16;
        *reinterpret_cast<volatile int*>(nowhere) = 42;
    }
    return 1;
}
}  // namespace

PLUGIN_API int XPluginStart(char* name, char* sig, char* desc) {
    std::strcpy(name, "Crash test plugin");
    std::strcpy(sig, "xpsim.test.crash");
    std::strcpy(desc, "Crashes on the command xpsim_test/crash");
    XPLMRegisterCommandHandler(XPLMCreateCommand("xpsim_test/crash", "Crash"), crash, 1, nullptr);
    return 1;
}
PLUGIN_API void XPluginStop(void) {}
PLUGIN_API int XPluginEnable(void) { return 1; }
PLUGIN_API void XPluginDisable(void) {}
PLUGIN_API void XPluginReceiveMessage(XPLMPluginID, int, void*) {}
