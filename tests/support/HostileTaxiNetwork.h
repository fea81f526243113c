// Taxi networks no real airport has, added to an airport model the way a scenery pack's
// extra taxi route rows would be: a square grid of taxiway nodes and a long chain, each
// joined to one node of the airport's own network. Used by the taxi route tests and the
// benchmarks to show that the work of a route stays bounded however large the network.
#pragma once

#include <cmath>
#include <string>

#include "base/AirportModel.h"
#include "base/GeoConstants.h"

namespace hostilenet {

// Metres to degrees around a latitude.
inline double latStep(double metres) { return metres / 111320.0; }
inline double lonStep(double lat, double metres) { return metres / (111320.0 * std::cos(lat * geo::kDegToRad)); }

inline int addNode(Parser& m, double lat, double lon, const std::string& name) {
    Parser::linePoint p;
    p.index = static_cast<int>(m.puntiTaxi.size());
    p.group = -1 - p.index;  // groups of their own: no chain links between added nodes
    p.indexInFeature = 0;
    p.lat = lat;
    p.lon = lon;
    p.name = name;
    p.lineType = 1;
    m.puntiTaxi.push_back(std::move(p));
    return static_cast<int>(m.puntiTaxi.size()) - 1;
}

inline void linkBoth(Parser& m, int a, int b) {
    m.puntiTaxi[static_cast<std::size_t>(a)].neighbours.push_back(b);
    m.puntiTaxi[static_cast<std::size_t>(b)].neighbours.push_back(a);
}

// side x side nodes `spacing` metres apart, each linked to its four neighbours, the grid's
// south-west corner `gapM` metres north of node `join` and linked to it. Returns the index
// of the north-east corner, the node farthest from the join.
inline int addGrid(Parser& m, int join, int side, double spacing = 10.0, double gapM = 40.0) {
    const Parser::linePoint at = m.puntiTaxi[static_cast<std::size_t>(join)];
    const double lat0 = at.lat + latStep(gapM);
    const int first = static_cast<int>(m.puntiTaxi.size());
    m.puntiTaxi.reserve(m.puntiTaxi.size() + static_cast<std::size_t>(side) * side);
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            const int n = addNode(m, lat0 + latStep(r * spacing), at.lon + lonStep(lat0, c * spacing), "GRID");
            if (c > 0) linkBoth(m, n - 1, n);
            if (r > 0) linkBoth(m, n - side, n);
        }
    linkBoth(m, join, first);
    return first + side * side - 1;
}

// `count` nodes in one chain, laid out in rows of `perRow` nodes `spacing` metres apart
// that run east and west by turns (rows 20 m apart northwards, joined only at their ends),
// its first node `gapM` metres north of node `join` and linked to it. Returns the chain's
// last node.
inline int addChain(Parser& m, int join, int count, int perRow = 500, double spacing = 2.0, double gapM = 40.0) {
    const Parser::linePoint at = m.puntiTaxi[static_cast<std::size_t>(join)];
    const double lat0 = at.lat + latStep(gapM);
    m.puntiTaxi.reserve(m.puntiTaxi.size() + static_cast<std::size_t>(count));
    int last = join;
    for (int k = 0; k < count; ++k) {
        const int row = k / perRow;
        const int col = row % 2 == 0 ? k % perRow : perRow - 1 - k % perRow;
        const int n = addNode(m, lat0 + latStep(row * 20.0), at.lon + lonStep(lat0, col * spacing), "CHAIN");
        linkBoth(m, last, n);
        last = n;
    }
    return last;
}

}  // namespace hostilenet
