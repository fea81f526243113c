// The flight's departure, arrival and runway-exit taxi routes, written as its taxi points.
#pragma once

#include <vector>

#include "base/Pilot.h"
#include "taxi/TaxiPath.h"
#include "taxi/TaxiSearch.h"

// The farthest the aircraft may stand from the taxi network for a departure route to begin
// (metres, to the nearest connected node).
constexpr double kDepartureMaxStartGapM = 300.0;

struct DepartureTaxiCandidate {
    double lat = 0.0;
    double lon = 0.0;
};

// Whether the flight's departure route back-tracks: it comes onto the departure runway past
// its middle and runs along it to the runway's end, where the aircraft turns round for the
// take-off (its last taxi point is that end).
bool DepartureTaxi_RouteBackTracks(const pilot* flight);

// Target positions of the departure route: the hold-short bars nearest the departure runway
// end (at most eight, best first), then the runway end itself. Empty without a runway end.
std::vector<DepartureTaxiCandidate> DepartureTaxi_HoldShortCandidates(const pilot* flight);

// How the aircraft stands to the departure runway's hold-short bars (those of
// DepartureTaxi_HoldShortCandidates): None where the airport paints none for it, Near within
// radiusNm of one whose straight way from the aircraft meets no runway, Far otherwise.
enum class HoldShortBarReach { None, Near, Far };
HoldShortBarReach DepartureTaxi_HoldShortBarReach(const pilot* flight, double radiusNm);

// Breadth-first flood over the local search's neighbours from the source nodes: pred gets
// each reached node's predecessor (-1 for a source, -2 for a node not reached); with allowed,
// only nodes it marks are entered beyond the sources.
void DepartureTaxi_Flood(pilot* flight, const std::vector<int>& sources, const std::vector<char>* allowed,
                         std::vector<int>* pred);

// The runway-end turn pad. A node belongs to the pad area when it lies off the runway near
// the departure runway end (within 320 m; -80 to 420 m along, 180 m aside) and its taxiway
// is named after the departure runway: its designator or its designator pair ("04/22").
bool TaxiRunwayFrame_IsTurnpadNode(const TaxiRunwayFrame& frame, const pilot* flight, int node);
// The local search's path to the runway node at the runway end (rwyNode), taken on into the
// pad beside it: to a gateway node and a deep node of the pad, or by a side route that
// reaches the pad without touching rwyNode. Unchanged when rwyNode is 90 m or more from the
// end or no pad node joins it. A pad is only for a route that enters the runway at its end
// (along the runway or from beyond the end): when the path comes onto rwyNode from beside
// the runway and the pad lies on that same side, or the pad leads back over a node the path
// has passed, the route would turn back over the hold line, and the path ends instead at its
// last node before the runway (or, when that is its first node, keeps its way onto rwyNode
// without the pad). A node the path has passed (the one it arrived from) is never the pad's
// gateway; where it is the only node that would serve, the path ends likewise.
std::vector<int> DepartureTaxi_ExtendIntoTurnpad(pilot* flight, const TaxiRunwayFrame& frame,
                                                 const std::vector<int>& path, int rwyNode);
// For a route still ending at rwyNode: replaces its last taxi point by three or four
// "TURNPAD" points (ids from -1000 down) that run out to a painted turn-pad marking beside
// the runway end and back to its centre. Unchanged without such a marking. A marking on the
// side a route comes from beside the runway would turn it back over the hold line: the
// route then ends at its last taxi point before the runway (the taxi points being the
// path's nodes).
void DepartureTaxi_AddSyntheticTurnpad(const TaxiRunwayFrame& frame, const std::vector<int>& path, pilot* flight);

// Appends the live traffic on the ground within 8 nm of the aircraft (none while the
// traffic reader gives nothing, as with traffic-provider support off).
void BuildSharedTaxiTraffic(const pilot* flight, std::vector<VK::TaxiPath::TaxiTrafficAircraft>& traffic);

