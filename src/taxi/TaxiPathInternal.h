// The shared taxi path builder's own parts, shared between its files: the taxi graph and
// its edge costs (TaxiPathGraph.cpp), the assigned runway (TaxiPathRunway.cpp), the start
// and goal candidates (TaxiPathCandidates.cpp), the searches (TaxiPathSearches.cpp), the
// choice among the start-goal pairs with its worker threads (TaxiPathChoice.cpp) and the
// entry points (TaxiPathBuilder.cpp). Nothing outside the builder includes this header; the
// parts open to tests and benchmarks are declared in TaxiPath.h.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <memory>
#include <queue>
#include <utility>
#include <vector>

#include "base/AirportModel.h"
#include "taxi/TaxiPath.h"
#include "taxi/TaxiPathGeometry.h"

namespace VK {
namespace TaxiPath {
namespace detail {

constexpr float kNoCost = std::numeric_limits<float>::max();

inline bool Empty(const char* text) { return text == nullptr || text[0] == '\0'; }

inline bool ValidNode(const Parser& airport, int i) { return i >= 0 && i < static_cast<int>(airport.puntiTaxi.size()); }

inline geom::EndFrame FrameOf(const TaxiRunwayRef& rw) { return geom::EndFrame(rw.lat, rw.lon, rw.headingDeg); }

// Min-heap of (cost, node) ordered by cost alone.
struct HeapEntry {
    float cost;
    int node;
};
struct HeapAfter {
    bool operator()(const HeapEntry& a, const HeapEntry& b) const { return a.cost > b.cost; }
};
using MinHeap = std::priority_queue<HeapEntry, std::vector<HeapEntry>, HeapAfter>;

// A leg shorter than this has no direction: two nodes of a network on the same spot (line
// features meeting there) make no bend, so the turn rule takes the bend between the legs
// before and after such a leg.
constexpr float kNoDirectionMetres = 0.05f;

// The parking mode's turn rule for one bend a -> b -> c, from the bearings and lengths of
// its two legs: a sharp turn costs extra, twice when both legs are short.
inline float TurnStep(float bearingAB, float bearingBC, float lengthAB, float lengthBC) {
    const float dev = std::fabs(geom::Normalise(bearingAB - bearingBC));
    if (dev <= 105.0f) return 0.0f;
    const float factor = (lengthAB < 35.0f && lengthBC < 35.0f) ? 2.0f : 1.0f;
    return dev <= 140.0f ? (dev - 105.0f) * 10.0f * factor : ((dev - 140.0f) * 45.0f + 900.0f) * factor;
}

// The bearing and length of the edges of a graph, for the turn rule, each worked out when
// first asked for. Several threads may ask at once: an edge's shape is the same whoever
// works it out, and it is published with its mark, so a thread reads a shape another one
// has finished or works it out itself, never waiting.
class EdgeShapes {
public:
    EdgeShapes(const Parser& airport, const TaxiGraph& graph)
        : nodes_(airport.puntiTaxi), graph_(graph), from_(graph.edges.size()), shapes_(graph.edges.size()) {
        for (int u = 0; u < graph.nodeCount(); ++u)
            for (int k = graph.first[u]; k < graph.first[u + 1]; ++k) from_[k] = u;
    }

    struct Values {
        float bearing, length;
    };

