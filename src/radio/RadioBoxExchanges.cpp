#include "radio/RadioBoxExchanges.h"

#include "base/Log.h"

namespace {

void notAvailable(const char* what) { LogRaw("Vorlane: %s is not available yet; nothing was sent\n", what); }

}  // namespace

void Ground_InitialCall(pilot*) { notAvailable("the ground initial call"); }
void Ground_InitialCallReadback(pilot*) { notAvailable("the readback of the taxi to parking"); }
void AssignArrivalParking(pilot*) { notAvailable("the automatic parking assignment"); }
void ParkingMap_Show(const Parser&) { notAvailable("the parking map"); }