// A departure route request known to come: the pilot's taxi request is on the radio, and
// ground's answer words its clearance from the route. Its searches are carried on ahead, a
// frame's share of work at a time (DepartureTaxi_AdvancePrepared, once a frame), so that
// TracciaTaxiPath, asked for the same inputs (the aircraft's position and heading, the
// departure runway, the airport's network, the search's tuning), pays only what is left of
// them and gives the route it would give alone. Its routes avoid the other aircraft on the
// ground as they stood when it began, to its end (ground traffic moving on from frame to
// frame would begin its searches afresh on each). Nothing of the flight changes before that
// call: its taxi points stay as they were. A request for other inputs drops it, and so
// does a change of them seen by an advance while its searches still run (unless answers
// wait for it: see DepartureTaxi_HoldAnswer).
void DepartureTaxi_PrepareRoute(pilot* flight);
// The work one frame's advance may begin, in nodes (see kWorkLimitNodes): some 10 ms of the
// shared builder's searches, up to 20 of the local search's (its nodes cost more).
constexpr long long kTaxiFrameWorkNodes = 50000;
// One frame's advance of the prepared request: its work stops once frameShare nodes are
// spent (at least a network's worth twice and a slice), the shared builder's calls between
// their steps or within their searches (a step that runs whole, a call's graph or its goals'
// distances, may overdraw it), the local search anywhere. True while its searches still
// have work to do.
bool DepartureTaxi_AdvancePrepared(pilot* flight, long long frameShare = kTaxiFrameWorkNodes);
// Drops the prepared request (a new flight, the plugin stopped), and the answer it holds.
void DepartureTaxi_DropPrepared();
// An answer that lays the departure route (TracciaTaxiPath and what follows from it: ground's
// clearance, the lights drawn anew), asked while the route's searches are not yet done for
// the flight's very inputs: holds it (true) and, without a request prepared for those
// inputs, begins one. The advance runs it on the frame the searches end, and its route
// request takes them: the route asked alone, for the aircraft's position and heading as the
// request began (a request that answers wait for is searched for where the aircraft stood
// as it began, even as it moves on). Inputs changed meanwhile (another runway, the network
// read anew; or the position, for a request begun before answers waited for it) begin the
// searches again and the answers wait on. False (answer now, taking the searches) when
// they are done for these inputs, or no route can be searched (no network). Several
// answers may wait, each run once, in the order held. Dropping the request drops them.
bool DepartureTaxi_HoldAnswer(pilot* flight, void (*answer)(pilot*));
// The work (nodes, counted towards kWorkLimitNodes) the prepared request has taken so far,
// and the work the last TracciaTaxiPath call took itself.
long long DepartureTaxi_PreparedWork();
long long DepartureTaxi_LastCallWork();

// The arrival route request known to come: the pilot's call to ground on vacating the runway
// is on the radio, and ground's answer lays the route to the assigned parking. As for the
// departure route, its searches are carried on ahead a frame's share at a time
// (ArrivalTaxi_AdvancePrepared, once a frame), nothing of the flight changing, and
// TracciaTaxiPathToParking, asked for the same inputs (the aircraft's position and heading,
// the parking, the landing runway, the airport's network), takes them: the same route as
// asked alone. Nothing is prepared without an assigned parking.
void ArrivalTaxi_PrepareRoute(pilot* flight);
bool ArrivalTaxi_AdvancePrepared(pilot* flight, long long frameShare = kTaxiFrameWorkNodes);
void ArrivalTaxi_DropPrepared();
// As DepartureTaxi_HoldAnswer, for an answer that lays the arrival route to the assigned
// parking (TracciaTaxiPathToParking): ground's answer to the call on vacating the runway.
// Nothing is held without an assigned parking.
bool ArrivalTaxi_HoldAnswer(pilot* flight, void (*answer)(pilot*));
// Whether an answer that lays the arrival route waits for its request's searches: the route
// is laid on the frame they end (ArrivalTaxi_AdvancePrepared).
bool ArrivalTaxi_AnswerHeld();
// Whether the arrival route last asked for found none (TracciaTaxiPathToParking left no taxi
// points) to the parking the flight is assigned now, asked from within 100 m of where the
// aircraft stands: no part of the network near it leads to the stand, and no guide will.
// ArrivalTaxi_ForgetMissedRoute drops what the last request found (a reset).
bool ArrivalTaxi_RouteMissedFrom(const pilot* flight);
void ArrivalTaxi_ForgetMissedRoute();
// The work the prepared arrival request has taken so far, and the work the last
// TracciaTaxiPathToParking call took of a prepared one (-1 when it took none).
long long ArrivalTaxi_PreparedWork();
long long ArrivalTaxi_LastCallWork();

