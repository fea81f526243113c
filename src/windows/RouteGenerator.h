// The File Flight Plan form's generators: "Generate Random Flight Plan" fills the route
// with airways between the form's airports (AirwayGraph.h), "Generate Random Flight" picks
// a random destination at an IFR or VFR distance, proposes the levels and then generates
// the route.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "airport/AptDatIndex.h"

// No warning window and no on-screen message from the generators while set (the
// automated flight sets it around its calls).
extern bool generateFlightPlanQuiet;
// The airway search of a generation runs whole in the call while set (a filing without the
// user, which takes the route at once); otherwise a long search goes on over the frames
// after the click.
extern bool generateFlightPlanAtOnce;
// Such a filing places an airport the navigation database lacks from its runways as a click
// does: one larger than a frame's share of its file is read off the frame, the generation
// leaving the route field as it was (RouteGen_PlacementWaiting). On the frame the read lands
// generateFlightPlanResume (when set at the call) runs, the airports placed so far kept for
// its generation.
extern std::function<void()> generateFlightPlanResume;
// The last generation waits for an airport it places to be read off the frame.
bool RouteGen_PlacementWaiting();
// The search work one frame takes: AirwayGraph_kSearchSliceWork (tests lower it).
extern long long routeGenSearchSliceWork;

// The airport code a form field holds: the letters (upper-cased) and digits among its
// first five characters.
std::string RouteGen_FormCode(const std::string& field);

// The position of an airport: the simulator's navigation database when it knows the code
// exactly, else the average of its apt.dat runways (IcaoMap). foundIdent gets the ident
// the simulator returned ("" when none).
bool GetAirportCoordsForFlightPlan(const char* icao, float* lat, float* lon, char foundIdent[32]);

// The search radius around each airport for a route of distanceNm: a third of it, 20 to
// 80 nm.
double RouteGen_SearchRadiusNm(double distanceNm);

// The airway nodes a route may start and end at: entry nodes within the search radius of
// the departure, exit nodes within it of the arrival that are no entry nodes.
void RouteGen_EndNodes(double depLat, double depLon, double arrLat, double arrLon, std::vector<int>& entry,
                       std::vector<int>& exit);

// Button 161: the airway route between the form's airports into its route field. The
// airway graph is read on a worker ahead of need; a click that comes before it is read is
// kept ("Loading airway data" on the screen) and its route generated once it is. The
// search takes at most routeGenSearchSliceWork of its work in one frame: one that
// needs more goes on in the frames after ("Searching the airways" on the screen), and a
// later click drops it.
void GenerateFlightPlan_Execute();
// The search work left to the click's frame after the end nodes' pass over a graph of
// graphNodes nodes (twice, some tenth of a search step a node); none when not above 0.
long long RouteGen_ClickSearchWork(std::size_t graphNodes);
// Each frame: the kept generation, once the airway graph is read, or the next slice of a
// search running on (either dropped when the form was closed meanwhile).
void RouteGen_CheckPending();
// A generation waits for the airway graph or its search runs on.
bool RouteGen_GenerationPending();
// Drops a kept generation and a search running on (tests; the plugin drops them when the
// form closes).
void RouteGen_Forget();

// The result of a random destination search; every field 0 when not found.
struct FPGenResult {
    char icao[8] = {};
    float lat = 0.0f;
    float lon = 0.0f;
    float distanceNm = 0.0f;
    int cruiseFL = 0;
    int depTransitionFt = 0;
    int arrTransitionFt = 0;
    bool found = false;
};

// The transition level guessed from the first letter of an ICAO code, in FL.
int FPGen_GuessTransLevelFL(const char* icao);
// The cruise level for a flight of distanceNm (IFR) or any VFR flight, drawn from the one generator (base/Random.h).
int FPGen_CruiseLevel(bool ifr, float distanceNm);
// The shortest hard runway, in metres, an IFR destination must offer an aircraft of the
// category (AircraftProfile.h); any other value counts as MEDIUM.
double FPGen_MinIfrRunwayM(int category);
// Whether an airport suits the user's aircraft as a random destination: a land airport
// (no seaplane base, no heliport) with a land runway that is not water; for IFR one of
// them hard-surfaced and at least FPGen_MinIfrRunwayM long.
bool FPGen_DestinationSuits(const VK::AptDatIndex::AirportRunways& airport, bool ifr, int category);
// Probes the simulator's airports around the departure for one at an IFR (100-600 nm) or
// VFR (15-80 nm) distance that suits the user's aircraft (its category from its mass).
FPGenResult FPGen_RandomDestination(const char* depIcao, float depLat, float depLon, bool ifr);

// Button 162: a random destination with its levels into the form, then the route.
void RandomDestination_Execute();
