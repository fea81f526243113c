// Test commands that report the aircraft as the simulator has it, for scenarios to read in
// the log.
#include "TestCommands.h"

#include "base/Log.h"

#include "XPLMDataAccess.h"

#include <cstdio>

namespace {

// Looks up a dataref by name when the command runs, reads it through the getter that matches its
// type, and puts six such values into one log line. Double is tried before float, and a dataref
// offering neither is read as an integer, as the paused flag is. An unknown name gives 0, so a
// zero in the line can also mean that the dataref was not found.
double readNumber(const char* name) {
    XPLMDataRef ref = XPLMFindDataRef(name);
    if (!ref) return 0.0;
    const XPLMDataTypeID types = XPLMGetDataRefTypes(ref);
    if (types & xplmType_Double) return XPLMGetDatad(ref);
    if (types & xplmType_Float) return XPLMGetDataf(ref);
    return XPLMGetDatai(ref);
}

void logAircraft() {
    char line[256];
    std::snprintf(line, sizeof line, "Test build: aircraft paused=%d lat=%.6f lon=%.6f elev=%.2f psi=%.1f agl=%.2f",
                  static_cast<int>(readNumber("sim/time/paused")), readNumber("sim/flightmodel/position/latitude"),
                  readNumber("sim/flightmodel/position/longitude"), readNumber("sim/flightmodel/position/elevation"),
                  readNumber("sim/flightmodel/position/psi"), readNumber("sim/flightmodel/position/y_agl"));
    WriteLogLine(line);
}

}  // namespace

VORLANE_TEST_COMMAND(logAircraft, "log_aircraft",
                     "Test build: log the aircraft's position, heading and whether the simulator is paused",
                     logAircraft);
