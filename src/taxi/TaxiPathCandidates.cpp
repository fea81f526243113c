// The shared taxi path builder's start and goal candidates: nodes scored by distance from a
// position (with the runway and heading terms), the hold-short goals of a departure, the
// runway exits ahead of a landing roll, and the tests of the assigned runway's
// surroundings they use.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "taxi/TaxiPathInternal.h"

namespace VK {
namespace TaxiPath {
namespace detail {

namespace {

// A fallback-network node on a painted hold-short line: its kind value is the line type of
// the linear feature (4 or 54). Nodes of a taxi route network (kind 1) and of its
// centre-line supplement (kind 0) never carry that mark.
bool MarksHoldShortLine(const Parser::linePoint& node) { return node.lineType == 4 || node.lineType == 54; }

// Ascending cost, the lower node first among equal costs: the order a stable sort of
// candidates collected in node order gives. NaN counts as the largest cost.
bool CandidateBefore(const TaxiNodeCandidate& a, const TaxiNodeCandidate& b) {
    const float ca = a.cost == a.cost ? a.cost : kNoCost;
    const float cb = b.cost == b.cost ? b.cost : kNoCost;
    if (ca != cb) return ca < cb;
    return a.node < b.node;
}

// Ascending cost, candidates of equal cost kept in their order. NaN counts as the largest
// cost.
void SortByCost(std::vector<TaxiNodeCandidate>& list) {
    std::stable_sort(list.begin(), list.end(), [](const TaxiNodeCandidate& a, const TaxiNodeCandidate& b) {
        const float ca = a.cost == a.cost ? a.cost : kNoCost;
        const float cb = b.cost == b.cost ? b.cost : kNoCost;
        return ca < cb;
    });
}

void SortAndKeep(std::vector<TaxiNodeCandidate>& list, int maxCount) {
    const std::size_t keep = static_cast<std::size_t>(std::max(0, maxCount));
    if (list.size() > keep) {
        std::partial_sort(list.begin(), list.begin() + static_cast<long>(keep), list.end(), CandidateBefore);
        list.resize(keep);
    } else {
        std::sort(list.begin(), list.end(), CandidateBefore);
    }
}

// Distance from each node to the nearest hold-short point, worked out on first use.
class HoldShortDistances {
public:
    explicit HoldShortDistances(const Parser& airport) : airport_(airport), cache_(airport.puntiTaxi.size(), -1.0f) {}
    bool any() const { return !airport_.holdShortPoints.empty(); }
    float of(int node) {
        float& d = cache_[static_cast<std::size_t>(node)];
        if (d < 0.0f) d = geom::NearestHoldShortM(airport_, airport_.puntiTaxi[node].lat, airport_.puntiTaxi[node].lon);
        return d;
    }

private:
    const Parser& airport_;
    std::vector<float> cache_;
};

// The runway ends that count as "another runway" for the assigned runway: every end but
// the assigned one and its reciprocal, each with its frame and extent.
class OtherRunways {
public:
    OtherRunways(const Parser& airport, const TaxiRunwayRef& rw, const char* runway) {
        for (std::size_t k = 0; k < airport.runways.size(); ++k) {
            const Parser::runway& end = airport.runways[k];
            if (!Empty(runway) && end.name[0] != '\0' &&
                (std::strcmp(end.name, runway) == 0 ||
                 SameRunwayDesignator(ReciprocalRunwayDesignator(end.name).c_str(), runway)))
                continue;
            const float fallback = end.displacedThreshold > 300.0f ? end.displacedThreshold : rw.lengthM;
            ends_.push_back(
                {geom::EndFrame(end.lat, end.lon, end.heading), RunwayExtentM(airport, static_cast<int>(k), fallback)});
        }
    }
    bool contains(double lat, double lon) const {
        for (const auto& e : ends_) {
            float along, cross;
            e.frame.Project(lat, lon, &along, &cross);
            if (along >= -250.0f && along <= e.extent + 250.0f && std::fabs(cross) <= 80.0f) return true;
        }
        return false;
    }

private:
    struct End {
        geom::EndFrame frame;
        float extent;
    };
    std::vector<End> ends_;
};

// ---- node scores ------------------------------------------------------------------------

// Scores nodes from one query position (its cosine worked out once).
class NodeScorer {
public:
    NodeScorer(double lat, double lon, bool avoidRunway, bool useHeading, float heading)
        : lat_(lat),
          lon_(lon),
          cosLat_(geo::CosDeg(lat)),
          avoidRunway_(avoidRunway),
          useHeading_(useHeading),
          heading_(heading) {}

