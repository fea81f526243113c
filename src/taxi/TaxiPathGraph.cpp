// The shared taxi path builder's taxi graph: the edges of the airport's network (taxi
// route edges, centre-line chains and linked neighbours, one-way edges also backwards when
// the call allows it), each with its cost in metres and the call's extra terms for parking
// areas and ground traffic; and the point-to-segment distance and the parking-area name
// test those terms use.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "taxi/TaxiPathInternal.h"

namespace VK {
namespace TaxiPath {
namespace detail {

namespace {

class EdgeCoster {
public:
    EdgeCoster(const Parser& airport, const TaxiContext* ctx) : airport_(airport), ctx_(ctx) {
        cosLat_.reserve(airport.puntiTaxi.size());
        for (const auto& node : airport.puntiTaxi) cosLat_.push_back(geo::CosDeg(node.lat));
        parkingTerm_ = ctx != nullptr && !airport.parkings.empty() && ctx->mode != RUNWAY_EXIT;
        if (parkingTerm_) {
            parkingName_.reserve(airport.puntiTaxi.size());
            for (const auto& node : airport.puntiTaxi) parkingName_.push_back(IsParkingAreaName(node.name));
            // Placed parking positions by latitude, for the 68 m test (a position that is
            // not a number is never within reach).
            for (const auto& p : airport.parkings)
                if ((p.lat != 0.0f || p.lon != 0.0f) && std::isfinite(p.lat) && std::isfinite(p.lon))
                    parkings_.push_back({static_cast<double>(p.lat), static_cast<double>(p.lon)});
            std::sort(parkings_.begin(), parkings_.end());
        }
        traffic_ = ctx != nullptr && ctx->trafficCount > 0 && ctx->traffic != nullptr;
    }

    float Cost(int a, int b) const {
        const Parser::linePoint& na = airport_.puntiTaxi[a];
        const Parser::linePoint& nb = airport_.puntiTaxi[b];
        float cost = geo::FlatMetresF(na.lat, na.lon, nb.lat, nb.lon, cosLat_[a]);
        if (na.isRunway && nb.isRunway) cost += 600.0f;
        if (parkingTerm_ && !na.isRunway && !nb.isRunway) {
            const float p = (parkingName_[a] || parkingName_[b]) ? 210.0f : 0.0f;
            const double mLat = (na.lat + nb.lat) / 2.0;
            const double mLon = (na.lon + nb.lon) / 2.0;
            if (geo::FlatMetresF(mLat, mLon, ctx_->lat, ctx_->lon) <= 95.0f ||
                geo::FlatMetresF(mLat, mLon, ctx_->targetLat, ctx_->targetLon) <= 95.0f)
                cost += 0.25f * p;
            else if (ParkingNear(na, nb))
                cost += 95.0f + p;
            else
                cost += p;
        }
        if (traffic_) cost += TrafficTerm(na, nb);
        return std::max(cost, 0.5f);
    }

private:
    static constexpr float kParkingReach = 68.0f;

    // Some placed parking position within 68 m of the segment a-b.
    bool ParkingNear(const Parser::linePoint& a, const Parser::linePoint& b) const {
        // No point more than 68 m north or south of the segment's latitudes can be within
        // reach; the longitude window uses the smallest cosine the distance can use.
        const double latMargin = kParkingReach / geom::kMetresPerDegree + 1e-9;
        const double lo = std::min(a.lat, b.lat) - latMargin;
        const double hi = std::max(a.lat, b.lat) + latMargin;
        const double widest = std::min(90.0, std::max(std::fabs(lo), std::fabs(hi)));
        const double cosWidest = geo::CosDeg(widest);
        const bool lonWindow = cosWidest > 1e-3;
        const double lonMargin = lonWindow ? kParkingReach / (geom::kMetresPerDegree * cosWidest) + 1e-9 : 0.0;
        const double lonLo = std::min(a.lon, b.lon) - lonMargin;
        const double lonHi = std::max(a.lon, b.lon) + lonMargin;
        auto it = std::lower_bound(parkings_.begin(), parkings_.end(), std::make_pair(lo, -1e300));
        for (; it != parkings_.end() && it->first <= hi; ++it) {
            if (lonWindow && (it->second < lonLo || it->second > lonHi)) continue;
            if (PointToSegmentMeters(a.lat, a.lon, b.lat, b.lon, it->first, it->second, nullptr) <= kParkingReach)
                return true;
        }
        return false;
    }

