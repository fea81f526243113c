// The shared taxi path builder's taxi graph: the edges of the airport's network (taxi
// route edges, centre-line chains and linked neighbours, one-way edges also backwards when
// the call allows it), each with its cost in metres and the call's extra terms for parking
// areas, ground traffic and, on the way in, runway crossings; and the point-to-segment
// distance and the parking-area name test those terms use.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "taxi/TaxiPathInternal.h"

namespace VK {
namespace TaxiPath {
namespace detail {

// Each edge's cost in metres with the call's extra terms.
class EdgeCoster {
public:
    EdgeCoster(const Parser& airport, const TaxiContext* ctx) : airport_(airport), ctx_(ctx), runways_(airport) {
        cosLat_.reserve(airport.puntiTaxi.size());
        for (const auto& node : airport.puntiTaxi) cosLat_.push_back(geo::CosDeg(node.lat));
        parkingTerm_ = ctx != nullptr && !airport.parkings.empty() && ctx->mode != RUNWAY_EXIT;
        if (ctx != nullptr) {
            lat_ = ctx->lat;
            lon_ = ctx->lon;
            targetLat_ = ctx->targetLat;
            targetLon_ = ctx->targetLon;
        }
        if (parkingTerm_) {
            parkingName_.reserve(airport.puntiTaxi.size());
            for (const auto& node : airport.puntiTaxi) parkingName_.push_back(IsParkingAreaName(node.name));
            // Placed parking positions by latitude, for the 68 m test (a position that is
            // not a number is never within reach).
            for (const auto& p : airport.parkings)
                if ((p.lat != 0.0f || p.lon != 0.0f) && std::isfinite(p.lat) && std::isfinite(p.lon))
                    parkings_.push_back({static_cast<double>(p.lat), static_cast<double>(p.lon)});
            std::sort(parkings_.begin(), parkings_.end());
            // The longitude window of the 68 m test may be wider than it must (it only
            // passes positions over to the exact test): one cosine for every segment no
            // farther from the equator than the parkings, that of the farthest latitude
            // (with the reach) such a segment's test can use.
            widest_ = 0.0;
            for (const auto& p : parkings_) widest_ = std::max(widest_, std::fabs(p.first));
            widest_ = std::min(90.0, widest_ + 2.0 * kParkingReach / geom::kMetresPerDegree);
            const double cosWidest = geo::CosDeg(widest_);
            if (cosWidest > 1e-3) lonMargin_ = kParkingReach / (geom::kMetresPerDegree * cosWidest) * 1.001 + 1e-9;
        }
        traffic_ = ctx != nullptr && ctx->trafficCount > 0 && ctx->traffic != nullptr;
        crossings_ = ctx != nullptr && ctx->mode == PARKING && !airport.runways.empty();
        bars_ = ctx != nullptr && ctx->mode == PARKING;
    }

    float Cost(int a, int b) const {
        const Parser::linePoint& na = airport_.puntiTaxi[a];
        const Parser::linePoint& nb = airport_.puntiTaxi[b];
        float cost = geo::FlatMetresF(na.lat, na.lon, nb.lat, nb.lon, cosLat_[a]);
        if (bars_ && MarksHoldBar(na) && MarksHoldBar(nb)) cost *= kAlongBarFactor;
        if (na.isRunway && nb.isRunway) cost += 600.0f;
        if (parkingTerm_ && !na.isRunway && !nb.isRunway) {
            const float p = (parkingName_[a] || parkingName_[b]) ? 210.0f : 0.0f;
            const double mLat = (na.lat + nb.lat) / 2.0;
            const double mLon = (na.lon + nb.lon) / 2.0;
            if (Within95(mLat, mLon, lat_, lon_) || Within95(mLat, mLon, targetLat_, targetLon_))
                cost += 0.25f * p;
            else if (ParkingNear(na, nb))
                cost += 95.0f + p;
            else
                cost += p;
        }
        if (traffic_) cost += TrafficTerm(na, nb);
        if (crossings_ && runways_.Meets(na.lat, na.lon, nb.lat, nb.lon)) cost += kArrivalCrossingCost;
        return std::max(cost, 0.5f);
    }

