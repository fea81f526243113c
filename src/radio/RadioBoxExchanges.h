// Entry points of the exchanges, forms and maps that the radio box's request buttons
// start, for those not built yet. Each one writes a log line saying the exchange is not
// available and changes no flight state, so nothing ever counts as done.
#pragma once

#include "base/Pilot.h"

// File Flight Plan form (the geometry is ignored); built, in flightplan/FileFlightPlanForm.cpp.
void CreateFileFlightPlanControl(int left, int top, int right, int bottom);
// The clearance request (built in atc/IFRClearance.cpp).
void FlightPlanning_RequestIFRClearance(pilot* flight);
// Applies a new departure runway (preferedDepRwyID) to the flight (atc/IFRClearance.cpp).
void ChangeDepRunway(pilot* flight);
void Ground_RequestEngineStartup(pilot* flight);
void Ground_RequestEngineStartupAndPushback(pilot* flight);
void Ground_RequestPushback(pilot* flight);
void Ground_RequestTaxi(pilot* flight);
// (the four ground requests above are built: atc/EngineStartup, atc/Pushback, atc/TaxiClearance)
void Ground_InitialCall(pilot* flight);
// The pilot reads back the arrival tower's taxi-to-parking instruction (820).
void Ground_InitialCallReadback(pilot* flight);
void AssignArrivalParking(pilot* flight);
// Built: the pilot's first call to the arrival tower and the go-around report
// (atc/TowerArrival.cpp).
void TowerArrival_InitialCall(pilot* flight);
void Tower_MissedApproach(pilot* flight);
// Built: the pilot's first call to the Center sector (atc/CenterCalls.cpp).
void CenterInitialCall(pilot* flight);
// The controller's answer to the Center initial call, with the altitude instruction
// (atc/CenterCalls.cpp).
void CenterInitialCallResponse(pilot* flight);
void ApproachInitialCall(pilot* flight);
// The weather-deviation choice: whether the pilot owes an answer, and the two answers.
bool WeatherDeviation_HasPendingPilotChoice(pilot* flight);
void WeatherDeviation_HandleRoger(pilot* flight);
void WeatherDeviation_HandleDeviationRequest(pilot* flight);
void ArrRwyDialog_ResetArrivalSelection();
void CreateArrivalRunwayDialog();
// The parking map over an airport model.
void ParkingMap_Show(const Parser& airport);
