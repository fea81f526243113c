#include "taxi/TaxiSearch.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <queue>
#include <utility>

#include "base/DeveloperMode.h"
#include "base/FlatEarth.h"
#include "base/GeoConstants.h"
#include "base/Log.h"

int CROSSING_PENALTY = 38;
int RWY_EDGE_COST = 50;
int DETOUR_RATIO_THRESHOLD_X10 = 16;

namespace {

constexpr double kFrameMetresPerDegree = geo::kMetresPerDegreeRounded;  // the departure frame's 111000

bool InModel(const Parser& airport, int i) { return i >= 0 && i < static_cast<int>(airport.puntiTaxi.size()); }

// Along-track distance in nm from runway end k to the other end of its runway, the east
// offset scaled with the cosine of cosLatDeg; 2 when below 0.1 or when there is no other end.
double OtherEndAlongNm(const Parser& airport, std::size_t k, double cosLatDeg) {
    const std::size_t other = k ^ 1u;
    if (other >= airport.runways.size()) return 2.0;
    const Parser::runway& e = airport.runways[k];
    const Parser::runway& o = airport.runways[other];
    const double h = e.heading * geo::kDegToRad;
    const double north = static_cast<double>(o.lat) - e.lat;
    const double east = (static_cast<double>(o.lon) - e.lon) * geo::CosDeg(cosLatDeg);
    const double nm = (north * std::cos(h) + east * std::sin(h)) * 60.0;
    return nm < 0.1 ? 2.0 : nm;
}

// Length in nm of a node path, longitudes scaled with the cosine of its first node's latitude.
double PathLengthNm(const Parser& airport, const std::vector<int>& path) {
    if (path.empty() || !InModel(airport, path.front())) return 0.0;
    const double scale = geo::CosDeg(airport.puntiTaxi[path.front()].lat);
    double nm = 0.0;
    for (std::size_t k = 1; k < path.size(); ++k) {
        if (!InModel(airport, path[k - 1]) || !InModel(airport, path[k])) continue;
        const auto& a = airport.puntiTaxi[path[k - 1]];
        const auto& b = airport.puntiTaxi[path[k]];
        nm += geo::FlatDistanceScaled(a.lat, a.lon, b.lat, b.lon, scale, geo::kNmPerDegree);
    }
    return nm;
}

// How often a route through the positions goes from one side of the runway of end k to the
// other across its centre line within the runway (from 0.03 nm before the end to 0.03 nm
// beyond the other end, as the crossing penalty counts it). Sides are taken beyond the
// runway's half-width (0.014 nm): a stretch along the runway, or onto it and back to the same
// side, is no crossing. at(i, &lat, &lon) gives position i of count, false to skip it.
template <typename At>
int RunwayCrossingCount(const Parser& airport, std::size_t k, std::size_t count, const At& at) {
    const Parser::runway& e = airport.runways[k];
    const double h = e.heading * geo::kDegToRad;
    const double sh = std::sin(h), ch = std::cos(h), cosLat = geo::CosDeg(e.lat);
    const double length = OtherEndAlongNm(airport, k, e.lat);
    int crossings = 0, side = 0;
    double lastAlong = 0.0, lastPerp = 0.0;
    double met = std::nan("");  // along where the route last met the centre line since it was beside the runway
    bool first = true;
    for (std::size_t i = 0; i < count; ++i) {
        double lat = 0.0, lon = 0.0;
        if (!at(i, &lat, &lon)) continue;
        const double north = lat - e.lat, east = (lon - e.lon) * cosLat;
        const double along = (north * ch + east * sh) * geo::kNmPerDegree;
        const double perp = (north * sh - east * ch) * geo::kNmPerDegree;
        if (perp == 0.0)
            met = along;
        else if (!first && lastPerp * perp < 0.0)
            met = lastAlong + (along - lastAlong) * (lastPerp / (lastPerp - perp));
        if (std::fabs(perp) > 0.014) {
            const int s = perp > 0.0 ? 1 : -1;
            if (side != 0 && s != side && met >= -0.03 && met <= length + 0.03) ++crossings;
            side = s;
            met = std::nan("");
        }
        lastAlong = along;
        lastPerp = perp;
        first = false;
    }
    return crossings;
}

template <typename At>
std::set<std::string> CrossedTwice(const Parser& airport, std::size_t count, const At& at) {
    std::set<std::string> twice;
    for (std::size_t k = 0; k < airport.runways.size(); k += 2)
        if (RunwayCrossingCount(airport, k, count, at) >= 2) {
            const Parser::runway& e = airport.runways[k];
            twice.insert(std::string(e.name, strnlen(e.name, sizeof e.name)));
        }
    return twice;
}

// Restores CROSSING_PENALTY on every way out of Dijkstra_Smart.
class PenaltyGuard {
public:
    PenaltyGuard() : saved_(CROSSING_PENALTY) {}
    ~PenaltyGuard() { CROSSING_PENALTY = saved_; }
    PenaltyGuard(const PenaltyGuard&) = delete;
    PenaltyGuard& operator=(const PenaltyGuard&) = delete;

private:
    int saved_;
};

}  // namespace

