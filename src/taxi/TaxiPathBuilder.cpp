// The shared taxi path builder's entry points: the checks of the call, the runway-exit
// route, the start and goal candidates of the departure and arrival modes, the chosen path
// made into rail points and the result finished, or the failure's text.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "taxi/TaxiPathInternal.h"

namespace VK {
namespace TaxiPath {
namespace detail {

namespace {

const char* kErrMissingAirport = "missing airport";
const char* kErrNoNodes = "airport has no taxi nodes";
const char* kErrExitNoRunway = "runway-exit path missing assigned runway";
const char* kErrExitOffRunway = "runway-exit path requested off runway";
const char* kErrNoExit = "no forward runway exit candidate";
const char* kErrExitNoNodes = "runway-exit path has no graph nodes";
const char* kErrParkingFar = "parking target too far from taxi graph";
const char* kErrNoHoldShort = "no departure hold-short candidate";
const char* kErrNoStartGoal = "no start or goal node";
const char* kErrNoPath = "no graph path from candidate nodes";
const char* kErrFewPoints = "path has fewer than two rail points";
const char* kErrWorkLimit = "taxi network search work limit reached";
const char* kErrStartFar = "no taxi node near the aircraft leads to the parking";

// How far from the aircraft an arrival's start node may lie (metres): as for the departure's
// local search, a route that would begin farther away begins where no light can lead the
// pilot, and none is given.
constexpr float kArrivalStartReachM = 300.0f;
// An arrival's last node whose straight leg into the stand leaves the pavement costs this
// much more (about 600 m of taxiing); the stand's own few metres are left out of the test.
constexpr float kOffPavementCost = 600.0f;
constexpr double kStandSkipM = 5.0;

bool Fail(TaxiPathResult& result, const char* text) {
    result.ok = false;
    result.error = text;
    return false;
}

// The network asked more work than a route may take: no route, as when no path exists.
bool GiveUp(TaxiPathResult& result) {
    result.workLimitReached = true;
    result.points.clear();
    result.rail.clear();
    return Fail(result, kErrWorkLimit);
}

// True when the join point lies on the path's first leg, between its two nodes (within a
// metre of it): the path's first node is then the far end of the very edge joined, reached
// only to be left back the way the aircraft came.
bool JoinLiesOnFirstLeg(const Parser& airport, const std::vector<int>& path, double joinLat, double joinLon) {
    if (path.size() < 2 || !ValidNode(airport, path[0]) || !ValidNode(airport, path[1])) return false;
    const auto& a = airport.puntiTaxi[static_cast<std::size_t>(path[0])];
    const auto& b = airport.puntiTaxi[static_cast<std::size_t>(path[1])];
    const double cosLat = geo::CosDeg(joinLat);
    const double ax = (a.lon - joinLon) * cosLat * geom::kMetresPerDegree, ay = (a.lat - joinLat) * geom::kMetresPerDegree;
    const double ex = (b.lon - a.lon) * cosLat * geom::kMetresPerDegree, ey = (b.lat - a.lat) * geom::kMetresPerDegree;
    const double len2 = ex * ex + ey * ey;
    if (!(len2 > 1.0)) return false;
    const double t = -(ax * ex + ay * ey) / len2;
    if (!(t > 0.0 && t < 1.0)) return false;
    return std::hypot(ax + t * ex, ay + t * ey) <= 1.0;
}

// The exits ahead of an aircraft at along a: first from max(180, a + 60), then from
// max(120, a + 25); the nodes beside the runway alone when besideOnly.
std::vector<TaxiNodeCandidate> ExitsAhead(const Parser& airport, const TaxiGraph& graph, const TaxiRunwayRef& rw,
                                          const char* runway, float a, WorkBudget* budget, bool besideOnly = false) {
    auto exits =
        CollectRunwayExitCandidates(airport, graph, rw, runway, std::max(180.0f, a + 60.0f), budget, besideOnly);
    if (exits.empty())
        exits =
            CollectRunwayExitCandidates(airport, graph, rw, runway, std::max(120.0f, a + 25.0f), budget, besideOnly);
    return exits;
}

// The exits behind an aircraft at along a that rolled past the last one ahead (a short
// runway, a long float): those that leave the runway short of where it stands (or abeam it,
// short of a + 25, where ExitsAhead no longer looks), the nearest behind it cheapest. The
// aircraft turns round on the runway and taxis back along it to the exit.
std::vector<TaxiNodeCandidate> ExitsBehind(const Parser& airport, const TaxiGraph& graph, const TaxiRunwayRef& rw,
                                           const char* runway, float a, WorkBudget* budget) {
    auto exits = CollectRunwayExitCandidates(airport, graph, rw, runway, -120.0f, budget);
    exits.erase(
        std::remove_if(exits.begin(), exits.end(), [&](const TaxiNodeCandidate& c) { return !(c.alongM < a + 25.0f); }),
        exits.end());
    // Scored by the way back from the aircraft to where the exit leaves, not by the way
    // from the threshold: each metre back along the runway counts three times, so the
    // route leaves by the nearest exit behind rather than taxi far back on the runway to
    // one nearer the stand.
    for (TaxiNodeCandidate& c : exits) c.cost += 3.0f * std::fabs(a - c.alongM) - c.alongM;
    std::stable_sort(exits.begin(), exits.end(),
                     [](const TaxiNodeCandidate& x, const TaxiNodeCandidate& y) { return x.cost < y.cost; });
    return exits;
}

// A network built from the painted lines holds fragments beside a runway that lead nowhere:
// a short stroke across its edge, a hold-short bar painted across it at an intersection,
// a decorative line on its shoulder. Their far node lies beside the runway, where an exit
// candidate may, but the lights along them stop at the runway's edge and nothing goes on.
// An exit candidate leads off the runway when the network beyond it, off the runway's
// pavement, reaches this far past the runway's edge.
constexpr float kExitLeadsOffM = 10.0f;
constexpr int kExitReachNodes = 64;  // a part of the network this large is no fragment

// Whether the network, from exit node `node` on over nodes off the runway's pavement (never
// across the runway), reaches kExitLeadsOffM past its edge (or holds more than kExitReachNodes
// nodes).
bool ExitLeadsOff(const Parser& airport, const TaxiGraph& graph, const geom::EndFrame& frame, float lengthM,
                  float halfWidth, int node) {
    const int n = std::min(static_cast<int>(airport.puntiTaxi.size()), graph.nodeCount());
    if (node < 0 || node >= n) return true;
    const auto onPavement = [&](float along, float cross) {
        return std::fabs(cross) < halfWidth && along >= 0.0f && along <= lengthM;
    };
    std::vector<int> seen{node}, queue{node};
    for (std::size_t q = 0; q < queue.size(); ++q) {
        const int t = queue[q];
        const Parser::linePoint& p = airport.puntiTaxi[static_cast<std::size_t>(t)];
        float along, cross;
        frame.Project(p.lat, p.lon, &along, &cross);
        if (std::fabs(cross) >= halfWidth + kExitLeadsOffM) return true;
        for (int k = graph.first[t]; k < graph.first[t + 1]; ++k) {
            const int w = graph.edges[k].to;
            if (w < 0 || w >= n || std::find(seen.begin(), seen.end(), w) != seen.end()) continue;
            const Parser::linePoint& next = airport.puntiTaxi[static_cast<std::size_t>(w)];
            float a, c;
            frame.Project(next.lat, next.lon, &a, &c);
            if (next.isRunway || onPavement(a, c) || EdgeAcrossRunway(along, cross, a, c, lengthM, halfWidth)) continue;
            if (static_cast<int>(seen.size()) >= kExitReachNodes) return true;
            seen.push_back(w);
            queue.push_back(w);
        }
    }
    return false;
}

// How far from a stand a node of the network may lie and still lead into it (an arrival's
// last node lies within this of its stand).
constexpr float kPartStandReachM = 130.0f;
// A node's distances to this many stands cost about as much as a node a search settles.
constexpr long long kStandsPerWorkNode = 16;

// The parts of a network built from the painted lines that an exit may lead into. A painted
// line off the runway need not be a taxiway: a circle painted round a point of the runway
// (a turning circle) runs out past its edges and joins nothing else, and an aircraft that
// leaves by it stands where no route leads to any stand. The part the exit's node is on
// (joined over any edge of the graph) serves when it is the network's largest or reaches
// within kPartStandReachM of a stand. The parts are one pass over the graph, taken from the
// budget as one over its nodes; a part judged by its stands takes its nodes' distances to
// them from the budget as well (true, untold, once the budget has run out).
class ExitParts {
public:
    ExitParts(const Parser& airport, const TaxiGraph& graph, WorkBudget* budget) : airport_(airport), budget_(budget) {
        const int n = std::max(0, std::min(static_cast<int>(airport.puntiTaxi.size()), graph.nodeCount()));
        if (budget_ != nullptr && !budget_->Take(n)) return;
        part_.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) part_[i] = i;
        for (int u = 0; u < n; ++u)
            for (int k = graph.first[u]; k < graph.first[u + 1]; ++k) {
                const int v = graph.edges[k].to;
                if (v >= 0 && v < n) part_[Root(u)] = Root(v);
            }
        // Each node's part, and the nodes of each part chained from its root.
        std::vector<int> size(part_.size(), 0);
        next_.assign(part_.size(), -1);
        for (int i = n - 1; i >= 0; --i) {
            const int r = Root(i);
            part_[i] = r;
            ++size[r];
            if (i != r) {
                next_[i] = next_[r];
                next_[r] = i;
            }
        }
        for (int i = 0; i < n; ++i)
            if (largest_ < 0 || size[i] > size[largest_]) largest_ = i;
    }

