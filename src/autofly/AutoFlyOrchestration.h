// The random-flight orchestration: at start-up it sets up the AutoFly core (its log, the
// override and the target provider) and registers the four loops of the random flight,
// which stay idle while random-flight generation is off. With it on, the loops pick a
// departure from the region files, move the aircraft onto one of its parkings, file a
// random plan and, once the aircraft has landed and stood still for 60 s, start over.
#pragma once

#include "base/AirportModel.h"

#include <string>
#include <vector>

struct AutoFlyOrchestrationState {
    bool restartAfterLanding = false;  // the restart watcher is armed
    bool setupActive = false;          // the set-up steps are running
    bool departurePicked = false;
    bool relocated = false;
    bool planFiled = false;
    std::string pickedIcao;
    int relocateDeferCount = 0;
    // Step 1 has placed the aircraft on placedParking and reads the position back on its
    // next call: the simulator works latitude and longitude out of the local coordinates
    // in its next frame.
    bool awaitingReadback = false;
    Parser::parking placedParking;
    float atRestSince = 0.0f;  // simulator time first seen landed and stopped; 0 = not at rest
    std::vector<std::string> airportPool;
    int airportPoolMask = -1;
};

extern AutoFlyOrchestrationState autoFlyOrchestration;

// Called once by XPluginStart.
void AutoFlyOrchestration_Init(bool randomFlightOnStart);
// Called by XPluginStop: lets the four loops go (a second call does nothing).
void AutoFlyOrchestration_Shutdown();
// The menu's "Generate random flight": starts a random flight afresh (random-flight
// generation only).
void AutoFlyOrchestration_TriggerRandomFlight();
// Whether a random flight is being prepared (its plan not filed yet): the AutoFly start-up
// step waits for the plan.
bool AutoFlyOrchestration_SetupPending();
// How many times the orchestration has started a random flight afresh since load (the
// restart after landing and the menu item): the AutoFly start-up step engages each of them
// once its plan is in.
int AutoFlyOrchestration_FlightsRestarted();

// ---- the pieces, for the tests -------------------------------------------------------

// The six region settings as a mask: bit 0 Europe, 1 North America, 2 South America,
// 3 Africa, 4 Asia, 5 Oceania.
int AutoFlyOrchestration_RegionMask();
// One line of a region file: true with its ident (blanks trimmed, upper case) when the
// line holds one; false for an empty line, a comment ("#") and a line under 3 characters.
bool AutoFlyOrchestration_RegionLine(const std::string& line, std::string* ident);
// Appends the idents of "regions/<region>.dat" in the plugin folder to the pool; returns
// how many it took (0 with a log line when the file is missing).
int AutoFlyOrchestration_LoadRegionFile(const char* region);

// The parkings within 5 nm of the centre (the longitude difference scaled by the cosine of
// the centre's latitude); a parking at 0,0 is rejected as having no position. Given the
// airport's taxi nodes, a parking farther than a departure route may start from every node
// (300 m) is left out too, unless that would leave none.
struct AutoFlyParkingFilter {
    std::vector<int> kept;  // indices into the parking list
    int zeroRejects = 0;
    int farRejects = 0;
    int offNetworkRejects = 0;
};
AutoFlyParkingFilter AutoFlyOrchestration_FilterParkings(const std::vector<Parser::parking>& parkings, double centreLat,
                                                         double centreLon,
                                                         const std::vector<Parser::linePoint>* network = nullptr);

// The four flight loops (each returns its next interval) and the reset between flights.
float AutoFlyOrchestration_PickDepartureLoop(float, float, int, void*);
float AutoFlyOrchestration_RelocateLoop(float, float, int, void*);
float AutoFlyOrchestration_FilePlanLoop(float, float, int, void*);
float AutoFlyOrchestration_RestartLoop(float, float, int, void*);
void AutoFlyOrchestration_ResetForNewFlight();