TaxiRunwayFrame TaxiRunwayFrame_FromSlot(const pilot::runwayInfo& slot) {
    TaxiRunwayFrame f;
    f.lat = slot.lat;
    f.lon = slot.lon;
    f.cosLat = geo::CosDeg(f.lat);
    f.cosHeading = geo::CosDeg(slot.heading);
    f.sinHeading = std::sin(slot.heading * geo::kDegToRad);
    return f;
}

bool TaxiRunwayFrame_Project(const TaxiRunwayFrame& frame, const Parser& airport, int node, double* along, double* perp,
                             double* distance) {
    if (!InModel(airport, node)) return false;
    const auto& p = airport.puntiTaxi[node];
    const double north = p.lat - frame.lat;
    const double east = (p.lon - frame.lon) * frame.cosLat;
    if (along) *along = (north * frame.cosHeading + east * frame.sinHeading) * kFrameMetresPerDegree;
    if (perp) *perp = (north * frame.sinHeading - east * frame.cosHeading) * kFrameMetresPerDegree;
    if (distance) *distance = std::sqrt(north * north + east * east) * kFrameMetresPerDegree;
    return true;
}

int Dijkstra_EdgeBaseCost(const Parser& airport, int a, int b) {
    if (!InModel(airport, a) || !InModel(airport, b)) return 1;
    const auto& na = airport.puntiTaxi[a];
    const auto& nb = airport.puntiTaxi[b];
    const double m =
        geo::FlatDistanceScaled(na.lat, na.lon, nb.lat, nb.lon, geo::CosMeanLat(na.lat, nb.lat), kFrameMetresPerDegree);
    const double units = m / 25.0 + 0.5;
    const int cost = units < static_cast<double>(INT_MAX / 4) ? static_cast<int>(units) : INT_MAX / 4;
    return cost == 0 ? 1 : cost;
}

std::vector<CheckedRunway> Dijkstra_CheckedRunways(const Parser& airport, const char* designator,
                                                   const std::set<std::string>* avoid) {
    std::vector<CheckedRunway> list;
    if (designator == nullptr || designator[0] == '\0') return list;
    for (std::size_t k = 0; k < airport.runways.size(); ++k) {
        const Parser::runway& e = airport.runways[k];
        const std::string name(e.name, strnlen(e.name, sizeof e.name));
        if (avoid != nullptr && avoid->count(name) == 0) continue;
        CheckedRunway c;
        c.lat = e.lat;
        c.lon = e.lon;
        c.cosHeading = geo::CosDeg(e.heading);
        c.sinHeading = std::sin(e.heading * geo::kDegToRad);
        c.designator = name;
        c.bodyLengthNm = OtherEndAlongNm(airport, k, e.lat);
        list.push_back(std::move(c));
    }
    return list;
}