    // Whether the part node `node` is on serves; true as well when the budget ran out first.
    bool Serves(int node) {
        if (node < 0 || node >= static_cast<int>(part_.size())) return true;
        const int part = part_[node];
        if (part == largest_) return true;
        for (const auto& [known, serves] : judged_)
            if (known == part) return serves;
        const long long perNode = 1 + static_cast<long long>(airport_.parkings.size()) / kStandsPerWorkNode;
        bool serves = false;
        for (int i = part; i >= 0 && !serves; i = next_[i]) {
            if (budget_ != nullptr && !budget_->Take(perNode)) return true;
            const Parser::linePoint& p = airport_.puntiTaxi[static_cast<std::size_t>(i)];
            for (const Parser::parking& s : airport_.parkings)
                if (geo::FlatMetresF(p.lat, p.lon, s.lat, s.lon) <= kPartStandReachM) {
                    serves = true;
                    break;
                }
        }
        judged_.emplace_back(part, serves);
        return serves;
    }

    // How many stands lie within kPartStandReachM of some node of the part node `node` is on;
    // -1, untold, once the budget has run out.
    int StandsReached(int node) {
        if (node < 0 || node >= static_cast<int>(part_.size())) return -1;
        const int part = part_[node];
        for (const auto& [known, stands] : counted_)
            if (known == part) return stands;
        const long long perNode = 1 + static_cast<long long>(airport_.parkings.size()) / kStandsPerWorkNode;
        std::vector<char> reached(airport_.parkings.size(), 0);
        int stands = 0;
        for (int i = part; i >= 0; i = next_[i]) {
            if (budget_ != nullptr && !budget_->Take(perNode)) return -1;
            const Parser::linePoint& p = airport_.puntiTaxi[static_cast<std::size_t>(i)];
            for (std::size_t k = 0; k < airport_.parkings.size(); ++k) {
                const Parser::parking& s = airport_.parkings[k];
                if (!reached[k] && geo::FlatMetresF(p.lat, p.lon, s.lat, s.lon) <= kPartStandReachM) {
                    reached[k] = 1;
                    ++stands;
                }
            }
        }
        counted_.emplace_back(part, stands);
        return stands;
    }

private:
    int Root(int i) {
        while (part_[i] != i) i = part_[i] = part_[part_[i]];
        return i;
    }

