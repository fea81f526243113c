// The runway-end turn pad of the departure route: when the local search can only lead the
// route onto the runway node at the departure runway end, the route is taken into the pad
// beside that end, found in the taxi network or, failing that, in the painted markings.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/DeveloperMode.h"
#include "base/FlatEarth.h"
#include "base/GeoConstants.h"
#include "base/Log.h"
#include "taxi/DepartureTaxi.h"
#include "taxi/TaxiPath.h"
#include "taxi/TaxiSearch.h"

namespace {

constexpr double kFrameMetresPerDegree = geo::kMetresPerDegreeRounded;

struct Projected {
    double along = 0.0;
    double perp = 0.0;
    double distance = 0.0;
};

Projected ProjectPosition(const TaxiRunwayFrame& f, double lat, double lon) {
    const double north = lat - f.lat;
    const double east = (lon - f.lon) * f.cosLat;
    Projected p;
    p.along = (north * f.cosHeading + east * f.sinHeading) * kFrameMetresPerDegree;
    p.perp = (north * f.sinHeading - east * f.cosHeading) * kFrameMetresPerDegree;
    p.distance = std::sqrt(north * north + east * east) * kFrameMetresPerDegree;
    return p;
}

bool ValidNode(const Parser& airport, int i) { return i >= 0 && i < static_cast<int>(airport.puntiTaxi.size()); }

// Metres from the centre line within which a node lies on the runway (or on its line beyond
// the end) rather than beside it.
constexpr double kBesideM = 20.0;

// A node beside the runway on the side the route comes from, or near enough to the centre
// line that its side does not matter.
bool OnApproachSide(int side, double perp) { return side == 0 || std::fabs(perp) <= kBesideM || side * perp >= 0.0; }

// +1 or -1 for the side of the centre line (left positive) the route approaches the runway
// end from: the last path node before the end that lies off the runway near its end; 0 when
// no node tells.
int ApproachSide(const TaxiRunwayFrame& frame, const Parser& airport, const std::vector<int>& path) {
    for (int k = static_cast<int>(path.size()) - 2; k >= 0; --k) {
        const int node = path[k];
        if (!ValidNode(airport, node) || airport.puntiTaxi[node].isRunway) continue;
        Projected p;
        TaxiRunwayFrame_Project(frame, airport, node, &p.along, &p.perp, &p.distance);
        if (p.distance <= 520.0 && std::fabs(p.perp) >= kBesideM) return p.perp > 0.0 ? 1 : -1;
    }
    return 0;
}

Projected ProjectNode(const TaxiRunwayFrame& frame, const Parser& airport, int node) {
    Projected p;
    TaxiRunwayFrame_Project(frame, airport, node, &p.along, &p.perp, &p.distance);
    return p;
}

// True when one of nodes is already on path before its last node (rwyNode).
bool PassedBefore(const std::vector<int>& path, const std::vector<int>& nodes) {
    for (int node : nodes)
        if (std::find(path.begin(), path.end() - 1, node) != path.end() - 1) return true;
    return false;
}

// A turn pad is where a route that really enters the runway at its end turns round: one that
// arrives along the runway (the node before rwyNode is a runway node on the centre line) or
// from beyond the end. A route that comes from beside the runway onto rwyNode and goes into
// a pad on that same side, or that the pad takes back over a node it has already passed,
// would make a U-turn over the hold line. For such a route this gives the index in path
// (which ends at rwyNode) of its last node before the runway, where the route ends instead;
// when that node would be the route's only one, the index of rwyNode (the route keeps its way
// onto the runway end, without the pad). -1 when the pad is kept. padNodes are the pad's
// network nodes, padPerps the perps of all its points.
int PadUTurnCut(const TaxiRunwayFrame& frame, const Parser& airport, const std::vector<int>& path,
                const std::vector<int>& padNodes, const std::vector<double>& padPerps) {
    if (path.size() < 2) return -1;
    const int rwyNode = path.back();
    if (!ValidNode(airport, rwyNode)) return -1;
    int last = static_cast<int>(path.size()) - 2;
    while (last >= 0 && ValidNode(airport, path[last]) && airport.puntiTaxi[path[last]].isRunway) --last;
    if (last < 0 || !ValidNode(airport, path[last])) return -1;
    const int cut = last >= 1 ? last : static_cast<int>(path.size()) - 1;
    if (PassedBefore(path, padNodes)) return cut;
    const int arrival = path[path.size() - 2];
    if (airport.puntiTaxi[arrival].isRunway && std::fabs(ProjectNode(frame, airport, arrival).perp) < kBesideM)
        return -1;
    const bool onRunway =
        airport.puntiTaxi[rwyNode].isRunway || std::fabs(ProjectNode(frame, airport, rwyNode).perp) < kBesideM;
    const double fromPerp = ProjectNode(frame, airport, path[last]).perp;
    if (!onRunway || std::fabs(fromPerp) < kBesideM) return -1;
    for (double perp : padPerps)
        if (fromPerp * perp > 0.0 && std::fabs(perp) > kBesideM) return cut;
    return -1;
}

// True when name is the designator pair of the runway end designator ("04/22" or "22/04"
// for 04 or 22).
bool IsDesignatorPairOf(const std::string& name, const char* designator) {
    const std::size_t slash = name.find('/');
    if (slash == std::string::npos || designator == nullptr || designator[0] == '\0') return false;
    const std::string first = name.substr(0, slash), second = name.substr(slash + 1);
    const std::string own = designator, other = VK::TaxiPath::detail::ReciprocalRunwayDesignator(designator);
    const auto same = [](const std::string& a, const std::string& b) {
        return VK::TaxiPath::detail::SameRunwayDesignator(a.c_str(), b.c_str());
    };
    return (first == own && same(second, other)) || (same(first, other) && second == own);
}

// The nodes from the search's start to node, in driving order.
std::vector<int> PathTo(const std::vector<int>& pred, int node) {
    std::vector<int> route;
    for (int v = node; v >= 0; v = pred[v]) route.insert(route.begin(), v);
    return route;
}

// The route into the pad that does not touch rwyNode: from the path's second-to-last node
// over turn-pad nodes to the nearest pad node across a short bridge, then through the pad to
// the deep node. Empty when there is none or it is too long a detour.
std::vector<int> SideRoute(pilot* flight, const TaxiRunwayFrame& frame, const std::vector<int>& path, int rwyNode,
                           int gateway, int deep, int side) {
    const Parser& airport = flight->departureAirport;
    const int n = static_cast<int>(airport.puntiTaxi.size());
    const int entry = path[path.size() - 2];
    if (!ValidNode(airport, entry)) return {};

    std::vector<char> padNode(n, 0);
    for (int i = 0; i < n; ++i) padNode[i] = TaxiRunwayFrame_IsTurnpadNode(frame, flight, i) ? 1 : 0;

    // The pad: the turn-pad nodes joined to the gateway.
    std::vector<int> fromGateway;
    DepartureTaxi_Flood(flight, {gateway}, &padNode, &fromGateway);
    std::vector<char> area(n, 0);
    for (int i = 0; i < n; ++i) area[i] = fromGateway[i] != -2 && padNode[i];

    double deepPerp = std::fabs(ProjectNode(frame, airport, deep).perp);
    for (int i = 0; i < n; ++i) {
        if (!area[i] || i == gateway || i == rwyNode) continue;
        const Projected p = ProjectNode(frame, airport, i);
        if (p.distance > 220.0 || p.along < -90.0 || p.along > 220.0 || std::fabs(p.perp) > 160.0) continue;
        if (!OnApproachSide(side, p.perp)) continue;
        if (std::fabs(p.perp) + 0.05 * p.distance > deepPerp) {
            deep = i;
            deepPerp = std::fabs(p.perp);
        }
    }

    std::vector<int> fromEntry;
    DepartureTaxi_Flood(flight, {entry}, &padNode, &fromEntry);
    int bridgeB = -1, bridgeS = -1;
    double bridgeGap = 95.0;
    for (int b = 0; b < n; ++b) {
        if (b == entry || fromEntry[b] == -2) continue;
        const Parser::linePoint& nb = airport.puntiTaxi[b];
        const double perpB = ProjectNode(frame, airport, b).perp;
        for (int s = 0; s < n; ++s) {
            if (!area[s]) continue;
            const Parser::linePoint& ns = airport.puntiTaxi[s];
            const double perpS = ProjectNode(frame, airport, s).perp;
            if (perpB * perpS < 0.0 && std::fabs(perpB) > 4.0 && std::fabs(perpS) > 4.0) continue;
            const double cosMid = geo::CosMeanLat(ns.lat, nb.lat);
            const double gap =
                geo::FlatDistanceScaled(nb.lat, nb.lon, ns.lat, ns.lon, cosMid, geo::kNmPerDegree) * 1852.0;
            if (gap < bridgeGap) {
                bridgeGap = gap;
                bridgeB = b;
                bridgeS = s;
            }
        }
    }
    if (bridgeB < 0) return {};
    const std::vector<int> routeOne = PathTo(fromEntry, bridgeB);
    std::vector<int> fromS;
    DepartureTaxi_Flood(flight, {bridgeS}, &area, &fromS);
    if (fromS[deep] == -2) return {};
    const std::vector<int> routeTwo = PathTo(fromS, deep);

    std::vector<int> result(path.begin(), path.end() - 1);
    for (std::size_t k = 1; k < routeOne.size(); ++k) TaxiRoute_PushNode(result, routeOne[k]);
    TaxiRoute_PushNode(result, bridgeS);
    for (std::size_t k = 1; k < routeTwo.size(); ++k) TaxiRoute_PushNode(result, routeTwo[k]);
    if (result.back() != deep || result.size() > path.size() + 10) return {};
    if (developerDEBUG)
        LogRaw(
            "Vorlane:Dijkstra — turnpad side-route: entry=%d side=%d bridge=%d gap=%.0fm gateway=%d deep=%d "
            "pathLen=%d\n",
            entry, side, bridgeB, bridgeGap, gateway, deep, static_cast<int>(result.size()));
    return result;
}

}  // namespace