namespace {

// A node this near a runway's centre line (nm) stands on it: the runway's own node where a
// crossing taxiway meets it. Which side of the line such a node falls on is only the
// rounding of the end's threshold, and each end rounds its own way: a route through it
// could pay the crossing on its edge in (from one end) and again on its edge out (from the
// other). It counts on the same side from both ends, so the runway is crossed once.
constexpr double kOnCentreLineNm = 2.0 / 1852.0;
double SidedPerp(const CheckedRunway& r, double perp) {
    if (std::fabs(perp) * 60.0 > kOnCentreLineNm) return perp;
    // Left of an end heading 0 to 180 degrees is right of the other end's.
    const bool eastward = r.sinHeading > 1e-9 || (!(r.sinHeading < -1e-9) && r.cosHeading > 0.0);
    return eastward ? 1e-12 : -1e-12;
}

// Whether the edge f -> t crosses the body of the checked runway end r (the crossing
// penalty's test); cosF is the cosine of f's latitude.
bool CrossesRunwayBody(const CheckedRunway& r, const Parser::linePoint& f, const Parser::linePoint& t, double cosF) {
    const double northF = f.lat - r.lat, eastF = (f.lon - r.lon) * cosF;
    const double northT = t.lat - r.lat, eastT = (t.lon - r.lon) * cosF;
    const double perpF = SidedPerp(r, r.sinHeading * northF - r.cosHeading * eastF);
    const double perpT = SidedPerp(r, r.sinHeading * northT - r.cosHeading * eastT);
    if (!(perpF * perpT < 0.0)) return false;
    if (!(std::fabs(perpF) * 60.0 <= 0.065 || std::fabs(perpT) * 60.0 <= 0.065)) return false;
    const double alongF = (r.cosHeading * northF + r.sinHeading * eastF) * 60.0;
    const double alongT = (r.cosHeading * northT + r.sinHeading * eastT) * 60.0;
    const double hi = r.bodyLengthNm + 0.03;
    return alongF > -0.03 && alongF < hi && alongT > -0.03 && alongT < hi;
}

// Whether the path runs along the body of the runway named designator (either end): a
// step between two of its nodes, both within its half-width (0.014 nm) of the centre line
// and inside the runway.
bool RunsAlongRunway(const Parser& airport, const std::vector<int>& path, const std::string& designator) {
    const std::set<std::string> one = {designator};
    const std::vector<CheckedRunway> ends = Dijkstra_CheckedRunways(airport, "*", &one);
    for (std::size_t k = 1; k < path.size(); ++k) {
        if (!InModel(airport, path[k - 1]) || !InModel(airport, path[k])) continue;
        const auto& f = airport.puntiTaxi[path[k - 1]];
        const auto& t = airport.puntiTaxi[path[k]];
        if (!f.isRunway || !t.isRunway) continue;
        const double cosF = geo::CosDeg(f.lat);
        for (const CheckedRunway& r : ends) {
            const double northF = f.lat - r.lat, eastF = (f.lon - r.lon) * cosF;
            const double northT = t.lat - r.lat, eastT = (t.lon - r.lon) * cosF;
            const double perpF = r.sinHeading * northF - r.cosHeading * eastF;
            const double perpT = r.sinHeading * northT - r.cosHeading * eastT;
            if (!(std::fabs(perpF) * 60.0 <= 0.014 && std::fabs(perpT) * 60.0 <= 0.014)) continue;
            const double alongF = (r.cosHeading * northF + r.sinHeading * eastF) * 60.0;
            const double alongT = (r.cosHeading * northT + r.sinHeading * eastT) * 60.0;
            const double hi = r.bodyLengthNm + 0.03;
            if (alongF > -0.03 && alongF < hi && alongT > -0.03 && alongT < hi) return true;
        }
    }
    return false;
}

}  // namespace

int Dijkstra_EdgeCost(const pilot* flight, const std::vector<CheckedRunway>& checked, int from, int to) {
    const Parser& airport = flight->departureAirport;
    int cost = Dijkstra_EdgeBaseCost(airport, from, to);
    if (!InModel(airport, from) || !InModel(airport, to)) return cost;
    const auto& f = airport.puntiTaxi[from];
    const auto& t = airport.puntiTaxi[to];
    if (f.isRunway && t.isRunway) cost += RWY_EDGE_COST;
    const double cosF = geo::CosDeg(f.lat);
    for (const CheckedRunway& r : checked) {
        if (CrossesRunwayBody(r, f, t, cosF)) {
            cost += CROSSING_PENALTY;
            break;
        }
    }
    return cost;
}

std::set<std::string> Taxi_RunwaysCrossedTwice(const Parser& airport, const std::vector<int>& path) {
    return CrossedTwice(airport, path.size(), [&](std::size_t i, double* lat, double* lon) {
        if (!InModel(airport, path[i])) return false;
        *lat = airport.puntiTaxi[path[i]].lat;
        *lon = airport.puntiTaxi[path[i]].lon;
        return true;
    });
}

std::set<std::string> Taxi_RunwaysCrossedTwice(const Parser& airport, const std::vector<pilot::linePoint>& route) {
    return CrossedTwice(airport, route.size(), [&](std::size_t i, double* lat, double* lon) {
        *lat = route[i].lat;
        *lon = route[i].lon;
        return true;
    });
}

