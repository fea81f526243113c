// The reference for the airway search: the shortest length from a start position through
// an entry node, airway segments and an exit node to the destination position, found by a
// plain Dijkstra without heuristic over airwayGraph with the destination added as a node.
// -1 when there is no route.
#pragma once

#include <cmath>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

#include "flightplan/AirwayGraph.h"

namespace airwaysref {

inline double PlainDijkstraNm(double startLat, double startLon, double destLat, double destLon,
                              const std::vector<int>& entry, const std::vector<int>& exit) {
    const AirwayGraphData& g = airwayGraph;
    const std::size_t n = g.ids.size();
    const std::size_t dest = n;
    std::vector<double> dist(n + 1, INFINITY);
    std::vector<char> isExit(n, 0);
    for (int t : exit) isExit[static_cast<std::size_t>(t)] = 1;
    using E = std::pair<double, std::size_t>;
    std::priority_queue<E, std::vector<E>, std::greater<E>> open;
    for (int s : entry) {
        const std::size_t i = static_cast<std::size_t>(s);
        const double d = AirwayGreatCircleNm(startLat, startLon, g.lats[i], g.lons[i]);
        if (d < dist[i]) open.push({dist[i] = d, i});
    }
    while (!open.empty()) {
        const auto [d, u] = open.top();
        open.pop();
        if (d > dist[u]) continue;
        if (u == dest) return d;
        auto relax = [&, d = d](std::size_t v, double w) {
            if (d + w < dist[v]) open.push({dist[v] = d + w, v});
        };
        for (const AwyEdge& e : g.adj[u]) relax(static_cast<std::size_t>(e.to), e.dist);
        if (isExit[u]) relax(dest, AirwayGreatCircleNm(g.lats[u], g.lons[u], destLat, destLon));
    }
    return -1.0;
}

}  // namespace airwaysref
