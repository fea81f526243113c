#include "radio/RadioBoxExchanges.h"

#include "base/Log.h"

namespace {

void notAvailable(const char* what) { LogRaw("Vorlane: %s is not available yet; nothing was sent\n", what); }

}  // namespace

void ApproachInitialCall(pilot*) { notAvailable("the approach initial call"); }
void ArrRwyDialog_ResetArrivalSelection() { notAvailable("the arrival runway selection"); }
void CreateArrivalRunwayDialog() { notAvailable("the Arrival Runway dialog"); }