int Dijkstra_PathCost(const Parser& airport, const std::vector<int>& path) {
    int total = 0;
    for (std::size_t k = 1; k < path.size(); ++k) total += Dijkstra_EdgeBaseCost(airport, path[k - 1], path[k]);
    return total;
}

namespace {

// The most runway ends the edge table keeps apart (one bit each).
constexpr std::size_t kTableRunwayEnds = 64;

static_assert(sizeof(DijkstraSearches::Edge) == 16, "the edge table's entry is kept small");

// Lays out the edge table (see DijkstraSearches::Edge) in the order CarryOn expands a node:
// the next node of its group, the one before, its neighbours; the cost parts are worked out
// by FillEdges. Node by node from where it stopped, each node's pass and edges drawn on the
// frame's share of a request over frames: false when the share ran out before the last
// node (the table goes on there in the next frame). Its first touch of a hostile network's
// megabytes is a cost of its own, spread so.
bool LayEdgeTable(DijkstraSearches& kept, const Parser& airport) {
    const auto& nodes = airport.puntiTaxi;
    const int n = static_cast<int>(nodes.size());
    if (kept.tableNodes == 0) {
        kept.tableEnds = Dijkstra_CheckedRunways(airport, "*", nullptr);
        kept.edgeFirst.assign(static_cast<std::size_t>(n) + 1, 0);
        kept.filled.assign(static_cast<std::size_t>(n), 0);
        kept.edges.clear();
        std::size_t count = 0;
        for (const auto& node : nodes) count += node.neighbours.size() + 2;
        kept.edges.reserve(count);
    }
    const auto add = [&](int v) {
        DijkstraSearches::Edge e{};
        e.to = v;
        kept.edges.push_back(e);
    };
    VK::TaxiPath::detail::WorkBudget& budget = kept.Budget();
    for (int u = static_cast<int>(kept.tableNodes); u < n; ++u) {
        if (!budget.TakeFrame(static_cast<long long>(nodes[u].neighbours.size()) + 3)) return false;
        kept.edgeFirst[u] = static_cast<int>(kept.edges.size());
        if (u + 1 < n && nodes[u + 1].group == nodes[u].group) add(u + 1);
        if (u > 0 && nodes[u - 1].group == nodes[u].group) add(u - 1);
        for (int v : nodes[u].neighbours)
            if (v >= 0 && v < n) add(v);
        kept.tableNodes = static_cast<std::size_t>(u) + 1;
    }
    kept.edgeFirst[n] = static_cast<int>(kept.edges.size());
    return true;
}

// The cost parts of node u's edges, as Dijkstra_EdgeCost works them out.
void FillEdges(DijkstraSearches& kept, const Parser& airport, int u) {
    const auto& f = airport.puntiTaxi[u];
    const double cosF = geo::CosDeg(f.lat);
    for (int k = kept.edgeFirst[u]; k < kept.edgeFirst[u + 1]; ++k) {
        DijkstraSearches::Edge& e = kept.edges[static_cast<std::size_t>(k)];
        const auto& t = airport.puntiTaxi[e.to];
        e.base = Dijkstra_EdgeBaseCost(airport, u, e.to);
        e.runwayPair = f.isRunway && t.isRunway;
        e.crossedEnds = 0;
        for (std::size_t r = 0; r < kept.tableEnds.size(); ++r)
            if (CrossesRunwayBody(kept.tableEnds[r], f, t, cosF)) e.crossedEnds |= std::uint64_t{1} << r;
    }
    kept.filled[u] = 1;
}

// The runway ends a search checks, as bits of the edge table's masks: those
// Dijkstra_CheckedRunways lists for it.
std::uint64_t CheckedEnds(const Parser& airport, const char* designator, const std::set<std::string>* avoid) {
    std::uint64_t bits = 0;
    if (designator == nullptr || designator[0] == '\0') return bits;
    for (std::size_t k = 0; k < airport.runways.size() && k < kTableRunwayEnds; ++k) {
        const Parser::runway& e = airport.runways[k];
        if (avoid != nullptr && avoid->count(std::string(e.name, strnlen(e.name, sizeof e.name))) == 0) continue;
        bits |= std::uint64_t{1} << k;
    }
    return bits;
}

// The searches kept for another airport are dropped, and its edge table.
void KeepFor(DijkstraSearches& kept, const Parser& airport) {
    if (kept.airport == &airport) return;
    kept.searches.clear();
    kept.edgeFirst.clear();
    kept.edges.clear();
    kept.filled.clear();
    kept.tableEnds.clear();
    kept.tableNodes = 0;
    kept.airport = &airport;
}

// The airport's edge table whole (none at an airport of more than kTableRunwayEnds runway
// ends), laid out so far as the frame's share allows: false when it is not yet whole.
bool TableLaid(DijkstraSearches& kept, const Parser& airport) {
    if (airport.runways.size() > kTableRunwayEnds) return true;
    if (kept.tableNodes == airport.puntiTaxi.size() && kept.edgeFirst.size() == kept.tableNodes + 1) return true;
    return LayEdgeTable(kept, airport);
}

// The kept search for these arguments and the current tuning values, or a new one begun.
DijkstraSearches::Search& SearchFor(DijkstraSearches& kept, pilot* flight, int start, const char* designator,
                                    const std::set<std::string>* avoid) {
    const Parser& airport = flight->departureAirport;
    KeepFor(kept, airport);
    const std::string name = designator ? designator : "";
    for (DijkstraSearches::Search& s : kept.searches)
        if (s.start == start && s.designator == name && s.checkAll == (avoid == nullptr) &&
            (avoid == nullptr || s.avoid == *avoid) && s.crossingPenalty == CROSSING_PENALTY &&
            s.runwayEdgeCost == RWY_EDGE_COST)
            return s;
    kept.searches.emplace_back();
    DijkstraSearches::Search& s = kept.searches.back();
    const std::size_t n = airport.puntiTaxi.size();
    // Setting up a search passes over every node once.
    s.setUpCounted = kept.Budget().Take(static_cast<long long>(n));
    s.start = start;
    s.designator = name;
    s.checkAll = avoid == nullptr;
    if (avoid) s.avoid = *avoid;
    s.crossingPenalty = CROSSING_PENALTY;
    s.runwayEdgeCost = RWY_EDGE_COST;
    s.checked = Dijkstra_CheckedRunways(airport, designator, avoid);
    s.checkedEnds = CheckedEnds(airport, designator, avoid);
    s.dist.assign(n, INT_MAX);
    s.prev.assign(n, -1);
    s.settled.assign(n, 0);
    s.dist[start] = 0;
    s.heap.push({0, start});
    return s;
}

// Carries the search on until end has left the queue or the queue runs empty.
void CarryOn(DijkstraSearches& kept, DijkstraSearches::Search& s, pilot* flight, int end) {
    VK::TaxiPath::detail::WorkSlice work(&kept.Budget());
    const auto& nodes = flight->departureAirport.puntiTaxi;
    const int n = static_cast<int>(nodes.size());
    if (!s.setUpCounted) {
        if (!kept.Budget().Take(static_cast<long long>(n))) return;
        s.setUpCounted = true;
    }
    const auto relax = [&](int u, int v) {
        const long long d = static_cast<long long>(s.dist[u]) + Dijkstra_EdgeCost(flight, s.checked, u, v);
        if (d < s.dist[v]) {
            s.dist[v] = static_cast<int>(d);
            s.prev[v] = u;
            s.heap.push({s.dist[v], v});
        }
    };
    // With the edge table (made for this model's nodes), the costs come from it.
    const bool table =
        kept.tableNodes == static_cast<std::size_t>(n) && kept.edgeFirst.size() == static_cast<std::size_t>(n) + 1;
    while (!s.settled[end]) {
        if (s.expandNext >= 0 && table) {
            const int u = s.expandNext;
            s.expandNext = -1;
            if (!kept.filled[u]) FillEdges(kept, flight->departureAirport, u);
            for (int k = kept.edgeFirst[u]; k < kept.edgeFirst[u + 1]; ++k) {
                const DijkstraSearches::Edge& e = kept.edges[static_cast<std::size_t>(k)];
                long long d = static_cast<long long>(s.dist[u]) + e.base;
                if (e.runwayPair) d += RWY_EDGE_COST;
                if (e.crossedEnds & s.checkedEnds) d += CROSSING_PENALTY;
                if (d < s.dist[e.to]) {
                    s.dist[e.to] = static_cast<int>(d);
                    s.prev[e.to] = u;
                    s.heap.push({s.dist[e.to], e.to});
                }
            }
        } else if (s.expandNext >= 0) {
            const int u = s.expandNext;
            s.expandNext = -1;
            if (u + 1 < n && nodes[u + 1].group == nodes[u].group) relax(u, u + 1);
            if (u > 0 && nodes[u - 1].group == nodes[u].group) relax(u, u - 1);
            for (int v : nodes[u].neighbours)
                if (v >= 0 && v < n) relax(u, v);
        }
        if (s.heap.empty() || !work.Next()) break;
        const auto [c, u] = s.heap.top();
        s.heap.pop();
        if (c > s.dist[u]) continue;
        s.settled[u] = 1;
        s.expandNext = u;
    }
}

std::string Joined(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& r : names) text += (text.empty() ? "" : ",") + r;
    return text;
}

