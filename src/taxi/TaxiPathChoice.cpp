// The shared taxi path builder's choice among the start-goal pairs: the searches from the
// start candidates (one per pair, or one per start read for every goal, bounded by the best
// score so far), the mode's terms of a path's score (the assigned runway's body, the turn
// rule, the exit shape), and at a large network the starts' searches spread over worker
// threads that work only on the call's own tables.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "taxi/TaxiPathInternal.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace VK {
namespace TaxiPath {
namespace detail {

namespace {

// Networks from this many nodes have their starts' searches spread over threads.
constexpr int kParallelNodes = 2000;

// The processors this process may run on: its affinity where the system tells it (a
// simulator pinned to two cores of eight gets two threads, not eight that queue for them),
// else the machine's count.
std::size_t UsableProcessors() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<std::size_t>(count);
    }
#endif
    return std::thread::hardware_concurrency();
}

// Score of a found path in the parking mode's turn rule: sharp turns cost extra. A leg
// without a direction (nodes on the same spot) makes no bend: the bend is the one between
// the legs before and after it.
float TurnPenalty(const Parser& airport, const std::vector<int>& path) {
    float add = 0.0f;
    const auto& nodes = airport.puntiTaxi;
    bool haveIn = false;
    float inBearing = 0.0f, inLength = 0.0f;
    for (std::size_t k = 1; k < path.size(); ++k) {
        const auto& a = nodes[path[k - 1]];
        const auto& b = nodes[path[k]];
        const float length = geo::FlatMetresF(a.lat, a.lon, b.lat, b.lon);
        if (!(length >= kNoDirectionMetres)) continue;
        const float bearing = geo::FlatBearingF(a.lat, a.lon, b.lat, b.lon);
        if (haveIn) add += TurnStep(inBearing, bearing, inLength, length);
        haveIn = true;
        inBearing = bearing;
        inLength = length;
    }
    return add;
}

// The exit shape test of an arrival that starts on the runway: the route must leave the
// runway forwards and away from the centre line. Adds to score; true for a good path.
bool ExitShape(const Parser& airport, const geom::EndFrame& frame, float runwayHeading, const std::vector<int>& path,
               float* score) {
    const auto& nodes = airport.puntiTaxi;
    const int s = path.empty() ? -1 : path.front();
    float as = 0.0f, cs = 0.0f;
    if (ValidNode(airport, s)) frame.Project(nodes[s].lat, nodes[s].lon, &as, &cs);
    int t = -1;
    if (path.size() >= 2 && ValidNode(airport, s) && as >= 0.0f) {
        for (std::size_t k = 1; k < path.size(); ++k) {
            const int c = path[k];
            if (ValidNode(airport, c) &&
                geo::FlatMetresF(nodes[s].lat, nodes[s].lon, nodes[c].lat, nodes[c].lon) >= 8.0f) {
                t = c;
                break;
            }
        }
    }
    if (t < 0) {
        *score += 540.0f + 100000.0f;
        return false;
    }
    float at, ct;
    frame.Project(nodes[t].lat, nodes[t].lon, &at, &ct);
    const float dev = std::fabs(
        geom::Normalise(geo::FlatBearingF(nodes[s].lat, nodes[s].lon, nodes[t].lat, nodes[t].lon) - runwayHeading));
    if (dev > 95.0f || std::fabs(ct) < std::fabs(cs) - 25.0f || at < as - 15.0f) {
        *score += 3.0f * dev + 100000.0f;
        return false;
    }
    *score += 3.0f * dev;
    return true;
}

// Runs the searches of every start-goal pair and keeps the best path.
class PairSearch {
public:
    PairSearch(const TaxiContext& ctx, const TaxiGraph& graph, const TaxiRunwayRef& rw,
               const std::vector<TaxiNodeCandidate>& starts, const std::vector<TaxiNodeCandidate>& goals,
               SharedSearches* shared, WorkBudget* budget)
        : airport_(*ctx.airport),
          graph_(graph),
          rw_(rw),
          starts_(starts),
          goals_(goals),
          shared_(shared),
          budget_(budget) {
        rejectBody_ = ctx.mode == HOLD_SHORT && rw.found;
        turns_ = ctx.mode == PARKING;
        exitShape_ = ctx.mode == PARKING && rw.found && !starts.empty() && starts.front().isExit;
        frame_ = FrameOf(rw);
        if (rejectBody_) {
            const auto& nodes = airport_.puntiTaxi;
            forbidden_.resize(nodes.size());
            for (std::size_t i = 0; i < nodes.size(); ++i) {
                float along, cross;
                frame_.Project(nodes[i].lat, nodes[i].lon, &along, &cross);
                forbidden_[i] =
                    nodes[i].isRunway || (along >= -90.0f && along <= rw.lengthM + 120.0f && std::fabs(cross) <= 38.0f);
            }
        }
    }