    // Edge k's bearing and length.
    Values Of(int k) {
        Shape& s = shapes_[static_cast<std::size_t>(k)];
        if (s.known.load(std::memory_order_acquire))
            return {s.bearing.load(std::memory_order_relaxed), s.length.load(std::memory_order_relaxed)};
        const Parser::linePoint& a = nodes_[from_[k]];
        const Parser::linePoint& b = nodes_[graph_.edges[k].to];
        const double cosA = geo::CosDeg(a.lat);
        const Values v{geo::FlatBearingF(a.lat, a.lon, b.lat, b.lon, cosA),
                       geo::FlatMetresF(a.lat, a.lon, b.lat, b.lon, cosA)};
        s.bearing.store(v.bearing, std::memory_order_relaxed);
        s.length.store(v.length, std::memory_order_relaxed);
        s.known.store(true, std::memory_order_release);
        return v;
    }

private:
    struct Shape {
        std::atomic<bool> known{false};
        std::atomic<float> bearing{0.0f}, length{0.0f};
    };
    const std::vector<Parser::linePoint>& nodes_;
    const TaxiGraph& graph_;
    std::vector<int> from_;
    std::vector<Shape> shapes_;
};

// Builds the node path from goal back to start; false when the chain does not lead there.
inline bool ChainTo(const std::vector<int>& prev, int start, int goal, std::vector<int>* path) {
    std::vector<int> chain;
    for (int at = goal; at >= 0 && chain.size() <= prev.size(); at = prev[at]) chain.push_back(at);
    std::reverse(chain.begin(), chain.end());
    if (chain.empty() || chain.front() != start || chain.back() != goal) return false;
    if (path) *path = std::move(chain);
    return true;
}

// One search from a start node, kept for reading several goals' paths. It stops when every
// goal has left the queue, when the queue runs empty, or when stopAt says of the cost about
// to leave the queue that no goal still waiting can beat the caller's best. A stopped
// search can be carried on later towards other goals: it goes on exactly as one that never
// stopped, so every node it settles gets the same distance and predecessor either way.
struct SearchFromStart {
    std::vector<float> dist;
    std::vector<int> prev;
    std::vector<int> hops;  // edges of the node's predecessor chain
    std::vector<unsigned char> settled;
    // With a forbidden set: the settled node's path passes a forbidden node.
    std::vector<unsigned char> tainted;
    // The nodes whose distance this run has set (the start first).
    std::vector<int> touched;
    // The queue (a binary min-heap ordered by cost alone), its storage kept between searches.
    std::vector<HeapEntry> heap;
    // A node settled just before the search stopped, whose edges are still to be followed.
    int expandNext = -1;
    bool begun = false;  // Begin has run
    // With the edge shapes set before Begin: for each settled node, the turn penalty of its
    // predecessor chain (the parking mode's turn rule, summed in path order as TurnPenalty
    // does) and the shape of the last edge of that chain with a direction (a length below
    // zero for none), and for each reached node the edge its predecessor reached it by.
    EdgeShapes* shapes = nullptr;
    std::vector<float> turn;
    std::vector<EdgeShapes::Values> inShape;
    std::vector<int> prevEdge;
    // The work budget this run of the search draws on (none by default); the search stops,
    // before it takes the next node from the queue, once the budget is spent.
    WorkSlice work;

    // stopAt(cost) says when the search may stop before every goal has settled.
    // onGoal(node) is told of each goal as it settles.
    template <typename StopAt, typename OnGoal>
    void Run(const TaxiGraph& graph, int start, const std::vector<unsigned char>& isGoal, int goalCount,
             const std::vector<bool>* forbidden, StopAt stopAt, OnGoal onGoal) {
        Begin(graph, start);
        CarryOn(graph, isGoal, goalCount, forbidden, stopAt, onGoal);
    }

    void Begin(const TaxiGraph& graph, int start) {
        const std::size_t n = static_cast<std::size_t>(graph.nodeCount());
        if (dist.size() == n && prev.size() == n && settled.size() == n && tainted.size() == n) {
            // The storage of an earlier run: only the nodes it reached are set back.
            for (int v : touched) {
                dist[v] = kNoCost;
                prev[v] = -1;
                settled[v] = 0;
                tainted[v] = 0;
            }
        } else {
            dist.assign(n, kNoCost);
            prev.assign(n, -1);
            settled.assign(n, 0);
            tainted.assign(n, 0);
        }
        touched.clear();
        touched.push_back(start);
        hops.resize(n);
        if (shapes) {
            turn.resize(n);
            inShape.resize(n);
            prevEdge.resize(n);
        }
        heap.clear();
        dist[start] = 0.0f;
        hops[start] = 0;
        heap.push_back({0.0f, start});
        expandNext = -1;
        begun = true;
    }

    // Goes on until `left` more goals have settled (or a stop above).
    template <typename StopAt, typename OnGoal>
    void CarryOn(const TaxiGraph& graph, const std::vector<unsigned char>& isGoal, int left,
                 const std::vector<bool>* forbidden, StopAt stopAt, OnGoal onGoal) {
        while (left > 0) {
            if (expandNext >= 0) {
                Expand(graph, expandNext);
                expandNext = -1;
            }
            if (heap.empty()) break;
            const HeapEntry top = heap.front();
            if (stopAt(top.cost)) break;
            if (!work.Next()) break;
            std::pop_heap(heap.begin(), heap.end(), HeapAfter());
            heap.pop_back();
            const int u = top.node;
            if (top.cost != dist[u]) continue;
            settled[u] = 1;
            // A path's predecessors settle before it, so their marks are final here.
            if (forbidden) tainted[u] = (*forbidden)[u] || (prev[u] >= 0 && tainted[prev[u]]);
            if (shapes) SettleTurn(u);
            expandNext = u;
            if (isGoal[u]) {
                onGoal(u);
                --left;
            }
        }
    }