// Dijkstra_Smart's route with no runway crossed twice, where its searches find one. result
// is the route it would give: the final route that avoids the runways of avoid, or the
// baseline (avoid empty). When result crosses a runway twice, the search is run again with
// that runway avoided as well, for as long as new runways crossed twice turn up. That route
// is taken when it crosses every runway at most once and either keeps within the detour
// ratio of the baseline or the baseline too crosses a runway twice; otherwise the baseline
// when it crosses no runway twice; otherwise result as it was. Runs with the avoid penalty
// set.
std::vector<int> WithoutDoubleCrossing(pilot* flight, int start, int end, const char* designator,
                                       const std::vector<int>& baseline, double baselineNm, std::vector<int> result,
                                       std::set<std::string> avoid, double threshold, DijkstraSearches* searches) {
    const Parser& airport = flight->departureAirport;
    std::set<std::string> twice = Taxi_RunwaysCrossedTwice(airport, result);
    if (twice.empty()) return result;
    const std::string first = Joined(twice);
    std::vector<int> widened;
    bool clean = false;
    for (;;) {
        const std::size_t had = avoid.size();
        avoid.insert(twice.begin(), twice.end());
        if (avoid.size() == had) break;
        widened = Dijkstra_FindPath(flight, start, end, designator, &avoid, searches);
        if (widened.empty()) break;
        twice = Taxi_RunwaysCrossedTwice(airport, widened);
        if (twice.empty()) {
            clean = true;
            break;
        }
    }
    const bool baselineClean = Taxi_RunwaysCrossedTwice(airport, baseline).empty();
    const double ratio = !clean ? 0.0 : baselineNm <= 0.001 ? 999.0 : PathLengthNm(airport, widened) / baselineNm;
    const char* taken = "kept";
    if (clean && (!baselineClean || ratio <= threshold)) {
        result = std::move(widened);
        taken = "avoiding them too";
    } else if (baselineClean) {
        result = baseline;
        taken = "baseline";
    }
    if (developerDEBUG)
        LogRaw("Vorlane:Dijkstra_Smart V2: runways {%s} crossed twice → avoid={%s} ratio=%.2f → %s, len=%d\n",
               first.c_str(), Joined(avoid).c_str(), ratio, taken, static_cast<int>(result.size()));
    return result;
}

}  // namespace