// The arrival route to the assigned parking position, or without one to the nearest that
// ground would give the aircraft (ArrivalParkingsOffered), or, where no stand takes the
// aircraft's kind, to the nearest the lights reach of any kind; the taxi points are empty
// when no route of at least two points was found.
void TracciaTaxiPathToParking(pilot* flight);
// Which of the airport's parking positions (by their place in its list) an arrival route
// could reach: one whose nearest taxi nodes lie in a part of the network that the aircraft
// joins (nodes near it on the ground; in the air, nodes on or beside the runway it lands
// on). Empty when nothing can be told (no network, or nothing of it near the aircraft or
// the runway).
std::vector<bool> ArrivalParkingsReachable(const Parser& airport, const char* runway, double lat, double lon,
                                           float heading);
// The parkings (by their place in the airport's list) ground may give an arriving aircraft
// of the category and the parking map offers it: those whose types and size take the
// category (AircraftCategory_FitsParking), that an arrival route's lights can reach (at an
// airport with a taxi network, a connected taxi node within 130 m: a route ends no farther
// from the stand; beyond, it would run straight over whatever lies between) and, where
// that can be told, that a route from the aircraft reaches (ArrivalParkingsReachable), or,
// where none of them is, that a route reaches from where an aircraft leaves some runway;
// never the one the aircraft already stands on. Always one entry per parking.
std::vector<bool> ArrivalParkingsOffered(const Parser& airport, const char* runway, double lat, double lon,
                                         float heading, int category);
// Whether the airport lists a parking ground may give an arrival at all: a start location
// it places at a runway's hold-short line is none.
bool ArrivalHasParkingToOffer(const Parser& airport);
// The flight's aircraft category for its parking and its runway exit, by the aircraft's
// mass (the navigation check reads it every 10 s); -1 (unknown: every stand takes it) before
// the mass is read.
int ArrivalAircraftCategory(const pilot* flight);
// How far from the arrival runway's centre line (nm) an aircraft at lat/lon has left that
// runway: past a hold-short line the airport paints beside the runway near it, on its side;
// else, with the runway's width known, a fuselage's length clear of its edge (30 m, 10 m for
// a light aircraft); never farther out than 0.035 nm.
double ArrivalRunwayVacatedDistanceNm(const pilot* flight, double lat, double lon);
// Whether an aircraft at lat/lon stands off the arrival runway (beyond the distance above).
bool ArrivalRunwayVacatedAt(const pilot* flight, double lat, double lon);
// Whether a parking's heading says which way it faces: within (0, 360). Exactly 0 is the
// value a scenery editor leaves on a stand no one turned (a twelfth of the world's stands,
// five times as many as face due south), so it says nothing.
bool ArrivalStandHeadingIsReal(float heading);
// The route off the landing runway: true when the taxi points hold at least two points.
bool TracciaTaxiPathToRunwayExit(pilot* flight);
bool BuildRunwayExitRoute(pilot* flight);

// The shared departure-route operations (clear, already at the runway, reset before the
// ground clearance) are in atc/DepartureTaxiRoute.h.