    // The costs from here on for a call with this target (the aircraft's stay).
    void SetTarget(double lat, double lon) {
        targetLat_ = lat;
        targetLon_ = lon;
    }

private:
    static constexpr float kParkingReach = 68.0f;
    // On the way in, an edge that crosses a runway or comes onto its pavement from off it
    // (LegMeetsRunway) costs 200 m more: ground leads an aircraft round a runway, the one
    // it has just landed on as much as any, where the way round is little longer. It stays
    // well under what a runway-to-runway edge and a stand's leg over the grass cost (600 m
    // each), so that no route is sent along a runway or over the grass instead. An edge
    // along a runway or off it costs nothing more here, so an aircraft still on the runway
    // leaves it by an exit for nothing.
    static constexpr float kArrivalCrossingCost = 200.0f;
    // On the way in, an edge along a painted hold bar (both its nodes on one) costs this many
    // times its length: no aircraft taxies along a bar, and a line painted as one may run a
    // kilometre beside a taxiway, straight over the field to a far node. The short stroke of
    // a bar the way in passes over costs next to nothing more, and a bar that is the only
    // way on is still taken.
    static constexpr float kAlongBarFactor = 3.0f;

    // The midpoint M lies within 95 m of P (distance from M). A latitude difference alone
    // farther than that (with a margin above any rounding) settles it without the cosine.
    static bool Within95(double mLat, double mLon, double pLat, double pLon) {
        constexpr double kClearlyBeyond = 96.0 / geom::kMetresPerDegree;
        // Written so that a position that is no number (a request's graph built with no
        // target) is settled here too, without the cosine.
        if (!(std::fabs(mLat - pLat) <= kClearlyBeyond)) return false;
        return geo::FlatMetresF(mLat, mLon, pLat, pLon) <= 95.0f;
    }

    // Some placed parking position within 68 m of the segment a-b.
    bool ParkingNear(const Parser::linePoint& a, const Parser::linePoint& b) const {
        // No point more than 68 m north or south of the segment's latitudes can be within
        // reach; the longitude window uses the smallest cosine the distance can use.
        const double latMargin = kParkingReach / geom::kMetresPerDegree + 1e-9;
        const double lo = std::min(a.lat, b.lat) - latMargin;
        const double hi = std::max(a.lat, b.lat) + latMargin;
        auto it = std::lower_bound(parkings_.begin(), parkings_.end(), std::make_pair(lo, -1e300));
        if (it == parkings_.end() || !(it->first <= hi)) return false;
        double lonMargin = lonMargin_;
        bool lonWindow = lonMargin_ > 0.0;
        if (!(std::max(std::fabs(a.lat), std::fabs(b.lat)) <= widest_)) {
            // A segment reaching farther from the equator than every parking.
            const double widest = std::min(90.0, std::max(std::fabs(lo), std::fabs(hi)));
            const double cosWidest = geo::CosDeg(widest);
            lonWindow = cosWidest > 1e-3;
            lonMargin = lonWindow ? kParkingReach / (geom::kMetresPerDegree * cosWidest) + 1e-9 : 0.0;
        }
        const double lonLo = std::min(a.lon, b.lon) - lonMargin;
        const double lonHi = std::max(a.lon, b.lon) + lonMargin;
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
    bool bars_ = false;
    bool traffic_ = false;
    bool crossings_ = false;                    // the way in: runway crossings cost kArrivalCrossingCost
    double widest_ = 0.0;                       // see the constructor
    double lonMargin_ = 0.0;                    // 0: no longitude window
    double lat_ = 0.0, lon_ = 0.0;              // the aircraft
    double targetLat_ = 0.0, targetLon_ = 0.0;  // the call's target
    std::vector<double> cosLat_;                // of each node's latitude
    std::vector<bool> parkingName_;
    std::vector<std::pair<double, double>> parkings_;
    RunwayLegTest runways_;
};

namespace {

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
            // Ids spread wide (a pack may number its nodes from ten million while the rest
            // count from one): an open-addressing table, twice the ids' count at least.
            std::size_t size = 16;
            while (size < 2 * ids.size()) size *= 2;
            mask_ = size - 1;
            slots_.assign(size, {0, -1});
            for (const auto& [id, index] : ids) {
                if (index < 0) continue;
                std::size_t at = Hash(id) & mask_;
                while (slots_[at].second >= 0) at = (at + 1) & mask_;
                slots_[at] = {id, index};
            }
        }
    }