std::vector<int> Dijkstra_FindPath(pilot* flight, int start, int end, const char* designator,
                                   const std::set<std::string>* avoid, DijkstraSearches* searches) {
    const Parser& airport = flight->departureAirport;
    const int n = static_cast<int>(airport.puntiTaxi.size());
    if (start < 0 || start >= n || end < 0 || end >= n) {
        if (developerDEBUG)
            LogRaw("Vorlane:Dijkstra_FindPath ABORT: start=%d end=%d N=%d (out of range)\n", start, end, n);
        return {};
    }
    if (start == end) return {start};
    DijkstraSearches own;
    DijkstraSearches& kept = searches ? *searches : own;
    // The searches kept for more calls share the airport's edge table, laid out before the
    // first (a single search follows each edge at most once: the table would not pay). Not
    // yet whole, the frame's share is spent and the search waits for the next frame.
    if (searches) {
        KeepFor(kept, airport);
        if (!TableLaid(kept, airport)) return {};
    }
    DijkstraSearches::Search& s = SearchFor(kept, flight, start, designator, avoid);
    CarryOn(kept, s, flight, end);
    if (!s.settled[end]) {
        if (developerDEBUG) LogRaw("Vorlane:Dijkstra_FindPath FAILED: no path from %d to %d (N=%d)\n", start, end, n);
        return {};
    }
    std::vector<int> path;
    for (int at = end; at >= 0 && path.size() <= static_cast<std::size_t>(n); at = s.prev[at]) path.push_back(at);
    std::reverse(path.begin(), path.end());
    if (developerDEBUG)
        LogRaw("Vorlane:Dijkstra_FindPath OK: %d→%d, %d nodes, totalCost=%d [RWY_EDGE_COST=%d CROSSING_PENALTY=%d]\n",
               start, end, static_cast<int>(path.size()), s.dist[end], RWY_EDGE_COST, CROSSING_PENALTY);
    return path;
}