    void SettleTurn(int u) {
        const int p = prev[u];
        if (p < 0) {
            turn[u] = 0.0f;
            inShape[u] = {0.0f, -1.0f};
            return;
        }
        const EdgeShapes::Values e = shapes->Of(prevEdge[u]);
        const EdgeShapes::Values in = inShape[p];
        turn[u] = turn[p];
        if (!(e.length >= kNoDirectionMetres)) {
            inShape[u] = in;
            return;
        }
        if (in.length >= 0.0f) turn[u] += TurnStep(in.bearing, e.bearing, in.length, e.length);
        inShape[u] = e;
    }

    // The turn penalty of the chain of a node reached but not settled yet.
    float TurnUpTo(int y) const {
        const int p = prev[y];
        if (p < 0) return 0.0f;
        const EdgeShapes::Values in = inShape[p];
        if (!(in.length >= 0.0f)) return turn[p];
        const EdgeShapes::Values e = shapes->Of(prevEdge[y]);
        return e.length >= kNoDirectionMetres ? turn[p] + TurnStep(in.bearing, e.bearing, in.length, e.length)
                                              : turn[p];
    }

    // Follows u's edges. The arrays are read through local pointers, which the compiler
    // need not fetch again after each store; u's own distance stays as it is (every edge
    // costs more than nothing).
    void Expand(const TaxiGraph& graph, int u) {
        float* const distOf = dist.data();
        int* const prevOf = prev.data();
        int* const hopsOf = hops.data();
        int* const edgeOf = shapes ? prevEdge.data() : nullptr;
        const TaxiEdge* const edges = graph.edges.data();
        const float from = distOf[u];
        const int nextHops = hopsOf[u] + 1;
        const int end = graph.first[u + 1];
        for (int k = graph.first[u]; k < end; ++k) {
            const TaxiEdge e = edges[k];
            const float d = from + e.cost;
            if (d < distOf[e.to]) {
                if (distOf[e.to] == kNoCost) touched.push_back(e.to);
                distOf[e.to] = d;
                prevOf[e.to] = u;
                hopsOf[e.to] = nextHops;
                if (edgeOf) edgeOf[e.to] = k;
                heap.push_back({d, e.to});
                std::push_heap(heap.begin(), heap.end(), HeapAfter());
            }
        }
    }
};

// The graph's edges by to-node: node i's incoming edges are into[first[i] .. first[i + 1]),
// each with its from-node in `to`.
struct ReversedGraph {
    std::vector<int> first;
    std::vector<TaxiEdge> into;
};

// at (when given): each edge's place in the reversed graph's list.
ReversedGraph ReverseOf(const TaxiGraph& graph, std::vector<int>* at = nullptr);

// The searches one BuildTaxiPath call leaves for the next: one per start node, each stopped
// where that call no longer needed it, together with the graph and the forbidden set they
// ran on. A later call carries them on only when its graph and forbidden set are the same.
struct SharedSearches {
    const Parser* airport = nullptr;
    TaxiGraph graph;
    // The graph of the request's aircraft without its target (built once per request and
    // airport), from which each call's graph is made by TargetEdges when only the
    // parking term depends on the call.
    const Parser* baseAirport = nullptr;
    TargetEdges base;
    bool graphFromBase = false;  // the kept graph is the base graph retargeted
    std::vector<int> changedEdges;
    int baseMode = -1;
    bool baseReverse = false;
    double baseLat = 0.0, baseLon = 0.0;
    // The graph depends only on the airport and the one-way flag (no parking, crossing or traffic
    // term), so a call with the same two takes it as it is.
    bool fixedGraph = false;
    bool reverse = false;
    bool haveReversed = false;
    ReversedGraph reversed;
    std::vector<int> reversedAt;         // each edge's place in reversed.into
    std::unique_ptr<EdgeShapes> shapes;  // of the kept graph, made on first use
    std::vector<bool> forbidden;
    bool haveRegions = false;
    std::vector<int> regions;
    // A call carried on over frames (see TaxiSearchReuse): stepped while the call is one
    // of a request over frames, whose searches stop where the frame's share runs out;
    // resuming while it is the call a frame stopped, made again: its graph is the kept one
    // and its passes are paid for.
    bool stepped = false;
    bool resuming = false;
    // The distances back from the goals of the last call (toGoals), whole: kept for that
    // call carried on.
    bool haveToGoals = false;
    std::vector<float> toGoals;
    // The start and goal candidates of the last call over frames: kept for that call
    // carried on.
    bool haveCallSets = false;
    std::vector<TaxiNodeCandidate> callStarts, callGoals;
    bool haveStarts = false;
    bool startsAvoid = false;
    double startsLat = 0.0, startsLon = 0.0;
    float startsHeading = 0.0f;
    std::vector<TaxiNodeCandidate> starts;
    std::map<int, SearchFromStart> byStart;