    float TrafficTerm(const Parser::linePoint& a, const Parser::linePoint& b) const {
        const float bearing = geo::FlatBearingF(a.lat, a.lon, b.lat, b.lon);
        float sum = 0.0f;
        for (int k = 0; k < ctx_->trafficCount; ++k) {
            const TaxiTrafficAircraft& t = ctx_->traffic[k];
            if (!t.valid || t.ignore || (t.lat == 0.0 && t.lon == 0.0)) continue;
            if (ctx_->ownTcasSlot != 0 && t.tcasSlot != 0 && t.tcasSlot == ctx_->ownTcasSlot) continue;
            if (!Empty(ctx_->ownCallsign) && t.callsign[0] != '\0' &&
                std::strncmp(t.callsign, ctx_->ownCallsign, sizeof t.callsign) == 0 &&
                std::strlen(ctx_->ownCallsign) < sizeof t.callsign)
                continue;
            float along = 0.0f;
            const float d = PointToSegmentMeters(a.lat, a.lon, b.lat, b.lon, t.lat, t.lon, &along);
            const bool still = t.speedKt < 1.5f;
            const float reach = still ? 115.0f : 80.0f;
            if (!(d <= reach)) continue;
            const float rel = std::fabs(geom::Normalise(t.headingDeg - bearing));
            float endValue, middleValue;
            if (rel >= 135.0f) {
                endValue = 1800.0f, middleValue = 2250.0f;
            } else if (rel >= 60.0f) {
                endValue = 1050.0f, middleValue = 1312.5f;
            } else if (still) {
                endValue = 900.0f, middleValue = 1125.0f;
            } else {
                endValue = 260.0f, middleValue = 325.0f;
            }
            sum += (reach - d) * 4.0f + ((along > 0.15f && along < 0.85f) ? middleValue : endValue) +
                   (d < 35.0f ? 500.0f : 0.0f);
        }
        return std::min(sum, 7000.0f);
    }

    const Parser& airport_;
    const TaxiContext* ctx_;
    bool parkingTerm_ = false;
    bool traffic_ = false;
    std::vector<double> cosLat_;  // of each node's latitude
    std::vector<bool> parkingName_;
    std::vector<std::pair<double, double>> parkings_;
};

// The node index of each apt.dat node id, read off the model's id map once per graph: a
// table over the ids' span when they are dense (as the reader's files number them), else
// the ids in order for a binary search. -1 for an id the map does not hold.
class NodeIds {
public:
    explicit NodeIds(const std::map<int, int>& ids) {
        if (ids.empty()) return;
        low_ = ids.begin()->first;
        const long long span = static_cast<long long>(ids.rbegin()->first) - low_ + 1;
        if (span <= 4 * static_cast<long long>(ids.size()) + 1024) {
            table_.assign(static_cast<std::size_t>(span), -1);
            for (const auto& [id, index] : ids) table_[static_cast<std::size_t>(id - low_)] = index;
        } else {
            sorted_.reserve(ids.size());
            for (const auto& entry : ids) sorted_.push_back(entry);
        }
    }