std::vector<int> Dijkstra_Smart(pilot* flight, int start, int end, const char* designator, DijkstraSearches* searches) {
    const PenaltyGuard guard;
    const Parser& airport = flight->departureAirport;
    CROSSING_PENALTY = 0;
    const std::vector<int> baseline = Dijkstra_FindPath(flight, start, end, designator, nullptr, searches);
    if (baseline.empty()) {
        if (developerDEBUG) LogRaw("Vorlane:Dijkstra_Smart: no baseline path, returning empty\n");
        return {};
    }
    const double baselineNm = PathLengthNm(airport, baseline);

    // The runways the baseline crosses, by either designator, in ascending text order.
    std::set<std::string> crossed;
    for (std::size_t k = 1; k < baseline.size(); ++k) {
        if (!InModel(airport, baseline[k - 1]) || !InModel(airport, baseline[k])) continue;
        const auto& p = airport.puntiTaxi[baseline[k - 1]];
        const auto& q = airport.puntiTaxi[baseline[k]];
        const double cosP = geo::CosDeg(p.lat);
        for (std::size_t r = 0; r < airport.runways.size(); ++r) {
            const Parser::runway& e = airport.runways[r];
            const double h = e.heading * geo::kDegToRad;
            const double sh = std::sin(h), ch = std::cos(h);
            const double perpP = (p.lat - e.lat) * sh - (p.lon - e.lon) * cosP * ch;
            const double perpQ = (q.lat - e.lat) * sh - (q.lon - e.lon) * cosP * ch;
            if (!(perpP * perpQ <= 0.0)) continue;
            const double midLat = (p.lat + q.lat) / 2.0, midLon = (p.lon + q.lon) / 2.0;
            const double alongM = ((midLon - e.lon) * cosP * sh + (midLat - e.lat) * ch) * 60.0;
            const double other = OtherEndAlongNm(airport, r, p.lat);
            if (alongM >= -0.03 && alongM <= other + 0.03) crossed.insert(std::string(e.name, strnlen(e.name, 8)));
        }
    }
    if (baseline.size() == 1 || crossed.empty()) {
        if (developerDEBUG)
            LogRaw("Vorlane:Dijkstra_Smart V2: baseline=%d crosses 0 runways → return baseline\n",
                   static_cast<int>(baseline.size()));
        return baseline;
    }

    const double threshold = DETOUR_RATIO_THRESHOLD_X10 / 10.0;
    CROSSING_PENALTY = 100000;
    std::set<std::string> mustAvoid;
    for (const std::string& runway : crossed) {
        const std::set<std::string> one = {runway};
        const std::vector<int> detour = Dijkstra_FindPath(flight, start, end, designator, &one, searches);
        const char* label = "skip-no-path";
        double detourNm = 0.0, ratio = 0.0;
        if (!detour.empty()) {
            detourNm = PathLengthNm(airport, detour);
            ratio = baselineNm <= 0.001 ? 999.0 : detourNm / baselineNm;
            if (RunsAlongRunway(airport, detour, runway)) {
                label = "runs-along → keep crossable";
            } else if (ratio <= threshold) {
                mustAvoid.insert(runway);
                label = "cheap-to-avoid → mustAvoid";
            } else {
                label = "expensive-to-avoid → keep crossable";
            }
        }
        if (developerDEBUG)
            LogRaw("Vorlane:Dijkstra_Smart V2:   rwy=%s baselineNm=%.3f detourNm=%.3f ratio=%.2f vs %.1f → %s\n",
                   runway.c_str(), baselineNm, detourNm, ratio, threshold, label);
    }
    if (mustAvoid.empty()) {
        if (developerDEBUG) LogRaw("Vorlane:Dijkstra_Smart V2: mustAvoid empty → using baseline\n");
        return WithoutDoubleCrossing(flight, start, end, designator, baseline, baselineNm, baseline, {}, threshold,
                                     searches);
    }
    std::vector<int> final = Dijkstra_FindPath(flight, start, end, designator, &mustAvoid, searches);
    const bool fallback = final.empty();
    if (developerDEBUG)
        LogRaw("Vorlane:Dijkstra_Smart V2: mustAvoid={%s} finalLen=%d (baselineNm=%.3f)%s\n", Joined(mustAvoid).c_str(),
               static_cast<int>(final.size()), baselineNm, fallback ? " [final empty, fallback to baseline]" : "");
    if (fallback)
        return WithoutDoubleCrossing(flight, start, end, designator, baseline, baselineNm, baseline, {}, threshold,
                                     searches);
    return WithoutDoubleCrossing(flight, start, end, designator, baseline, baselineNm, std::move(final), mustAvoid,
                                 threshold, searches);
}

