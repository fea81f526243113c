#include "radio/Frequencies.h"

#include <cstdio>

#include "XPLMProcessing.h"
#include "base/DeveloperMode.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "flightplan/FlightPlanWindows.h"
#include "radio/RadioState.h"

namespace {

constexpr float kBlockedLogSeconds = 5.0f;
float lastBlockedLog = -100.0f;

}  // namespace

std::string printFrequenciesDecimals(double kHz) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", kHz / 1000.0);
    return text;
}

namespace {
bool anyDialogOpen() {
    return dialogIsOpen != 0 || readbackWinIsOpen != 0 || fileFlightPlanWinIsOpen != 0 || RunwayDialogs_AnyShown();
}
}  // namespace

bool IsFrequencyQuiet() { return !anyDialogOpen() && pilotObj.isRadioBusy == 0; }

bool IsFrequencyAvailable() {
    const pilot& f = pilotObj;
    const bool dialog = anyDialogOpen();
    const bool available = !dialog && f.frequenzaObiettivoHandoffOnly == 0.0 && f.isRadioBusy == 0;
    if (!available && developerDEBUG) {
        const float now = XPLMGetElapsedTime();
        if (now - lastBlockedLog >= kBlockedLogSeconds) {
            lastBlockedLog = now;
            char line[192];
            std::snprintf(line, sizeof line, "BLOCKED dialog=%d handoff=%d(%.0f) copiing=%d\n", dialog ? 1 : 0,
                          f.frequenzaObiettivoHandoffOnly != 0.0 ? 1 : 0, f.frequenzaObiettivoHandoffOnly,
                          f.isRadioBusy);
            PrintDebug("IsFrequencyAvailable", line);
        }
    }
    return available;
}
