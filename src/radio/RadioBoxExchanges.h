// Entry points of the exchanges, forms and maps that the radio box's request buttons
// start, for those not built yet. Each one writes a log line saying the exchange is not
// available and changes no flight state, so nothing ever counts as done.
#pragma once

#include "core/Pilot.h"

// File Flight Plan form (the geometry is ignored).
void CreateFileFlightPlanControl(int left, int top, int right, int bottom);
void FlightPlanning_RequestIFRClearance(pilot* flight);
void Ground_RequestEngineStartup(pilot* flight);
void Ground_RequestEngineStartupAndPushback(pilot* flight);
void Ground_RequestPushback(pilot* flight);
void Ground_RequestTaxi(pilot* flight);
// (the four ground requests above are built: atc/EngineStartup, atc/Pushback, atc/TaxiClearance)
void Ground_InitialCall(pilot* flight);
void AssignArrivalParking(pilot* flight);
void Takeoff_RequestTakeOff(pilot* flight);
void Takeoff_ReportReadyForTakeoff(pilot* flight);
void TowerArrival_InitialCall(pilot* flight);
void Tower_MissedApproach(pilot* flight);
void CenterInitialCall(pilot* flight);
void ApproachInitialCall(pilot* flight);
void Ground_AnnounceHoldShortRunway(pilot* flight);
void Ground_AnnounceRunwayVacated(pilot* flight, const char* runway);
// Whether the take-off runway entry is reported vacated at its pad (never, until built).
bool TaxiPathfinding_TakeoffRunwayEntryReportsVacatedAtPad(pilot* flight, const pilot::runwayCrossing& crossing);
// The weather-deviation choice: whether the pilot owes an answer, and the two answers.
bool WeatherDeviation_HasPendingPilotChoice(pilot* flight);
void WeatherDeviation_HandleRoger(pilot* flight);
void WeatherDeviation_HandleDeviationRequest(pilot* flight);
void ArrRwyDialog_ResetArrivalSelection();
void CreateArrivalRunwayDialog();
// The parking map over an airport model.
void ParkingMap_Show(const Parser& airport);
