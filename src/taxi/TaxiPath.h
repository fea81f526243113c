// The shared taxi path builder: one route over an airport's taxi network for a departure
// (to the hold-short area of the departure runway), an arrival (to a parking position)
// or a runway exit right after landing.
//
// BuildTaxiPath reads only its context and the airport model, keeps no state between
// calls, touches no global and writes no log: every failure is its return value and one
// text in the result's error.
//
// The work of one route request is bounded, whatever the network: every node a search
// settles counts, and so do the passes over all of it, taken before any is made: every
// node kPassesPerCall times per call (the candidates), and for each graph built (once per
// request where its calls share it) every node kGraphPasses times and every edge the
// network lists once (the graph, its reverse and regions). The calls of one request (a
// departure's candidate targets, with TaxiSearchReuse, and its local search) share one
// limit. Past kWorkLimitNodes the builder gives up as when no path exists, with
// workLimitReached set, so that a scenery pack's oversized or hostile network costs a
// bounded frame instead of seconds. The reader already cuts a network at 20,000 nodes;
// the graph of a request is built once, each candidate's made from it.
//
// Geometry is flat: 111320 m per degree of latitude, longitude differences scaled by the
// cosine of a reference latitude (the first-named position's unless said otherwise). The
// runway frame of a runway end with threshold T and true heading h gives along = north x
// cos h + east x sin h and cross = east x cos h - north x sin h (positive to the right of
// the runway direction), in metres from T. A runway's extent in every runway-body test is
// its length, the distance between its two ends.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "base/AirportModel.h"