    int IndexOf(int id) const {
        if (!table_.empty()) {
            const long long at = static_cast<long long>(id) - low_;
            return at >= 0 && at < static_cast<long long>(table_.size()) ? table_[static_cast<std::size_t>(at)] : -1;
        }
        if (slots_.empty()) return -1;
        for (std::size_t at = Hash(id) & mask_;; at = (at + 1) & mask_) {
            const std::pair<int, int>& slot = slots_[at];
            if (slot.second < 0) return -1;
            if (slot.first == id) return slot.second;
        }
    }

private:
    static std::size_t Hash(int id) {
        return static_cast<std::size_t>(
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(id)) * 0x9E3779B97F4A7C15ull) >> 17);
    }

    long long low_ = 0;
    std::vector<int> table_;
    std::size_t mask_ = 0;
    std::vector<std::pair<int, int>> slots_;  // (id, index); index -1 for a free slot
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
    char upper[127];
    const std::size_t length = std::min<std::size_t>(name.size(), sizeof upper);
    for (std::size_t i = 0; i < length; ++i)
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    const std::string_view text(upper, length);
    for (const char* word : {"GATE", "RAMP", "APRON", "STAND", "PARK"})
        if (text.find(word) != std::string_view::npos) return true;
    return false;
}

// ---- taxi graph -------------------------------------------------------------------------

namespace {

// At most how many edges BuildWith lists before it drops the repeated ones (one pass
// over the nodes).
std::size_t RawEdgeBound(const Parser& airport, bool reverse) {
    std::size_t count = airport.taxiEdges.size() * 2;
    for (const Parser::linePoint& node : airport.puntiTaxi)
        count += 2 + node.neighbours.size() + (reverse ? node.incoming.size() : 0);
    return count;
}

// onEdge(k, from, to) is told of each edge kept, as its cost is worked out.
template <typename OnEdge>
TaxiGraph BuildWith(const Parser& airport, bool reverse, const EdgeCoster& coster, OnEdge onEdge) {
    const auto& nodes = airport.puntiTaxi;
    const int n = static_cast<int>(nodes.size());

    const auto inRange = [n](int i) { return i >= 0 && i < n; };
    const NodeIds ids(airport.nodeIdToIndex);
    // Each node's edges in one order every time: first those the network's edge list
    // gives it, in the list's order; then its links to the nodes before and after it in
    // the same group, its neighbours and (with reverse) the nodes it is reached from.
    // The edge list's part is sorted by from-node (a stable counting sort: the list is
    // read twice, counted and then placed); the rest is read where the nodes hold it.
    const auto listNetwork = [&](auto add) {
        for (const Parser::taxiRouteEdge& e : airport.taxiEdges) {
            const int f = ids.IndexOf(e.fromId), t = ids.IndexOf(e.toId);
            if (!inRange(f) || !inRange(t) || f == t) continue;
            add(f, t);
            if (e.twoWay || reverse) add(t, f);
        }
    };
    std::vector<int> start(static_cast<std::size_t>(n) + 1, 0);
    listNetwork([&](int from, int) { ++start[static_cast<std::size_t>(from) + 1]; });
    for (int i = 0; i < n; ++i) start[i + 1] += start[i];
    std::vector<int> listed(static_cast<std::size_t>(start[n]));
    std::vector<int> fill(start.begin(), start.end() - 1);
    listNetwork([&](int from, int to) { listed[static_cast<std::size_t>(fill[from]++)] = to; });

    // A later edge for a pair already linked is dropped: it has the same cost (the cost
    // depends only on the pair), so no search could ever relax through it; costs are
    // worked out for the edges kept.
    TaxiGraph graph;
    graph.first.assign(static_cast<std::size_t>(n) + 1, 0);
    graph.edges.reserve(RawEdgeBound(airport, reverse));
    std::vector<int> seenFrom(static_cast<std::size_t>(n), -1);
    for (int i = 0; i < n; ++i) {
        graph.first[i] = static_cast<int>(graph.edges.size());
        const auto take = [&](int to) {
            if (seenFrom[to] == i) return;
            seenFrom[to] = i;
            onEdge(static_cast<int>(graph.edges.size()), i, to);
            graph.edges.push_back({to, coster.Cost(i, to)});
        };
        for (int k = start[i]; k < start[i + 1]; ++k) take(listed[static_cast<std::size_t>(k)]);
        if (i > 0 && nodes[i - 1].group == nodes[i].group) take(i - 1);
        if (i + 1 < n && nodes[i + 1].group == nodes[i].group) take(i + 1);
        for (int k : nodes[i].neighbours)
            if (inRange(k) && k != i) take(k);
        if (reverse)
            for (int k : nodes[i].incoming)
                if (inRange(k) && k != i) take(k);
    }
    graph.first[n] = static_cast<int>(graph.edges.size());
    return graph;
}

}  // namespace

