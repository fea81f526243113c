#include "base/EntryGuard.h"

#include <set>
#include <string>

#include "base/Log.h"

namespace {
// Names of the callbacks that already wrote their line; one line each per run, so a
// callback failing every frame does not flood the log.
std::set<std::string>& reported() {
    static std::set<std::string> names;
    return names;
}
}  // namespace

void EntryGuard_Report(const char* name, const char* what) noexcept {
    try {
        const char* callback = name ? name : "callback";
        if (!reported().insert(callback).second) return;
        LogError(callback, "exception caught: %s; the callback returned its safe value and the plugin carries on",
                 what ? what : "");
    } catch (...) {
        // Nothing more can be done without risking the simulator.
    }
}

void EntryGuard_ResetForTests() { reported().clear(); }