namespace VK {
namespace TaxiPath {

enum TaxiPathMode {
    HOLD_SHORT = 0,   // departure: to the hold-short area of the assigned runway
    PARKING = 1,      // arrival: to a parking position
    RUNWAY_EXIT = 2,  // leaving the landing runway by the first suitable exit ahead
};

// One ground target the route keeps clear of.
struct TaxiTrafficAircraft {
    char callsign[16] = {};
    int tcasSlot = 0;  // 0 = none
    double lat = 0.0;  // 0, 0 = no position (skipped)
    double lon = 0.0;
    float headingDeg = 0.0f;  // true
    float speedKt = 0.0f;
    bool valid = false;   // entry in use
    bool ignore = false;  // skipped by the cost model
};

// What the caller asks for; read only.
struct TaxiContext {
    const Parser* airport = nullptr;
    double lat = 0.0;  // aircraft position
    double lon = 0.0;
    float headingDeg = 0.0f;  // aircraft heading, true
    double targetLat = 0.0;   // hold-short position (HOLD_SHORT) or parking (PARKING)
    double targetLon = 0.0;
    // "HOLD_SHORT", the parking name, or "RUNWAY_EXIT"; in PARKING it names the last point.
    const char* targetLabel = nullptr;
    float targetHeadingDeg = 0.0f;  // parking heading
    bool targetHeadingValid = false;
    const char* runway = nullptr;  // assigned runway designator; null or empty for none
    int mode = HOLD_SHORT;
    bool allowOneWayReverse = false;  // one-way edges may also be used against their direction
    const TaxiTrafficAircraft* traffic = nullptr;
    int trafficCount = 0;
    int ownTcasSlot = 0;  // the own aircraft's slot, 0 (or -1) for none
    const char* ownCallsign = nullptr;
    // RUNWAY_EXIT: by the exits behind the aircraft alone, to which it turns round on the
    // runway and taxis back.
    bool exitBehind = false;
};

// One point of the built route.
struct TaxiPathPoint {
    int node = -1;  // taxi node index, -1 for an added point
    double lat = 0.0;
    double lon = 0.0;
    // Taxiway name; " " for an unnamed added point, "RUNWAY_EXIT" for the exit end point,
    // the parking name (or "parking") for the parking point.
    std::string name;
    bool onRunway = false;       // a runway node of the model
    bool nearHoldShort = false;  // within 18 m of a hold-short point
};

// One runway the route crosses or enters.
struct TaxiRunwayCrossing {
    char runway[8] = {};  // designator of the end found first
    int pointIndex = 0;   // later point of the segment that meets it
    double lat = 0.0;     // where the route meets the centre line
    double lon = 0.0;
};

struct TaxiPathResult {
    bool ok = false;
    std::string error;                          // empty on success
    std::vector<TaxiPathPoint> points;          // in driving order
    std::vector<double> rail;                   // aircraft position, then lat, lon of every point
    int holdShortIndex = -1;                    // first point at a hold-short line (or before the runway)
    int runwayIndex = -1;                       // first point on a runway
    std::vector<TaxiRunwayCrossing> crossings;  // in route order
    std::string routeText;                      // distinct taxiway names joined by ", "
    bool workLimitReached = false;              // gave up: the network asks more work than a route may take
    // An arrival that starts partway along an edge: where the aircraft joins the network,
    // before the first node (also an added point of `points`).
    bool joinsEdge = false;
    double joinLat = 0.0;
    double joinLon = 0.0;
};

// Nodes settled or passed over that one route request may cost (every candidate target of
// a departure together). The largest real networks take up to some 420,000 for a whole
// departure request and 405,000 for one arrival route (LEBL's fallback network, 7,400
// nodes); a node of work costs up to some 75 ns of CPU (an edge of a graph about half
// that), so a request that gives up at a network of the reader's largest size has cost
// some 45 ms at most.
constexpr long long kWorkLimitNodes = 600000;
// The passes one call makes over the whole network besides its graph (its candidates, the
// runway body), in node counts.
constexpr long long kPassesPerCall = 1;
// Building a graph passes over the network kGraphPasses times (the graph, its reverse, its
// regions) and over each edge the network lists once (working out an edge's cost with its
// parking and traffic terms takes about half as long as a node of a search).
constexpr long long kGraphPasses = 3;

// Builds the route; returns result.ok. The result is reset first, so a failure leaves no
// route of an earlier call in it (its points may hold a partial route nobody may use).
bool BuildTaxiPath(const TaxiContext& ctx, TaxiPathResult& result);

// Whether the point lies on one of the airport's paved areas (Parser::pavedAreas).
bool TaxiPavementCovers(const Parser& airport, double lat, double lon);
// The longest stretch in metres of the straight leg over ground no paved area covers, its
// last skipEndM metres left out (a stand may stand on the grass beside the apron); 0 when
// the scenery gives the airport no pavement.
double TaxiPavementGapM(const Parser& airport, double fromLat, double fromLon, double toLat, double toLon,
                        double skipEndM);
// A leg that runs more than this (metres) off the pavement leaves it.
constexpr double kOffPavementM = 5.0;
// Whether the straight leg leaves the pavement (TaxiPavementGapM over kOffPavementM, the
// whole leg looked at), found without walking the rest of it once it has.
bool TaxiLegLeavesPavement(const Parser& airport, double fromLat, double fromLon, double toLat, double toLon);

namespace detail {
struct SharedSearches;
class WorkBudget;
}  // namespace detail

// Searches that consecutive BuildTaxiPath calls of one request may share: routes from one
// position to several targets of the same airport ask the same searches again, and each
// call carries on those the previous ones stopped. The routes are exactly those of
// separate calls. The airport model must stay unchanged while the object is in use. The
// calls share one work limit, kWorkLimitNodes for the whole request, which the request's
// other searches may draw on too (Budget()).
//
// A request may be carried on over several frames (the budget's frame share): each frame
// makes the request's calls again from the first (BeginRun). A call that ran in an earlier
// frame gives its result again at once, and a call met once the frame's share is spent
// waits for the next frame. A call goes in steps: its passes and graph, its start and goal
// candidates, then the distances back from its goals, each run whole once begun (drawn on
// the frame's share, which it may overdraw), the call stopping after any once the share is
// spent; then its starts'
// searches, which stop where the share runs out. The same call made again in a later frame
// carries on from there, nothing of it made or counted twice, so that the request's work
// and routes are those of the calls made alone.
class TaxiSearchReuse {
public:
    explicit TaxiSearchReuse(long long workLimit = kWorkLimitNodes);
    ~TaxiSearchReuse();
    TaxiSearchReuse(const TaxiSearchReuse&) = delete;
    TaxiSearchReuse& operator=(const TaxiSearchReuse&) = delete;
    detail::WorkBudget& Budget() { return *budget_; }
    // The request's calls are made again from the first.
    void BeginRun() { calls_ = 0; }

private:
    friend bool BuildTaxiPath(const TaxiContext& ctx, TaxiPathResult& result, TaxiSearchReuse& reuse);
    // A call that ran to its end: what it was asked (the context's texts and traffic
    // copied) and its result.
    struct Done {
        TaxiContext ctx;
        std::string label, runway, callsign;
        std::vector<TaxiTrafficAircraft> traffic;
        TaxiPathResult result;
        bool ok = false;
    };
    std::unique_ptr<detail::SharedSearches> searches_;
    std::unique_ptr<detail::WorkBudget> budget_;
    std::vector<Done> done_;  // by call, from the first
    std::size_t calls_ = 0;   // calls made in this run
    // The call a frame's share stopped (what it was asked; no result), carried on when the
    // same call is made again next; none once another call has run.
    bool stopped_ = false;
    Done stoppedCall_;
};

bool BuildTaxiPath(const TaxiContext& ctx, TaxiPathResult& result, TaxiSearchReuse& reuse);

// The module's working parts, open to the tests and the benchmarks.
namespace detail {

struct TaxiEdge {
    int to = 0;
    float cost = 0.0f;
};

// The taxi graph of one call: edges by from-node, each node's edges in the order they
// were added (several edges for one pair may exist).
struct TaxiGraph {
    std::vector<int> first;  // node count + 1 entries: node i's edges are [first[i], first[i + 1])
    std::vector<TaxiEdge> edges;
    int nodeCount() const { return static_cast<int>(first.size()) - 1; }
    bool hasEdges(int i) const { return first[i + 1] > first[i]; }
};

struct TaxiNodeCandidate {
    int node = -1;
    float cost = 0.0f;
    bool isExit = false;
    float alongM = 0.0f;
    int runwayNode = -1;
    // An arrival's start reached along the network edge the aircraft stands on (or beside):
    // where it joins that edge, the foot of the perpendicular from the aircraft.
    bool joinsEdge = false;
    double joinLat = 0.0;
    double joinLon = 0.0;
};

struct TaxiRunwayRef {
    bool found = false;
    double lat = 0.0;
    double lon = 0.0;
    float headingDeg = 0.0f;
    float lengthM = 0.0f;  // runway extent for the body tests
    int endIndex = -1;     // the end in the model's runway list
};

// How the best start-goal pair is searched. Both give the same route: PerStart runs one
// search from each start and reads every goal's path from it (the predecessor chain of a
// goal is settled when the goal leaves the queue, as in a search that stops there);
// PerPair runs one search for every start-goal pair.
enum class SearchPlan { PerStart, PerPair };

bool BuildTaxiPath(const TaxiContext& ctx, TaxiPathResult& result, SearchPlan plan);
// The same, carrying on the searches of earlier calls kept in shared (null for none).
bool BuildTaxiPath(const TaxiContext& ctx, TaxiPathResult& result, SearchPlan plan, SharedSearches* shared);
// The same within the given work budget (one of kWorkLimitNodes when null).
bool BuildTaxiPath(const TaxiContext& ctx, TaxiPathResult& result, SearchPlan plan, SharedSearches* shared,
                   WorkBudget* budget);

// The work a route may still cost, in nodes (see kWorkLimitNodes). Searches take it in
// small slices, so that threads sharing it rarely meet; a search stops when no slice is
// left, and the call then gives up.
//
// A request carried on over several frames also has a frame's share (SetFrameShare): once
// that is spent the work stops as when the limit is reached, but only until the next
// frame's share is set; what the request took counts towards its limit once.
class WorkBudget {
public:
    explicit WorkBudget(long long nodes = kWorkLimitNodes) : left_(nodes), limit_(nodes) {}
    // Takes n nodes; false (nothing taken, the budget spent from now on) when fewer are left.
    bool Take(long long n) {
        if (!TakeFrame(n)) return false;
        long long left = left_.load(std::memory_order_relaxed);
        while (left >= n)
            if (left_.compare_exchange_weak(left, left - n, std::memory_order_relaxed)) return true;
        reached_.store(true, std::memory_order_relaxed);
        return false;
    }
    // Takes n nodes of this frame's share (always there without a share, or while held).
    bool TakeFrame(long long n) {
        if (!framed_) return true;
        if (frameHeld_) {
            frameLeft_.fetch_sub(n, std::memory_order_relaxed);
            return true;
        }
        long long left = frameLeft_.load(std::memory_order_relaxed);
        while (left >= n)
            if (frameLeft_.compare_exchange_weak(left, left - n, std::memory_order_relaxed)) return true;
        frameSpent_.store(true, std::memory_order_relaxed);
        return false;
    }
    // The work stops: the limit is reached, or this frame's share is spent.
    bool Reached() const {
        return reached_.load(std::memory_order_relaxed) || frameSpent_.load(std::memory_order_relaxed);
    }
    // The limit itself is reached (the request gives up for good).
    bool LimitReached() const { return reached_.load(std::memory_order_relaxed); }
    // Only this frame's share is spent: the request goes on in the next frame.
    bool FrameSpent() const { return frameSpent_.load(std::memory_order_relaxed) && !LimitReached(); }
    // The next frame's share, in nodes; below zero for none (the work runs on to its limit).
    // Not while the budget is in use.
    void SetFrameShare(long long nodes) {
        framed_ = nodes >= 0;
        frameLeft_.store(nodes, std::memory_order_relaxed);
        frameSpent_.store(false, std::memory_order_relaxed);
    }
    // While held, the work draws on this frame's share but is not stopped by it (a call that
    // runs whole); released, a share overdrawn counts as spent. Not while the budget is in use.
    void HoldFrame(bool held) {
        frameHeld_ = held;
        if (!held && framed_ && frameLeft_.load(std::memory_order_relaxed) < 0)
            frameSpent_.store(true, std::memory_order_relaxed);
    }
    // Nodes taken so far, at most the limit (searches may leave part of their last slice).
    long long Spent() const { return limit_ - left_.load(std::memory_order_relaxed); }

private:
    std::atomic<long long> left_;
    long long limit_;
    std::atomic<bool> reached_{false};
    bool framed_ = false;
    bool frameHeld_ = false;
    std::atomic<long long> frameLeft_{0};
    std::atomic<bool> frameSpent_{false};
};

// A search's share of a budget: slices of kSlice nodes taken as it settles nodes.
class WorkSlice {
public:
    static constexpr int kSlice = 256;
    explicit WorkSlice(WorkBudget* budget = nullptr) : budget_(budget) {}
    // One more node; false when the budget is spent (or was already).
    bool Next() {
        if (budget_ == nullptr) return true;
        if (left_ > 0) {
            --left_;
            return true;
        }
        if (!budget_->Take(kSlice)) return false;
        left_ = kSlice - 1;
        return true;
    }

private:
    WorkBudget* budget_;
    int left_ = 0;
};

float PointToSegmentMeters(double aLat, double aLon, double bLat, double bLon, double pLat, double pLon,
                           float* fraction);
bool IsParkingAreaName(const std::string& name);
std::string ReciprocalRunwayDesignator(const char* designator);
// True when a and b name the same runway end, a leading zero aside: the data names a
// one-digit end either way ("4" or "04", "4L" or "04L"), the reciprocal always with the zero.
bool SameRunwayDesignator(const char* a, const char* b);
// Runway frame of the assigned runway (along, cross in metres).
void RunwayFrame(const TaxiRunwayRef& rw, double lat, double lon, float* along, float* cross);
// Length of runway end i (the distance to its other end), fallback when it has none.
float RunwayExtentM(const Parser& airport, int endIndex, float fallback);
TaxiRunwayRef FindAssignedRunway(const Parser& airport, const char* runway);
// True when the straight leg meets one of the airport's runways (each runway row's two
// ends) that it does not start on: crosses its centre line between its ends, or ends on its
// pavement (within half its width of the centre line; 26 m when the width is unknown).
bool LegMeetsRunway(const Parser& airport, double fromLat, double fromLon, double toLat, double toLon);
// The same, the runway one of whose ends is named `except` (none when empty) left out; a
// point on the pavement up to pastEndM beyond either end (a node on the threshold itself, a
// few centimetres out) lies on the runway too.
bool LegMeetsRunway(const Parser& airport, double fromLat, double fromLon, double toLat, double toLon,
                    const char* except, double pastEndM = 0.0);
// One runway row as LegMeetsRunway tests a leg against it: its end a, its centre line
// towards end b (unit vector in metres east and north), its length and half its width.
struct RunwayBand {
    double lat = 0.0, lon = 0.0, cosLat = 1.0;
    double ux = 0.0, uy = 0.0;
    double length = 0.0, half = 0.0;
    // False (band untouched) for a runway whose ends lie no more than a metre apart.
    static bool Of(const Parser::runway& a, const Parser::runway& b, RunwayBand* band);
    // The leg meets this runway (it does not start on it); pastEndM as LegMeetsRunway's.
    bool Meets(double fromLat, double fromLon, double toLat, double toLon, double pastEndM = 0.0) const;
};
// LegMeetsRunway over every runway, for many legs of one airport: the runways worked out once.
class RunwayLegTest {
public:
    explicit RunwayLegTest(const Parser& airport);
    bool Meets(double fromLat, double fromLon, double toLat, double toLon) const;

private:
    std::vector<RunwayBand> bands_;
};
TaxiGraph BuildTaxiGraph(const Parser& airport, const TaxiContext* ctx);
// The work of building the graph of a network (see kGraphPasses), counted before it is built.
long long GraphWork(const Parser& airport, bool reverse);

class EdgeCoster;

// The graphs of the calls of one request (one aircraft position, several targets), each
// made from one graph built for the aircraft with a target far from every node: Build
// builds that graph, and Retarget turns it into the graph BuildTaxiGraph gives for a
// call's target, in place: the costs of the edges near the last call's target are set back
// and those near the new one worked out (only they depend on the target). The airport
// model must stay unchanged in between.
class TargetEdges {
public:
    TargetEdges();
    ~TargetEdges();
    TargetEdges(const TargetEdges&) = delete;
    TargetEdges& operator=(const TargetEdges&) = delete;
    void Build(const Parser& airport, const TaxiContext& ctx, TaxiGraph& graph);
    // changed: the edges whose cost is now another one, in ascending order; true when any.
    bool Retarget(const TaxiContext& ctx, TaxiGraph& graph, std::vector<int>* changed);

private:
    // An edge's midpoint as its offset from refLat_, refLon_ (degrees): only where to look
    // for the edges near a target, so a float's precision does (the window is wider than
    // the reach of the target's term by far more than its rounding).
    struct Mid {
        float lat, lon;
        int edge;
    };
    TaxiContext far_;
    std::unique_ptr<EdgeCoster> coster_;
    // The band of latitude a midpoint lies in (clamped to the last band).
    std::size_t BandOf(double lat) const {
        const double at = (lat - lowLat_) / bandDeg_;
        const std::size_t last = bandFirst_.size() - 2;
        return at <= 0.0 ? 0 : at >= static_cast<double>(last) ? last : static_cast<std::size_t>(at);
    }
    std::vector<Mid> mids_;  // the edges' midpoints (those that are numbers)
    double refLat_ = 0.0;    // the position the midpoints are offsets from
    double refLon_ = 0.0;
    double lowLat_ = 0.0;         // the southernmost midpoint
    double bandDeg_ = 1.0;        // the bands' height
    std::vector<int> bandFirst_;  // band b's midpoints are byBand_[bandFirst_[b] .. bandFirst_[b + 1])
    std::vector<int> byBand_;     // places in mids_
    std::vector<int> patched_;    // the edges near the last target
    std::vector<float> ownOfPatched_;  // their costs with no target near
};
int NearestTaxiNode(const Parser& airport, double lat, double lon, bool avoidRunway, bool useHeading, float heading);
std::vector<TaxiNodeCandidate> CollectNodeCandidates(const Parser& airport, const TaxiGraph& graph, bool avoidRunway,
                                                     bool useHeading, bool requireEdges, double lat, double lon,
                                                     float heading, int maxCount);
// As CollectNodeCandidates without heading or edges required, over the nodes among only (each
// once): the same candidates where among holds every node the whole network's would keep.
std::vector<TaxiNodeCandidate> CollectNodeCandidatesAmong(const Parser& airport, const TaxiGraph& graph,
                                                           const std::vector<int>& among, bool avoidRunway,
                                                           double lat, double lon, int maxCount);
// The nodes an arrival off the runway may start from, cheapest first: with edges, no runway
// node, within maxMetres of the aircraft; the straight leg to each costs twenty times its
// length, and a node behind the aircraft up to 45 more; at most maxCount. A node is also
// reached along an edge towards it, from a node off every runway or from a runway's node
// (an exit off it), that passes within maxMetres of the aircraft: twenty
// times the way across to the edge, then along it, and up to 45 more when that runs against
// the aircraft's heading (the candidate then joins the edge there). A node or join point
// whose straight leg from the aircraft meets a runway (LegMeetsRunway) is none: the aircraft
// cannot get there without crossing or entering that runway; where an edge's nearest point
// is such, the edge is joined farther along towards j, where the leg first stays clear (an
// aircraft that left the runway beside the line that leads off it joins that line off the
// runway, not on it). Where that leaves none, the nodes within reach whose leg meets a runway
// are the starts (the way in crosses it).
std::vector<TaxiNodeCandidate> CollectStartsNear(const Parser& airport, const TaxiGraph& graph, double lat, double lon,
                                                 float heading, float maxMetres, int maxCount);
// The nodes an arrival whose aircraft stands on its landing runway, at along metres from its
// end, starts from: the exits ahead; past the last of them, those behind; where the runway
// has none, the nodes nearest the aircraft. Empty when the budget ran out.
std::vector<TaxiNodeCandidate> ArrivalStartsOnRunway(const Parser& airport, const TaxiGraph& graph,
                                                     const TaxiRunwayRef& rw, const char* runway, float along,
                                                     double lat, double lon, float heading,
                                                     WorkBudget* budget = nullptr);
std::vector<TaxiNodeCandidate> CollectHoldShortGoals(const Parser& airport, const TaxiGraph& graph,
                                                     const TaxiRunwayRef& rw, int maxCount);
bool FindRunwayEntryNeighbour(const Parser& airport, const TaxiGraph& graph, const TaxiRunwayRef& rw, int node,
                              float lowerAlong, int* entry, float* along, float* distance);
// The runway exits ahead of minAlong (metres from the assigned runway's end): a bounded search
// from each node on that runway there, over the edges that do not run across it
// (EdgeAcrossRunway), cheapest first; where that finds none, the taxi nodes beside the runway
// ahead close to a hold-short line (those alone when besideOnly).
std::vector<TaxiNodeCandidate> CollectRunwayExitCandidates(const Parser& airport, const TaxiGraph& graph,
                                                           const TaxiRunwayRef& rw, const char* runway, float minAlong,
                                                           WorkBudget* budget = nullptr, bool besideOnly = false);
// True when the edge from a to b (each along and across a runway from its end, in metres; its
// length and half its width) runs across that runway: from one side of its centre line to the
// other, between its ends, both ends clear of it by more than half of halfWidthM. A network
// built from the painted lines joins so a taxiway's two ends a runway interrupts: a crossing of
// that runway, never a way off it. An edge from a node on or near the centre line, where a
// lead-off line begins, is none.
bool EdgeAcrossRunway(float alongA, float crossA, float alongB, float crossB, float lengthM, float halfWidthM);
bool IsOnOtherRunway(const Parser& airport, const TaxiRunwayRef& rw, const char* runway, double lat, double lon);
bool ShortestTaxiPath(const TaxiGraph& graph, int start, int goal, std::vector<int>* path, float* cost,
                      WorkBudget* budget = nullptr);

void BuildRailPoints(const TaxiContext& ctx, const std::vector<int>& path, TaxiPathResult& result,
                     const TaxiNodeCandidate& start);
bool ExtendExitBeyondRunway(const Parser& airport, const TaxiGraph& graph, const TaxiRunwayRef& rw,
                            std::vector<int>& path, WorkBudget* budget = nullptr);
void FinalizeTaxiPathResult(const TaxiContext& ctx, TaxiPathResult& result);

}  // namespace detail
}  // namespace TaxiPath
}  // namespace VK
