// WeatherDeviationState: the weather-deviation block inside the flight object
// (pilot::weatherDeviation). A new record is all zero except wxFixIndex and rejoinIndex
// (-1, none) and cellRadiusNm (8 nm).
#pragma once

struct WeatherDeviationState {
    bool advisoryGiven = false;  // an advisory was issued and not yet closed
    bool choicePending = false;  // the pilot's choice is awaited
    bool choiceShown = false;    // the radio box was asked to show the choice
    bool deviating = false;      // a weather waypoint is in the flight plan
    bool resumeQueued = false;   // the resume-own-navigation call is queued
    bool resumed = false;        // the resume call was read back
    bool stormTest = false;      // a developer storm is active
    bool injectPending = false;  // a developer storm cell must be injected
    bool cellInjected = false;   // a cell is injected into the simulator's weather
    bool erasePending = false;   // the injected cell must be erased

    int wxFixIndex = -1;    // flight-plan index of the weather waypoint
    int rejoinIndex = -1;   // flight-plan index of the fix behind the cell
    int deviationSide = 0;  // +1 right, -1 left, 0 not chosen
    int advisoryCount = 0;  // advisories since the reset

    char wxFixName[16] = {};
    char rejoinFixName[32] = {};

    double cellLat = 0.0, cellLon = 0.0;
    double deviationPointLat = 0.0, deviationPointLon = 0.0;
    double rejoinLat = 0.0, rejoinLon = 0.0;
    double stormLat = 0.0, stormLon = 0.0;
    double injectLat = 0.0, injectLon = 0.0;

    float cellDistanceNm = 0.0f;  // along the route
    float cellBearing = 0.0f;     // degrees
    float cellRadiusNm = 8.0f;
    float cellSeverity = 0.0f;  // 0..1
    float lastLookAheadTime = 0.0f;
    float quietUntil = 0.0f;  // no look-ahead before this time (0 = none)
    float choiceSince = 0.0f;
    float stormExpiry = 0.0f;
};

// The pilot owes an answer to the weather advisory: it was given, the choice is awaited and
// no deviation is flown yet.
inline bool WeatherDeviation_ChoiceAwaited(const WeatherDeviationState& s) {
    return s.advisoryGiven && s.choicePending && !s.deviating;
}
