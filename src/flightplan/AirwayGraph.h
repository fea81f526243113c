// The airway graph of the route generator: the fixes and navaids joined by the airway
// segments of the plugin's navdata files (earth_fix.dat, earth_nav.dat, earth_awy.dat),
// read once on the first generation and kept until the plugin is unloaded, and its A*
// search between two airports. Main thread only.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

// One directed airway segment: the node it leads to and its great-circle length.
struct AwyEdge {
    int to = 0;
    double dist = 0.0;  // nm
};

struct AirwayGraphData {
    std::vector<std::string> ids;  // fix or navaid ident of each node
    std::vector<double> lats;      // degrees
    std::vector<double> lons;      // degrees
    std::vector<std::vector<AwyEdge>> adj;
    // "<ident>:<region>" -> node index.
    std::unordered_map<std::string, int> keyIndex;
    // Set by the first load attempt, whatever its outcome.
    bool loaded = false;
};

extern AirwayGraphData airwayGraph;

// Great-circle distance in nautical miles (haversine on a sphere of 3440.065 nm).
double AirwayGreatCircleNm(double lat1, double lon1, double lat2, double lon2);

// Loads the graph from <folder>earth_fix.dat, earth_nav.dat and earth_awy.dat on the first
// call; later calls return at once. LoadAirwayGraph reads the plugin's navdata folder.
void LoadAirwayGraph();
void LoadAirwayGraphFrom(const std::string& folder);
// Forgets the graph so that the next load reads the files again (tests and benches; the
// plugin never calls it).
void AirwayGraph_Forget();

// The node of ident and region: the existing one, else a new node at (lat, lon) without
// segments.
int AirwayGraph_AddNode(const std::string& ident, const std::string& region, double lat, double lon);
// The nodes within radiusNm of (lat, lon), in node order.
std::vector<int> AirwayGraph_NodesInRadius(double lat, double lon, double radiusNm);

// A found airway route: its nodes from the entry to the exit node, the length flown from
// the start position through them to the destination position, and the nodes taken from
// the heap. Empty nodes when there is no route.
struct AirwayRoute {
    std::vector<int> nodes;
    double lengthNm = 0.0;
    int visited = 0;
};
AirwayRoute AirwayGraph_FindRoute(double startLat, double startLon, double destLat, double destLon,
                                  const std::vector<int>& entryNodes, const std::vector<int>& exitNodes);
// The same route as its node idents separated by single blanks; empty when none exists.
std::string DijkstraAirway(double startLat, double startLon, double destLat, double destLon,
                           const std::vector<int>& entryNodes, const std::vector<int>& exitNodes);