    int IndexOf(int id) const {
        if (!table_.empty()) {
            const long long at = static_cast<long long>(id) - low_;
            return at >= 0 && at < static_cast<long long>(table_.size()) ? table_[static_cast<std::size_t>(at)] : -1;
        }
        const auto it = std::lower_bound(sorted_.begin(), sorted_.end(), std::make_pair(id, INT_MIN));
        return it != sorted_.end() && it->first == id ? it->second : -1;
    }

private:
    long long low_ = 0;
    std::vector<int> table_;
    std::vector<std::pair<int, int>> sorted_;
};

}  // namespace

// ---- geometry ---------------------------------------------------------------------------

float PointToSegmentMeters(double aLat, double aLon, double bLat, double bLon, double pLat, double pLon,
                           float* fraction) {
    const double ref = (aLat + bLat + pLat) / 3.0;
    const double cosRef = geo::CosDeg(ref);
    const geo::FlatOffset seg = geo::FlatOffsetScaled(aLat, aLon, bLat, bLon, cosRef, geom::kMetresPerDegree);
    const geo::FlatOffset pt = geo::FlatOffsetScaled(aLat, aLon, pLat, pLon, cosRef, geom::kMetresPerDegree);
    const double len2 = seg.north * seg.north + seg.east * seg.east;
    double f = 0.0;
    double d;
    if (len2 <= 1e-6) {
        d = geo::FlatLength(pt);
    } else {
        f = std::clamp((pt.north * seg.north + pt.east * seg.east) / len2, 0.0, 1.0);
        const double dN = pt.north - f * seg.north;
        const double dE = pt.east - f * seg.east;
        d = std::sqrt(dN * dN + dE * dE);
    }
    if (fraction) *fraction = static_cast<float>(f);
    return static_cast<float>(d);
}

bool IsParkingAreaName(const std::string& name) {
    if (name.empty()) return false;
    std::string upper = name.substr(0, 127);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* word : {"GATE", "RAMP", "APRON", "STAND", "PARK"})
        if (upper.find(word) != std::string::npos) return true;
    return false;
}

// ---- taxi graph -------------------------------------------------------------------------

TaxiGraph BuildTaxiGraph(const Parser& airport, const TaxiContext* ctx) {
    const auto& nodes = airport.puntiTaxi;
    const int n = static_cast<int>(nodes.size());
    const bool reverse = ctx != nullptr && ctx->allowOneWayReverse;
    const EdgeCoster coster(airport, ctx);

    struct Raw {
        int from;
        int to;
    };
    std::vector<Raw> raw;
    raw.reserve(airport.taxiEdges.size() * 2 + static_cast<std::size_t>(n) * 4);
    const auto add = [&](int from, int to) { raw.push_back({from, to}); };
    const auto inRange = [n](int i) { return i >= 0 && i < n; };

    const NodeIds ids(airport.nodeIdToIndex);
    for (const Parser::taxiRouteEdge& e : airport.taxiEdges) {
        const int f = ids.IndexOf(e.fromId), t = ids.IndexOf(e.toId);
        if (!inRange(f) || !inRange(t) || f == t) continue;
        add(f, t);
        if (e.twoWay || reverse) add(t, f);
    }
    for (int i = 0; i < n; ++i) {
        if (i + 1 < n && nodes[i + 1].group == nodes[i].group) {
            add(i, i + 1);
            add(i + 1, i);
        }
        for (int k : nodes[i].neighbours)
            if (inRange(k) && k != i) add(i, k);
        if (reverse)
            for (int k : nodes[i].incoming)
                if (inRange(k) && k != i) add(i, k);
    }

    // Edges by from-node, each node's in the order added (a stable counting sort). A later
    // edge for a pair already linked is dropped: it has the same cost (the cost depends
    // only on the pair), so no search could ever relax through it; costs are worked out
    // for the edges kept.
    std::vector<int> start(static_cast<std::size_t>(n) + 1, 0);
    for (const Raw& r : raw) ++start[static_cast<std::size_t>(r.from) + 1];
    for (int i = 0; i < n; ++i) start[i + 1] += start[i];
    std::vector<int> sorted(raw.size());
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (const Raw& r : raw) sorted[static_cast<std::size_t>(fill[r.from]++)] = r.to;

    TaxiGraph graph;
    graph.first.assign(static_cast<std::size_t>(n) + 1, 0);
    graph.edges.reserve(sorted.size());
    std::vector<int> seenFrom(static_cast<std::size_t>(n), -1);
    for (int i = 0; i < n; ++i) {
        graph.first[i] = static_cast<int>(graph.edges.size());
        for (int k = start[i]; k < start[i + 1]; ++k) {
            const int to = sorted[static_cast<std::size_t>(k)];
            if (seenFrom[to] == i) continue;
            seenFrom[to] = i;
            graph.edges.push_back({to, coster.Cost(i, to)});
        }
    }
    graph.first[n] = static_cast<int>(graph.edges.size());
    return graph;
}

void PatchTargetEdges(const Parser& airport, const TaxiContext& ctx, TaxiGraph& graph) {
    const auto& nodes = airport.puntiTaxi;
    const int n = graph.nodeCount();
    if (n != static_cast<int>(nodes.size())) return;
    // Only an edge whose midpoint lies near the target has a cost that depends on it (the
    // parking term's 95 m); a wider window in degrees first, then the cost worked out as a
    // whole build works it out.
    constexpr double kWindowMetres = 120.0;
    const double latWindow = kWindowMetres / geom::kMetresPerDegree;
    const double cosTarget = geo::CosDeg(ctx.targetLat);
    const double lonWindow = cosTarget > 1e-3 ? latWindow / cosTarget : 360.0;
    if (!std::isfinite(ctx.targetLat) || !std::isfinite(ctx.targetLon)) return;
    std::unique_ptr<EdgeCoster> coster;
    for (int u = 0; u < n; ++u) {
        const Parser::linePoint& a = nodes[u];
        for (int k = graph.first[u]; k < graph.first[u + 1]; ++k) {
            const Parser::linePoint& b = nodes[graph.edges[k].to];
            const double mLat = (a.lat + b.lat) / 2.0, mLon = (a.lon + b.lon) / 2.0;
            if (!(std::fabs(mLat - ctx.targetLat) <= latWindow && std::fabs(mLon - ctx.targetLon) <= lonWindow))
                continue;
            if (!coster) coster.reset(new EdgeCoster(airport, &ctx));
            graph.edges[k].cost = coster->Cost(u, graph.edges[k].to);
        }
    }
}

}  // namespace detail
}  // namespace TaxiPath
}  // namespace VK
