// A plugin that calls the SDK from a thread of its own on request, to check that the host
// refuses such calls and fails the run.
#include "XPLMDefs.h"
#include "XPLMDataAccess.h"
#include "XPLMUtilities.h"

#include <cstring>
#include <thread>

namespace {
int writtenFromThread = -1;  // what the refused XPLMGetDatai gave

int callFromThread(XPLMCommandRef, XPLMCommandPhase phase, void*) {
    if (phase != xplm_CommandBegin) return 1;
    std::thread worker([] {
        XPLMDebugString("thread_plugin: written from a worker thread\n");
        writtenFromThread = XPLMGetDatai(XPLMFindDataRef("sim/time/paused"));
    });
    worker.join();
    XPLMDebugString(writtenFromThread == 0 ? "thread_plugin: the worker got nothing\n"
                                           : "thread_plugin: the worker got an answer\n");
    return 1;
}
}  // namespace

PLUGIN_API int XPluginStart(char* name, char* sig, char* desc) {
    std::strcpy(name, "Thread test plugin");
    std::strcpy(sig, "xpsim.test.thread");
    std::strcpy(desc, "Calls the SDK from a worker thread on the command xpsim_test/call_from_thread");
    XPLMRegisterCommandHandler(XPLMCreateCommand("xpsim_test/call_from_thread", "Call from a thread"), callFromThread,
                               1, nullptr);
    return 1;
}
PLUGIN_API void XPluginStop(void) {}
PLUGIN_API int XPluginEnable(void) { return 1; }
PLUGIN_API void XPluginDisable(void) {}
PLUGIN_API void XPluginReceiveMessage(XPLMPluginID, int, void*) {}