int cercaTaxiPiuVicina(double lat, double lon, float radius, pilot* flight, std::vector<int>* found) {
    const auto& nodes = flight->departureAirport.puntiTaxi;
    int best = -1;
    double bestH = 0.0;
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i) {
        const double h = std::max(std::fabs(lat - nodes[i].lat), std::fabs(lon - nodes[i].lon));
        if (!(h < radius)) continue;
        if (found) found->push_back(i);
        if (best < 0 || h < bestH) {
            best = i;
            bestH = h;
        }
    }
    return best;
}

void TaxiNode_Neighbours(pilot* flight, int node, std::vector<int>* out) {
    out->clear();
    const auto& nodes = flight->departureAirport.puntiTaxi;
    const int n = static_cast<int>(nodes.size());
    if (node < 0 || node >= n) return;
    const auto add = [out](int i) {
        if (std::find(out->begin(), out->end(), i) == out->end()) out->push_back(i);
    };
    if (node + 1 < n && nodes[node + 1].group == nodes[node].group) add(node + 1);
    if (node > 0 && nodes[node - 1].group == nodes[node].group) add(node - 1);
    for (int v : nodes[node].neighbours)
        if (v >= 0 && v < n) add(v);
}

void TaxiRoute_PushNode(std::vector<int>& path, int node) {
    if (path.empty() || path.back() != node) path.push_back(node);
}

double distanzaCoordinataM(double lat1, double lon1, double lat2, double lon2) {
    constexpr double kRad = 0.01745329252;
    const double p1 = lat1 * kRad, p2 = lat2 * kRad, dl = (lon2 - lon1) * kRad;
    const double x = std::cos(dl) * std::cos(p1) - std::cos(p2);
    const double y = std::cos(p1) * std::sin(dl);
    const double z = std::sin(p1) - std::sin(p2);
    const double chord = std::sqrt(x * x + y * y + z * z);
    return 2.0 * std::asin(std::min(1.0, chord / 2.0)) * 6371000.0;
}

void SharedTaxi_CopyRouteToPilot(const VK::TaxiPath::TaxiPathResult& result, const Parser& airport, pilot* flight) {
    flight->taxiPoints.clear();
    for (const VK::TaxiPath::TaxiPathPoint& p : result.points) {
        if (!InModel(airport, p.node)) continue;
        const Parser::linePoint& node = airport.puntiTaxi[p.node];
        flight->AddTaxiPoint(node.indexInFeature, node.index, node.value, node.name, node.group, node.lat, node.lon);
    }
}

void SharedTaxi_LogTaxiPoints(const char* label, const pilot* flight) {
    if (!developerDEBUG || flight == nullptr) return;
    const char* tag = label ? label : "";
    const auto& points = flight->taxiPoints;
    const int count = static_cast<int>(points.size());
    LogRaw("Vorlane:SharedTaxi %s taxiPoints detail count=%d\n", tag, count);
    for (int i = 0; i < count; ++i) {
        if (count >= 15 && i >= 14 && i != count - 1) continue;
        const auto& p = points[i];
        LogRaw("Vorlane:SharedTaxi %s pt[%d/%d] global=%d taxi='%s' lat=%.6f lon=%.6f\n", tag, i, count - 1, p.index,
               p.name.c_str(), p.lat, p.lon);
    }
}
