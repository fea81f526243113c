// Waypoint sequencing: the second half of a navigation run on a flight with a plan. It
// follows the flight along its plan (passing the active fix, jumping ahead after a slew,
// moving the flight and flow phases to approach and landing as the approach and final
// fixes become active, offering a random direct-to shortcut en route), and around the
// destination triggers the landing clearance, a missing arrival path, the tower hand-off
// for landing and the procedure's speed calls; it also detects the autopilot and runs the
// heading controller.
//
// Main thread only. Times are the simulator's elapsed seconds, distances nautical miles.
#pragma once

class pilot;

// What the sequencing starts in other areas. Each pointer is set to the area's own entry
// point; tests may replace them to watch the calls (WaypointSequencing_DefaultCalls puts
// them back).
struct WaypointSequencingCalls {
    void (*clearedToLand)(pilot* flight);
    void (*handOverTowerForLanding)(pilot* flight);
    bool (*tryFinalDescentTowerHandoff)(pilot* flight);  // true: the hand-off was started
    void (*buildArrivalPath)(pilot* flight);
    void (*landingInformation)(pilot* flight);
    void (*maintainMinSpeed)(pilot* flight, int knots);
    void (*reduceSpeed)(pilot* flight, int knots);
    void (*announceDirectTo)(pilot* flight, int targetIndex);
    void (*headingUpdate)(pilot* flight);
    bool (*headingShouldAnnounce)(pilot* flight);
    void (*headingAnnounce)(pilot* flight);
    void (*headingDebugOSD)(pilot* flight);
    void (*postStatus)(const char* text, int flag);
    void (*notifyFixPassed)(const char* fixName);
    void (*setCountdown)(const char* label, int seconds);
    void (*clearCountdown)();
    int (*random)(int n);  // a whole number from 0 to n - 1
};
WaypointSequencingCalls& WaypointSequencing_Calls();
void WaypointSequencing_DefaultCalls();

// One run of the sequencing (the navigation check calls it with a non-empty plan).
void NaviCheck_SequenceWaypoints(pilot* flight);

// Fix-reached and lateral-pass distances of an aircraft category (the profile's, or 1 and
// 2.5 nm where it gives none).
double WaypointSequencing_ReachNm(int category);
double WaypointSequencing_LateralNm(int category);

// Whether speed and vector calls are allowed now (the vectoring gate of the last run).
bool WaypointSequencing_AnnouncingActive();

// Forgets the timers and the destination lookup of the last flight.
void WaypointSequencing_Reset();
