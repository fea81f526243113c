// Live traffic: the other aircraft the simulator publishes in its TCAS target datarefs,
// read into LiveFlight records, optionally filtered by the user's live-traffic setting and
// sorted into phases of flight; and (AirlineTelephony.h) their callsigns worded for speech.
//
// Reading needs traffic-provider support (gEnableTrafficProviderSupport). Start-up switches
// it off outside developer mode and nothing switches it on again, so in the product the
// reader binds no dataref, is never available and every traffic list is empty; the
// consumers (runway traffic, shared taxi routes, panels, nav display) read it all the same.
//
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "traffic/AirlineTelephony.h"

class pilot;

// One traffic target.
struct LiveFlight {
    std::string callsign;  // flight id (at most 8 letters and digits), trailing blanks removed
    char modeS[7] = {};    // mode S code, six lower-case hex digits
    int tcasSlot = 0;      // TCAS target slot 1..63
    double lat = 0.0;      // degrees
    double lon = 0.0;      // degrees
    float altitudeFt = 0.0f;
    float groundSpeedKt = 0.0f;  // the target's speed in knots
    float heading = 0.0f;        // degrees true
    float verticalSpeedFpm = 0.0f;
    bool onGround = false;
};

// Phase of flight of a target, as ClassifyTraffic sees it.
enum class TrafficCategory : int {
    GROUND = 0,
    TAXIING = 1,
    DEPARTING = 2,
    ENROUTE = 3,
    DESCENDING = 4,
    APPROACH = 5,
    FINAL = 6,
    LANDED = 7,
    UNKNOWN = 8,
};

// Binds the nine TCAS datarefs, once, when traffic-provider support is on (the reader is
// available when all nine are found; one line in the log says which); with support off
// nothing is looked up and the reader stays unavailable. Called at start-up and by the
// functions below on first use.
void TrafficReader_Init();
// False with support off; otherwise whether all nine datarefs were found.
bool TrafficReader_IsAvailable();
// Clears the list and fills it with the targets of slots 1..63: up to the highest slot with
// a mode S id; a target without a callsign, with a callsign of anything but letters and
// digits, or without a position is left out. On the ground by the terrain below it (probed
// at most once a second per slot while it moves less than 120 m), except above 6000 m at
// more than 80 kt; without terrain, when below 50 m.
void TrafficReader_GetFlights(std::vector<LiveFlight>& flights);
// The slot whose flight id equals callsign exactly (case-sensitive); -1 for none, for a
// null or empty callsign, or while the reader is unavailable.
int TrafficReader_LookupSlotByCallsign(const char* callsign);
// Back to the state at load: no dataref bound, the probe released, the terrain cache
// emptied. The plugin binds once for its lifetime; tests call it between simulators.
void TrafficReader_Reset();

// The live traffic the user asked for: the reader's targets while the liveTrafficEnabled
// setting is on, else none.
void LiveTraffic_GetFlights(std::vector<LiveFlight>& flights);
void LiveTraffic_SetEnabled(bool enabled);
// On every navigation check: lets the traffic provider refresh (nothing while its support
// is off). The flight is not used.
void LiveTraffic_AmbientDispatch(pilot* flight);

// The phase of flight of a target seen from the user's position:
//   - on the ground: LANDED above 30 kt, TAXIING above 5 kt, else GROUND;
//   - airborne, first match: DEPARTING climbing more than 500 fpm below 5000 ft within
//     15 nm; FINAL below 3000 ft, under 200 kt, within 12 nm and descending; descending
//     more than 300 fpm: APPROACH below 6000 ft within 25 nm, else DESCENDING; ENROUTE
//     above 10000 ft; else UNKNOWN.
// Distances are great-circle (haversine, earth radius 3440.065 nm).
TrafficCategory ClassifyTraffic(const LiveFlight& flight, double userLat, double userLon);
// The position the traffic lists classify targets from: the first runway end of the
// arrival airport, else of the departure airport, else the aircraft.
void LiveTraffic_ClassificationReference(const pilot& flight, double* lat, double* lon);
