#include "radio/RadioBoxExchanges.h"

#include "core/Log.h"

namespace {

void notAvailable(const char* what) { LogRaw("Vorlane: %s is not available yet; nothing was sent\n", what); }

}  // namespace

void CreateFileFlightPlanControl(int, int, int, int) { notAvailable("the File Flight Plan form"); }
void FlightPlanning_RequestIFRClearance(pilot*) { notAvailable("the clearance request"); }
void Ground_InitialCall(pilot*) { notAvailable("the ground initial call"); }
void AssignArrivalParking(pilot*) { notAvailable("the automatic parking assignment"); }
void Takeoff_RequestTakeOff(pilot*) { notAvailable("the take-off request"); }
void Takeoff_ReportReadyForTakeoff(pilot*) { notAvailable("the ready-for-take-off report"); }
void TowerArrival_InitialCall(pilot*) { notAvailable("the tower initial call"); }
void Tower_MissedApproach(pilot*) { notAvailable("the missed-approach report"); }
void CenterInitialCall(pilot*) { notAvailable("the center initial call"); }
void ApproachInitialCall(pilot*) { notAvailable("the approach initial call"); }
void Ground_AnnounceHoldShortRunway(pilot*) { notAvailable("the runway crossing request"); }
void Ground_AnnounceRunwayVacated(pilot*, const char*) { notAvailable("the runway-vacated report"); }
bool TaxiPathfinding_TakeoffRunwayEntryReportsVacatedAtPad(pilot*, const pilot::runwayCrossing&) { return false; }
bool WeatherDeviation_HasPendingPilotChoice(pilot*) { return false; }
void WeatherDeviation_HandleRoger(pilot*) { notAvailable("the weather advisory answer"); }
void WeatherDeviation_HandleDeviationRequest(pilot*) { notAvailable("the weather deviation request"); }
void ArrRwyDialog_ResetArrivalSelection() { notAvailable("the arrival runway selection"); }
void CreateArrivalRunwayDialog() { notAvailable("the Arrival Runway dialog"); }
void ParkingMap_Show(const Parser&) { notAvailable("the parking map"); }