    const Parser& airport_;
    WorkBudget* budget_;
    std::vector<int> part_;  // while they are made, the parent of each node; then its part's root
    std::vector<int> next_;  // the next node of the same part, -1 after its last
    int largest_ = -1;
    std::vector<std::pair<int, bool>> judged_;  // parts already judged, and whether they serve
    std::vector<std::pair<int, int>> counted_;  // parts whose stands are counted, and how many
};

// On a network built from the painted lines, the exit candidates that lead off the runway
// into a part of the network that serves (see ExitParts), with those that lead nowhere left
// out. False when none does: the list as it was when none leads off at all, else those that
// lead off (the best there is, should no other exit serve; ledOff, when given, is then set).
// On any other network the list is left whole, true when it holds any.
bool KeepExitsLeadingOff(const Parser& airport, const TaxiGraph& graph, const TaxiRunwayRef& rw,
                         std::vector<TaxiNodeCandidate>& exits, WorkBudget* budget, bool* ledOff = nullptr) {
    if (ledOff) *ledOff = false;
    if (exits.empty()) return false;
    if (!airport.taxiEdges.empty() || rw.endIndex < 0 || rw.endIndex >= static_cast<int>(airport.runways.size()))
        return true;
    const float halfWidth = airport.runways[static_cast<std::size_t>(rw.endIndex)].width / 2.0f;
    if (!(halfWidth > 0.0f)) return true;
    for (const Parser::linePoint& p : airport.puntiTaxi)
        if (p.isRunway) return true;
    const geom::EndFrame frame = FrameOf(rw);
    std::vector<TaxiNodeCandidate> leading, serving;
    for (const TaxiNodeCandidate& c : exits)
        if (ExitLeadsOff(airport, graph, frame, rw.lengthM, halfWidth, c.node)) leading.push_back(c);
    if (leading.empty()) return false;
    if (ledOff) *ledOff = true;
    ExitParts parts(airport, graph, budget);
    for (const TaxiNodeCandidate& c : leading)
        if (parts.Serves(c.node)) serving.push_back(c);
    // Of those, the ones into the part that reaches the most stands: lines beside a stand or
    // two that the painter never joined to the taxiways (a hangar's apron across the runway
    // from the terminal) serve too, but an aircraft led off onto them reaches no other stand,
    // and no light leads it to the stand ground gives it elsewhere.
    if (serving.size() > 1) {
        std::vector<int> stands;
        int most = 0;
        for (const TaxiNodeCandidate& c : serving) {
            stands.push_back(parts.StandsReached(c.node));
            most = std::max(most, stands.back());
        }
        if (std::find(stands.begin(), stands.end(), -1) == stands.end()) {
            std::vector<TaxiNodeCandidate> reachingMost;
            for (std::size_t k = 0; k < serving.size(); ++k)
                if (stands[k] == most) reachingMost.push_back(serving[k]);
            serving = std::move(reachingMost);
        }
    }
    const bool serves = !serving.empty();
    exits = std::move(serves ? serving : leading);
    return serves;
}

// Whether a leg of an exit's way runs across the runway landed on (EdgeAcrossRunway): from
// one side of it to the other, as a taxiway's line ends on either edge joined across it.
bool ExitPathCrossesRunway(const Parser& airport, const geom::EndFrame& frame, float lengthM, float halfWidth,
                           const std::vector<int>& path) {
    for (std::size_t k = 0; k + 1 < path.size(); ++k) {
        if (!ValidNode(airport, path[k]) || !ValidNode(airport, path[k + 1])) continue;
        const Parser::linePoint& a = airport.puntiTaxi[static_cast<std::size_t>(path[k])];
        const Parser::linePoint& b = airport.puntiTaxi[static_cast<std::size_t>(path[k + 1])];
        float aa, ac, ba, bc;
        frame.Project(a.lat, a.lon, &aa, &ac);
        frame.Project(b.lat, b.lon, &ba, &bc);
        if (EdgeAcrossRunway(aa, ac, ba, bc, lengthM, halfWidth)) return true;
    }
    return false;
}

bool Finish(const TaxiContext& ctx, TaxiPathResult& result) {
    FinalizeTaxiPathResult(ctx, result);
    result.ok = result.rail.size() > 3;
    if (!result.ok) return Fail(result, kErrFewPoints);
    result.error.clear();
    return true;
}

bool BuildRunwayExitRoute(const TaxiContext& ctx, const TaxiGraph& graph, const TaxiRunwayRef& rw,
                          const std::vector<TaxiNodeCandidate>& exits, TaxiPathResult& result, WorkBudget* budget) {
    const Parser& airport = *ctx.airport;
    const int n = graph.nodeCount();
    std::vector<int> chosen, fallback, path;
    const TaxiNodeCandidate* chosenExit = nullptr;
    const TaxiNodeCandidate* fallbackExit = nullptr;
    const float width = rw.endIndex >= 0 && rw.endIndex < static_cast<int>(airport.runways.size())
                            ? airport.runways[static_cast<std::size_t>(rw.endIndex)].width
                            : 0.0f;
    const geom::EndFrame frame = FrameOf(rw);
    for (const TaxiNodeCandidate& c : exits) {
        if (c.node < 0 || c.node >= n) continue;
        if (c.runwayNode >= 0 && c.runwayNode < n) {
            if (!ShortestTaxiPath(graph, c.runwayNode, c.node, &path, nullptr, budget)) continue;
            // The exit search takes no edge across the runway, but the cheapest way over the
            // whole network may: to one edge and from there over the runway to the other
            // side. Such an exit leads back over the runway being left; the next one serves.
            if (width > 0.0f && ExitPathCrossesRunway(airport, frame, rw.lengthM, width / 2.0f, path)) continue;
        } else {
            path.assign(1, c.node);
        }
        if (path.empty()) continue;
        if (fallbackExit == nullptr) {
            fallback = path;
            fallbackExit = &c;
        }
        std::vector<int> extended = path;
        if (ExtendExitBeyondRunway(airport, graph, rw, extended, budget)) {
            chosen = std::move(extended);
            chosenExit = &c;
            break;
        }
    }
    if (budget->Reached()) return GiveUp(result);
    if (chosenExit == nullptr) {
        if (fallbackExit == nullptr) return Fail(result, kErrExitNoNodes);
        chosen = std::move(fallback);
        chosenExit = fallbackExit;
    }
    BuildRailPoints(ctx, chosen, result, *chosenExit);
    return Finish(ctx, result);
}

}  // namespace

std::vector<TaxiNodeCandidate> ArrivalStartsOnRunway(const Parser& airport, const TaxiGraph& graph,
                                                     const TaxiRunwayRef& rw, const char* runway, float along,
                                                     double lat, double lon, float heading, WorkBudget* budget) {
    auto starts = ExitsAhead(airport, graph, rw, runway, along, budget);
    const auto spent = [budget]() { return budget != nullptr && budget->Reached(); };
    // Past the last exit the way off the runway lies behind the aircraft.
    if (starts.empty() && !spent()) starts = ExitsBehind(airport, graph, rw, runway, along, budget);
    if (spent()) return {};
    if (starts.empty()) starts = CollectNodeCandidates(airport, graph, false, true, true, lat, lon, heading, 48);
    return starts;
}

bool BuildTaxiPath(const TaxiContext& ctx, TaxiPathResult& result, SearchPlan plan, SharedSearches* shared,
                   WorkBudget* given) {
    result = TaxiPathResult();
    if (ctx.airport == nullptr) return Fail(result, kErrMissingAirport);
    const Parser& airport = *ctx.airport;
    if (airport.puntiTaxi.empty()) return Fail(result, kErrNoNodes);
    // The passes over the whole network count before any of them is made: the call's own
    // (kPassesPerCall times its node count) and, when a graph is built for the call, the
    // graph's (GraphWork; a graph kept from an earlier call of the request costs nothing).
    WorkBudget own;
    WorkBudget* budget = given ? given : &own;
    long long passes = kPassesPerCall * static_cast<long long>(airport.puntiTaxi.size());
    if (!shared) passes += GraphWork(airport, ctx.allowOneWayReverse);
    // A call carried on over frames paid for its passes when it began.
    if (!(shared && shared->resuming) && !budget->Take(passes)) return GiveUp(result);

    TaxiGraph ownGraph;
    if (!shared) ownGraph = BuildTaxiGraph(airport, &ctx);
    const TaxiGraph* kept = shared ? shared->Graph(airport, ctx, budget) : nullptr;
    if (shared && kept == nullptr) return GiveUp(result);
    const TaxiGraph& graph = shared ? *kept : ownGraph;
    // A call over frames ends its first step (its passes and graph) here once the frame's
    // share is spent; its start and goal candidates are the next, whose passes a later
    // frame's share pays for (the request's limit took them as the call began).
    const bool keptSets = shared && shared->resuming && shared->haveCallSets;
    if (shared && shared->stepped && !keptSets) {
        budget->HoldFrame(false);
        if (budget->Reached()) return GiveUp(result);
        budget->HoldFrame(true);
        if (shared->resuming) budget->TakeFrame(passes);
    }
    const TaxiRunwayRef rw = FindAssignedRunway(airport, ctx.runway);
    float a = 0.0f, c = 0.0f;
    if (rw.found) {
        RunwayFrame(rw, ctx.lat, ctx.lon, &a, &c);
        c = std::fabs(c);
    }
    const bool alongRunway = rw.found && a >= -120.0f && a <= rw.lengthM + 350.0f;

    if (ctx.mode == RUNWAY_EXIT) {
        if (!rw.found) return Fail(result, kErrExitNoRunway);
        if (!alongRunway || !(c <= 70.0f)) return Fail(result, kErrExitOffRunway);
        if (ctx.exitBehind) {
            const auto behind = ExitsBehind(airport, graph, rw, ctx.runway, a, budget);
            if (budget->Reached()) return GiveUp(result);
            if (behind.empty()) return Fail(result, kErrNoExit);
            return BuildRunwayExitRoute(ctx, graph, rw, behind, result, budget);
        }
        // Past the last exit ahead that leads off the runway, the way off lies behind.
        auto exits = ExitsAhead(airport, graph, rw, ctx.runway, a, budget);
        bool ledOff = false;
        bool serves = KeepExitsLeadingOff(airport, graph, rw, exits, budget, &ledOff);
        // Where the lines off the runway ahead lead only into pieces of the network that serve
        // no stand (a painted circle), the taxiways beside it ahead may still.
        if (!serves && ledOff && exits.front().runwayNode >= 0 && !budget->Reached()) {
            auto beside = ExitsAhead(airport, graph, rw, ctx.runway, a, budget, true);
            serves = KeepExitsLeadingOff(airport, graph, rw, beside, budget);
            if (serves) exits = std::move(beside);
        }
        if (!serves && !budget->Reached()) {
            // Behind serves; or, where nothing ahead even leads off the runway, behind leads off.
            auto behind = ExitsBehind(airport, graph, rw, ctx.runway, a, budget);
            bool behindLedOff = false;
            const bool behindServes = KeepExitsLeadingOff(airport, graph, rw, behind, budget, &behindLedOff);
            if (behindServes || (behindLedOff && !ledOff) || exits.empty()) exits = std::move(behind);
        }
        if (budget->Reached()) return GiveUp(result);
        if (exits.empty()) return Fail(result, kErrNoExit);
        return BuildRunwayExitRoute(ctx, graph, rw, exits, result, budget);
    }

    // An arrival starts on the landing runway (from its exits ahead) while the aircraft is
    // on its pavement: within half its width of the centre line where the width is known.
    // One that stands beside a narrow runway, off it, starts where it stands.
    float onRunwayM = 42.0f;
    if (rw.found && rw.endIndex >= 0 && rw.endIndex < static_cast<int>(airport.runways.size())) {
        const float width = airport.runways[static_cast<std::size_t>(rw.endIndex)].width;
        if (width > 0.0f) onRunwayM = std::min(onRunwayM, width / 2.0f);
    }
    const bool startsOnRunway = ctx.mode == PARKING && alongRunway && c <= onRunwayM;
    // An arrival off the runway starts where the aircraft stands on the network: at a node
    // near it, ahead of it where one serves. From every node, the pairs' scores alone may
    // pick a start hundreds of metres away whose straight leg from the aircraft costs less
    // than the taxiway it is on, and a route that begins there is none the pilot can follow.
    const bool arrivalOffRunway = ctx.mode == PARKING && !startsOnRunway;
    std::vector<TaxiNodeCandidate> starts, goals;
    // The call a frame stopped, made again, takes the starts and goals it found.
    if (keptSets) {
        starts = shared->callStarts;
        goals = shared->callGoals;
    } else {
        if (startsOnRunway) {
            starts = ArrivalStartsOnRunway(airport, graph, rw, ctx.runway, a, ctx.lat, ctx.lon, ctx.headingDeg, budget);
            if (budget->Reached()) return GiveUp(result);
        } else if (arrivalOffRunway) {
            starts = CollectStartsNear(airport, graph, ctx.lat, ctx.lon, ctx.headingDeg, kArrivalStartReachM, 48);
            // Their pass over every edge of the graph draws on the frame's share as well.
            if (shared && shared->stepped) budget->TakeFrame(static_cast<long long>(graph.edges.size()));
            if (starts.empty()) return Fail(result, kErrStartFar);
        } else if (shared) {
            starts = shared->Starts(ctx);
        } else {
            starts = CollectNodeCandidates(airport, graph, ctx.mode == HOLD_SHORT, true, true, ctx.lat, ctx.lon,
                                           ctx.headingDeg, 48);
            if (ctx.mode == HOLD_SHORT) PreferPavedStarts(airport, ctx.lat, ctx.lon, starts);
        }

        bool runwayTarget = false;
        if (ctx.mode == HOLD_SHORT && rw.found) {
            const bool noLabel = Empty(ctx.targetLabel);
            runwayTarget =
                (noLabel && geo::FlatMetresF(ctx.targetLat, ctx.targetLon, rw.lat, rw.lon) <= 120.0f) ||
                (!noLabel && (std::strcmp(ctx.targetLabel, ctx.runway) == 0 ||
                              SameRunwayDesignator(ReciprocalRunwayDesignator(ctx.targetLabel).c_str(), ctx.runway)));
        }
        if (runwayTarget)
            goals = CollectHoldShortGoals(airport, graph, rw, 24);
        else
            goals = CollectNodeCandidates(airport, graph, ctx.mode == PARKING, false, false, ctx.targetLat, ctx.targetLon,
                                          0.0f, ctx.mode == PARKING ? 128 : 24);

        if (ctx.mode == PARKING) {
            const auto& nodes = airport.puntiTaxi;
            goals.erase(std::remove_if(goals.begin(), goals.end(),
                                       [&](const TaxiNodeCandidate& g) {
                                           return !(geo::FlatMetresF(nodes[g.node].lat, nodes[g.node].lon, ctx.targetLat,
                                                                     ctx.targetLon) <= 130.0f);
                                       }),
                        goals.end());
            if (ctx.targetHeadingValid) {
                // The stand is entered along its axis from either end: behind it along its heading,
                // or from in front (a ramp start set facing its taxiway). A node off that axis,
                // abeam the stand, costs the more the farther off it lies.
                for (TaxiNodeCandidate& g : goals) {
                    const auto& node = nodes[g.node];
                    const float d = geo::FlatMetresF(node.lat, node.lon, ctx.targetLat, ctx.targetLon);
                    if (!(d > 1.0f)) continue;
                    const float dev = std::fabs(geom::Normalise(
                        geo::FlatBearingF(node.lat, node.lon, ctx.targetLat, ctx.targetLon) - ctx.targetHeadingDeg));
                    const float offAxis = std::min(dev, 180.0f - dev);
                    g.cost += 2.0f * offAxis;
                    if (offAxis > 75.0f && d > 8.0f) g.cost += 300.0f;
                }
            }
            // Where the scenery gives the pavement and the stand stands on it, a node whose
            // straight leg into the stand crosses grass or a road is left for one whose leg stays
            // on the pavement.
            if (!airport.pavedAreas.empty() && TaxiPavementCovers(airport, ctx.targetLat, ctx.targetLon)) {
                for (TaxiNodeCandidate& g : goals) {
                    const auto& node = nodes[g.node];
                    if (TaxiPavementGapM(airport, node.lat, node.lon, ctx.targetLat, ctx.targetLon, kStandSkipM) >
                        kOffPavementM)
                        g.cost += kOffPavementCost;
                }
            }
            std::stable_sort(goals.begin(), goals.end(),
                             [](const TaxiNodeCandidate& x, const TaxiNodeCandidate& y) { return x.cost < y.cost; });
        }

        if (starts.empty()) {
            const int node = NearestTaxiNode(airport, ctx.lat, ctx.lon, ctx.mode == HOLD_SHORT, true, ctx.headingDeg);
            if (node >= 0) starts.push_back({node, 0.0f, false, 0.0f, -1});
        }
        if (goals.empty()) {
            if (ctx.mode == PARKING) return Fail(result, kErrParkingFar);
            if (runwayTarget) return Fail(result, kErrNoHoldShort);
            const int node = NearestTaxiNode(airport, ctx.targetLat, ctx.targetLon, false, false, 0.0f);
            if (node >= 0) goals.push_back({node, 0.0f, false, 0.0f, -1});
        }
    }
    if (shared && shared->stepped && !keptSets) {
        shared->callStarts = starts;
        shared->callGoals = goals;
        shared->haveCallSets = true;
    }
    if (starts.empty() || goals.empty()) return Fail(result, kErrNoStartGoal);

    // A call over frames ends its step of candidates here once the frame's share is spent;
    // the distances back from the goals are the next, run whole.
    if (shared && shared->stepped) {
        budget->HoldFrame(false);
        if (budget->Reached()) return GiveUp(result);
        budget->HoldFrame(true);
    }
    Choice choice =
        ChooseTaxiPath(ctx, graph, rw, starts, goals, plan == SearchPlan::PerStart ? shared : nullptr, plan, budget);
    if (budget->Reached()) return GiveUp(result);
    // An arrival whose best start is reached over the grass from the pavement is chosen again
    // with every such start left last: it begins where the aircraft reaches the network over
    // the pavement wherever a route from there leads to the stand. The starts are looked at
    // for the pavement only then, not on every call.
    if (arrivalOffRunway && choice.have && ArrivalStartLeavesPavement(airport, ctx.lat, ctx.lon, starts[choice.start]) &&
        RefuseUnpavedArrivalStarts(airport, ctx.lat, ctx.lon, starts)) {
        choice = ChooseTaxiPath(ctx, graph, rw, starts, goals, plan == SearchPlan::PerStart ? shared : nullptr, plan,
                                budget);
        if (budget->Reached()) return GiveUp(result);
    }
    if (!choice.have) return Fail(result, arrivalOffRunway ? kErrStartFar : kErrNoPath);

    const TaxiNodeCandidate& start = starts[choice.start];
    if (start.isExit && start.runwayNode >= 0 && start.runwayNode < graph.nodeCount() &&
        start.runwayNode != choice.path.front()) {
        std::vector<int> lead;
        if (ShortestTaxiPath(graph, start.runwayNode, choice.path.front(), &lead, nullptr, budget) &&
            lead.size() >= 2 && lead.back() == choice.path.front()) {
            lead.pop_back();
            lead.insert(lead.end(), choice.path.begin(), choice.path.end());
            choice.path = std::move(lead);
        }
        if (budget->Reached()) return GiveUp(result);
    }

    // An arrival's path that turns back at a sharp junction where another way leads on takes
    // that way instead (the way off the runway included).
    UnfoldHairpins(ctx, graph, rw, start.isExit, &choice.path);

    // An arrival that joins the edge it stands on and whose path leaves the far node back
    // along that same edge would taxi on to that node and turn back over the way it came
    // (the turn rule sees no bend at a path's first node): it turns round where it joins
    // instead, and taxis the edge the other way.
    if (arrivalOffRunway && start.joinsEdge && choice.path.size() >= 2 &&
        JoinLiesOnFirstLeg(airport, choice.path, start.joinLat, start.joinLon))
        choice.path.erase(choice.path.begin());

    BuildRailPoints(ctx, choice.path, result, start);
    if (ctx.mode == PARKING && result.rail.size() >= 2) {
        const double lastLat = result.rail[result.rail.size() - 2];
        const double lastLon = result.rail[result.rail.size() - 1];
        if (!(geo::FlatMetresF(lastLat, lastLon, ctx.targetLat, ctx.targetLon) <= 130.0f))
            return Fail(result, kErrParkingFar);
    }
    return Finish(ctx, result);
}

bool BuildTaxiPath(const TaxiContext& ctx, TaxiPathResult& result, SearchPlan plan, SharedSearches* shared) {
    return BuildTaxiPath(ctx, result, plan, shared, nullptr);
}

bool BuildTaxiPath(const TaxiContext& ctx, TaxiPathResult& result, SearchPlan plan) {
    return BuildTaxiPath(ctx, result, plan, nullptr, nullptr);
}

}  // namespace detail

TaxiSearchReuse::TaxiSearchReuse(long long workLimit)
    : searches_(new detail::SharedSearches), budget_(new detail::WorkBudget(workLimit)) {}
TaxiSearchReuse::~TaxiSearchReuse() = default;

bool BuildTaxiPath(const TaxiContext& ctx, TaxiPathResult& result) {
    return detail::BuildTaxiPath(ctx, result, detail::SearchPlan::PerStart, nullptr);
}

namespace {

bool SameText(const char* a, const std::string& b) { return a == nullptr ? b.empty() : b == a; }
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The call asks what the earlier one asked.
bool SameCall(const TaxiContext& a, const TaxiContext& b, const std::string& label, const std::string& runway,
              const std::string& callsign, const std::vector<TaxiTrafficAircraft>& traffic) {
    if (a.airport != b.airport || !SameBits(a.lat, b.lat) || !SameBits(a.lon, b.lon) ||
        !SameBits(a.headingDeg, b.headingDeg) || !SameBits(a.targetLat, b.targetLat) ||
        !SameBits(a.targetLon, b.targetLon) || !SameBits(a.targetHeadingDeg, b.targetHeadingDeg) ||
        a.targetHeadingValid != b.targetHeadingValid || a.mode != b.mode ||
        a.allowOneWayReverse != b.allowOneWayReverse || a.ownTcasSlot != b.ownTcasSlot || a.exitBehind != b.exitBehind)
        return false;
    if (!SameText(b.targetLabel, label) || !SameText(b.runway, runway) || !SameText(b.ownCallsign, callsign))
        return false;
    const std::size_t count = b.traffic == nullptr || b.trafficCount <= 0 ? 0 : static_cast<std::size_t>(b.trafficCount);
    if (count != traffic.size()) return false;
    for (std::size_t k = 0; k < count; ++k) {
        const TaxiTrafficAircraft& x = traffic[k];
        const TaxiTrafficAircraft& y = b.traffic[k];
        if (std::memcmp(x.callsign, y.callsign, sizeof x.callsign) != 0 || x.tcasSlot != y.tcasSlot ||
            !SameBits(x.lat, y.lat) || !SameBits(x.lon, y.lon) || !SameBits(x.headingDeg, y.headingDeg) ||
            !SameBits(x.speedKt, y.speedKt) || x.valid != y.valid || x.ignore != y.ignore)
            return false;
    }
    return true;
}

}  // namespace

bool BuildTaxiPath(const TaxiContext& ctx, TaxiPathResult& result, TaxiSearchReuse& reuse) {
    const std::size_t call = reuse.calls_++;
    if (call < reuse.done_.size()) {
        const TaxiSearchReuse::Done& d = reuse.done_[call];
        if (SameCall(d.ctx, ctx, d.label, d.runway, d.callsign, d.traffic)) {
            result = d.result;
            return d.ok;
        }
        reuse.done_.resize(call);
    }
    detail::WorkBudget& budget = *reuse.budget_;
    // The frame's share is spent: the call waits for the next frame.
    const auto waits = [&]() {
        result = TaxiPathResult();
        result.workLimitReached = true;
        result.error = "taxi network search work limit reached";
        return false;
    };
    if (budget.FrameSpent()) return waits();
    const auto asked = [&]() {
        TaxiSearchReuse::Done d;
        d.ctx = ctx;
        d.label = ctx.targetLabel ? ctx.targetLabel : "";
        d.runway = ctx.runway ? ctx.runway : "";
        d.callsign = ctx.ownCallsign ? ctx.ownCallsign : "";
        if (ctx.traffic != nullptr && ctx.trafficCount > 0)
            d.traffic.assign(ctx.traffic, ctx.traffic + ctx.trafficCount);
        return d;
    };
    // The call a frame stopped, made again with what it was asked, carries on; any other
    // call leaves nothing of it to carry on.
    detail::SharedSearches& shared = *reuse.searches_;
    const TaxiSearchReuse::Done& stopped = reuse.stoppedCall_;
    shared.resuming = reuse.stopped_ && reuse.done_.size() == call &&
                      SameCall(stopped.ctx, ctx, stopped.label, stopped.runway, stopped.callsign, stopped.traffic);
    reuse.stopped_ = false;
    if (!shared.resuming) shared.haveToGoals = shared.haveCallSets = false;
    shared.stepped = true;
    budget.HoldFrame(true);
    const bool ok = detail::BuildTaxiPath(ctx, result, detail::SearchPlan::PerStart, &shared, &budget);
    budget.HoldFrame(false);
    shared.stepped = shared.resuming = false;
    // Given up, but not on the request's limit: the frame's share stopped it.
    if (!ok && result.workLimitReached && !budget.LimitReached()) {
        reuse.stopped_ = true;
        reuse.stoppedCall_ = asked();
        return waits();
    }
    if (reuse.done_.size() == call) {
        TaxiSearchReuse::Done d = asked();
        d.result = result;
        d.ok = ok;
        reuse.done_.push_back(std::move(d));
    }
    return ok;
}

}  // namespace TaxiPath
}  // namespace VK
