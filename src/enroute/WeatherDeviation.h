// Weather deviation: en route on the Center, ATC looks at the simulator's weather along
// the next part of the flight plan, advises the pilot of a strong cell, and on request
// approves a deviation with a weather waypoint ("WXnn") beside the route; once the flight
// plan moves on from it to the fix behind the cell, ATC says to resume own navigation.
// Main thread only; times are the simulator's elapsed seconds.
#pragma once

#include "enroute/WeatherDeviationSim.h"

class pilot;

// On every navigation run: the look-ahead, the advisory, the deviation and its end.
void WeatherDeviation_Tick(pilot* flight);
// The pilot's choice after an advisory: whether the pilot owes an answer, and the two
// answers (the radio box's Roger and Request weather deviation).
bool WeatherDeviation_HasPendingPilotChoice(pilot* flight);
void WeatherDeviation_HandleRoger(pilot* flight);
void WeatherDeviation_HandleDeviationRequest(pilot* flight);

// Told whenever the active flight-plan index changes; may queue the controller's call
// that ends a weather deviation.
void WeatherDeviation_OnFlightPlanIndexChanged(pilot* flight, int oldIndex, int newIndex);

// The new-flight reset of the weather deviation: erases a cell injected into the
// simulator's weather (through WeatherDeviation_ApplyWeatherChanges) and returns to idle.
void WeatherDeviation_ResetState(pilot* flight);

// At plugin stop: forgets the injected cell and the changes not yet made. The simulator
// takes weather changes only in a before-flight-model flight loop, so nothing is erased.
void WeatherDeviation_Stop(pilot* flight);

// Makes the changes to the simulator's weather decided since the last call (the developer
// storm's cell injected, a cell erased), in their order. Called by a before-flight-model
// flight loop, the only place the simulator takes them.
void WeatherDeviation_ApplyWeatherChanges();

// How strong the weather of one sample is, 0..1; 0.72 or more is a cell.
float WeatherDeviation_Severity(const WeatherSample& sample);
constexpr float kWeatherCellSeverity = 0.72f;

// Samples the simulator's weather at a point at the aircraft's altitude; a cell there
// becomes the flight's cell (position, radius 8 nm, severity, a random side, along-route
// distance and bearing) and the answer is true.
bool WeatherDeviation_ProbePoint(pilot* flight, double lat, double lon, float alongNm, float bearing);

// Inserts the weather waypoint beside the cell, before the fix that ends the leg meeting
// it; when that is the active fix, the waypoint becomes the active entry. False without a
// valid active fix or when that fix is closer than 8 nm.
bool WeatherDeviation_InjectWxFix(pilot* flight);
// Whether a weather deviation is under way: approved, and its resume call not yet read back.
bool WeatherDeviation_Deviating(const pilot* flight);
// Whether the active fix is the weather waypoint and the aircraft is done with it: out of
// the cell and past the waypoint or the cell, along the route through the cell.
bool WeatherDeviation_WaypointCleared(pilot* flight);
// Whether the active fix is the weather waypoint and the aircraft is past it or the cell
// (in the cell or out of it): a vector would send it back.
bool WeatherDeviation_WaypointBehind(pilot* flight);

// Developer tool: a storm cell distanceNm ahead (developer mode only).
void WeatherDeviation_DeveloperCreateStormAhead(pilot* flight, float distanceNm);

// The deviation for a map.
struct WeatherDeviationMapInfo {
    bool active = false;
    bool hasDeviationPoint = false;
    bool hasRejoinPoint = false;
    bool choicePending = false;
    bool deviating = false;
    double cellLat = 0.0, cellLon = 0.0;
    double deviationLat = 0.0, deviationLon = 0.0;
    double rejoinLat = 0.0, rejoinLon = 0.0;
    float radiusNm = 8.0f;
    float severity = 0.0f;
    char waypointName[16] = {};
    char rejoinName[32] = {};
    char label[32] = {};
};
struct WeatherDeviationMapCell {
    double lat = 0.0, lon = 0.0;
    float radiusNm = 0.0f;
    float severity = 0.0f;  // 0..1
    char label[24] = {};
};
bool WeatherDeviation_GetMapInfo(WeatherDeviationMapInfo* info);
int WeatherDeviation_GetMapCells(WeatherDeviationMapCell* cells, int capacity);
bool WeatherDeviation_SampleMapSeverity(double lat, double lon, double altitudeFt, float* severity);