long long GraphWork(const Parser& airport, bool reverse) {
    return kGraphPasses * static_cast<long long>(airport.puntiTaxi.size()) +
           static_cast<long long>(RawEdgeBound(airport, reverse));
}

TaxiGraph BuildTaxiGraph(const Parser& airport, const TaxiContext* ctx) {
    const EdgeCoster coster(airport, ctx);
    return BuildWith(airport, ctx != nullptr && ctx->allowOneWayReverse, coster, [](int, int, int) {});
}

// ---- the graphs of one request ------------------------------------------------------------

// Only an edge whose midpoint lies near the target has a cost that depends on it (the
// parking term's 95 m); edges are looked up in a wider window, in degrees.
constexpr double kTargetWindowMetres = 120.0;

TargetEdges::TargetEdges() = default;
TargetEdges::~TargetEdges() = default;

void TargetEdges::Build(const Parser& airport, const TaxiContext& ctx, TaxiGraph& graph) {
    far_ = ctx;
    far_.targetLat = far_.targetLon = std::numeric_limits<double>::quiet_NaN();
    coster_.reset(new EdgeCoster(airport, &far_));
    const auto& nodes = airport.puntiTaxi;
    mids_.clear();
    mids_.reserve(RawEdgeBound(airport, ctx.allowOneWayReverse));
    refLat_ = refLon_ = 0.0;
    for (const Parser::linePoint& node : nodes)
        if (std::isfinite(node.lat) && std::isfinite(node.lon)) {
            refLat_ = node.lat;
            refLon_ = node.lon;
            break;
        }
    double low = 0.0, high = 0.0;
    graph = BuildWith(airport, ctx.allowOneWayReverse, *coster_, [&](int k, int from, int to) {
        const double mLat = (nodes[from].lat + nodes[to].lat) / 2.0;
        const double mLon = (nodes[from].lon + nodes[to].lon) / 2.0;
        if (!std::isfinite(mLat) || !std::isfinite(mLon)) return;
        if (mids_.empty() || mLat < low) low = mLat;
        if (mids_.empty() || mLat > high) high = mLat;
        mids_.push_back({static_cast<float>(mLat - refLat_), static_cast<float>(mLon - refLon_), k});
    });
    // The midpoints in bands of latitude, each as tall as the target's window (taller when
    // the network spans so much that there would be more than a million bands).
    lowLat_ = low;
    bandDeg_ = std::max(kTargetWindowMetres / geom::kMetresPerDegree, (high - low) / 1e6);
    const std::size_t bands = mids_.empty() ? 0 : static_cast<std::size_t>((high - low) / bandDeg_) + 1;
    bandFirst_.assign(bands + 1, 0);
    for (const Mid& m : mids_) ++bandFirst_[BandOf(refLat_ + m.lat) + 1];
    for (std::size_t b = 0; b < bands; ++b) bandFirst_[b + 1] += bandFirst_[b];
    byBand_.resize(mids_.size());
    std::vector<int> fill(bandFirst_.begin(), bandFirst_.end() - (bands > 0 ? 1 : 0));
    for (std::size_t i = 0; i < mids_.size(); ++i)
        byBand_[static_cast<std::size_t>(fill[BandOf(refLat_ + mids_[i].lat)]++)] = static_cast<int>(i);
    patched_.clear();
    ownOfPatched_.clear();
}

