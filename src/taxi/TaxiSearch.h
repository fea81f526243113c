// The local taxi search over the departure airport's taxi network: an integer Dijkstra in
// units of 25 m with an extra cost for runway-to-runway edges and a penalty for edges that
// cross a runway, and Dijkstra_Smart, which steers the plain shortest route around each
// runway it crosses when the detour is short enough. Also the small operations of the
// departure search (nearest node, the departure-runway frame, neighbours, duplicate-free
// append), the copy of a shared-builder result into the flight's taxi points and a
// point-to-point distance in metres.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <queue>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/AirportModel.h"
#include "base/Pilot.h"
#include "taxi/TaxiPath.h"

// Tuning of the search, read at every search; process-wide, set at load and never reset
// by the plugin (the developer taxi tools step them).
extern int CROSSING_PENALTY;            // 38: added to an edge crossing a checked runway
extern int RWY_EDGE_COST;               // 50: added to an edge between two runway nodes
extern int DETOUR_RATIO_THRESHOLD_X10;  // 16: ten times the largest detour ratio avoided

// One runway end whose crossings are penalised.
struct CheckedRunway {
    double lat = 0.0;  // threshold
    double lon = 0.0;
    double cosHeading = 1.0;
    double sinHeading = 0.0;
    std::string designator;
    double bodyLengthNm = 2.0;  // along-track distance to the runway's other end
};

// The departure-runway frame of the departure search: along grows from the runway end in
// the runway direction, perp is positive to the left; both in metres (111000 m a degree).
struct TaxiRunwayFrame {
    double lat = 0.0;
    double lon = 0.0;
    double cosLat = 1.0;
    double cosHeading = 1.0;
    double sinHeading = 0.0;
};

// The frame of a runway slot (its end's position and true heading).
TaxiRunwayFrame TaxiRunwayFrame_FromSlot(const pilot::runwayInfo& slot);
// Along, perp and distance of node i; false (outputs untouched) for an index outside the model.
bool TaxiRunwayFrame_Project(const TaxiRunwayFrame& frame, const Parser& airport, int node, double* along, double* perp,
                             double* distance);

int Dijkstra_EdgeBaseCost(const Parser& airport, int a, int b);
int Dijkstra_EdgeCost(const pilot* flight, const std::vector<CheckedRunway>& checked, int from, int to);
int Dijkstra_PathCost(const Parser& airport, const std::vector<int>& path);
// The checked runways of one search: every end of the departure airport, or only those in
// avoid; none at all without a departure runway designator.
std::vector<CheckedRunway> Dijkstra_CheckedRunways(const Parser& airport, const char* designator,
                                                   const std::set<std::string>* avoid);