bool TaxiRunwayFrame_IsTurnpadNode(const TaxiRunwayFrame& frame, const pilot* flight, int node) {
    const Parser& airport = flight->departureAirport;
    if (!ValidNode(airport, node)) return false;
    const Parser::linePoint& p = airport.puntiTaxi[node];
    if (p.isRunway) return false;
    const Projected at = ProjectNode(frame, airport, node);
    if (at.distance > 320.0 || at.along < -80.0 || at.along > 420.0 || std::fabs(at.perp) > 180.0) return false;
    // Only the departure runway's own names mark its pad: a taxiway named after another
    // runway, or a generic name, lies beside some other runway end.
    return (flight->departureRunway[0] != '\0' && p.name == flight->departureRunway) ||
           IsDesignatorPairOf(p.name, flight->departureRunway);
}

std::vector<int> DepartureTaxi_ExtendIntoTurnpad(pilot* flight, const TaxiRunwayFrame& frame,
                                                 const std::vector<int>& path, int rwyNode) {
    const Parser& airport = flight->departureAirport;
    if (path.empty() || !ValidNode(airport, rwyNode)) return path;
    if (ProjectNode(frame, airport, rwyNode).distance >= 90.0) return path;
    const int side = ApproachSide(frame, airport, path);
    // The pad never leads back along the way the route came: a node the path has passed
    // (the one it arrived from, at a runway end without a pad the taxiway itself) is no
    // gateway. A deep node beyond the gateway that the path has passed turns the route
    // back over the hold line, and the path ends before the runway (PadUTurnCut).
    const auto passed = [&](int v) { return std::find(path.begin(), path.end() - 1, v) != path.end() - 1; };

    std::vector<int> around;
    TaxiNode_Neighbours(flight, rwyNode, &around);
    int gateway = -1, passedGateway = -1;
    double gatewayScore = 0.0;
    for (int v : around) {
        if (airport.puntiTaxi[v].isRunway) continue;
        const Projected p = ProjectNode(frame, airport, v);
        if (p.distance > 180.0 || p.along < -100.0 || p.along > 180.0 || std::fabs(p.perp) > 160.0) continue;
        if (!OnApproachSide(side, p.perp)) continue;
        if (passed(v)) {
            if (passedGateway < 0) passedGateway = v;
            continue;
        }
        const double score = 0.2 * std::fabs(p.perp) + p.distance;
        if (gateway < 0 || score < gatewayScore) {
            gateway = v;
            gatewayScore = score;
        }
    }
    if (gateway < 0) {
        // Only the way back would serve as a pad: the route would turn back over the hold
        // line, and ends at its last node before the runway instead.
        if (passedGateway < 0 || path.back() != rwyNode) return path;
        const int cut =
            PadUTurnCut(frame, airport, path, {passedGateway}, {ProjectNode(frame, airport, passedGateway).perp});
        if (cut < 0) return path;
        if (developerDEBUG)
            LogRaw("Vorlane:Dijkstra — no turnpad beside the runway end but the way back: route ends at node %d\n",
                   path[cut]);
        return std::vector<int>(path.begin(), path.begin() + cut + 1);
    }

    TaxiNode_Neighbours(flight, gateway, &around);
    int deep = -1;
    double deepPerp = 0.0;
    for (int v : around) {
        if (v == rwyNode || airport.puntiTaxi[v].isRunway) continue;
        const Projected p = ProjectNode(frame, airport, v);
        if (p.distance > 190.0 || p.along < -100.0 || p.along > 180.0 || std::fabs(p.perp) > 160.0) continue;
        if (!OnApproachSide(side, p.perp)) continue;
        if (deep < 0 || std::fabs(p.perp) > deepPerp) {
            deep = v;
            deepPerp = std::fabs(p.perp);
        }
    }

    if (deep >= 0 && path.size() >= 2 && path.back() == rwyNode) {
        std::vector<int> side_route = SideRoute(flight, frame, path, rwyNode, gateway, deep, side);
        // A side route keeps off rwyNode and does not come back over the path: one that does
        // is no side route.
        const std::vector<int> added(side_route.begin() + std::min(side_route.size(), path.size() - 1),
                                     side_route.end());
        if (!side_route.empty() && std::find(added.begin(), added.end(), rwyNode) == added.end() &&
            !PassedBefore(path, added))
            return side_route;
    }
    std::vector<int> pad = {gateway};
    if (deep >= 0) pad.push_back(deep);
    std::vector<double> padPerps;
    for (int node : pad) padPerps.push_back(ProjectNode(frame, airport, node).perp);
    if (path.back() == rwyNode) {
        const int cut = PadUTurnCut(frame, airport, path, pad, padPerps);
        if (cut >= 0) {
            if (developerDEBUG)
                LogRaw(
                    "Vorlane:Dijkstra — turnpad gateway=%d deep=%d would turn back over the hold line: route ends at "
                    "node %d\n",
                    gateway, deep, path[cut]);
            return std::vector<int>(path.begin(), path.begin() + cut + 1);
        }
    }
    std::vector<int> extended = path;
    TaxiRoute_PushNode(extended, gateway);
    if (deep >= 0) TaxiRoute_PushNode(extended, deep);
    if (developerDEBUG) {
        const Projected g = ProjectNode(frame, airport, gateway);
        const Projected d = deep >= 0 ? ProjectNode(frame, airport, deep) : Projected();
        LogRaw(
            "Vorlane:Dijkstra — runway fallback extended into turnpad: rwyNode=%d gateway=%d(%.0fm/%.0fm) "
            "deep=%d(%.0fm/%.0fm)\n",
            rwyNode, gateway, g.along, g.perp, deep, d.along, d.perp);
    }
    return extended;
}

