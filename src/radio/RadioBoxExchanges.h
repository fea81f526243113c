// Entry points of the exchanges, forms and maps that the radio box's request buttons
// start; each says where it is built.
#pragma once

#include "base/Pilot.h"

// File Flight Plan form (the geometry is ignored); built, in windows/FileFlightPlanForm.cpp.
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
// Built: the arrival ground call, its readback and the parking assignment (atc/ArrivalGround.cpp).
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
// Built: the first call to the arrival's Approach (atc/ApproachCalls.cpp).
void ApproachInitialCall(pilot* flight);
// The weather-deviation choice: whether the pilot owes an answer, and the two answers.
bool WeatherDeviation_HasPendingPilotChoice(pilot* flight);
void WeatherDeviation_HandleRoger(pilot* flight);
void WeatherDeviation_HandleDeviationRequest(pilot* flight);
// Built: the Arrival Runway dialog (windows/ArrivalRunwayDialog.cpp).
void ArrRwyDialog_ResetArrivalSelection();
void CreateArrivalRunwayDialog();
// The parking map over an airport model (built, in windows/ParkingMap.cpp).
void ParkingMap_Show(const Parser& airport);
