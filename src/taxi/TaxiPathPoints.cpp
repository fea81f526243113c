// The shared taxi path builder, once one node path is chosen: the rail points (with the
// points added where the route leaves a runway or reaches a parking position), the
// lengthening of a runway exit until it is clear of the runway, and the result's flags,
// runway crossings and route text.
#include <algorithm>
#include <cstring>
#include <limits>
#include <queue>

#include "taxi/TaxiPath.h"
#include "taxi/TaxiPathGeometry.h"

namespace VK {
namespace TaxiPath {
namespace detail {

namespace {

bool ValidNode(const Parser& airport, int i) { return i >= 0 && i < static_cast<int>(airport.puntiTaxi.size()); }

// Every call appends to result.points, but only toRail also appends the coordinates to the rail.
// The aircraft's own position is added with toRail false because the rail already opens with it,
// and a second copy would give the rail a leg of no length.
void AddPoint(TaxiPathResult& result, int node, double lat, double lon, const std::string& name, bool onRunway,
              bool toRail) {
    TaxiPathPoint p;
    p.node = node;
    p.lat = lat;
    p.lon = lon;
    p.name = name;
    p.onRunway = onRunway;
    result.points.push_back(std::move(p));
    if (toRail) {
        result.rail.push_back(lat);
        result.rail.push_back(lon);
    }
}

}  // namespace

// The rail is a flat list of latitude, longitude pairs that opens with the aircraft position; the
// points carry the names and runway marks that FinalizeTaxiPathResult reads afterwards. Points go
// in route order: aircraft, join point, turn-off point, path nodes, then the end point of the
// mode. With no airport the rail holds the aircraft position alone and there are no points.
void BuildRailPoints(const TaxiContext& ctx, const std::vector<int>& path, TaxiPathResult& result,
                     const TaxiNodeCandidate& start) {
    result.points.clear();
    result.rail.clear();
    result.rail.push_back(ctx.lat);
    result.rail.push_back(ctx.lon);
    if (ctx.airport == nullptr) return;
    const Parser& airport = *ctx.airport;
    const auto& nodes = airport.puntiTaxi;
    const bool fromAircraft = ctx.mode == PARKING || ctx.mode == RUNWAY_EXIT;
    // An empty path or an invalid front node gives -1, and each step below that reads nodes[first]
    // tests for it before indexing.
    const int first = !path.empty() && ValidNode(airport, path.front()) ? path.front() : -1;

    // A position of exactly 0, 0 counts as no position. Within 2 m of the first node that node
    // stands for the aircraft, so no separate point is made.
    if (fromAircraft && !(ctx.lat == 0.0 && ctx.lon == 0.0)) {
        const bool atFirst =
            first >= 0 && geo::FlatMetresF(ctx.lat, ctx.lon, nodes[first].lat, nodes[first].lon) <= 2.0f;
        if (!atFirst) AddPoint(result, -1, ctx.lat, ctx.lon, " ", false, false);
    }
    // An arrival that joins the network partway along an edge starts there, on the edge.
    if (fromAircraft && start.joinsEdge && first >= 0 &&
        geo::FlatMetresF(start.joinLat, start.joinLon, nodes[first].lat, nodes[first].lon) > 2.0f) {
        AddPoint(result, -1, start.joinLat, start.joinLon, nodes[first].name, false, true);
        result.joinsEdge = true;
        result.joinLat = start.joinLat;
        result.joinLon = start.joinLon;
    }

    const TaxiRunwayRef rw = FindAssignedRunway(airport, ctx.runway);
    const geom::EndFrame frame(rw.lat, rw.lon, rw.headingDeg);

    // The turn-off point on the centre line, abeam where the route leaves the runway.
    if (fromAircraft && rw.found && first >= 0) {
        float a, cross;
        frame.Project(ctx.lat, ctx.lon, &a, &cross);
        // The aircraft counts as on the runway from 80 m before its end to 250 m past its length,
        // up to 40 m either side of the centre line. Outside that band no turn-off point is added,
        // whatever reference is found below.
        const bool onBand = a >= -80.0f && a <= rw.lengthM + 250.0f && std::fabs(cross) <= 40.0f;
        float af, cf;
        frame.Project(nodes[first].lat, nodes[first].lon, &af, &cf);
        bool haveRef = false;
        float ref = 0.0f;
        // Only an exit candidate brings a runway node; -1 fails ValidNode and leaves the choice to
        // the first path node.
        const int r = start.isExit && start.runwayNode >= 0 ? start.runwayNode : -1;
        if (ValidNode(airport, r)) {
            float ar, cr;
            frame.Project(nodes[r].lat, nodes[r].lon, &ar, &cr);
            // The runway node must lie more than 15 m ahead, so the route never turns back to
            // reach the turn-off. With the aircraft at 1200 m along and the node at 1500 m along,
            // 10 m off the centre line, ref is 1500 and the point is placed at 1500 m on the
            // centre line itself.
            if (a + 15.0f < ar && ar <= rw.lengthM + 350.0f && std::fabs(cr) <= 55.0f) {
                haveRef = true;
                ref = ar;
            }
        }
        // Without a usable runway node, the spot abeam the first path node serves, provided that
        // node is no runway node, is more than 25 m ahead and stands at least 25 m to the side.
        if (!haveRef && !nodes[first].isRunway && a + 25.0f < af && af <= rw.lengthM + 350.0f &&
            std::fabs(cf) >= 25.0f) {
            haveRef = true;
            ref = af;
        }
        if (haveRef && onBand) {
            double pLat, pLon;
            frame.Place(ref, 0.0, &pLat, &pLon);
            // A point within 8 m of the aircraft or of the first node would only add a tiny leg
            // with an erratic bearing, so it is left out.
            if (geo::FlatMetresF(pLat, pLon, ctx.lat, ctx.lon) > 8.0f &&
                geo::FlatMetresF(nodes[first].lat, nodes[first].lon, pLat, pLon) > 8.0f)
                AddPoint(result, -1, pLat, pLon, " ", false, true);
        }
    }

    for (int i : path) {
        if (!ValidNode(airport, i)) continue;
        AddPoint(result, i, nodes[i].lat, nodes[i].lon, nodes[i].name, nodes[i].isRunway, true);
    }

    // The exit end point, 92 m beside the centre line and 12 m further along.
    if (ctx.mode == RUNWAY_EXIT && rw.found && result.rail.size() >= 2) {
        // The last rail pair is where the route ends so far; if no node was added, it can still be
        // the aircraft position.
        const double lLat = result.rail[result.rail.size() - 2];
        const double lLon = result.rail[result.rail.size() - 1];
        float aL, u;
        frame.Project(lLat, lLon, &aL, &u);
        if (std::fabs(u) < 92.0f) {
            // The end point stays on the side the route already left to; within 1 m of the centre
            // line the positive side is taken. A route ending at 1500 m along and -40 m across
            // gets its end point at 1512 m along and -92 m across.
            const double side = std::fabs(u) < 1.0f ? 92.0 : (u < 0.0f ? -92.0 : 92.0);
            double tLat, tLon;
            frame.Place(static_cast<double>(aL) + 12.0, side, &tLat, &tLon);
            if (geo::FlatMetresF(tLat, tLon, lLat, lLon) > 6.0f)
                AddPoint(result, -1, tLat, tLon, "RUNWAY_EXIT", false, true);
        }
    }

    // The parking position itself.
    if (ctx.mode == PARKING && result.rail.size() >= 2) {
        const double lLat = result.rail[result.rail.size() - 2];
        const double lLon = result.rail[result.rail.size() - 1];
        const float d = geo::FlatMetresF(lLat, lLon, ctx.targetLat, ctx.targetLon);
        // Within 2 m the last point already serves as the stand. Beyond 130 m no straight leg is
        // drawn to it, and the rail ends at the last point of the route.
        if (d > 2.0f && d <= 130.0f) {
            const bool named = ctx.targetLabel != nullptr && ctx.targetLabel[0] != '\0';
            AddPoint(result, -1, ctx.targetLat, ctx.targetLon, named ? ctx.targetLabel : "parking", false, true);
        }
    }
}

// Runs a cheapest-first search from the path's last node and appends the way to the first settled
// node at least 90 m from the centre line on the same side. True means the path ends clear of the
// runway, either already or after lengthening. On false the path is unchanged: bad input, no such
// node within reach, or the work budget spent.
bool ExtendExitBeyondRunway(const Parser& airport, const TaxiGraph& graph, const TaxiRunwayRef& rw,
                            std::vector<int>& path, WorkBudget* budget) {
    if (!rw.found || path.empty()) return false;
    // The smaller of the two counts bounds every index, so a node is read only where both the
    // airport and the graph have it.
    const int n = std::min(static_cast<int>(airport.puntiTaxi.size()), graph.nodeCount());
    const int b = path.back();
    if (b < 0 || b >= n) return false;
    const auto& nodes = airport.puntiTaxi;
    const geom::EndFrame frame(rw.lat, rw.lon, rw.headingDeg);
    float ob, cb;
    frame.Project(nodes[b].lat, nodes[b].lon, &ob, &cb);
    // An end node up to 2 m on the negative side still counts as on the centre line and takes the
    // positive side. The search keeps to this side throughout.
    const float side = cb < -2.0f ? -1.0f : 1.0f;
    if (std::fabs(cb) >= 90.0f) return true;

    // Earlier nodes of the path are barred, so the extension cannot run back over the route. The
    // last node is left out of the marking because the search starts there.
    std::vector<bool> used(static_cast<std::size_t>(n), false);
    for (std::size_t k = 0; k + 1 < path.size(); ++k)
        if (path[k] >= 0 && path[k] < n) used[path[k]] = true;
    const char* landing = rw.endIndex >= 0 && rw.endIndex < static_cast<int>(airport.runways.size())
                              ? airport.runways[static_cast<std::size_t>(rw.endIndex)].name
                              : nullptr;

    constexpr float kNoCost = std::numeric_limits<float>::max();
    // The limit is on the summed edge costs of the graph, which need not be plain metres.
    constexpr float kReach = 850.0f;
    struct Entry {
        float cost;
        int node;
    };
    // The priority queue puts its largest element on top, so the comparison is reversed to bring
    // out the cheapest entry.
    struct After {
        bool operator()(const Entry& x, const Entry& y) const { return x.cost > y.cost; }
    };
    std::priority_queue<Entry, std::vector<Entry>, After> heap;
    std::vector<float> dist(static_cast<std::size_t>(n), kNoCost);
    std::vector<int> prev(static_cast<std::size_t>(n), -1);
    dist[b] = 0.0f;
    heap.push({0.0f, b});
    WorkSlice work(budget);
    while (!heap.empty() && work.Next()) {
        const Entry top = heap.top();
        heap.pop();
        const int t = top.node;
        // A node is pushed again whenever its distance drops, and the older entry stays queued. A
        // node pushed at 300 and later at 250 is expanded at 250; the entry of 300 no longer
        // matches dist and is skipped.
        if (top.cost != dist[t] || top.cost > kReach) continue;
        float at, ct;
        frame.Project(nodes[t].lat, nodes[t].lon, &at, &ct);
        // Entries leave the queue in ascending cost, so the first node that qualifies is also the
        // cheapest one to reach.
        if (t != b && side * ct > 2.0f && std::fabs(ct) >= 90.0f) {
            std::vector<int> chain;
            for (int at2 = t; at2 >= 0 && chain.size() <= static_cast<std::size_t>(n); at2 = prev[at2])
                chain.push_back(at2);
            std::reverse(chain.begin(), chain.end());
            if (chain.empty() || chain.front() != b) return false;
            // The chain opens with b, which already ends the path, so its first element is not
            // inserted again.
            path.insert(path.end(), chain.begin() + 1, chain.end());
            return true;
        }
        for (int k = graph.first[t]; k < graph.first[t + 1]; ++k) {
            const int g = graph.edges[k].to;
            if (g < 0 || g >= n || used[g] || nodes[g].isRunway) continue;
            // Nor onto or across another runway: a network built from the painted lines marks
            // no node as a runway's, and beside a parallel runway the way 90 m off the landing
            // runway may end on the other's pavement, where the taxi route on from the exit
            // starts with no crossing of it.
            if (LegMeetsRunway(airport, nodes[t].lat, nodes[t].lon, nodes[g].lat, nodes[g].lon, landing)) continue;
            float ag, cg;
            frame.Project(nodes[g].lat, nodes[g].lon, &ag, &cg);
            // Keeps the extension near the exit: with the end node at 1500 m along, nodes from
            // 1410 m to 2060 m are allowed.
            if (ag < ob - 90.0f || ag > ob + 560.0f) continue;
            // Each step must stay on the chosen side and may come back towards the centre line by
            // at most 8 m: from 40 m out, the next node must be at least 32 m out. Written as
            // negations, the tests also turn away a distance that is not a number.
            if (!(side * cg > 2.0f) || !(std::fabs(ct) <= std::fabs(cg) + 8.0f)) continue;
            const float d = dist[t] + graph.edges[k].cost;
            if (d <= kReach && d < dist[g]) {
                dist[g] = d;
                prev[g] = t;
                heap.push({d, g});
            }
        }
    }
    return false;
}

// Works from result.points alone, so the points must be complete before the call. The first pass
// sets the hold short and runway indices and gathers the names; the second finds the crossings,
// which are then sorted along the route; the text comes last. Both indices stay -1 where nothing
// matches.
void FinalizeTaxiPathResult(const TaxiContext& ctx, TaxiPathResult& result) {
    result.holdShortIndex = -1;
    result.runwayIndex = -1;
    result.crossings.clear();
    result.routeText.clear();
    if (ctx.airport == nullptr) return;
    const Parser& airport = *ctx.airport;
    const TaxiRunwayRef rw = FindAssignedRunway(airport, ctx.runway);
    const geom::EndFrame frame(rw.lat, rw.lon, rw.headingDeg);
    // Only a departure to a hold short point tests positions against the runway's own area; the
    // other modes rely on the onRunway mark of each point.
    const bool bodyTest = ctx.mode == HOLD_SHORT && rw.found;
    const bool anyHold = !airport.holdShortPoints.empty();
    auto& points = result.points;

    std::vector<std::string> names;
    for (std::size_t i = 0; i < points.size(); ++i) {
        TaxiPathPoint& p = points[i];
        p.nearHoldShort = anyHold && geom::NearestHoldShortM(airport, p.lat, p.lon) <= 18.0f;
        if (p.nearHoldShort && result.holdShortIndex == -1) result.holdShortIndex = static_cast<int>(i);
        bool onRunway = p.onRunway;
        if (!onRunway && bodyTest) {
            float along, cross;
            frame.Project(p.lat, p.lon, &along, &cross);
            onRunway = along >= -90.0f && along <= rw.lengthM + 120.0f && std::fabs(cross) <= 38.0f;
        }
        // The first runway point fixes runwayIndex. If no point up to it lies near a hold short
        // position, the one before it is taken: first on the runway at index 4 gives
        // holdShortIndex 3. A later point near a hold short position does not replace it.
        if (onRunway && result.runwayIndex == -1) {
            result.runwayIndex = static_cast<int>(i);
            if (result.holdShortIndex == -1 && i > 0) result.holdShortIndex = static_cast<int>(i) - 1;
        }
        // Blank and placeholder names are not taxiways. The others are kept once, in order of
        // first use, so A, B, A reads as A, B.
        if (p.name.empty() || p.name == " " || p.name == "HOLD_SHORT" || p.name == "RUNWAY_THRESHOLD") continue;
        if (std::find(names.begin(), names.end(), p.name) == names.end()) names.push_back(p.name);
    }

    // Runway crossings: each runway end, in the model's order, met by a segment of the route.
    struct End {
        std::string name, reciprocal;
        geom::EndFrame frame;
        float extent;
        bool skip;
    };
    const bool assigned = ctx.runway != nullptr && ctx.runway[0] != '\0';
    std::vector<End> ends;
    for (std::size_t k = 0; k < airport.runways.size(); ++k) {
        const Parser::runway& r = airport.runways[k];
        End e;
        // The length is bounded by the array size, so a name that fills the array without a
        // terminator is not read past its end.
        e.name.assign(r.name, strnlen(r.name, sizeof r.name));
        e.reciprocal = ReciprocalRunwayDesignator(e.name.c_str());
        e.frame = geom::EndFrame(r.lat, r.lon, r.heading);
        e.extent =
            RunwayExtentM(airport, static_cast<int>(k), r.displacedThreshold > 300.0f ? r.displacedThreshold : 6500.0f);
        // Entering the departure runway is no crossing.
        e.skip = ctx.mode == HOLD_SHORT && assigned && !e.name.empty() &&
                 (e.name == ctx.runway || SameRunwayDesignator(e.reciprocal.c_str(), ctx.runway));
        ends.push_back(std::move(e));
    }
    // A runway appears in the model as two ends, and a crossing recorded under one also covers its
    // reciprocal: after 09 is listed, 27 is passed over. A named runway thus yields one crossing,
    // the first met.
    const auto listed = [&](const End& e) {
        if (e.name.empty()) return false;
        for (const TaxiRunwayCrossing& c : result.crossings) {
            if (c.runway[0] == '\0') continue;
            if (e.name == c.runway ||
                SameRunwayDesignator(ReciprocalRunwayDesignator(c.runway).c_str(), e.name.c_str()))
                return true;
        }
        return false;
    };
    for (std::size_t i = 1; i < points.size(); ++i) {
        const TaxiPathPoint& a = points[i - 1];
        const TaxiPathPoint& b = points[i];
        for (const End& e : ends) {
            if (e.skip || listed(e)) continue;
            float alongA, f, alongB, g;
            e.frame.Project(a.lat, a.lon, &alongA, &f);
            e.frame.Project(b.lat, b.lon, &alongB, &g);
            // f and g are the signed distances of a and b from the centre line. A segment that
            // comes within 26 m without changing side crosses at b (k = 1); one that stays on one
            // side otherwise is no crossing. When the signs differ, k is where the line is met: f
            // = 60 and g = -40 give 60 / 100 = 0.6.
            float k = -1.0f;
            if (std::fabs(f) > 26.0f && std::fabs(g) <= 26.0f) {
                if (f * g > 0.0f) k = 1.0f;
            } else if (f * g > 0.0f) {
                continue;
            }
            // With f and g within 0.01 m of each other the division would be by almost nothing, so
            // b is taken.
            if (k < 0.0f) k = std::fabs(f - g) <= 0.01f ? 1.0f : std::clamp(f / (f - g), 0.0f, 1.0f);
            const float along = alongA + (alongB - alongA) * k;
            if (!(along >= -10.0f && along <= e.extent + 10.0f)) continue;
            TaxiRunwayCrossing c;
            std::strncpy(c.runway, e.name.c_str(), sizeof c.runway - 1);
            c.pointIndex = static_cast<int>(i);
            c.lat = a.lat + (b.lat - a.lat) * k;
            c.lon = a.lon + (b.lon - a.lon) * k;
            result.crossings.push_back(c);
        }
    }
    if (result.crossings.size() > 1) {
        // Within one segment the crossings were found in the model's order, not the route's. The
        // key is the segment's start index plus the fraction travelled along it, so a quarter of
        // the way from point 2 to point 3 gives 2.25. Longitude is scaled by the cosine of the
        // latitude to make both axes comparable.
        const auto key = [&](const TaxiRunwayCrossing& c) {
            const int pi = c.pointIndex;
            if (pi <= 0 || pi >= static_cast<int>(points.size())) return static_cast<double>(pi);
            const TaxiPathPoint& s = points[pi - 1];
            const TaxiPathPoint& e = points[pi];
            const double scale = geo::CosDeg(s.lat);
            const double dx = (e.lon - s.lon) * scale, dy = e.lat - s.lat;
            const double len2 = dx * dx + dy * dy;
            double t = 0.0;
            if (len2 > 1e-14) t = std::clamp(((c.lon - s.lon) * scale * dx + (c.lat - s.lat) * dy) / len2, 0.0, 1.0);
            return (pi - 1) + t;
        };
        std::stable_sort(result.crossings.begin(), result.crossings.end(),
                         [&](const TaxiRunwayCrossing& x, const TaxiRunwayCrossing& y) { return key(x) < key(y); });
    }

    for (const std::string& name : names) {
        if (!result.routeText.empty()) result.routeText += ", ";
        result.routeText += name;
        // The length is tested after a name is added, so the text may pass 120 characters but
        // never ends in the middle of a name.
        if (result.routeText.size() > 120) break;
    }
}

}  // namespace detail
}  // namespace TaxiPath
}  // namespace VK