    Choice Run(SearchPlan plan) {
        if (plan == SearchPlan::PerPair) {
            std::vector<int> path;
            float cost;
            for (std::size_t s = 0; s < starts_.size(); ++s)
                for (std::size_t g = 0; g < goals_.size(); ++g)
                    if (ShortestTaxiPath(graph_, starts_[s].node, goals_[g].node, &path, &cost))
                        Consider(s, g, path, cost);
            return choice_;
        }

        // One search per start: every goal's path is read from it. A pair whose score
        // cannot fall below the best one (all costs are added, none negative) is not
        // looked at, and a search stops once no goal still waiting can beat the best:
        // neither the best of the earlier starts nor, strictly, the best goal this search
        // has settled (an equal score of a goal earlier in the list would still win).
        // Goals outside the start's region (see Regions) cannot be reached, so the search
        // does not wait for them. In the departure mode a path is rejected when it passes
        // a forbidden node (a runway node or the assigned runway's body), so the regions
        // leave those nodes out and only goals joined to the start without them count.
        const int n = graph_.nodeCount();
        // Searches shared with other calls run on the kept graph, which is this call's.
        std::map<int, SearchFromStart>* kept = shared_ ? &shared_->Searches(forbidden_) : nullptr;
        ReversedGraph ownReversed;
        if (!shared_) ownReversed = ReverseOf(graph_);
        // In a call over frames, the graph's reverse and regions made in this frame take
        // their share of it (their work counted with the graph's, which an earlier frame
        // may have paid).
        const bool stepped = shared_ && shared_->stepped && budget_;
        if (stepped && !shared_->haveReversed) budget_->TakeFrame(static_cast<long long>(graph_.edges.size()));
        const ReversedGraph& reversed = shared_ ? shared_->Reversed() : ownReversed;
        std::vector<int> ownRegions;
        if (shared_ && !shared_->haveRegions) {
            if (stepped) budget_->TakeFrame(n);
            shared_->regions = Regions();
            shared_->haveRegions = true;
        }
        if (!shared_) ownRegions = Regions();
        const std::vector<int>& region = shared_ ? shared_->regions : ownRegions;
        // Goal list positions by ascending cost: the cheapest goal still waiting bounds
        // every waiting goal's score.
        std::vector<std::size_t> byCost(goals_.size());
        for (std::size_t g = 0; g < byCost.size(); ++g) byCost[g] = g;
        std::stable_sort(byCost.begin(), byCost.end(),
                         [&](std::size_t x, std::size_t y) { return goals_[x].cost < goals_[y].cost; });
        // The distances back from the goals: those of the call a frame stopped, carried on,
        // are kept.
        std::vector<float> ownToGoals;
        if (!(shared_ && shared_->resuming && shared_->haveToGoals)) {
            std::vector<float>& made = shared_ ? shared_->toGoals : ownToGoals;
            if (shared_) shared_->haveToGoals = false;
            made = DistancesToGoals(rejectBody_ ? &region : nullptr, reversed);
            if (budget_ && budget_->Reached()) return choice_;
            if (shared_) shared_->haveToGoals = true;
        }
        const std::vector<float>& toGoals = shared_ ? shared_->toGoals : ownToGoals;
        // The turn rule's edge shapes, made in this step of a call over frames and taking
        // their share of its frame.
        if (stepped && turns_ && !shared_->shapes) {
            budget_->TakeFrame(static_cast<long long>(graph_.edges.size()));
            shared_->Shapes();
        }
        // A call over frames ends its step here once the frame's share is spent; its starts'
        // searches stop where the share runs out.
        if (stepped) budget_->HoldFrame(false);
        if (budget_ && budget_->Reached()) return choice_;
        // The turn rule's penalties are part of the score but not of the search's costs:
        // each search keeps its chains' penalties (from the edges' shapes), so that a goal's
        // score needs no walk along its path and the bounds can take the penalties paid so
        // far into account.
        std::unique_ptr<EdgeShapes> ownShapes;
        EdgeShapes* shapes = nullptr;
        if (turns_) {
            if (shared_) {
                shapes = &shared_->Shapes();
            } else {
                ownShapes.reset(new EdgeShapes(airport_, graph_));
                shapes = ownShapes.get();
            }
        }
        const CallTables tables{n, region, byCost, toGoals, shapes};
        // Starts by the lower bound of their scores, the most promising first, so that the
        // best score is known early and bounds the other starts' searches (the exit shape
        // test keeps the list order: there the first good path wins whatever its score).
        // Ties between equal scores still go to the pair earlier in the lists.
        std::vector<std::size_t> order(starts_.size());
        for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
        if (!exitShape_) {
            std::vector<float> low(starts_.size(), kNoCost);
            for (std::size_t k = 0; k < starts_.size(); ++k) {
                const int node = starts_[k].node;
                if (node >= 0 && node < n && toGoals[node] != kNoCost) low[k] = starts_[k].cost + toGoals[node];
            }
            std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return low[x] < low[y]; });
        }
        if (RunInParallel(order, tables, kept)) return choice_;

