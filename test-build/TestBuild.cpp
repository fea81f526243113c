// The test build's own start: the switches of VORLANE_TEST_SWITCHES and the commands under
// "Vorlane/test/". Only the test build links this file; the shipped plugin has no trace of
// either (scripts/check-shipped-build).
//
// VORLANE_TEST_SWITCHES is a comma-separated list:
//   developer       developer mode (traffic-provider support then stays as the product has it)
//   randomFlights   the random-flight generation switch
//   autoFlyOnStart  the AutoFly-on-start feature switch (the setting itself is read from
//                   settings.ini or set with the menu, as in the product)
//   seed=N          the random generator seeded with N (0 to 4294967295) instead of the time
// An unknown word or a bad seed is logged and ignored.
#include "TestCommands.h"

#include "base/AutoFlyLink.h"
#include "base/DeveloperMode.h"
#include "base/EntryGuard.h"
#include "base/Log.h"
#include "base/Random.h"
#include "base/Settings.h"
#include "plugin/StartExtension.h"

#include "XPLMUtilities.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <string>

namespace {

struct Registered {
    TestCommand command;
    XPLMCommandRef ref;
    bool begun;
};

// Constant-initialised, so the static initialisers of every test-build file may add to it
// in any order.
Registered commands[kMaxTestCommands] = {};
int commandCount = 0;
void (*stops[kMaxTestStops])() = {};
int stopCount = 0;

struct Switches {
    std::string text;
    bool seeded = false;
    unsigned long seed = 0;
};

std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool parseSeed(const std::string& digits, unsigned long* seed) {
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    const unsigned long long value = std::strtoull(digits.c_str(), nullptr, 10);
    if (errno != 0 || value > 4294967295ULL) return false;
    *seed = static_cast<unsigned long>(value);
    return true;
}

void logLine(const char* format, const char* a, const char* b = "") {
    char line[512];
    std::snprintf(line, sizeof line, format, a, b);
    WriteLogLine(line);
}

Switches applySwitches(const char* env) {
    Switches s;
    s.text = env ? env : "";
    size_t from = 0;
    while (from <= s.text.size()) {
        size_t comma = s.text.find(',', from);
        if (comma == std::string::npos) comma = s.text.size();
        const std::string word = trimmed(s.text.substr(from, comma - from));
        from = comma + 1;
        if (word.empty()) continue;
        if (word == "developer") {
            developerDEBUG = true;
        } else if (word == "randomFlights") {
            randomFlightGenerationEnabled = true;
        } else if (word == "autoFlyOnStart") {
            autoFlyOnStartFeatureEnabled = true;
        } else if (word.rfind("seed=", 0) == 0) {
            unsigned long seed = 0;
            if (parseSeed(word.substr(5), &seed)) {
                s.seeded = true;
                s.seed = seed;
            } else {
                logLine("Test build: VORLANE_TEST_SWITCHES: bad seed '%s' ignored (a whole number 0 to 4294967295)",
                        word.c_str());
            }
        } else {
            logLine("Test build: VORLANE_TEST_SWITCHES: unknown switch '%s' ignored", word.c_str());
        }
    }
    if (s.seeded) Random_Seed(static_cast<unsigned>(s.seed));
    return s;
}

int testCommandHandler(XPLMCommandRef, XPLMCommandPhase phase, void* refcon) {
    Registered& r = commands[reinterpret_cast<intptr_t>(refcon)];
    // Once per press, as the plugin's own commands act.
    if (phase == xplm_CommandBegin) {
        r.begun = true;
        r.command.action();
    } else if (phase == xplm_CommandEnd && !r.begun) {
        r.command.action();
    } else if (phase == xplm_CommandEnd) {
        r.begun = false;
    }
    return 0;
}

const XPLMCommandCallback_f kGuardedHandler = VORLANE_GUARDED(testCommandHandler);

void startTestBuild() {
    const Switches s = applySwitches(std::getenv("VORLANE_TEST_SWITCHES"));
    char seed[32] = "time";
    if (s.seeded) std::snprintf(seed, sizeof seed, "%lu", s.seed);
    char line[512];
    std::snprintf(line, sizeof line,
                  "Test build: VORLANE_TEST_SWITCHES=\"%s\": developer=%d randomFlights=%d autoFlyOnStart=%d seed=%s",
                  s.text.c_str(), developerDEBUG ? 1 : 0, randomFlightGenerationEnabled ? 1 : 0,
                  autoFlyOnStartFeatureEnabled ? 1 : 0, seed);
    WriteLogLine(line);
    for (int i = 0; i < commandCount; ++i) {
        Registered& r = commands[i];
        const std::string name = std::string("Vorlane/test/") + r.command.name;
        r.ref = XPLMCreateCommand(name.c_str(), r.command.description);
        r.begun = false;
        if (r.ref) XPLMRegisterCommandHandler(r.ref, kGuardedHandler, 1, reinterpret_cast<void*>(intptr_t{i}));
    }
}

void stopTestBuild() {
    for (int i = 0; i < stopCount; ++i) stops[i]();
    for (int i = 0; i < commandCount; ++i) {
        Registered& r = commands[i];
        if (r.ref) XPLMUnregisterCommandHandler(r.ref, kGuardedHandler, 1, reinterpret_cast<void*>(intptr_t{i}));
        r.ref = nullptr;
    }
}

// The switches as the plugin runs with them, for a test to read in the log.
void logSwitches() {
    char line[256];
    std::snprintf(line, sizeof line, "Test build: developer=%d randomFlights=%d autoFlyOnStart=%d trafficProvider=%d",
                  developerDEBUG ? 1 : 0, randomFlightGenerationEnabled ? 1 : 0, autoFlyOnStartFeatureEnabled ? 1 : 0,
                  gEnableTrafficProviderSupport ? 1 : 0);
    WriteLogLine(line);
}

}  // namespace

VORLANE_TEST_COMMAND(logSwitches, "log_switches", "Test build: log the switches the plugin runs with", logSwitches);

namespace {

[[maybe_unused]] const bool installed = (StartExtension_Install(StartExtension{startTestBuild, stopTestBuild}), true);

}  // namespace

bool TestCommands_Add(const TestCommand& command) {
    if (commandCount >= kMaxTestCommands || !command.name || !command.action) return false;
    commands[commandCount++] = Registered{command, nullptr, false};
    return true;
}

bool TestCommands_AddStop(void (*stop)()) {
    if (stopCount >= kMaxTestStops || !stop) return false;
    stops[stopCount++] = stop;
    return true;
}