    float operator()(const Parser::linePoint& node) const {
        float score = geo::FlatMetresF(lat_, lon_, node.lat, node.lon, cosLat_);
        if (avoidRunway_ && node.isRunway) score += 250.0f;
        if (useHeading_) {
            const float bearing = geo::FlatBearingF(lat_, lon_, node.lat, node.lon, cosLat_);
            score += 0.25f * std::fabs(geom::Normalise(bearing - heading_));
        }
        return score;
    }

private:
    double lat_, lon_, cosLat_;
    bool avoidRunway_, useHeading_;
    float heading_;
};

}  // namespace

bool MarksHoldBar(const Parser::linePoint& node) {
    return (node.lineType >= 4 && node.lineType <= 6) || (node.lineType >= 54 && node.lineType <= 56);
}

// ---- candidates -------------------------------------------------------------------------

// An arrival's start near the aircraft: each metre of the straight leg from the aircraft to
// the start node (over whatever lies between) costs twenty of the taxiway's, so a node far
// off is no cheaper start than turning round on the taxiway the aircraft is on (a U-turn
// costs some 2,700 in the turn rule); a node behind the aircraft costs up to 45 more than
// one ahead of it.
constexpr float kOffNetworkWeight = 20.0f;
// Half the band of a runway whose width the scenery does not give (metres): the crossing
// detection's 0.014 nm.
constexpr double kRunwayBandM = 26.0;
constexpr float kHeadingWeight = 0.25f;
// Along an edge whose nearest point to the aircraft lies on a runway, the join point moves
// on towards the edge's far node in steps of this (metres) until it lies clear.
constexpr double kJoinStepM = 5.0;

int NearestTaxiNode(const Parser& airport, double lat, double lon, bool avoidRunway, bool useHeading, float heading) {
    const NodeScorer scoreOf(lat, lon, avoidRunway, useHeading, heading);
    int best = -1;
    float bestScore = 0.0f;
    for (int i = 0; i < static_cast<int>(airport.puntiTaxi.size()); ++i) {
        const float score = scoreOf(airport.puntiTaxi[i]);
        if (best < 0 || score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

std::vector<TaxiNodeCandidate> CollectNodeCandidates(const Parser& airport, const TaxiGraph& graph, bool avoidRunway,
                                                     bool useHeading, bool requireEdges, double lat, double lon,
                                                     float heading, int maxCount) {
    std::vector<TaxiNodeCandidate> list;
    const int n = std::min(static_cast<int>(airport.puntiTaxi.size()), graph.nodeCount());
    list.reserve(static_cast<std::size_t>(n));
    const NodeScorer scoreOf(lat, lon, avoidRunway, useHeading, heading);
    for (int i = 0; i < n; ++i) {
        if (requireEdges && !graph.hasEdges(i)) continue;
        TaxiNodeCandidate c;
        c.node = i;
        c.cost = scoreOf(airport.puntiTaxi[i]);
        list.push_back(c);
    }
    SortAndKeep(list, maxCount);
    return list;
}

std::vector<TaxiNodeCandidate> CollectNodeCandidatesAmong(const Parser& airport, const TaxiGraph& graph,
                                                           const std::vector<int>& among, bool avoidRunway,
                                                           double lat, double lon, int maxCount) {
    std::vector<TaxiNodeCandidate> list;
    const int n = std::min(static_cast<int>(airport.puntiTaxi.size()), graph.nodeCount());
    list.reserve(among.size());
    const NodeScorer scoreOf(lat, lon, avoidRunway, false, 0.0f);
    for (const int i : among) {
        if (i < 0 || i >= n) continue;
        TaxiNodeCandidate c;
        c.node = i;
        c.cost = scoreOf(airport.puntiTaxi[static_cast<std::size_t>(i)]);
        list.push_back(c);
    }
    SortAndKeep(list, maxCount);
    return list;
}

bool LegMeetsRunway(const Parser& airport, double fromLat, double fromLon, double toLat, double toLon) {
    return LegMeetsRunway(airport, fromLat, fromLon, toLat, toLon, nullptr);
}

bool RunwayBand::Of(const Parser::runway& a, const Parser::runway& b, RunwayBand* band) {
    const double length = geo::FlatMetresF(a.lat, a.lon, b.lat, b.lon);
    if (!(length > 1.0)) return false;
    band->lat = a.lat;
    band->lon = a.lon;
    band->cosLat = geo::CosDeg(a.lat);
    band->length = length;
    band->half = a.width > 0.0f ? a.width / 2.0 : kRunwayBandM;
    band->ux = (b.lon - a.lon) * band->cosLat * geom::kMetresPerDegree / length;
    band->uy = (b.lat - a.lat) * geom::kMetresPerDegree / length;
    return true;
}

bool RunwayBand::Meets(double fromLat, double fromLon, double toLat, double toLon, double pastEndM) const {
    // Metres north and east of end a, its centre line towards end b.
    const auto east = [&](double lo) { return (lo - lon) * cosLat * geom::kMetresPerDegree; };
    const auto north = [&](double la) { return (la - lat) * geom::kMetresPerDegree; };
    const double x0 = east(fromLon), y0 = north(fromLat), x1 = east(toLon), y1 = north(toLat);
    const double c0 = x0 * uy - y0 * ux, c1 = x1 * uy - y1 * ux;
    const double a0 = x0 * ux + y0 * uy, a1 = x1 * ux + y1 * uy;
    const auto between = [&](double along) { return along >= 0.0 && along <= length; };
    const auto onPavement = [&](double along) { return along >= -pastEndM && along <= length + pastEndM; };
    if (std::fabs(c0) <= half && onPavement(a0)) return false;  // the leg starts on this runway
    if (std::fabs(c1) <= half && onPavement(a1)) return true;
    if (!(c0 * c1 < 0.0)) return false;
    const double t = c0 / (c0 - c1);
    return between(a0 + t * (a1 - a0));
}

bool LegMeetsRunway(const Parser& airport, double fromLat, double fromLon, double toLat, double toLon,
                    const char* except, double pastEndM) {
    const auto& ends = airport.runways;
    for (std::size_t k = 0; k + 1 < ends.size(); k += 2) {
        const Parser::runway& a = ends[k];
        const Parser::runway& b = ends[k + 1];
        if (!Empty(except) && (std::strcmp(a.name, except) == 0 || std::strcmp(b.name, except) == 0)) continue;
        RunwayBand band;
        if (RunwayBand::Of(a, b, &band) && band.Meets(fromLat, fromLon, toLat, toLon, pastEndM)) return true;
    }
    return false;
}

RunwayLegTest::RunwayLegTest(const Parser& airport) {
    const auto& ends = airport.runways;
    for (std::size_t k = 0; k + 1 < ends.size(); k += 2) {
        RunwayBand band;
        if (RunwayBand::Of(ends[k], ends[k + 1], &band)) bands_.push_back(band);
    }
}

bool RunwayLegTest::Meets(double fromLat, double fromLon, double toLat, double toLon) const {
    for (const RunwayBand& band : bands_)
        if (band.Meets(fromLat, fromLon, toLat, toLon)) return true;
    return false;
}

std::vector<TaxiNodeCandidate> CollectStartsNear(const Parser& airport, const TaxiGraph& graph, double lat, double lon,
                                                 float heading, float maxMetres, int maxCount) {
    const int n = std::min(static_cast<int>(airport.puntiTaxi.size()), graph.nodeCount());
    const double cosLat = geo::CosDeg(lat);
    // Each node's cheapest way in, straight from the aircraft or along an edge.
    std::vector<TaxiNodeCandidate> best(static_cast<std::size_t>(std::max(n, 0)));
    const auto offer = [&](const TaxiNodeCandidate& c) {
        TaxiNodeCandidate& b = best[static_cast<std::size_t>(c.node)];
        if (b.node < 0 || c.cost < b.cost) b = c;
    };
    const auto usable = [&](int i) { return graph.hasEdges(i) && !airport.puntiTaxi[i].isRunway; };
    // The nodes within reach whose straight leg meets a runway: the starts left where there
    // is no other (see below).
    std::vector<TaxiNodeCandidate> across;
    for (int i = 0; i < n; ++i) {
        const Parser::linePoint& node = airport.puntiTaxi[i];
        if (!usable(i)) continue;
        const float d = geo::FlatMetresF(lat, lon, node.lat, node.lon, cosLat);
        if (!(d <= maxMetres)) continue;
        const float dev = std::fabs(geom::Normalise(geo::FlatBearingF(lat, lon, node.lat, node.lon, cosLat) - heading));
        TaxiNodeCandidate c;
        c.node = i;
        c.cost = kOffNetworkWeight * d + kHeadingWeight * dev;
        if (LegMeetsRunway(airport, lat, lon, node.lat, node.lon)) {
            across.push_back(c);
            continue;
        }
        offer(c);
    }
    // Along the edges: the aircraft joins edge i-j at the foot of its perpendicular (metres
    // east and north of the aircraft) and taxis on to j. The foot at either end is that
    // node's own straight leg, already offered. An exit off a runway (i on it, j off it) is
    // joined too where its foot lies clear of the runway: an aircraft that vacated along a
    // long exit stands on it, past the runway's edge and short of the taxiway it leads to.
    // A painted hold bar (both ends on one) is never joined: no aircraft taxies along a bar,
    // and a line drawn as one may run far past where the aircraft stands (an edge line
    // beside a taxiway, a kilometre long, its far end across the field).
    for (int i = 0; i < n; ++i) {
        if (!graph.hasEdges(i)) continue;
        const Parser::linePoint& a = airport.puntiTaxi[i];
        const double ax = (a.lon - lon) * cosLat * geom::kMetresPerDegree, ay = (a.lat - lat) * geom::kMetresPerDegree;
        for (int k = graph.first[i]; k < graph.first[i + 1]; ++k) {
            const int j = graph.edges[static_cast<std::size_t>(k)].to;
            if (j < 0 || j >= n || !usable(j)) continue;
            const Parser::linePoint& b = airport.puntiTaxi[j];
            if (MarksHoldBar(a) && MarksHoldBar(b)) continue;
            const double bx = (b.lon - lon) * cosLat * geom::kMetresPerDegree,
                         by = (b.lat - lat) * geom::kMetresPerDegree;
            const double ex = bx - ax, ey = by - ay, len2 = ex * ex + ey * ey;
            if (!(len2 > 1.0)) continue;
            // Every point of the edge's line lies at least this far from the aircraft, so
            // an edge whose line passes beyond the reach (a metre's margin over rounding)
            // has no join point within it, wherever along the runway test would move it.
            if (std::fabs(ax * ey - ay * ex) / std::sqrt(len2) > maxMetres + 1.0) continue;
            double t = -(ax * ex + ay * ey) / len2;
            const auto footLatAt = [&](double u) { return lat + (ay + u * ey) / geom::kMetresPerDegree; };
            const auto footLonAt = [&](double u) { return lon + (ax + u * ex) / (cosLat * geom::kMetresPerDegree); };
            if (LegMeetsRunway(airport, lat, lon, footLatAt(std::clamp(t, 0.0, 1.0)),
                               footLonAt(std::clamp(t, 0.0, 1.0)))) {
                // The foot lies on a runway, or the way to it crosses one (the edge leaves the
                // runway behind the aircraft): the edge is joined farther along, where the
                // way there stays clear of every runway.
                const double step = kJoinStepM / std::sqrt(len2);
                for (t = std::max(t, 0.0) + step; t < 1.0; t += step)
                    if (!LegMeetsRunway(airport, lat, lon, footLatAt(t), footLonAt(t))) break;
            }
            if (!(t > 0.0 && t < 1.0)) continue;
            const double fx = ax + t * ex, fy = ay + t * ey;
            const double across = std::hypot(fx, fy);
            if (!(across <= maxMetres)) continue;
            const double footLat = footLatAt(t);
            const double footLon = footLonAt(t);
            const double on = (1.0 - t) * std::sqrt(len2);
            const float dev =
                std::fabs(geom::Normalise(static_cast<float>(std::atan2(ex, ey) / geo::kDegToRad) - heading));
            TaxiNodeCandidate c;
            c.node = j;
            c.cost = kOffNetworkWeight * static_cast<float>(across) + static_cast<float>(on) + kHeadingWeight * dev;
            c.joinsEdge = true;
            c.joinLat = footLat;
            c.joinLon = footLon;
            offer(c);
        }
    }
    std::vector<TaxiNodeCandidate> list;
    for (const TaxiNodeCandidate& c : best)
        if (c.node >= 0) list.push_back(c);
    // Where every node within reach lies across a runway (an aircraft stopped between two
    // runways, the network all on or beyond the other one), the way in crosses it: those
    // nodes are the starts, the route begins at the aircraft and the runway is crossed on
    // its first leg, held short of and cleared as any other.
    if (list.empty()) list = std::move(across);
    SortAndKeep(list, maxCount);
    return list;
}

// What a departure start's leg over grass costs (metres of taxiing), and how far from the
// aircraft a departure route may begin (its first point lies at most 0.08 nm off): a start
// farther off is not looked at.
constexpr float kOffPavementStartCost = 150.0f;
constexpr float kDepartureStartReachM = 148.0f;

// What an arrival start reached over the grass costs while a start reached over the pavement
// is there (see RefuseUnpavedArrivalStarts).
constexpr float kUnpavedArrivalStartCost = 100000.0f;

bool ArrivalStartLeavesPavement(const Parser& airport, double lat, double lon, const TaxiNodeCandidate& start) {
    if (!ValidNode(airport, start.node) || airport.pavedAreas.empty() || !TaxiPavementCovers(airport, lat, lon))
        return false;
    const Parser::linePoint& node = airport.puntiTaxi[static_cast<std::size_t>(start.node)];
    return start.joinsEdge ? TaxiLegLeavesPavement(airport, lat, lon, start.joinLat, start.joinLon)
                           : TaxiLegLeavesPavement(airport, lat, lon, node.lat, node.lon);
}

bool RefuseUnpavedArrivalStarts(const Parser& airport, double lat, double lon, std::vector<TaxiNodeCandidate>& starts) {
    if (airport.pavedAreas.empty() || !TaxiPavementCovers(airport, lat, lon)) return false;
    std::vector<char> unpaved(starts.size(), 0);
    bool anyPaved = false;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        if (!ValidNode(airport, starts[k].node)) continue;
        unpaved[k] = ArrivalStartLeavesPavement(airport, lat, lon, starts[k]) ? 1 : 0;
        anyPaved = anyPaved || unpaved[k] == 0;
    }
    if (!anyPaved) return false;
    bool added = false;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        if (unpaved[k] == 0) continue;
        starts[k].cost += kUnpavedArrivalStartCost;
        added = true;
    }
    if (added)
        SortByCost(starts);
    return added;
}

void PreferPavedStarts(const Parser& airport, double lat, double lon, std::vector<TaxiNodeCandidate>& starts) {
    if (airport.pavedAreas.empty() || !TaxiPavementCovers(airport, lat, lon)) return;
    bool added = false;
    for (TaxiNodeCandidate& c : starts) {
        if (!ValidNode(airport, c.node)) continue;
        const Parser::linePoint& node = airport.puntiTaxi[static_cast<std::size_t>(c.node)];
        if (!(geo::FlatMetresF(lat, lon, node.lat, node.lon) <= kDepartureStartReachM) ||
            !(TaxiPavementGapM(airport, lat, lon, node.lat, node.lon, 0.0) > kOffPavementM))
            continue;
        c.cost += kOffPavementStartCost;
        added = true;
    }
    if (added)
        SortByCost(starts);
}

bool FindRunwayEntryNeighbour(const Parser& airport, const TaxiGraph& graph, const TaxiRunwayRef& rw, int node,
                              float lowerAlong, int* entry, float* along, float* distance) {
    if (!rw.found || !ValidNode(airport, node) || node >= graph.nodeCount()) return false;
    const geom::EndFrame frame = FrameOf(rw);
    const Parser::linePoint& from = airport.puntiTaxi[node];
    int best = -1;
    float bestAlong = 0.0f, bestDistance = 0.0f;
    for (int k = graph.first[node]; k < graph.first[node + 1]; ++k) {
        const int h = graph.edges[k].to;
        if (!ValidNode(airport, h) || !airport.puntiTaxi[h].isRunway) continue;
        const Parser::linePoint& to = airport.puntiTaxi[h];
        float w, cross;
        frame.Project(to.lat, to.lon, &w, &cross);
        if (std::fabs(cross) > 45.0f || w < lowerAlong || w > rw.lengthM + 250.0f) continue;
        const float d = geo::FlatMetresF(from.lat, from.lon, to.lat, to.lon);
        if (d > 320.0f) continue;
        if (best < 0 || d < bestDistance) {
            best = h;
            bestAlong = w;
            bestDistance = d;
        }
    }
    if (best < 0) return false;
    if (entry) *entry = best;
    if (along) *along = bestAlong;
    if (distance) *distance = bestDistance;
    return true;
}

std::vector<TaxiNodeCandidate> CollectHoldShortGoals(const Parser& airport, const TaxiGraph& graph,
                                                     const TaxiRunwayRef& rw, int maxCount) {
    std::vector<TaxiNodeCandidate> goals;
    if (!rw.found) return goals;
    const int n = std::min(static_cast<int>(airport.puntiTaxi.size()), graph.nodeCount());
    const geom::EndFrame frame = FrameOf(rw);
    const auto inBody = [&](float along, float cross) {
        return along >= -90.0f && along <= rw.lengthM + 120.0f && std::fabs(cross) <= 38.0f;
    };
    HoldShortDistances nearestHold(airport);
    std::vector<float> best(static_cast<std::size_t>(n), kNoCost);
    std::vector<int> goalOf(static_cast<std::size_t>(n), -1);
    const auto offer = [&](int node, float cost, float along) {
        if (!(cost < best[node])) return;
        best[node] = cost;
        if (goalOf[node] >= 0) {
            goals[goalOf[node]].cost = cost;
            goals[goalOf[node]].alongM = along;
        } else {
            goalOf[node] = static_cast<int>(goals.size());
            goals.push_back({node, cost, false, along, -1});
        }
    };

    for (const Parser::holdShortPoint& h : airport.holdShortPoints) {
        float ha, hc;
        frame.Project(h.lat, h.lon, &ha, &hc);
        if (!(ha >= -180.0f && ha <= 160.0f && std::fabs(hc) <= 240.0f)) continue;
        for (const TaxiNodeCandidate& c :
             CollectNodeCandidates(airport, graph, true, false, true, h.lat, h.lon, 0.0f, 18)) {
            const int t = c.node;
            if (t < 0 || t >= n) continue;
            const Parser::linePoint& node = airport.puntiTaxi[t];
            float g, cross;
            frame.Project(node.lat, node.lon, &g, &cross);
            const float x = std::fabs(cross);
            if (g < -240.0f || g > 190.0f || x > 270.0f) continue;
            const float r = geo::FlatMetresF(node.lat, node.lon, h.lat, h.lon);
            if (r > 125.0f) continue;
            const float s = nearestHold.of(t);
            if (!MarksHoldShortLine(node) && s > 38.0f && r > 70.0f) continue;
            if (!graph.hasEdges(t) || node.isRunway || inBody(g, cross)) continue;
            offer(t, 0.2f * x + r + 0.35f * std::fabs(g) + s, g);
        }
    }

    if (goals.empty()) {
        for (int i = 0; i < n; ++i) {
            const Parser::linePoint& node = airport.puntiTaxi[i];
            if (!graph.hasEdges(i) || node.isRunway) continue;
            float u, cross;
            frame.Project(node.lat, node.lon, &u, &cross);
            const float v = std::fabs(cross);
            if (inBody(u, cross) || u < -220.0f || u > 180.0f || v < 28.0f || v > 240.0f) continue;
            int e;
            float w, g;
            if (!FindRunwayEntryNeighbour(airport, graph, rw, i, -300.0f, &e, &w, &g)) continue;
            if (w < -160.0f || w > 190.0f) continue;
            const float j = nearestHold.any() ? 1.25f * nearestHold.of(i) : 35.0f;
            offer(i, 0.55f * std::fabs(w) + 0.45f * g + 0.45f * v + j, w);
        }
    }
    SortAndKeep(goals, maxCount);
    return goals;
}

// An exit's node lies this far beside the runway's centre line at most; one out to
// kExitBesideFarM (the farthest the search from the runway goes) where no other serves.
constexpr float kExitBesideM = 220.0f;
constexpr float kExitBesideFarM = 340.0f;

std::vector<TaxiNodeCandidate> CollectRunwayExitCandidates(const Parser& airport, const TaxiGraph& graph,
                                                           const TaxiRunwayRef& rw, const char* runway, float minAlong,
                                                           WorkBudget* budget, bool besideOnly) {
    std::vector<TaxiNodeCandidate> list;
    if (!rw.found) return list;
    const int n = std::min(static_cast<int>(airport.puntiTaxi.size()), graph.nodeCount());
    const auto& nodes = airport.puntiTaxi;
    const geom::EndFrame frame = FrameOf(rw);
    std::vector<float> along(static_cast<std::size_t>(n)), cross(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) frame.Project(nodes[i].lat, nodes[i].lon, &along[i], &cross[i]);
    const OtherRunways others(airport, rw, runway);
    std::vector<signed char> onOther(static_cast<std::size_t>(n), -1);
    const auto isOnOther = [&](int i) {
        if (onOther[i] < 0) onOther[i] = others.contains(nodes[i].lat, nodes[i].lon) ? 1 : 0;
        return onOther[i] == 1;
    };
    std::vector<float> best(static_cast<std::size_t>(n), kNoCost);
    std::vector<int> candidateOf(static_cast<std::size_t>(n), -1);

    // A network built from the painted lines (no route edge read) marks no node as a runway's,
    // though its taxiway lines end on the runways' centre lines: there a node on the runway's
    // pavement, within half its width of the centre line, is where an exit leaves it.
    bool paintedOnly = airport.taxiEdges.empty();
    for (int i = 0; i < n && paintedOnly; ++i) paintedOnly = !nodes[i].isRunway;
    const float width = rw.endIndex >= 0 && rw.endIndex < static_cast<int>(airport.runways.size())
                            ? airport.runways[static_cast<std::size_t>(rw.endIndex)].width
                            : 0.0f;
    const float halfWidth = paintedOnly ? width / 2.0f : 0.0f;
    const auto onRunway = [&](int i) {
        return nodes[i].isRunway || (std::fabs(cross[i]) < halfWidth && along[i] >= 0.0f && along[i] <= rw.lengthM);
    };
    // An edge across the runway leads to its other side, not off it.
    const float landingHalf = width > 0.0f ? width / 2.0f : static_cast<float>(kRunwayBandM);

    // Step 1: a bounded search from each runway node ahead of minAlong.
    std::vector<float> dist(static_cast<std::size_t>(n), kNoCost);
    std::vector<int> touched;
    WorkSlice work(budget);
    for (int i = 0; i < n && !besideOnly; ++i) {
        if (!onRunway(i) || !graph.hasEdges(i)) continue;
        const float h = along[i];
        if (!(h >= minAlong - 70.0f && h <= rw.lengthM + 350.0f && std::fabs(cross[i]) <= 55.0f)) continue;
        for (int t : touched) dist[t] = kNoCost;
        touched.clear();
        MinHeap heap;
        dist[i] = 0.0f;
        touched.push_back(i);
        heap.push({0.0f, i});
        while (!heap.empty() && work.Next()) {
            const HeapEntry top = heap.top();
            heap.pop();
            const int t = top.node;
            if (top.cost != dist[t] || top.cost > 520.0f) continue;
            if (t != i && !nodes[t].isRunway) {
                const float a = along[t];
                const float x = std::fabs(cross[t]);
                if (a >= h - 45.0f && a <= h + 430.0f && x >= 25.0f && x <= kExitBesideFarM && !isOnOther(t)) {
                    const float dev = std::fabs(geom::Normalise(
                        geo::FlatBearingF(nodes[i].lat, nodes[i].lon, nodes[t].lat, nodes[t].lon) - rw.headingDeg));
                    if (dev <= 140.0f) {
                        const float j = 0.45f * dist[t] + h + 0.75f * x + 0.8f * dev;
                        if (j < best[t]) {
                            best[t] = j;
                            if (candidateOf[t] >= 0) {
                                TaxiNodeCandidate& c = list[candidateOf[t]];
                                c.cost = j;
                                c.runwayNode = i;
                                c.alongM = h;
                            } else {
                                candidateOf[t] = static_cast<int>(list.size());
                                list.push_back({t, j, true, h, i});
                            }
                        }
                    }
                }
            }
            for (int k = graph.first[t]; k < graph.first[t + 1]; ++k) {
                const int w = graph.edges[k].to;
                if (w < 0 || w >= n) continue;
                if (along[w] < h - 90.0f || along[w] > h + 520.0f || std::fabs(cross[w]) > kExitBesideFarM) continue;
                if (EdgeAcrossRunway(along[t], cross[t], along[w], cross[w], rw.lengthM, landingHalf)) continue;
                const float d = dist[t] + graph.edges[k].cost;
                if (d <= 520.0f && d < dist[w]) {
                    if (dist[w] == kNoCost) touched.push_back(w);
                    dist[w] = d;
                    heap.push({d, w});
                }
            }
        }
    }

    // The nodes farther beside the runway than kExitBesideM serve only where no nearer one does
    // (below): a taxiway whose first node off the runway lies some 200 m out.
    const auto far = std::stable_partition(
        list.begin(), list.end(), [&](const TaxiNodeCandidate& c) { return std::fabs(cross[c.node]) <= kExitBesideM; });
    std::vector<TaxiNodeCandidate> beyond(far, list.end());
    list.erase(far, list.end());

    // Step 2: taxi nodes beside the runway ahead, close to a hold-short line. Without any
    // hold-short line every node beside the runway may serve (no node can mark one).
    if (list.empty()) {
        HoldShortDistances nearestHold(airport);
        for (int j = 0; j < n; ++j) {
            if (!graph.hasEdges(j) || nodes[j].isRunway || isOnOther(j)) continue;
            bool none = true;
            float u = 0.0f;
            if (nearestHold.any()) {
                none = false;
                u = nearestHold.of(j);
                if (!MarksHoldShortLine(nodes[j]) && u > 18.0f) continue;
            }
            const float v = along[j];
            const float x = std::fabs(cross[j]);
            if (!(v >= minAlong && v <= rw.lengthM + 350.0f && x >= 25.0f && x <= 170.0f)) continue;
            const float score = 0.65f * x + v + (none ? 25.0f : 2.0f * u);
            if (score < best[j]) {
                best[j] = score;
                list.push_back({j, score, true, v, -1});
            }
        }
    }
    if (list.empty()) list = std::move(beyond);
    SortAndKeep(list, 72);
    return list;
}

bool EdgeAcrossRunway(float alongA, float crossA, float alongB, float crossB, float lengthM, float halfWidthM) {
    const float clear = halfWidthM / 2.0f;
    if (!(crossA * crossB < 0.0f) || !(std::fabs(crossA) > clear) || !(std::fabs(crossB) > clear)) return false;
    const float at = alongA + crossA / (crossA - crossB) * (alongB - alongA);
    return at >= 0.0f && at <= lengthM;
}

bool IsOnOtherRunway(const Parser& airport, const TaxiRunwayRef& rw, const char* runway, double lat, double lon) {
    return OtherRunways(airport, rw, runway).contains(lat, lon);
}

}  // namespace detail
}  // namespace TaxiPath
}  // namespace VK