        // With searches shared between calls, each start's search is carried on from where
        // an earlier call stopped it.
        Scratch scratch(n);
        for (const std::size_t s : order) {
            if (OutOfWork()) break;
            const int start = starts_[s].node;
            if (start < 0 || start >= n) continue;
            bool carried = false;
            SearchFromStart* search = &scratch.own;
            if (kept) {
                const auto found = kept->find(start);
                // A search that kept no turn penalties cannot serve a call that needs them.
                carried = found != kept->end() && found->second.begun && found->second.shapes == shapes;
                search = found != kept->end() ? &found->second : &(*kept)[start];
            }
            SearchStart(s, *search, carried, Bounded(), choice_.score, tables, scratch,
                        [&](std::size_t g, float score, const SearchFromStart& from) {
                            // The exit shape test only adds, but may let a worse score win.
                            if (!exitShape_ && choice_.have && NoBetter(s, g, score)) return;
                            if (!ChainTo(from.prev, start, goals_[g].node, &scratch.path)) return;
                            ConsiderScored(s, g, scratch.path, score);
                        });
        }
        return choice_;
    }

private:
    // What every start's search reads of the call, unchanged while they run.
    struct CallTables {
        int n;
        const std::vector<int>& region;
        const std::vector<std::size_t>& byCost;  // goal list positions by ascending cost
        const std::vector<float>& toGoals;
        EdgeShapes* shapes;  // the turn rule's edge shapes, null outside the parking mode
    };

    // One search's working storage.
    struct Scratch {
        explicit Scratch(int n) : isGoal(static_cast<std::size_t>(n), 0) {}
        SearchFromStart own;
        std::vector<unsigned char> isGoal;
        std::vector<int> goalNodes;  // the start's goals, each node once
        std::vector<int> path;
    };

    // Runs start s's search (carried on from where an earlier call stopped it when
    // `carried`), bounded by the best score of the starts before it (when `bounded`), and
    // hands every settled goal that the mode accepts to offer(goal position, score, search).
    // With threads, `shared` (null for none) holds the best score any of them has found so
    // far: the search reads it as it goes, so that it stops as soon as another thread's
    // pair rules its waiting goals out, and lowers it with each goal it settles.
    template <typename Offer>
    void SearchStart(std::size_t s, SearchFromStart& search, bool carried, bool bounded, float best,
                     const CallTables& t, Scratch& scratch, Offer offer, std::atomic<float>* shared = nullptr) const {
        const int n = t.n;
        const int start = starts_[s].node;
        // Every path from a forbidden start is rejected.
        if (t.region[start] < 0) return;
        std::vector<unsigned char>& isGoal = scratch.isGoal;
        std::vector<int>& goalNodes = scratch.goalNodes;
        for (int node : goalNodes) isGoal[node] = 0;
        goalNodes.clear();
        for (const auto& g : goals_) {
            if (g.node < 0 || g.node >= n || isGoal[g.node]) continue;
            if (t.region[g.node] != t.region[start]) continue;
            isGoal[g.node] = 1;
            goalNodes.push_back(g.node);
        }
        const int goalCount = static_cast<int>(goalNodes.size());
        if (goalCount == 0) return;
        if (!carried) {
            // A search given its storage for the first time pays, in a frame's share, for
            // its first touch of it (a network's worth of nodes; none of the request's
            // limit): a call over frames begins no more of them than the share holds, and
            // the search waits for the next frame.
            if (budget_ && search.dist.size() != static_cast<std::size_t>(n) && !budget_->TakeFrame(n)) return;
            search.shapes = t.shapes;
            search.Begin(graph_, start);
        }
        search.work = WorkSlice(budget_);
        // The cheapest goal still waiting, looked for again only after a goal settled.
        std::size_t cheapest = 0;  // its position in byCost
        bool cheapestKnown = false;
        float cheapestCost = kNoCost;
        const auto waitingGoalCost = [&]() {
            if (cheapestKnown) return cheapestCost;
            while (cheapest < t.byCost.size()) {
                const int node = goals_[t.byCost[cheapest]].node;
                if (node >= 0 && node < n && isGoal[node] && !search.settled[node]) break;
                ++cheapest;
            }
            cheapestCost = cheapest < t.byCost.size() ? goals_[t.byCost[cheapest]].cost : kNoCost;
            cheapestKnown = true;
            return cheapestCost;
        };
        // The best score among the goals this search has settled; only where no
        // exit shape rule can let a worse score win.
        const bool settledBound = !exitShape_;
        bool haveSettled = false;
        float settledBest = 0.0f;
        // Whether a lower bound on every waiting goal's score rules them all out. The
        // bound from the goal distances is a sum taken in another order than the
        // search's, so it must clear the best by a margin above any rounding.
        const auto beaten = [&](float low, float margin) {
            if (shared) {
                const float known = shared->load(std::memory_order_relaxed);
                if (known < best || !bounded) {
                    bounded = known != kNoCost;
                    if (bounded) best = std::min(best, known);
                }
            }
            return (bounded && low - margin > best) || (haveSettled && low - margin > settledBest);
        };
        std::size_t popsToScan = 0;
        const auto stopAt = [&](float cost) {
            if (beaten(starts_[s].cost + waitingGoalCost() + cost + 0.5f, 0.0f)) return true;
            // Every so often: a waiting goal's path leaves the settled nodes through
            // some node waiting in the queue with its final distance and predecessor,
            // so its score is at least that entry's cost, the half points of the
            // entry's chain, the turn penalties of its predecessor's chain and the
            // node's distance to the goals (which include the goal costs and the half
            // point of every further node). An entry whose cost is no longer its
            // node's distance is not such a node.
            if (popsToScan > 0) {
                --popsToScan;
                return false;
            }
            popsToScan = std::max<std::size_t>(64, search.heap.size());
            // The bound grows with an entry's own one, so the first entry whose bound is
            // not beaten ends the scan: the least one is not beaten either. The turn
            // penalties only add, so an entry whose bound without them is no lower than
            // the least so far cannot lower it.
            const auto notBeaten = [&](float entryLow) {
                const float low = starts_[s].cost + entryLow + 0.5f;
                return !beaten(low, 1.0f + 1e-3f * low);
            };
            float frontier = kNoCost;
            for (const HeapEntry& e : search.heap) {
                const int y = e.node;
                if (e.cost != search.dist[y]) continue;
                if (t.toGoals[y] == kNoCost) continue;
                // A path through a forbidden node is rejected, and so is every path on
                // from this entry when its predecessor's path passed one.
                if (rejectBody_ && search.prev[y] >= 0 && search.tainted[search.prev[y]]) continue;
                float low = e.cost + t.toGoals[y] + 0.5f * static_cast<float>(search.hops[y]);
                if (t.shapes) {
                    if (!(low < frontier)) continue;
                    low += search.TurnUpTo(y);
                }
                if (!(low < frontier)) continue;
                frontier = low;
                if (notBeaten(frontier)) return false;
            }
            return frontier == kNoCost || !notBeaten(frontier);
        };
        const auto onGoal = [&](int node) {
            cheapestKnown = false;
            if (!settledBound) return;
            for (std::size_t g = 0; g < goals_.size(); ++g) {
                if (goals_[g].node != node) continue;
                float score;
                if (!ScoreFromSearch(s, g, search, &score)) continue;
                if (!haveSettled || score < settledBest) {
                    haveSettled = true;
                    settledBest = score;
                }
            }
            if (shared && haveSettled) LowerTo(*shared, settledBest);
        };
        // Goals an earlier call's search already settled count as settled now.
        int left = goalCount;
        if (carried)
            for (int node : goalNodes)
                if (search.settled[node]) {
                    onGoal(node);
                    --left;
                }
        search.CarryOn(graph_, isGoal, left, rejectBody_ ? &forbidden_ : nullptr, stopAt, onGoal);
        for (std::size_t g = 0; g < goals_.size(); ++g) {
            const int goal = goals_[g].node;
            if (goal < 0 || goal >= n || !isGoal[goal] || !search.settled[goal]) continue;
            float score;
            if (!ScoreFromSearch(s, g, search, &score)) continue;
            offer(g, score, search);
        }
    }

    // The threads a call may use: up to eight at a network of kParallelNodes nodes or more,
    // otherwise one; never more than the processors the process may run on.
    std::size_t ParallelWorkers() const {
        if (graph_.nodeCount() < kParallelNodes) return 1;
        return std::max<std::size_t>(1, std::min<std::size_t>(UsableProcessors(), 8));
    }

    // At a large network the starts' searches run on several threads, each start's
    // search bounded by the best score known when it begins; the choice is then the
    // least (score, start, goal) over every start's best pair, as the searches one after
    // another give it (with the exit shape test: over the good pairs when there is one,
    // since the first good path wins whatever its score and bad paths lose to it, else
    // over the bad ones). False when the searches are to run one after another (the
    // choice is then untouched).
    bool RunInParallel(const std::vector<std::size_t>& order, const CallTables& t,
                       std::map<int, SearchFromStart>* kept) {
        const std::size_t workers = std::min<std::size_t>(ParallelWorkers(), order.size());
        if (workers < 2 || order.size() < 8) return false;
        // Each start's kept search is its own (made here, before the threads run); the
        // edge shapes are shared, each worked out by the first thread to need it.
        std::vector<SearchFromStart*> keptOf(starts_.size(), nullptr);
        std::vector<char> carriedOf(starts_.size(), 0);
        if (kept) {
            std::vector<char> seen(static_cast<std::size_t>(t.n), 0);
            for (const std::size_t s : order) {
                const int start = starts_[s].node;
                if (start < 0 || start >= t.n) continue;
                if (seen[start]) return false;  // two starts on one node share a kept search
                seen[start] = 1;
                const auto found = kept->find(start);
                carriedOf[s] = found != kept->end() && found->second.begun && found->second.shapes == t.shapes;
                keptOf[s] = found != kept->end() ? &found->second : &(*kept)[start];
            }
        }
        // Each start's best pair; with the exit shape test its best good and best bad pair
        // (only the good ones count once there is one).
        struct Pair {
            bool have = false;
            float score = 0.0f;
            std::size_t goal = 0;
            std::vector<int> path;
        };
        struct StartBest {
            Pair good, bad;
        };
        std::vector<StartBest> bestOf(starts_.size());
        std::atomic<std::size_t> next{0};
        std::atomic<float> known{Bounded() ? choice_.score : kNoCost};
        std::atomic<bool> failed{false};
        const auto work = [&]() {
            try {
                Scratch scratch(t.n);
                for (std::size_t k = next++; k < order.size() && !failed && !OutOfWork(); k = next++) {
                    const std::size_t s = order[k];
                    const int start = starts_[s].node;
                    if (start < 0 || start >= t.n) continue;
                    SearchFromStart& search = keptOf[s] ? *keptOf[s] : scratch.own;
                    const float best = known.load();
                    StartBest& mine = bestOf[s];
                    const auto beats = [](const Pair& p, std::size_t g, float score) {
                        return !p.have || score < p.score || (score == p.score && g < p.goal);
                    };
                    SearchStart(
                        s, search, carriedOf[s] != 0, best != kNoCost, best, t, scratch,
                        [&](std::size_t g, float score, const SearchFromStart& from) {
                            std::vector<int>& path = scratch.path;
                            if (!exitShape_) {
                                if (!beats(mine.good, g, score)) return;
                                if (!ChainTo(from.prev, start, goals_[g].node, &path)) return;
                                mine.good = {true, score, g, path};
                                return;
                            }
                            if (!ChainTo(from.prev, start, goals_[g].node, &path)) return;
                            const bool good = ExitShape(airport_, frame_, rw_.headingDeg, path, &score);
                            Pair& slot = good ? mine.good : mine.bad;
                            if (beats(slot, g, score)) slot = {true, score, g, path};
                        },
                        &known);
                    if (mine.good.have) LowerTo(known, mine.good.score);
                }
            } catch (...) {
                failed = true;
            }
        };
        std::vector<std::thread> threads;
        try {
            for (std::size_t w = 1; w < workers; ++w) threads.emplace_back(work);
        } catch (...) {
            // Fewer threads than asked for: the ones running and this one share the starts.
        }
        work();
        for (std::thread& th : threads) th.join();
        if (failed) return false;
        bool anyGood = false;
        for (const StartBest& b : bestOf) anyGood = anyGood || b.good.have;
        for (std::size_t s = 0; s < starts_.size(); ++s) {
            const Pair& b = anyGood ? bestOf[s].good : bestOf[s].bad;
            if (b.have && (!choice_.have || !NoBetter(s, b.goal, b.score)))
                Take(s, b.goal, b.path, b.score, exitShape_ && anyGood);
        }
        return true;
    }

    // Regions of the graph without its forbidden nodes (in the departure mode), edges
    // taken both ways: a path that avoids every forbidden node stays inside one region.
    // Forbidden nodes get -1.
    std::vector<int> Regions() const {
        const int n = graph_.nodeCount();
        std::vector<int> parent(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) parent[i] = i;
        const auto root = [&](int i) {
            while (parent[i] != i) i = parent[i] = parent[parent[i]];
            return i;
        };
        const auto forbidden = [&](int i) { return rejectBody_ && forbidden_[i]; };
        for (int u = 0; u < n; ++u) {
            if (forbidden(u)) continue;
            for (int k = graph_.first[u]; k < graph_.first[u + 1]; ++k) {
                const int v = graph_.edges[k].to;
                if (!forbidden(v)) parent[root(u)] = root(v);
            }
        }
        std::vector<int> region(static_cast<std::size_t>(n), -1);
        for (int i = 0; i < n; ++i)
            if (!forbidden(i)) region[i] = root(i);
        return region;
    }

    // For every node, the least over the goals it can reach of goal cost plus path cost
    // to that goal plus 0.5 for every edge of that path (the score's half point for each
    // further node), kNoCost when none, by one search backwards from all goals at once.
    // In the departure mode forbidden nodes are left out, as any path through them is
    // rejected.
    // (region null: no node is forbidden).
    std::vector<float> DistancesToGoals(const std::vector<int>* region, const ReversedGraph& reversed) const {
        const int n = graph_.nodeCount();
        const std::vector<int>& first = reversed.first;
        const std::vector<TaxiEdge>& into = reversed.into;
        std::vector<float> dist(static_cast<std::size_t>(n), kNoCost);
        std::vector<HeapEntry> heap;
        WorkSlice work(budget_);
        for (const auto& g : goals_) {
            if (g.node < 0 || g.node >= n || (region && (*region)[g.node] < 0) || !(g.cost < dist[g.node])) continue;
            dist[g.node] = g.cost;
            heap.push_back({g.cost, g.node});
        }
        std::make_heap(heap.begin(), heap.end(), HeapAfter());
        while (!heap.empty() && work.Next()) {
            std::pop_heap(heap.begin(), heap.end(), HeapAfter());
            const HeapEntry top = heap.back();
            heap.pop_back();
            if (top.cost != dist[top.node]) continue;
            for (int k = first[top.node]; k < first[top.node + 1]; ++k) {
                const TaxiEdge& e = into[static_cast<std::size_t>(k)];
                if (region && (*region)[e.to] < 0) continue;
                const float d = top.cost + e.cost + 0.5f;
                if (d < dist[e.to]) {
                    dist[e.to] = d;
                    heap.push_back({d, e.to});
                    std::push_heap(heap.begin(), heap.end(), HeapAfter());
                }
            }
        }
        return dist;
    }

    // Lowers a best score shared between threads to `score` when that is lower.
    static void LowerTo(std::atomic<float>& best, float score) {
        float seen = best.load();
        while (score < seen && !best.compare_exchange_weak(seen, score)) {
        }
    }

    bool OutOfWork() const { return budget_ != nullptr && budget_->Reached(); }

    // A bound on the score holds once a path is chosen, except while the exit shape test
    // still lets the first good path replace a bad one whatever its score.
    bool Bounded() const { return choice_.have && (!exitShape_ || choice_.good); }

    float BaseScore(std::size_t s, std::size_t g, const std::vector<int>& path, float cost) const {
        return starts_[s].cost + goals_[g].cost + cost + 0.5f * static_cast<float>(path.size());
    }

    // A path's score with the mode's terms but the exit shape test; false when the mode
    // rejects the path.
    bool Score(std::size_t s, std::size_t g, const std::vector<int>& path, float cost, float* score) const {
        if (rejectBody_)
            for (int i : path)
                if (forbidden_[i]) return false;
        *score = BaseScore(s, g, path, cost);
        if (turns_ && path.size() >= 3) *score += TurnPenalty(airport_, path);
        return true;
    }

    // A settled goal's score with the mode's terms but the exit shape test, from the search
    // alone (its chain's node count, forbidden mark and turn penalties): the same value
    // Score gives for the chain's path. False when the mode rejects the path.
    bool ScoreFromSearch(std::size_t s, std::size_t g, const SearchFromStart& search, float* score) const {
        const int node = goals_[g].node;
        if (rejectBody_ && search.tainted[node]) return false;
        const int count = search.hops[node] + 1;
        *score = starts_[s].cost + goals_[g].cost + search.dist[node] + 0.5f * static_cast<float>(count);
        if (turns_ && count >= 3) *score += search.turn[node];
        return true;
    }

    void Consider(std::size_t s, std::size_t g, const std::vector<int>& path, float cost) {
        // The mode's terms only add: a path already no better than the best cannot win.
        if (Bounded() && NoBetter(s, g, BaseScore(s, g, path, cost))) return;
        float score;
        if (!Score(s, g, path, cost, &score)) return;
        ConsiderScored(s, g, path, score);
    }

    // Consider with the score of Score already worked out.
    void ConsiderScored(std::size_t s, std::size_t g, const std::vector<int>& path, float score) {
        if (exitShape_) {
            const bool good = ExitShape(airport_, frame_, rw_.headingDeg, path, &score);
            if (choice_.good && !good) return;
            if (good && !choice_.good) {
                Take(s, g, path, score, true);
                return;
            }
        }
        if (!choice_.have || !NoBetter(s, g, score)) Take(s, g, path, score, choice_.good);
    }

    // Whether pair (s, g) with this score (or lower bound of it) cannot replace the chosen
    // pair: a higher score, or an equal one of a pair later in the lists.
    bool NoBetter(std::size_t s, std::size_t g, float score) const {
        if (score < choice_.score) return false;
        if (score == choice_.score) return s > choice_.start || (s == choice_.start && g > choice_.goal);
        return true;
    }

    void Take(std::size_t s, std::size_t g, const std::vector<int>& path, float score, bool good) {
        choice_.have = true;
        choice_.good = good;
        choice_.score = score;
        choice_.path = path;
        choice_.start = s;
        choice_.goal = g;
    }

    const Parser& airport_;
    const TaxiGraph& graph_;
    const TaxiRunwayRef& rw_;
    const std::vector<TaxiNodeCandidate>& starts_;
    const std::vector<TaxiNodeCandidate>& goals_;
    geom::EndFrame frame_;
    bool rejectBody_ = false, turns_ = false, exitShape_ = false;
    std::vector<bool> forbidden_;
    SharedSearches* shared_ = nullptr;
    WorkBudget* budget_ = nullptr;
    Choice choice_;
};

}  // namespace