// The runways (each by the designator of its first end in the model) that a route crosses
// twice or more: it goes from one side of the runway to the other across the centre line
// within the runway (0.03 nm margin beyond its ends, as the crossing penalty), the sides
// taken beyond the runway's half-width of 0.014 nm, so that a stretch along the runway or
// onto it and back to the same side is no crossing. For a node path or the flight's taxi
// points.
std::set<std::string> Taxi_RunwaysCrossedTwice(const Parser& airport, const std::vector<int>& path);
std::set<std::string> Taxi_RunwaysCrossedTwice(const Parser& airport, const std::vector<pilot::linePoint>& route);
// Searches of Dijkstra_FindPath kept between its calls, for routes from one start to
// several ends over an unchanged departure airport (the departure route asks the same
// searches for each hold-short bar). A call with the same start, designator, avoid set and
// tuning values as an earlier one carries that search on from where it stopped, so the
// paths are exactly those of separate calls.
struct DijkstraSearches {
    struct Search {
        int start = -1;
        std::string designator;
        bool checkAll = true;  // no avoid set: every runway is checked
        std::set<std::string> avoid;
        int crossingPenalty = 0;
        int runwayEdgeCost = 0;
        std::vector<CheckedRunway> checked;
        std::vector<int> dist;
        std::vector<int> prev;
        std::vector<unsigned char> settled;
        // (cost, node), the lower node first among equal costs.
        std::priority_queue<std::pair<int, int>, std::vector<std::pair<int, int>>, std::greater<std::pair<int, int>>>
            heap;
        int expandNext = -1;  // settled when the search stopped, its edges still to follow
        // Its set-up's pass over the nodes is counted (when the work was out as it began, on
        // its first carrying on).
        bool setUpCounted = false;
        // The checked runway ends as bits of the edge table's masks (with the table).
        std::uint64_t checkedEnds = 0;
    };
    // One edge the searches follow, in the order a node's expansion takes them, with the
    // parts of its cost that hold for every search: the base cost, whether it joins two
    // runway nodes, and the runway ends (by their place in the model) whose crossing test it
    // meets. The tuning values are added at each search, as Dijkstra_EdgeCost does.
    // Sixteen bytes: a hostile network's table runs to millions of bytes, each page of
    // which costs its first touch.
    struct Edge {
        int to;
        int base : 31;  // at most INT_MAX / 4 (Dijkstra_EdgeBaseCost)
        unsigned runwayPair : 1;
        std::uint64_t crossedEnds;
    };
    const Parser* airport = nullptr;
    std::deque<Search> searches;
    // The edge table of the airport, laid out before the first search (edges of node i are
    // [edgeFirst[i], edgeFirst[i + 1])), a node's cost parts worked out when a search first
    // follows its edges (filled); none at an airport of more than 64 runway ends.
    std::vector<int> edgeFirst;
    std::vector<Edge> edges;
    std::vector<unsigned char> filled;
    std::vector<CheckedRunway> tableEnds;  // every runway end, in the model's order
    // The nodes whose edges the table lays out so far: a request over frames lays it out a
    // frame's share at a time, its searches beginning once it is whole.
    std::size_t tableNodes = 0;
    // The work all these searches may cost together (nodes taken from their queues, and
    // each new search's node count): the request's budget when one is given (shared with
    // its other searches), else their own; a search stops, its path not found, once it is
    // spent.
    DijkstraSearches() = default;
    explicit DijkstraSearches(VK::TaxiPath::detail::WorkBudget* request) : shared(request) {}
    DijkstraSearches(const DijkstraSearches&) = delete;
    DijkstraSearches& operator=(const DijkstraSearches&) = delete;
    VK::TaxiPath::detail::WorkBudget ownBudget;
    VK::TaxiPath::detail::WorkBudget* shared = nullptr;
    VK::TaxiPath::detail::WorkBudget& Budget() { return shared ? *shared : ownBudget; }
    bool WorkLimitReached() const { return (shared ? *shared : ownBudget).Reached(); }
};

// Node path from start to end over the departure airport (empty when there is none);
// with searches, the search is shared with earlier calls that asked the same one.
std::vector<int> Dijkstra_FindPath(pilot* flight, int start, int end, const char* designator,
                                   const std::set<std::string>* avoid, DijkstraSearches* searches = nullptr);
// The shortest path, steered around each runway it crosses whose detour is at most the
// detour ratio longer (a detour that runs along that runway is no way round it). A path
// that crosses some runway twice gives way to one that crosses every runway at most once
// where its searches find one: the search again with those runways avoided too (taken
// within the detour ratio of the shortest path, or whatever its length when the shortest
// path also crosses a runway twice), else the shortest path.
std::vector<int> Dijkstra_Smart(pilot* flight, int start, int end, const char* designator,
                                DijkstraSearches* searches = nullptr);

// The departure-airport node nearest (lat, lon) in the square of the given radius in
// degrees; every node inside is appended to found (when given). -1 when none.
int cercaTaxiPiuVicina(double lat, double lon, float radius, pilot* flight, std::vector<int>* found);
void TaxiNode_Neighbours(pilot* flight, int node, std::vector<int>* out);
void TaxiRoute_PushNode(std::vector<int>& path, int node);

// Great-circle distance in metres (chord formula, earth radius 6371 km).
double distanzaCoordinataM(double lat1, double lon1, double lat2, double lon2);

// Replaces the flight's taxi points with the network nodes of a shared-builder result.
void SharedTaxi_CopyRouteToPilot(const VK::TaxiPath::TaxiPathResult& result, const Parser& airport, pilot* flight);
// Developer mode only: the taxi points in the log.
void SharedTaxi_LogTaxiPoints(const char* label, const pilot* flight);