void DepartureTaxi_AddSyntheticTurnpad(const TaxiRunwayFrame& frame, const std::vector<int>& path, pilot* flight) {
    const Parser& airport = flight->departureAirport;
    if (airport.linearFeatures.empty() || path.empty() || flight->taxiPoints.empty()) return;
    const int side = ApproachSide(frame, airport, path);

    int winner = -1;
    double winnerScore = 0.0, meanAlong = 0.0, meanPerp = 0.0;
    bool haveEntry = false;
    Projected entry;
    for (std::size_t f = 0; f < airport.linearFeatures.size(); ++f) {
        const auto& nodes = airport.linearFeatures[f].nodes;
        if (nodes.size() < 3) continue;
        double minDist = 0.0, sumAlong = 0.0, sumPerp = 0.0;
        bool wrongSide = false, found = false;
        Projected best;
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            const Projected p = ProjectPosition(frame, nodes[k].lat, nodes[k].lon);
            if (k == 0 || p.distance < minDist) minDist = p.distance;
            sumAlong += p.along;
            sumPerp += p.perp;
            if (side != 0 && std::fabs(p.perp) > 20.0 && side * p.perp < 0.0) wrongSide = true;
            const bool entryCandidate = p.along >= -80.0 && p.along <= 170.0 && std::fabs(p.perp) >= 8.0 &&
                                        std::fabs(p.perp) <= 100.0 && (side == 0 || side * p.perp >= 0.0);
            if (entryCandidate && (!found || p.along > best.along)) {
                best = p;
                found = true;
            }
        }
        if (wrongSide) continue;
        const double mAlong = sumAlong / static_cast<double>(nodes.size());
        const double mPerp = sumPerp / static_cast<double>(nodes.size());
        if (minDist > 140.0 || mAlong < -60.0 || mAlong > 130.0 || std::fabs(mPerp) < 20.0 || std::fabs(mPerp) > 95.0)
            continue;
        if (side != 0 && side * mPerp < 0.0) continue;
        const double score = 0.25 * std::fabs(mAlong) + minDist + std::fabs(std::fabs(mPerp) - 42.0);
        if (winner < 0 || score < winnerScore) {
            winner = static_cast<int>(f);
            winnerScore = score;
            meanAlong = mAlong;
            meanPerp = mPerp;
            haveEntry = found;
            entry = best;
        }
    }
    if (winner < 0) return;

    const double s2 = meanPerp >= 0.0 ? 1.0 : -1.0;
    if (!haveEntry || entry.along < meanAlong + 25.0) {
        entry.along = meanAlong + 70.0;
        entry.perp = s2 * std::max(14.0, 0.45 * std::fabs(meanPerp));
    }
    double a = entry.along + 90.0;
    if (path.size() >= 2 && ValidNode(airport, path[path.size() - 2]))
        a = ProjectNode(frame, airport, path[path.size() - 2]).along;
    struct Synthetic {
        double along, perp;
    };
    std::vector<Synthetic> points;
    if (a > entry.along + 65.0) {
        const double mid = std::min(a - 35.0, entry.along + 45.0);
        if (mid > entry.along + 18.0) points.push_back({mid, 4.0 * s2});
    }
    points.push_back({entry.along, entry.perp});
    points.push_back({0.55 * entry.along + 0.45 * meanAlong, 0.55 * entry.perp + 0.45 * meanPerp});
    points.push_back({meanAlong, meanPerp});

    std::vector<double> padPerps;
    for (const Synthetic& p : points) padPerps.push_back(p.perp);
    const int cut = PadUTurnCut(frame, airport, path, {}, padPerps);
    // The taxi points are the path's nodes: the route ends at its last node before the runway.
    if (cut >= 0 && flight->taxiPoints.size() == path.size()) {
        flight->taxiPoints.resize(static_cast<std::size_t>(cut) + 1);
        if (developerDEBUG)
            LogRaw(
                "Vorlane:Dijkstra — synthetic runway-end turnpad would turn back over the hold line: route ends at "
                "node %d\n",
                path[cut]);
        return;
    }

    flight->taxiPoints.pop_back();
    int id = -1000;
    for (const Synthetic& s : points) {
        const double lat = frame.lat + (s.along * frame.cosHeading + s.perp * frame.sinHeading) / kFrameMetresPerDegree;
        const double lon = frame.lon + (s.along * frame.sinHeading - s.perp * frame.cosHeading) /
                                           (kFrameMetresPerDegree * frame.cosLat);
        flight->AddTaxiPoint(id, id, 0.0f, "TURNPAD", 0, lat, lon);
        --id;
    }
    if (developerDEBUG)
        LogRaw(
            "Vorlane:Dijkstra — synthetic runway-end turnpad target: rwyNode=%d feature=%d side=%.0f "
            "entryAlong=%.0fm entryPerp=%.0fm targetAlong=%.0fm targetPerp=%.0fm synthPts=%d\n",
            path.back(), winner, static_cast<double>(side), entry.along, entry.perp, meanAlong, meanPerp,
            static_cast<int>(points.size()));
}