Choice ChooseTaxiPath(const TaxiContext& ctx, const TaxiGraph& graph, const TaxiRunwayRef& rw,
                      const std::vector<TaxiNodeCandidate>& starts, const std::vector<TaxiNodeCandidate>& goals,
                      SharedSearches* shared, SearchPlan plan, WorkBudget* budget) {
    return PairSearch(ctx, graph, rw, starts, goals, shared, budget).Run(plan);
}

namespace {

// A path that turns back by more than kHairpinDeg between legs longer than kHairpinLegM (the
// shorter legs between them, nodes a few metres apart at a junction, left out), where another
// way on turns by no more, leads the pilot past a turn-off and back on himself: the node
// search keeps one way into each node, the shortest, and cannot see that the way on it takes
// from there folds back.
constexpr float kHairpinDeg = 120.0f;
constexpr float kHairpinLegM = 2.0f;

// The direction a path arrives at a node with: the shape of its last leg that has one
// (length below zero for none).
using Heading = EdgeShapes::Values;
constexpr Heading kNoHeading{0.0f, -1.0f};

// How a path arrives at a node: its last leg with a direction, for the turn rule, and its
// last leg longer than kHairpinLegM, for turning back.
struct Arrival {
    Heading turn = kNoHeading;
    Heading pin = kNoHeading;
};

bool Hairpin(const Heading& in, const Heading& out) {
    return in.length > kHairpinLegM && out.length > kHairpinLegM &&
           std::fabs(geom::Normalise(in.bearing - out.bearing)) > kHairpinDeg;
}

// Whether node v, reached in direction `in`, has a way on other than edge `taken` that does
// not turn back (a leg of kHairpinLegM or less counts as one).
bool OtherWayOn(const TaxiGraph& graph, EdgeShapes& shapes, int v, const Heading& in, int taken) {
    for (int k = graph.first[v]; k < graph.first[v + 1]; ++k)
        if (k != taken && !Hairpin(in, shapes.Of(k))) return true;
    return false;
}

// Takes edge k from node v, arrived at as `at`: adds the turn rule's penalty to *cost and
// gives how the path arrives at the edge's end; false where it turns back with another way on.
bool Step(const TaxiGraph& graph, EdgeShapes& shapes, int v, int k, const Arrival& at, float* cost, Arrival* next) {
    const Heading out = shapes.Of(k);
    *next = at;
    if (out.length > kHairpinLegM) {
        if (Hairpin(at.pin, out) && OtherWayOn(graph, shapes, v, at.pin, k)) return false;
        next->pin = out;
    }
    if (out.length >= kNoDirectionMetres) {
        if (at.turn.length >= 0.0f) *cost += TurnStep(at.turn.bearing, out.bearing, at.turn.length, out.length);
        next->turn = out;
    }
    return true;
}

// The edge from u to v (the first one), -1 for none.
int EdgeBetween(const TaxiGraph& graph, int u, int v) {
    for (int k = graph.first[u]; k < graph.first[u + 1]; ++k)
        if (graph.edges[k].to == v) return k;
    return -1;
}

// The path's cost over the graph with the turn rule's penalties, and whether it turns back
// where another way on exists; false when a leg is no edge of the graph.
bool PathTerms(const TaxiGraph& graph, EdgeShapes& shapes, const std::vector<int>& path, float* score, bool* hairpin) {
    *score = 0.0f;
    *hairpin = false;
    Arrival at;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const int k = EdgeBetween(graph, path[i - 1], path[i]);
        if (k < 0) return false;
        *score += graph.edges[k].cost;
        Arrival next;
        if (!Step(graph, shapes, path[i - 1], k, at, score, &next)) {
            *hairpin = true;
            // Priced as the turn rule prices it, as if allowed.
            const Heading out = shapes.Of(k);
            if (at.turn.length >= 0.0f && out.length >= kNoDirectionMetres)
                *score += TurnStep(at.turn.bearing, out.bearing, at.turn.length, out.length);
            next.turn = out.length >= kNoDirectionMetres ? out : at.turn;
            next.pin = out.length > kHairpinLegM ? out : at.pin;
        }
        at = next;
    }
    return true;
}

