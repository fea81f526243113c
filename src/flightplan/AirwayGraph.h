// The airway graph of the route generator: the fixes and navaids joined by the airway
// segments of the plugin's navdata files (earth_fix.dat, earth_nav.dat, earth_awy.dat),
// read once and kept until the plugin is unloaded, and its A* search between two
// airports. The files are read on a worker ahead of need (AirwayGraph_LoadInBackground)
// or, for a caller that cannot wait, on the main thread (LoadAirwayGraph). What is read is
// bounded (AirwayGraph_kMaxSegments segments, and 96 MB of each file), and so is the work
// of a search (AirwayGraph_SearchWorkBound): a cut is logged. Main thread only.
#pragma once

#include <functional>
#include <queue>
#include <string>
#include <unordered_map>
#include <utility>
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
    // Each node's position as a point on the unit sphere (x, y, z), made as the node is
    // added: the radius search measures a chord with it in place of a great circle's trig.
    std::vector<double> unit;
    // "<ident>:<region>" -> node index.
    std::unordered_map<std::string, int> keyIndex;
    // Set by the first load attempt, whatever its outcome.
    bool loaded = false;
};

extern AirwayGraphData airwayGraph;

// Segment rows a load reads at most (the real earth_awy.dat holds some 100,000).
constexpr int AirwayGraph_kMaxSegments = 400000;
// Heap entries taken and segments followed that one search may cost: at least
// AirwayGraph_kSearchWork (some 3 ms of CPU), and AirwayGraph_kSearchWorkPerNm for each
// nm between the start and the destination. A real route between airports 600 nm apart
// needs up to some 2,000, one of 2,500 nm up to some 9,000, and the longest real pairs
// (3,200 to 6,400 nm) up to some 12 a nm (70,500 for one of 5,900 nm).
constexpr long long AirwayGraph_kSearchWork = 30000;
constexpr double AirwayGraph_kSearchWorkPerNm = 20.0;
long long AirwayGraph_SearchWorkBound(double distanceNm);

// Great-circle distance in nautical miles (haversine on a sphere of 3440.065 nm).
double AirwayGreatCircleNm(double lat1, double lon1, double lat2, double lon2);

// Loads the graph from <folder>earth_fix.dat, earth_nav.dat and earth_awy.dat on the first
// call; later calls return at once. LoadAirwayGraph reads the plugin's navdata folder.
void LoadAirwayGraph();
void LoadAirwayGraphFrom(const std::string& folder);
// Reads the files on a worker into a graph of its own, which becomes airwayGraph when a
// frame drains the worker (with the load's log lines). Nothing when the graph is loaded or
// a load is under way. A load on the main thread that comes first wins: the worker's
// graph is dropped.
void AirwayGraph_LoadInBackground();
void AirwayGraph_LoadInBackgroundFrom(const std::string& folder);
// Whether a load handed to the worker waits for its result (false once the worker was
// stopped, which drops it).
bool AirwayGraph_Loading();
// For tests and tools: waits until the worker has finished the load (its result lands at
// the next drain) or limitMs have passed; true when it has.
bool AirwayGraph_WaitLoad(long limitMs);
// Forgets the graph and a load under way (its result is dropped) so that the next load
// reads the files again (tests and benches; the plugin never calls it).
void AirwayGraph_Forget();

// The node of ident and region: the existing one, else a new node at (lat, lon) without
// segments.
int AirwayGraph_AddNode(const std::string& ident, const std::string& region, double lat, double lon);
// The nodes within radiusNm of (lat, lon), in node order.
std::vector<int> AirwayGraph_NodesInRadius(double lat, double lon, double radiusNm);
// In one pass over the graph: into first the nodes within radiusNm of (lat1, lon1), into
// second those within it of (lat2, lon2) that are not in first; both in node order.
void AirwayGraph_NodesInRadii(double lat1, double lon1, double lat2, double lon2, double radiusNm,
                              std::vector<int>& first, std::vector<int>& second);

// A found airway route: its nodes from the entry to the exit node, the length flown from
// the start position through them to the destination position, and the nodes taken from
// the heap. Empty nodes when there is no route (or the search gave up).
struct AirwayRoute {
    std::vector<int> nodes;
    double lengthNm = 0.0;
    int visited = 0;
    long long work = 0;   // heap entries taken and segments followed
    bool gaveUp = false;  // the search stopped at its bound (AirwayGraph_SearchWorkBound)
};
AirwayRoute AirwayGraph_FindRoute(double startLat, double startLon, double destLat, double destLon,
                                  const std::vector<int>& entryNodes, const std::vector<int>& exitNodes);

// The same search, run in steps so that a long one can be spread over frames: each Run
// takes up to the given work more (heap entries taken and segments followed, as the bound
// counts them; a node's segments are never split) and says whether the search has ended.
// Run to its end, it finds what AirwayGraph_FindRoute finds. A search whose graph was
// forgotten meanwhile (AirwayGraph_Forget) ends with no route.
class AirwaySearch {
public:
    AirwaySearch(double startLat, double startLon, double destLat, double destLon,
                 const std::vector<int>& entryNodes, const std::vector<int>& exitNodes);
    bool Run(long long work);
    bool Done() const { return done_; }
    // The route once Done (empty before).
    const AirwayRoute& Route() const { return route_; }

private:
    struct Visit {
        double cost;
        double heuristic;
        int previous;
    };
    using Entry = std::pair<double, int>;  // (f, node): ties go to the smaller node index
    Visit& at(int node);
    double h(Visit& v, int node);
    void finish(int reached);

    double startLat_ = 0.0, startLon_ = 0.0, destLat_, destLon_;
    long long bound_ = 0;
    unsigned generation_ = 0;
    std::unordered_map<int, Visit> visits_;
    std::vector<char> target_;  // by node: an exit node
    std::vector<int> entries_;  // the entry nodes, put on the heap up to nextEntry_
    std::size_t nextEntry_ = 0;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open_;
    AirwayRoute route_;
    bool done_ = false;
};
// A search's work one frame takes when the route generator spreads it (some 3 ms on the
// real graph: a route between real airports nearly always ends within it).
constexpr long long AirwayGraph_kSearchSliceWork = AirwayGraph_kSearchWork;

// A route's node idents separated by single blanks, with the search's log lines (a give-up
// as an error); empty when there is none.
std::string AirwayGraph_RouteText(const AirwayRoute& route);
// The same route as its node idents separated by single blanks; empty when none exists.
std::string DijkstraAirway(double startLat, double startLon, double destLat, double destLon,
                           const std::vector<int>& entryNodes, const std::vector<int>& exitNodes);
