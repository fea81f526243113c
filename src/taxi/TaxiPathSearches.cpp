// The shared taxi path builder's searches besides the per-start search itself (in
// TaxiPathInternal.h): the graph reversed, for the distances back from the goals; the
// searches kept between calls, with the graph, start candidates and edge shapes they ran
// on; and the single-pair shortest path.
#include <cstring>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "taxi/TaxiPathInternal.h"

namespace VK {
namespace TaxiPath {
namespace detail {

ReversedGraph ReverseOf(const TaxiGraph& graph, std::vector<int>* at) {
    const int n = graph.nodeCount();
    ReversedGraph r;
    r.first.assign(static_cast<std::size_t>(n) + 1, 0);
    for (const TaxiEdge& e : graph.edges) ++r.first[static_cast<std::size_t>(e.to) + 1];
    for (int i = 0; i < n; ++i) r.first[i + 1] += r.first[i];
    r.into.resize(graph.edges.size());
    std::vector<int> fill(r.first.begin(), r.first.end() - 1);
    if (at) at->resize(graph.edges.size());
    for (int u = 0; u < n; ++u)
        for (int k = graph.first[u]; k < graph.first[u + 1]; ++k) {
            const int place = fill[graph.edges[k].to]++;
            r.into[static_cast<std::size_t>(place)] = {u, graph.edges[k].cost};
            if (at) (*at)[static_cast<std::size_t>(k)] = place;
        }
    return r;
}

// The graph of this call: the kept one when the call's graph is the same.
const TaxiGraph* SharedSearches::Graph(const Parser& model, const TaxiContext& ctx, WorkBudget* budget) {
    // The call a frame stopped, made again: its graph is the one it built.
    if (resuming && airport == &model) return &graph;
    const bool traffic = ctx.trafficCount > 0 && ctx.traffic != nullptr;
    // The way in's graph weighs runway crossings, with or without parkings.
    const bool fixed = ((model.parkings.empty() && ctx.mode != PARKING) || ctx.mode == RUNWAY_EXIT) && !traffic;
    if (fixed && fixedGraph && airport == &model && reverse == ctx.allowOneWayReverse) return &graph;
    // A graph about to be built: its work is taken first.
    const auto afford = [&]() {
        if (budget == nullptr || budget->Take(GraphWork(model, ctx.allowOneWayReverse))) return true;
        airport = nullptr;
        graphFromBase = fixedGraph = false;
        Forget();
        return false;
    };
    if (!fixed && !traffic) {
        // Only the parking term depends on the call (on its target): the request's graph is
        // built once, and each call's made from it in place. Its edges stay the same, so
        // what depends on them alone (the regions, the start candidates, the edges' shapes)
        // stays too; new costs change the reversed graph's and begin the searches again.
        const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
        if (!graphFromBase || airport != &model || baseAirport != &model || baseMode != ctx.mode ||
            baseReverse != ctx.allowOneWayReverse || !same(baseLat, ctx.lat) || !same(baseLon, ctx.lon)) {
            if (!afford()) return nullptr;
            base.Build(model, ctx, graph);
            baseAirport = &model;
            baseMode = ctx.mode;
            baseReverse = ctx.allowOneWayReverse;
            baseLat = ctx.lat;
            baseLon = ctx.lon;
            graphFromBase = true;
            Forget();
        }
        if (base.Retarget(ctx, graph, &changedEdges)) {
            if (haveReversed)
                for (int k : changedEdges)
                    reversed.into[static_cast<std::size_t>(reversedAt[static_cast<std::size_t>(k)])].cost =
                        graph.edges[static_cast<std::size_t>(k)].cost;
            RestartSearches();
        }
    } else {
        if (!afford()) return nullptr;
        TaxiGraph built = BuildTaxiGraph(model, &ctx);
        const auto sameEdges = [&]() {
            if (graph.edges.size() != built.edges.size()) return false;
            for (std::size_t k = 0; k < built.edges.size(); ++k)
                if (graph.edges[k].to != built.edges[k].to ||
                    std::memcmp(&graph.edges[k].cost, &built.edges[k].cost, sizeof(float)) != 0)
                    return false;
            return true;
        };
        if (airport != &model || graph.first != built.first || !sameEdges()) {
            graph = std::move(built);
            Forget();
        }
        graphFromBase = false;
    }
    airport = &model;
    fixedGraph = fixed;
    reverse = ctx.allowOneWayReverse;
    return &graph;
}

void SharedSearches::Forget() {
    haveReversed = haveRegions = haveStarts = false;
    shapes.reset();
    RestartSearches();
}

void SharedSearches::RestartSearches() {
    for (auto& kept : byStart) kept.second.begun = false;
    haveToGoals = false;
}

// The start candidates around the aircraft on the kept graph (the last call's when the
// position, heading and runway flag are the same).
const std::vector<TaxiNodeCandidate>& SharedSearches::Starts(const TaxiContext& ctx) {
    const bool avoid = ctx.mode == HOLD_SHORT;
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (!haveStarts || startsAvoid != avoid || !same(startsLat, ctx.lat) || !same(startsLon, ctx.lon) ||
        std::memcmp(&startsHeading, &ctx.headingDeg, sizeof(float)) != 0) {
        starts = CollectNodeCandidates(*airport, graph, avoid, true, true, ctx.lat, ctx.lon, ctx.headingDeg, 48);
        if (avoid) PreferPavedStarts(*airport, ctx.lat, ctx.lon, starts);
        haveStarts = true;
        startsAvoid = avoid;
        startsLat = ctx.lat;
        startsLon = ctx.lon;
        startsHeading = ctx.headingDeg;
    }
    return starts;
}

EdgeShapes& SharedSearches::Shapes() {
    if (!shapes) shapes.reset(new EdgeShapes(*airport, graph));
    return *shapes;
}

const ReversedGraph& SharedSearches::Reversed() {
    if (!haveReversed) reversed = ReverseOf(graph, &reversedAt);
    haveReversed = true;
    return reversed;
}

// The searches for this forbidden set on the kept graph, emptied when the set differs
// from the last call's.
std::map<int, SearchFromStart>& SharedSearches::Searches(const std::vector<bool>& f) {
    if (forbidden != f) {
        forbidden = f;
        haveRegions = false;
        RestartSearches();
    }
    return byStart;
}

bool ShortestTaxiPath(const TaxiGraph& graph, int start, int goal, std::vector<int>* path, float* cost,
                      WorkBudget* budget) {
    if (cost) *cost = kNoCost;
    if (path) path->clear();
    const int n = graph.nodeCount();
    if (start < 0 || start >= n || goal < 0 || goal >= n) return false;
    if (budget && budget->Reached()) return false;
    // The search ends when the goal leaves the queue.
    std::vector<unsigned char> isGoal(static_cast<std::size_t>(n), 0);
    isGoal[goal] = 1;
    SearchFromStart search;
    search.work = WorkSlice(budget);
    search.Run(
        graph, start, isGoal, 1, nullptr, [](float) { return false; }, [](int) {});
    if (!search.settled[goal] || !ChainTo(search.prev, start, goal, path)) return false;
    if (cost) *cost = search.dist[goal];
    return true;
}

}  // namespace detail
}  // namespace TaxiPath
}  // namespace VK