// The turn from the way a path arrives at its last node (its last leg longer than
// kHairpinLegM) onto the straight leg from there to the stand; 0 where the stand lies within
// kHairpinLegM of the node or the path has no such leg.
float TurnIntoStand(const TaxiContext& ctx, const TaxiGraph& graph, EdgeShapes& shapes, const std::vector<int>& path) {
    const Parser::linePoint& last = ctx.airport->puntiTaxi[static_cast<std::size_t>(path.back())];
    const double cosA = geo::CosDeg(last.lat);
    if (geo::FlatMetresF(last.lat, last.lon, ctx.targetLat, ctx.targetLon, cosA) <= kHairpinLegM) return 0.0f;
    const float toStand = geo::FlatBearingF(last.lat, last.lon, ctx.targetLat, ctx.targetLon, cosA);
    for (std::size_t i = path.size() - 1; i > 0; --i) {
        const int k = EdgeBetween(graph, path[i - 1], path[i]);
        if (k < 0) return 0.0f;
        const Heading in = shapes.Of(k);
        if (in.length > kHairpinLegM) return std::fabs(geom::Normalise(in.bearing - toStand));
    }
    return 0.0f;
}

// The path's legs that meet a runway they do not start on.
int LegsMeetingRunways(const Parser& airport, const std::vector<int>& path) {
    int legs = 0;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const Parser::linePoint& a = airport.puntiTaxi[static_cast<std::size_t>(path[i - 1])];
        const Parser::linePoint& b = airport.puntiTaxi[static_cast<std::size_t>(path[i])];
        legs += LegMeetsRunway(airport, a.lat, a.lon, b.lat, b.lon) ? 1 : 0;
    }
    return legs;
}

}  // namespace

