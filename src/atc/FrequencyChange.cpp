#include "atc/FrequencyChange.h"

#include "atc/DialogReconciler.h"
#include "atc/TowerHandoff.h"
#include "base/DataRefs.h"
#include "base/FirstFrameState.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/TickState.h"
#include "radio/ATCPipeline.h"
#include "radio/RadioState.h"

#include <cmath>

namespace {

constexpr const char* kTag = "FrequencyChange";
bool running = false;

// Marks the handler as running for its whole call, also when it is left early.
struct RunningMark {
    bool outer = running;
    RunningMark() { running = true; }
    ~RunningMark() { running = outer; }
};

// Arrival Ground tuned after the tower hand-off and the landing clearance, before the
// runway is vacated, while the tower still has its vacate instruction to give or to hear
// read back. Once that is read back the pilot may tune ground while rolling out: ground
// answers once the runway is vacated.
bool arrivalGroundTooEarly(const pilot& f, double newKHz) {
    const Parser& arr = f.arrivalAirport;
    const bool towerDone = f.towerVacateMessageSent && pipeline.isEmpty() && !pipeline.isWaitingForConfirm();
    return arr.groundFrequency != 0.0 && arr.towerFrequency != 0.0 &&
           static_cast<long>(std::floor(newKHz + 0.5)) == static_cast<long>(arr.groundFrequency) &&
           f.HandoffTorreComunicato && f.clearedToLand == 1 && f.flightPhase > FlightPhase::Approach &&
           f.targetRunwayVacated == 0 && !towerDone;
}

}  // namespace

void OnFrequencyChanged(double oldKHz, double newKHz) {
    pilot& f = pilotObj;
    const RunningMark mark;
    if (!mark.outer && arrivalGroundTooEarly(f, newKHz)) {
        const double tower = f.arrivalAirport.towerFrequency;
        DataRefs_WriteInt(actualFrequencyRef, static_cast<int>(tower));
        actualFrequency = tower;
        f.actualFrequency = tower;
        actualFrequencyName = "TOWER";
        f.actualFrequencyName = "TOWER";
        f.frequenzaObiettivoHandoffOnly = 0.0;
        f.nextFrequencyName.clear();
        LogDebug(kTag, "Blocked premature arrival Ground tune before runway vacated; restored Tower");
        DialogReconciler_Tick();
        return;
    }
    LogDebug(kTag, "OnFreqChanged: %.3f -> %.3f (clearing busy state)", oldKHz / 1000.0, newKHz / 1000.0);
    f.isRadioBusy = 0;
    atcIsResponding = false;
    frequencyBusyUntil = 0.0f;
    if (f.frequenzaObiettivoHandoffOnly != 0.0 && f.frequenzaObiettivoHandoffOnly == newKHz) {
        LogDebug(kTag, "FreqHandoffClear: already on target %.0f \u2192 freqObjHO=0", newKHz);
        f.frequenzaObiettivoHandoffOnly = 0.0;
    }
    TowerHandoff_DropWhenOnTower(&f, newKHz);
    DialogReconciler_Tick();
}