    // The graph of this call: the kept one when the call's graph is the same. A graph to
    // be built takes its work from the budget first: null (nothing built, the kept graph
    // dropped) when the budget has not that much left.
    const TaxiGraph* Graph(const Parser& model, const TaxiContext& ctx, WorkBudget* budget);

    // The start candidates around the aircraft on the kept graph (the last call's when the
    // position, heading and runway flag are the same).
    const std::vector<TaxiNodeCandidate>& Starts(const TaxiContext& ctx);

    EdgeShapes& Shapes();

    // Everything made from the kept graph is to be made again.
    void Forget();
    // The searches are to begin again (the graph's costs changed, or the forbidden set);
    // each keeps its storage.
    void RestartSearches();

    const ReversedGraph& Reversed();

    // The searches for this forbidden set on the kept graph, emptied when the set differs
    // from the last call's.
    std::map<int, SearchFromStart>& Searches(const std::vector<bool>& f);
};

// The choice among the searched paths (step by step as the pairs come).
struct Choice {
    bool have = false;
    bool good = false;  // exit shape: a good path has been chosen
    float score = 0.0f;
    std::vector<int> path;
    std::size_t start = 0;
    std::size_t goal = 0;
};

// The best path over every start-goal pair, searched as the plan says; shared (null for
// none) carries on the searches of earlier calls. Once the budget (null for none) is
// spent the searches stop: the choice is then of no use and the caller gives up. The
// one-search-per-pair plan, the reference the tests and benchmarks hold the other to,
// runs its pair searches unbounded.
Choice ChooseTaxiPath(const TaxiContext& ctx, const TaxiGraph& graph, const TaxiRunwayRef& rw,
                      const std::vector<TaxiNodeCandidate>& starts, const std::vector<TaxiNodeCandidate>& goals,
                      SharedSearches* shared, SearchPlan plan, WorkBudget* budget = nullptr);

// An arrival's chosen path that turns back by more than 120 degrees at a node where another
// way on turns less is replaced by the path between the same two nodes that never does so
// and scores lower by its cost and the turn rule, where one exists; one leaving its runway
// (exitStart) keeps leaving it forwards. True when the path changed.
bool UnfoldHairpins(const TaxiContext& ctx, const TaxiGraph& graph, const TaxiRunwayRef& rw, bool exitStart,
                    std::vector<int>* path);

// A departure's start candidates from an aircraft that stands on the pavement the scenery
// gives: a start within a departure route's reach whose straight leg from the aircraft
// leaves the pavement costs kOffPavementStartCost more, so a start reached over the pavement
// at a comparable distance is taken. The list stays in ascending cost, the order of equal
// costs kept.
void PreferPavedStarts(const Parser& airport, double lat, double lon, std::vector<TaxiNodeCandidate>& starts);

// Whether the way in to an arrival's start from the aircraft (straight to its node, or to
// where it joins its edge) leaves the pavement the scenery gives, from an aircraft that
// stands on it.
bool ArrivalStartLeavesPavement(const Parser& airport, double lat, double lon, const TaxiNodeCandidate& start);
// An arrival's start candidates from an aircraft off the runway that stands on the pavement:
// while some start's way in keeps to the pavement, each start whose way in leaves it costs
// kUnpavedArrivalStartCost more, more than any route over the network, so that it is taken
// only where no start reached over the pavement leads to the stand; an aircraft leaving a
// runway is never sent across the grass to a taxiway it reaches along the taxiways. Returns
// whether any start's cost went up; the list then stays in ascending cost, the order of
// equal costs kept.
bool RefuseUnpavedArrivalStarts(const Parser& airport, double lat, double lon, std::vector<TaxiNodeCandidate>& starts);

// A node of a network built from the painted lines that lies on a painted hold bar: the
// runway hold line (line type 4, 54), the other hold lines (5, 55) and the ILS critical area
// boundary (6, 56), plain and with a black border. An edge between two such nodes runs
// along the bar, where no aircraft taxies.
bool MarksHoldBar(const Parser::linePoint& node);

}  // namespace detail
}  // namespace TaxiPath
}  // namespace VK