bool TargetEdges::Retarget(const TaxiContext& ctx, TaxiGraph& graph, std::vector<int>* changed) {
    changed->clear();
    if (!coster_) return false;
    const auto set = [&](int k, float cost) {
        TaxiEdge& e = graph.edges[static_cast<std::size_t>(k)];
        if (std::memcmp(&e.cost, &cost, sizeof cost) == 0) return;
        e.cost = cost;
        changed->push_back(k);
    };
    // The edges near the last target take their own costs again.
    for (std::size_t i = 0; i < patched_.size(); ++i) set(patched_[i], ownOfPatched_[i]);
    patched_.clear();
    ownOfPatched_.clear();
    if (!std::isfinite(ctx.targetLat) || !std::isfinite(ctx.targetLon)) return !changed->empty();
    const double latWindow = kTargetWindowMetres / geom::kMetresPerDegree;
    const double cosTarget = geo::CosDeg(ctx.targetLat);
    const double lonWindow = cosTarget > 1e-3 ? latWindow / cosTarget : 360.0;
    coster_->SetTarget(ctx.targetLat, ctx.targetLon);
    const double south = ctx.targetLat - latWindow, north = ctx.targetLat + latWindow;
    if (!mids_.empty() && north >= lowLat_ && south <= lowLat_ + bandDeg_ * static_cast<double>(bandFirst_.size())) {
        const std::size_t first = BandOf(std::max(south, lowLat_));
        const std::size_t last = BandOf(north);
        const double targetLat = ctx.targetLat - refLat_, targetLon = ctx.targetLon - refLon_;
        for (int i = bandFirst_[first]; i < bandFirst_[last + 1]; ++i) {
            const Mid& m = mids_[static_cast<std::size_t>(byBand_[static_cast<std::size_t>(i)])];
            if (!(std::fabs(m.lat - targetLat) <= latWindow && std::fabs(m.lon - targetLon) <= lonWindow)) continue;
            // Every patched edge has its own cost here (those of the last target are set
            // back above), and its from-node is the one whose run of edges holds it.
            const TaxiEdge& e = graph.edges[static_cast<std::size_t>(m.edge)];
            const auto run = std::upper_bound(graph.first.begin(), graph.first.end(), m.edge);
            const int from = static_cast<int>(run - graph.first.begin()) - 1;
            patched_.push_back(m.edge);
            ownOfPatched_.push_back(e.cost);
            set(m.edge, coster_->Cost(from, e.to));
        }
    }
    coster_->SetTarget(far_.targetLat, far_.targetLon);
    // An edge both restored and patched may be listed twice.
    std::sort(changed->begin(), changed->end());
    changed->erase(std::unique(changed->begin(), changed->end()), changed->end());
    return !changed->empty();
}

}  // namespace detail
}  // namespace TaxiPath
}  // namespace VK