bool UnfoldHairpins(const TaxiContext& ctx, const TaxiGraph& graph, const TaxiRunwayRef& rw, bool exitStart,
                    std::vector<int>* path) {
    const Parser& airport = *ctx.airport;
    if (ctx.mode != PARKING || path->size() < 3) return false;
    const int n = graph.nodeCount();
    for (int v : *path)
        if (v < 0 || v >= n) return false;
    EdgeShapes shapes(airport, graph);
    float bound = 0.0f;
    bool hairpin = false;
    if (!PathTerms(graph, shapes, *path, &bound, &hairpin) || !hairpin) return false;

    // A search over the edges (each state an edge taken, so that every way into a node is
    // kept), scored by the cost and the turn rule, that never turns back where another way on
    // exists; only a path scoring below the chosen one replaces it. Each edge leaves the
    // queue once, and none scoring the chosen path's score or more: the work is bounded by
    // the edges around the chosen path.
    const int start = path->front(), goal = path->back();
    const std::size_t m = graph.edges.size();
    std::vector<float> dist(m, kNoCost);
    std::vector<int> prevEdge(m, -1);
    std::vector<Arrival> arrival(m);
    std::vector<unsigned char> done(m, 0);
    MinHeap heap;
    for (int k = graph.first[start]; k < graph.first[start + 1]; ++k) {
        float d = graph.edges[k].cost;
        Arrival next;
        if (!Step(graph, shapes, start, k, Arrival(), &d, &next) || !(d < bound)) continue;
        dist[k] = d;
        arrival[k] = next;
        heap.push({d, k});
    }
    int reached = -1;
    while (!heap.empty()) {
        const HeapEntry top = heap.top();
        heap.pop();
        const int k = top.node;
        if (done[k] || top.cost != dist[k]) continue;
        done[k] = 1;
        const int v = graph.edges[k].to;
        if (v == goal) {
            reached = k;
            break;
        }
        for (int j = graph.first[v]; j < graph.first[v + 1]; ++j) {
            if (done[j]) continue;
            float d = top.cost + graph.edges[j].cost;
            Arrival next;
            if (!Step(graph, shapes, v, j, arrival[k], &d, &next) || !(d < bound) || !(d < dist[j])) continue;
            dist[j] = d;
            prevEdge[j] = k;
            arrival[j] = next;
            heap.push({d, j});
        }
    }
    if (reached < 0) return false;
    std::vector<int> found;
    for (int k = reached; k >= 0 && found.size() <= m; k = prevEdge[k]) found.push_back(graph.edges[k].to);
    found.push_back(start);
    std::reverse(found.begin(), found.end());
    // A path through a node twice (round a block to come back the way it went) is no better.
    std::vector<int> sorted = found;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return false;
    // An arrival leaving its runway keeps a path that leaves it forwards.
    if (exitStart && rw.found) {
        const geom::EndFrame frame = FrameOf(rw);
        float ignored = 0.0f;
        if (ExitShape(airport, frame, rw.headingDeg, *path, &ignored) &&
            !ExitShape(airport, frame, rw.headingDeg, found, &ignored))
            return false;
    }
    // Nor does it trade the turn on the way for one back into the stand, or meet runways the
    // chosen path keeps off.
    if (TurnIntoStand(ctx, graph, shapes, found) > kHairpinDeg &&
        TurnIntoStand(ctx, graph, shapes, *path) <= kHairpinDeg)
        return false;
    if (LegsMeetingRunways(airport, found) > LegsMeetingRunways(airport, *path)) return false;
    *path = std::move(found);
    return true;
}

}  // namespace detail
}  // namespace TaxiPath
}  // namespace VK
