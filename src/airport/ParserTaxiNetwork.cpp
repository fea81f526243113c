// Pavement contours, linear features, hold-short points and the taxi network of the
// airport being read.
//
// Two sources make the network the taxi router works on:
//   - the taxi route network rows (1200, 1201, 1202): its nodes and edges, joined where
//     nodes lie almost on top of each other, and completed with the lit taxiway centre
//     lines of the linear features ("CL" nodes, edges cut to at most 60 m);
//   - without such rows, the nodes of the linear features themselves (rows 111 to 116
//     after a row 120), chained along each feature and joined where features meet, and
//     across a runway where a line stops at it and the line beyond begins on its far side.
// Nearby-node searches bucket nodes in square cells and look at the 3 x 3 cells around a
// node, never at every pair.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>

#include "airport/ParserReader.h"
#include "base/GeoConstants.h"
#include "base/Log.h"

namespace aptdat {

namespace {

constexpr double kMaxCentrelineEdgeMetres = 60.0;  // MAX_CL_EDGE_M
// A centre-line pair farther apart than this is linked as it is, not cut into 60 m
// pieces: the longest straight lit runs of real airports (runway centre lines) stay near
// 5 km, and a mistyped position would otherwise add a node every 60 m across the globe.
constexpr double kMaxSubdividedPairMetres = 10000.0;
constexpr double kNetworkCell = 0.00035;  // degrees
constexpr double kNetworkJunction = 0.00025;
constexpr double kCentrelineSnap = 0.0003;
constexpr double kSamePoint = 0.000001;
constexpr double kFallbackCell = 0.0003;
constexpr double kFallbackJunction = 0.00015;
constexpr long long kCellRow = 10000000LL;
// Cell numbers are kept inside this bound, so that a key never overflows and the cells
// of one row never reach into the next (real positions stay far inside it).
constexpr double kMaxCellNumber = 4000000.0;
constexpr long long kPairBase = 1000000LL;

using Nodes = std::vector<Parser::linePoint>;

bool isLit(int lighting) { return lighting == 101 || lighting == 105; }

template <typename Point>
double chebyshev(const Point& a, double lat, double lon) {
    return std::max(std::fabs(a.lat - lat), std::fabs(a.lon - lon));
}

long long cellNumber(double degrees, double cell) {
    const double n = std::floor(degrees / cell);
    if (!(n > -kMaxCellNumber)) return static_cast<long long>(-kMaxCellNumber);  // also NaN
    if (n > kMaxCellNumber) return static_cast<long long>(kMaxCellNumber);
    return static_cast<long long>(n);
}

// Cells of a dense grid at most: a few per node, and never much memory.
constexpr long long kDenseCellsPerNode = 64;
constexpr long long kMinDenseCells = 1 << 16;
constexpr long long kMaxDenseCells = 1 << 22;

// Node positions are taken only on the globe; anything else is a typing error in the file.
bool onTheGlobe(double lat, double lon) { return std::fabs(lat) <= 90.0 && std::fabs(lon) <= 180.0; }

// Fills grid with nodes (a list of records with lat, lon and group), reusing its lists'
// storage.
template <typename NodeList>
void makeGrid(const NodeList& nodes, double cell, Grid& grid) {
    const std::size_t n = nodes.size();
    grid.dense = false;
    grid.start.clear();
    grid.keys.clear();
    grid.nodes.clear();
    grid.cellX.resize(n);
    grid.cellY.resize(n);
    if (n == 0) return;
    std::vector<long long>& xs = grid.cellX;
    std::vector<long long>& ys = grid.cellY;
    long long minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (std::size_t i = 0; i < n; ++i) {
        xs[i] = cellNumber(nodes[i].lon, cell);
        ys[i] = cellNumber(nodes[i].lat, cell);
        if (i == 0 || xs[i] < minX) minX = xs[i];
        if (i == 0 || xs[i] > maxX) maxX = xs[i];
        if (i == 0 || ys[i] < minY) minY = ys[i];
        if (i == 0 || ys[i] > maxY) maxY = ys[i];
    }
    const long long width = maxX - minX + 1;
    const long long height = maxY - minY + 1;
    const long long limit =
        std::min(kMaxDenseCells, std::max(kMinDenseCells, kDenseCellsPerNode * static_cast<long long>(n)));
    if (width <= limit && height <= limit && width * height <= limit) {
        // Counting sort by cell: stable, so each cell keeps its nodes in index order.
        grid.dense = true;
        grid.minX = minX;
        grid.minY = minY;
        grid.width = width;
        grid.height = height;
        grid.start.assign(static_cast<std::size_t>(width * height) + 1, 0);
        std::vector<int>& cellOf = grid.cellOf;
        cellOf.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            cellOf[i] = static_cast<int>((ys[i] - minY) * width + (xs[i] - minX));
            ++grid.start[static_cast<std::size_t>(cellOf[i])];
        }
        // start[c] is now where cell c ends (the last entry, n, stays the end of all);
        // filling each cell from its end, from the last node back, moves it to where the
        // cell begins.
        for (std::size_t c = 1; c < grid.start.size(); ++c) grid.start[c] += grid.start[c - 1];
        grid.nodes.resize(n);
        for (std::size_t i = n; i-- > 0;) {
            const std::size_t c = static_cast<std::size_t>(cellOf[i]);
            grid.nodes[static_cast<std::size_t>(--grid.start[c])] = {nodes[i].lat, nodes[i].lon, static_cast<int>(i),
                                                                     nodes[i].group};
        }
        return;
    }
    std::vector<std::pair<long long, int>> cells;
    cells.reserve(n);
    for (std::size_t i = 0; i < n; ++i) cells.emplace_back(xs[i] + ys[i] * kCellRow, static_cast<int>(i));
    std::sort(cells.begin(), cells.end());
    grid.keys.reserve(n);
    grid.nodes.reserve(n);
    for (const auto& [key, i] : cells) {
        grid.keys.push_back(key);
        grid.nodes.push_back({nodes[i].lat, nodes[i].lon, i, nodes[i].group});
    }
}

// Calls f(node) for every node of the 3 x 3 cells around (lat, lon): row by row from the
// south, west to east, each cell's nodes in index order.
template <typename F>
void forNearbyCells(Grid& grid, long long x, long long y, F f) {
    if (grid.dense) {
        const long long x0 = std::max(x - 1, grid.minX) - grid.minX;
        const long long x1 = std::min(x + 1, grid.minX + grid.width - 1) - grid.minX;
        if (x0 > x1) return;
        const GridNode* const nodes = grid.nodes.data();
        for (long long row = std::max(y - 1, grid.minY); row <= std::min(y + 1, grid.minY + grid.height - 1); ++row) {
            const long long base = (row - grid.minY) * grid.width;
            const int from = grid.start[static_cast<std::size_t>(base + x0)];
            const int to = grid.start[static_cast<std::size_t>(base + x1 + 1)];
            for (int k = from; k < to; ++k) f(nodes[k]);
        }
        return;
    }
    for (long long dy = -1; dy <= 1; ++dy) {
        const long long first = x - 1 + (y + dy) * kCellRow;
        const long long last = first + 2;
        auto k =
            static_cast<std::size_t>(std::lower_bound(grid.keys.begin(), grid.keys.end(), first) - grid.keys.begin());
        for (; k < grid.keys.size() && grid.keys[k] <= last; ++k) f(grid.nodes[k]);
    }
}

template <typename F>
void forNearbyNodes(Grid& grid, double lat, double lon, double cell, F f) {
    forNearbyCells(grid, cellNumber(lon, cell), cellNumber(lat, cell), f);
}

// Calls f(a, b) once for every pair of nodes in the same or in neighbouring cells (the
// eight around), in no particular order. A dense grid looks from each node only at the
// nodes after it in its own cell and the cell to the east, and at the three cells of the
// row to the north: each of those is one run of `nodes`, and every pair is met from the
// node of the two that comes first in that layout.
template <typename F>
void forNearPairs(Grid& grid, F f) {
    const GridNode* const nodes = grid.nodes.data();
    const int count = static_cast<int>(grid.nodes.size());
    if (grid.dense) {
        for (int k = 0; k < count; ++k) {
            const std::size_t index = static_cast<std::size_t>(nodes[k].index);
            const long long x = grid.cellX[index] - grid.minX;
            const long long base = (grid.cellY[index] - grid.minY) * grid.width;
            const long long x0 = x > 0 ? x - 1 : 0;
            const long long x1 = x + 1 < grid.width ? x + 1 : x;
            const int here = grid.start[static_cast<std::size_t>(base + x1 + 1)];
            for (int m = k + 1; m < here; ++m) f(nodes[k], nodes[m]);
            if (grid.cellY[index] - grid.minY + 1 >= grid.height) continue;
            const long long north = base + grid.width;
            const int to = grid.start[static_cast<std::size_t>(north + x1 + 1)];
            for (int m = grid.start[static_cast<std::size_t>(north + x0)]; m < to; ++m) f(nodes[k], nodes[m]);
        }
        return;
    }
    for (int k = 0; k < count; ++k) {
        const GridNode& a = nodes[k];
        const std::size_t index = static_cast<std::size_t>(a.index);
        forNearbyCells(grid, grid.cellX[index], grid.cellY[index], [&](const GridNode& b) {
            if (b.index > a.index) f(a, b);
        });
    }
}

bool linked(const Parser::linePoint& from, int to) {
    return std::find(from.neighbours.begin(), from.neighbours.end(), to) != from.neighbours.end();
}

void linkBoth(Nodes& nodes, int a, int b) {
    nodes[a].neighbours.push_back(b);
    nodes[b].neighbours.push_back(a);
}

long long pairKey(int a, int b) { return std::min(a, b) * kPairBase + std::max(a, b); }

// A fallback or end node of the open linear feature, at a position with both
// coordinates non-zero. Its index is its position among the fallback nodes. False when
// no node is made.
bool makeFeatureNode(Parser& model, TaxiState& taxi, double lat, double lon, int lineType) {
    if (lat == 0.0 || lon == 0.0) return false;
    if (static_cast<long>(taxi.fallbackNodes.size()) >= kMaxFeatureNodes) {
        ++taxi.droppedFeatureNodes;
        return false;
    }
    ++model.lastFeatureNode;
    ++model.lastNodeIndex;
    taxi.fallbackNodes.push_back({lat, lon, model.lastFeatureNode, model.gruppoTaxi, lineType});
    return true;
}

// The painted runway hold-short bars: the hold line (4, 54), the ILS hold line (5, 55)
// and the ILS critical area boundary (6, 56), plain and with a black border.
bool isHoldBar(int lineType) { return (lineType >= 4 && lineType <= 6) || (lineType >= 54 && lineType <= 56); }

// Closes the open feature's nodes into a collected feature (named after feature number
// nameOf, or unnamed when -1), which is also a centre-line polyline when lit.
void collectFeature(TaxiState& taxi, int nameOf) {
    const std::size_t end = taxi.points.size();
    if (taxi.featureStart == end) return;
    taxi.features.push_back({taxi.featureType, nameOf, taxi.centrelineLit, taxi.featureStart, end});
    taxi.featureStart = end;
}

// Row 120 <colour> <?> <name words...>
void readFeatureRow(Parser& model, TaxiState& taxi, const Row& row) {
    collectFeature(taxi, -1);
    taxi.featureType = 0;

    std::string name;
    for (std::size_t i = 3; i < row.size(); ++i) {
        if (row[i] == "Taxi" || row[i] == "join") continue;
        if (!name.empty()) name += ' ';
        name.append(row[i].data(), row[i].size());
    }
    // Parser::ReplaceAll with an empty replacement, in place. The texts' lengths are known
    // when the plugin is built, not measured again for every row.
    static constexpr std::string_view kNoise[] = {"\n", "\r", "Centerline for", ",", "Taxiline", "join", "Path", "_"};
    for (const std::string_view noise : kNoise)
        for (std::size_t at; (at = name.find(noise)) != std::string::npos;) name.erase(at, noise.size());
    taxi.featureNames.push_back(std::move(name));

    ++model.gruppoTaxi;
    model.lastFeatureNode = -1;
    taxi.featureOpen = true;
    taxi.contourOpen = false;
    taxi.centrelineLit = false;
}

// The paved area's bounds: those of its outline, the ring given.
void BoundPavedArea(const std::vector<Parser::DebugLinearNode>& outline, Parser::pavedArea* area) {
    area->minLat = area->maxLat = outline[0].lat;
    area->minLon = area->maxLon = outline[0].lon;
    for (const auto& p : outline) {
        area->minLat = std::min(area->minLat, p.lat), area->maxLat = std::max(area->maxLat, p.lat);
        area->minLon = std::min(area->minLon, p.lon), area->maxLon = std::max(area->maxLon, p.lon);
    }
}

// The paved ring under way, its curves laid out as chords (eight a curve), added to the
// open paved area: its first ring is the outline, the others holes.
void closePavedRing(TaxiState& taxi) {
    auto& ring = taxi.pavedRing;
    if (ring.size() >= 3) {
        std::vector<Parser::DebugLinearNode> points;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const TaxiState::PavedNode& a = ring[i];
            const TaxiState::PavedNode& b = ring[(i + 1) % ring.size()];
            // a's control point leaves a; b's, mirrored through b, enters b.
            const double c1Lat = a.curve ? a.controlLat : a.lat, c1Lon = a.curve ? a.controlLon : a.lon;
            const double c2Lat = b.curve ? 2.0 * b.lat - b.controlLat : b.lat;
            const double c2Lon = b.curve ? 2.0 * b.lon - b.controlLon : b.lon;
            const int steps = a.curve || b.curve ? 8 : 1;
            for (int k = 0; k < steps; ++k) {
                const double t = static_cast<double>(k) / steps, u = 1.0 - t;
                points.push_back({u * u * u * a.lat + 3 * u * u * t * c1Lat + 3 * u * t * t * c2Lat + t * t * t * b.lat,
                                  u * u * u * a.lon + 3 * u * u * t * c1Lon + 3 * u * t * t * c2Lon + t * t * t * b.lon});
            }
        }
        Parser::pavedArea& area = taxi.pavedArea;
        if (area.rings.empty()) BoundPavedArea(points, &area);
        area.rings.push_back(std::move(points));
    }
    ring.clear();
}

// Rows 111 to 116: a node of the open pavement contour and/or of the open linear feature.
void readNodeRow(Parser& model, TaxiState& taxi, const Row& row) {
    const int code = row.code;
    const bool endOfLine = code == 115 || code == 116;
    if (row.size() < 3) {
        SkipLog("aptdat node row", "node row %d without a position skipped", code);
        if (endOfLine) taxi.featureOpen = false;
        return;
    }
    int lighting = 0;
    if (code == 112 || code == 114) {
        if (row.size() >= 7) lighting = Parser::ParseInt(row[6]);
    } else if (row.size() >= 5) {
        lighting = Parser::ParseInt(row[4]);
    }
    double lat;
    float latFloat;
    ParseDoubleAndFloat(row[1], lat, latFloat);
    const double lon = Parser::ParseDouble(row[2]);
    // Network nodes and hold-short points keep the latitude at float precision.
    const double nodeLat = static_cast<double>(latFloat);
    if (!onTheGlobe(lat, lon) || !onTheGlobe(nodeLat, lon)) {
        SkipLog("aptdat node position", "node row %d at %.*s %.*s (off the globe) skipped", code,
                static_cast<int>(row[1].size()), row[1].data(), static_cast<int>(row[2].size()), row[2].data());
        return;
    }
    const bool placed = lat != 0.0 && lon != 0.0;

    if (taxi.contourOpen) {
        taxi.contourType = std::max(taxi.contourType, lighting);
        if (placed) taxi.contourNodes.push_back({lat, lon});
        if (taxi.contourPaved && placed) {
            TaxiState::PavedNode node;
            node.lat = lat;
            node.lon = lon;
            if ((code == 112 || code == 114 || code == 116) && row.size() >= 5) {
                node.controlLat = Parser::ParseDouble(row[3]);
                node.controlLon = Parser::ParseDouble(row[4]);
                node.curve = onTheGlobe(node.controlLat, node.controlLon);
            }
            taxi.pavedRing.push_back(node);
        }
        if (code >= 113) {  // end of a ring; another may follow
            CommitPavementFeature(taxi);
            closePavedRing(taxi);
        }
    }
    if (!taxi.featureOpen) return;

    taxi.featureType = std::max(taxi.featureType, lighting);
    if (isLit(lighting)) taxi.centrelineLit = true;
    if (placed) taxi.points.push_back({lat, lon});

    const double nodeLon = lon;
    if (endOfLine) {
        collectFeature(taxi, model.gruppoTaxi);
        taxi.featureType = 0;
        makeFeatureNode(model, taxi, nodeLat, nodeLon, 1);
        taxi.centrelineLit = false;
        taxi.featureOpen = false;
        return;
    }
    if (code == 113 || code == 114) return;

    int lineType = -1;  // none
    if (code == 111) {
        if (row.size() >= 4) lineType = Parser::ParseInt(row[3]);
    } else {  // 112: the line type follows the Bezier control point
        if (row.size() < 5) return;
        if (row.size() >= 6) lineType = Parser::ParseInt(row[5]);
    }
    if (lineType == 4 || lineType == 54) model.holdShortPoints.push_back({nodeLat, nodeLon});  // runway hold short
    if (lineType == 3 || lineType == 53) return;                                               // taxiway edge
    if (lighting == 102 || lighting == 103 || lighting == 104 || lighting == 106) return;      // edge and guard lights
    if (makeFeatureNode(model, taxi, nodeLat, nodeLon, std::max(lineType, 0)) && !isHoldBar(lineType))
        ++taxi.taxiLineNodes;
}

// Row 1201 <lat> <lon> <usage> <id> <name...>
void readNetworkNode(TaxiState& taxi, const Row& row) {
    if (row.size() < 5) {
        SkipLog("aptdat 1201 row", "taxi network node with %zu fields skipped", row.size());
        return;
    }
    const double lat = static_cast<double>(Parser::ParseFloat(row[1]));
    const double lon = Parser::ParseDouble(row[2]);
    const int id = Parser::ParseInt(row[4]);
    if (!onTheGlobe(lat, lon)) {
        SkipLog("aptdat 1201 position", "taxi network node at %.*s %.*s (off the globe) skipped",
                static_cast<int>(row[1].size()), row[1].data(), static_cast<int>(row[2].size()), row[2].data());
        return;
    }
    if (lat == 0.0 || lon == 0.0) return;
    if (static_cast<long>(taxi.networkNodes.size()) >= kMaxNetworkNodes) {
        ++taxi.droppedNetworkNodes;
        return;
    }
    Parser::linePoint node;
    node.index = node.group = static_cast<int>(taxi.networkNodes.size());
    node.lat = lat;
    node.lon = lon;
    node.lineType = 1;
    taxi.idMap[id] = node.index;
    taxi.networkNodes.push_back(std::move(node));
}

// Row 1202 <from id> <to id> <oneway|twoway> <type> <name...>
void readNetworkEdge(TaxiState& taxi, const Row& row) {
    if (row.size() < 5) {
        SkipLog("aptdat 1202 row", "taxi network edge with %zu fields skipped", row.size());
        return;
    }
    if (static_cast<long>(taxi.networkEdges.size()) >= kMaxNetworkEdges) {
        ++taxi.droppedNetworkEdges;
        return;
    }
    Parser::taxiRouteEdge edge;
    edge.fromId = Parser::ParseInt(row[1]);
    edge.toId = Parser::ParseInt(row[2]);
    edge.twoWay = row[3] == "twoway";
    edge.type = std::string(row[4]);
    edge.name = row.join(5);
    taxi.networkEdges.push_back(std::move(edge));
}

// Chains the nodes of the lit centre lines (the lit features) into the 1200 network.
void addCentrelineSupplement(Parser& model, const TaxiState& taxi, Grid& networkGrid) {
    Nodes& nodes = model.puntiTaxi;
    const int networkCount = static_cast<int>(nodes.size());
    int newNodes = 0;
    int newEdges = 0;
    int subdivisions = 0;

    const auto addNode = [&](double lat, double lon) {
        Parser::linePoint node;
        node.index = node.group = static_cast<int>(nodes.size());
        node.name = "CL";
        node.lat = lat;
        node.lon = lon;
        node.lineType = 0;
        nodes.push_back(std::move(node));
        return static_cast<int>(nodes.size()) - 1;
    };
    const auto linkIfNew = [&](int a, int b) {
        if (linked(nodes[a], b)) return;
        linkBoth(nodes, a, b);
        ++newEdges;
    };

    std::vector<int> chain;
    int polylines = 0;
    for (const FeatureSpan& polyline : taxi.features) {
        if (!polyline.lit) continue;
        ++polylines;
        if (polyline.last - polyline.first < 2) continue;
        chain.clear();
        for (std::size_t at = polyline.first; at < polyline.last; ++at) {
            const Parser::DebugLinearNode& p = taxi.points[at];
            int same = -1;
            for (int k : chain)
                if (std::fabs(nodes[k].lat - p.lat) < kSamePoint && std::fabs(nodes[k].lon - p.lon) < kSamePoint) {
                    same = k;
                    break;
                }
            if (same >= 0) {
                chain.push_back(same);
                continue;
            }
            const int added = addNode(p.lat, p.lon);
            chain.push_back(added);
            ++newNodes;

            // The nearest network node within reach (the lowest index among equals).
            int best = -1;
            double bestDistance = kCentrelineSnap;
            forNearbyNodes(networkGrid, p.lat, p.lon, kNetworkCell, [&](const GridNode& g) {
                const int j = g.index;
                const double d = chebyshev(g, p.lat, p.lon);
                if (d < bestDistance || (best >= 0 && d == bestDistance && j < best)) {
                    best = j;
                    bestDistance = d;
                }
            });
            if (best >= 0 && best < networkCount) {
                linkBoth(nodes, best, added);
                ++newEdges;
            }
        }

        for (std::size_t k = 1; k < chain.size(); ++k) {
            const int a = chain[k - 1];
            const int b = chain[k];
            if (a == b) continue;
            const double latA = nodes[a].lat, lonA = nodes[a].lon;
            const double latB = nodes[b].lat, lonB = nodes[b].lon;
            const double north = geo::kMetresPerDegreeRounded * (latB - latA);
            const double east = geo::kMetresPerDegreeRounded * (lonB - lonA) * std::cos(geo::kPi * latA / 180.0);
            const double metres = std::sqrt(north * north + east * east);
            if (metres <= kMaxCentrelineEdgeMetres || metres > kMaxSubdividedPairMetres) {
                if (metres > kMaxSubdividedPairMetres)
                    SkipLog("aptdat centre line pair", "centre-line points %.0f m apart linked without subdivision",
                            metres);
                linkIfNew(a, b);
                continue;
            }
            const int parts = static_cast<int>(std::ceil(metres / kMaxCentrelineEdgeMetres));
            int previous = a;
            for (int s = 1; s < parts; ++s) {
                const double f = static_cast<double>(s) / parts;
                const int mid = addNode(latA + f * (latB - latA), lonA + f * (lonB - lonA));
                linkIfNew(previous, mid);
                previous = mid;
            }
            linkIfNew(previous, b);
            newNodes += parts - 1;
            subdivisions += parts - 1;
        }
    }
    LogRaw("Vorlane:Parser — centerline subdivisions inserted: %d (MAX_CL_EDGE_M=%.0fm)\n", subdivisions,
           kMaxCentrelineEdgeMetres);
    LogRaw("Vorlane:Parser — centerline supplement: %d features, %d new nodes, %d new edges\n", polylines, newNodes,
           newEdges);
}

void buildRouteNetwork(Parser& model, TaxiState& taxi) {
    Nodes& nodes = model.puntiTaxi;
    nodes = std::move(taxi.networkNodes);  // the fallback nodes of the read are dropped

    int runwayEdges = 0;
    int linkedEdges = 0;
    for (const Parser::taxiRouteEdge& edge : taxi.networkEdges) {
        const bool runway = edge.type == "runway";
        if (runway) ++runwayEdges;
        const auto from = taxi.idMap.find(edge.fromId);
        const auto to = taxi.idMap.find(edge.toId);
        if (from == taxi.idMap.end() || to == taxi.idMap.end()) continue;
        Parser::linePoint& f = nodes[from->second];
        Parser::linePoint& t = nodes[to->second];
        if (runway) f.isRunway = t.isRunway = true;
        f.neighbours.push_back(to->second);
        if (f.name.empty()) f.name = edge.name;
        if (edge.twoWay)
            t.neighbours.push_back(from->second);
        else
            t.incoming.push_back(from->second);
        if (t.name.empty()) t.name = edge.name;
        ++linkedEdges;
    }
    LogRaw("Vorlane:Parser — 1200 Taxi Route Network: %d nodes, %d edges (%d runway edges included, nodes marked)\n",
           static_cast<int>(nodes.size()), linkedEdges, runwayEdges);

    model.taxiEdges = std::move(taxi.networkEdges);
    model.nodeIdToIndex = std::move(taxi.idMap);
    model.linearFeatures.reserve(taxi.features.size());
    for (const FeatureSpan& f : taxi.features) {
        Parser::DebugLinearFeature feature;
        feature.type = f.type;
        if (f.nameOf >= 0) feature.name = taxi.featureNames[static_cast<std::size_t>(f.nameOf)];
        feature.nodes.assign(taxi.points.begin() + static_cast<std::ptrdiff_t>(f.first),
                             taxi.points.begin() + static_cast<std::ptrdiff_t>(f.last));
        model.linearFeatures.push_back(std::move(feature));
    }
    model.pavementEdges = std::move(taxi.contours);

    // Junction links between nodes that nearly coincide but no edge joins. Each pair is
    // met once in the scan (j > i), so only the pairs the edges linked need looking up.
    std::vector<long long> pairs;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        for (int n : nodes[i].neighbours) pairs.push_back(pairKey(static_cast<int>(i), n));
    std::sort(pairs.begin(), pairs.end());
    Grid& grid = taxi.grid;
    makeGrid(nodes, kNetworkCell, grid);
    int junctions = 0;
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i) {
        const double lat = nodes[i].lat, lon = nodes[i].lon;
        forNearbyNodes(grid, lat, lon, kNetworkCell, [&](const GridNode& g) {
            const int j = g.index;
            if (j <= i || chebyshev(g, lat, lon) >= kNetworkJunction) return;
            if (std::binary_search(pairs.begin(), pairs.end(), pairKey(i, j))) return;
            linkBoth(nodes, i, j);
            ++junctions;
        });
    }
    LogRaw("Vorlane:Parser — 1200 spatial hash junction links: %d\n", junctions);

    addCentrelineSupplement(model, taxi, grid);
}

// A painted line that ends on another line (a taxiway line meeting a lead-in partway
// along it, say) has no node of its own where it meets it: its end is joined to the line
// at the foot of the perpendicular, a new node that splits that piece of the line. Over
// the world's airports with painted lines alone, the distance from a line's end to the
// nearest piece of another line (foot inside the piece) peaks sharply below half a metre
// and past one metre stays at the flat level of lines that merely pass close by, so an end
// within kEndOnLineMetres is taken as meant to join.
constexpr double kEndOnLineMetres = 1.0;
// Pieces of line are bucketed in cells this large (about 55 m north-south), sampled along
// each piece at half a cell, so that a point within the tolerance of a piece lies in one of
// the 3 x 3 cells around a cell the piece was put in.
constexpr double kPieceCell = 0.0005;

// A taxiway's centre line that runs on past another one and stops a little beyond it, with
// no node where the two cross, is joined to it at the crossing: at Shannon the line of the
// apron crosses the taxiway's line and stops 28 m past it, and nothing else joins them.
// Over the world's airports with painted lines alone, the centre-line ends that run past
// another centre line peak below 4 m, then thin out into a long, even tail of lines that
// cross another and stop soon after, as Shannon's does: an end up to kEndPastLineMetres past
// is joined. Only the taxiway centre lines (line types 1 and 51) are joined so: never a
// hold-short bar painted across a taxiway, an edge, a road or another marking a line crosses.
constexpr double kEndPastLineMetres = 30.0;
// Such an end is joined only where the two lines cross at this angle or steeper, nearly
// square, as a taxiway's line meets another: a turn from the joined line onto the other one,
// either way, is then no sharper than 110 degrees. A line that passes another at a shallower
// angle (lead-off curves and lines alongside others at Charles de Gaulle, 17 to 61 degrees)
// does not meet it as a pilot sees it: joined there, routes turned back by 130 to 160 degrees
// at the crossing, or took a line to the stands that ends 60 m across unpaved ground from them.
constexpr double kEndPastLineMinDegrees = 70.0;
bool isCentreLine(int lineType) { return lineType == 1 || lineType == 51; }

// A runway's flat frame from its first end `a` to its other end `b`: metres along the centre
// line from `a`, and across it (to the right).
struct RunwayFrame {
    RunwayFrame(const Parser::runway& a, const Parser::runway& b)
        : lat(a.lat),
          lon(a.lon),
          east(geo::kMetresPerDegreeRounded * std::cos(a.lat * geo::kDegToRad)),
          north(geo::kMetresPerDegreeRounded),
          width(a.width) {
        const double rx = (b.lon - a.lon) * east, ry = (b.lat - a.lat) * north;
        length = std::hypot(rx, ry);
        ux = length > 0.0 ? rx / length : 0.0;
        uy = length > 0.0 ? ry / length : 0.0;
    }
    // A runway over a metre long with a width.
    bool usable() const { return length > 1.0 && width > 0.0; }
    void place(double pLat, double pLon, double* along, double* across) const {
        const double x = (pLon - lon) * east, y = (pLat - lat) * north;
        *along = x * ux + y * uy;
        *across = x * uy - y * ux;
    }
    double lat, lon, east, north, width;
    double length = 0.0, ux = 0.0, uy = 0.0;
};

// Whether (lat, lon) lies on a runway's pavement (between its ends, within half its width of
// its centre line). A line running past another there (a line painted along a runway, and a
// taxiway's line across it) is not joined: the join would make a way along the runway that
// no taxiway leads onto, at Fort Knox a back-taxi of 170 m on the runway just landed on.
bool onRunwayPavement(const Parser& model, double lat, double lon) {
    const auto& runways = model.runways;
    for (std::size_t k = 0; k + 1 < runways.size(); k += 2) {
        const RunwayFrame r(runways[k], runways[k + 1]);
        if (!r.usable()) continue;
        double along, across;
        r.place(lat, lon, &along, &across);
        if (along >= 0.0 && along <= r.length && std::fabs(across) <= r.width / 2.0) return true;
    }
    return false;
}

struct EndJoin {
    int end;       // the line's end node
    int piece;     // the first node of the piece it ends on (the piece runs to piece + 1)
    double along;  // where the foot lies on the piece, 0 to 1 from its first node
    int before = -1;  // for an end that runs past the piece: its line's node before it
};

// Joins the ends of the painted lines (the first and last node of each feature) that lie
// on a piece of another line and have no junction yet, or meet only other lines' ends there;
// the feet are added after the feature nodes, each in a group of its own. Returns the number
// of ends joined.
int joinLineEnds(Parser& model, TaxiState& taxi) {
    Nodes& nodes = model.puntiTaxi;
    const int n = static_cast<int>(nodes.size());
    auto sameLine = [&](int i, int j) { return nodes[i].group == nodes[j].group; };
    auto isEnd = [&](int i) { return i == 0 || i == n - 1 || !sameLine(i - 1, i) || !sameLine(i, i + 1); };

    // The samples of the pieces, bucketed by cell: each sample's group is the first node
    // of its piece, so a cell lists its pieces in node order, once each.
    std::vector<PieceSample>& pieces = taxi.pieceSamples;
    pieces.clear();
    auto key = [](double lat, double lon) {
        return cellNumber(lon, kPieceCell) + cellNumber(lat, kPieceCell) * kCellRow;
    };
    for (int i = 0; i + 1 < n; ++i) {
        if (!sameLine(i, i + 1)) continue;
        const Parser::linePoint& a = nodes[i];
        const Parser::linePoint& b = nodes[i + 1];
        const double span = chebyshev(a, b.lat, b.lon);
        // A piece longer than a few kilometres is a mistyped position: never joined onto.
        if (!(span < 0.05)) continue;
        const int steps = static_cast<int>(std::ceil(span / (kPieceCell / 2.0)));
        long long last = 0;
        for (int k = 0; k <= steps; ++k) {
            const double t = steps == 0 ? 0.0 : static_cast<double>(k) / steps;
            const double lat = a.lat + (b.lat - a.lat) * t, lon = a.lon + (b.lon - a.lon) * t;
            const long long c = key(lat, lon);
            if (k > 0 && c == last) continue;
            pieces.push_back({lat, lon, i});
            last = c;
        }
    }
    Grid& grid = taxi.grid;
    makeGrid(pieces, kPieceCell, grid);

    // An end e whose own piece of centre line crosses another centre line's piece within
    // kEndPastLineMetres of it, at kEndPastLineMinDegrees or steeper, at the crossing nearest e
    // (the first piece of equally near ones), a metre or more from the pieces' other nodes;
    // piece -1 when there is none. The crossing is looked for in the cells around the points
    // of e's piece, kPieceCell / 2 apart, back from e to that distance.
    const auto endPastLine = [&](int e, const auto& inJunction) {
        EndJoin found{e, -1, 0.0};
        const bool first = e == 0 || !sameLine(e - 1, e);
        const int before = first ? e + 1 : e - 1;
        if (before < 0 || before >= n || !sameLine(before, e)) return found;
        if (!isCentreLine(nodes[first ? e : before].lineType)) return found;
        const Parser::linePoint& end = nodes[e];
        const double east = geo::kMetresPerDegreeRounded * std::cos(end.lat * geo::kDegToRad);
        const double north = geo::kMetresPerDegreeRounded;
        // e's piece: from e (0, 0) to before (px, py).
        const double px = (nodes[before].lon - end.lon) * east, py = (nodes[before].lat - end.lat) * north;
        const double length = std::hypot(px, py);
        if (!(length > 1e-3)) return found;
        double best = kEndPastLineMetres;
        const double minSine = std::sin(kEndPastLineMinDegrees * geo::kDegToRad);
        const double reach = std::min(length, kEndPastLineMetres) / length;
        const double span = chebyshev(nodes[before], end.lat, end.lon) * reach;
        const int steps = static_cast<int>(std::ceil(span / (kPieceCell / 2.0)));
        for (int k = 0; k <= steps; ++k) {
            const double f = steps == 0 ? 0.0 : reach * k / steps;
            const double lat = end.lat + (nodes[before].lat - end.lat) * f;
            const double lon = end.lon + (nodes[before].lon - end.lon) * f;
            forNearbyCells(grid, cellNumber(lon, kPieceCell), cellNumber(lat, kPieceCell), [&](const GridNode& sample) {
                const int i = sample.group;
                if (nodes[i].group == end.group || !isCentreLine(nodes[i].lineType) || inJunction(i)) return;
                const double ax = (nodes[i].lon - end.lon) * east, ay = (nodes[i].lat - end.lat) * north;
                const double vx = (nodes[i + 1].lon - end.lon) * east - ax;
                const double vy = (nodes[i + 1].lat - end.lat) * north - ay;
                const double cross = px * vy - py * vx;
                if (!(std::fabs(cross) > 1e-9)) return;        // parallel
                const double s = (ax * vy - ay * vx) / cross;  // along e's piece, from e
                const double t = (ax * py - ay * px) / cross;  // along piece i
                // A crossing within a metre of a node of either piece (the line running
                // through a node of the other, or meeting it where its own piece begins) is a
                // meeting at a node, not a line running past: it is left as it is.
                const double pieceLength = std::hypot(vx, vy);
                const double past = s * length;
                if (!(past > 0.0 && length - past >= kEndOnLineMetres && t * pieceLength >= kEndOnLineMetres &&
                      (1.0 - t) * pieceLength >= kEndOnLineMetres))
                    return;
                if (std::fabs(cross) < minSine * length * pieceLength) return;  // too shallow a crossing
                if (onRunwayPavement(model, end.lat + (nodes[before].lat - end.lat) * s,
                                     end.lon + (nodes[before].lon - end.lon) * s))
                    return;
                if (past < best || (past == best && found.piece >= 0 && i < found.piece)) {
                    best = past;
                    found = {e, i, t, before};
                }
            });
        }
        return found;
    };

    std::vector<EndJoin> joins;
    for (int e = 0; e < n; ++e) {
        if (!isEnd(e)) continue;
        const Parser::linePoint& end = nodes[e];
        // An end joined to a node partway along another line has its junction. One joined only
        // to other lines' ends (two lead-off curves that meet each other where both end on a
        // taxiway's line, partway along one of its pieces) is still a dead end: the meeting is
        // joined onto that piece, once, by its first end, never onto a line already in it.
        bool skip = false;
        for (int m : end.neighbours)
            if (nodes[m].group != end.group && (m < e || !isEnd(m))) skip = true;
        if (skip) continue;
        const auto inJunction = [&](int i) {
            return std::any_of(end.neighbours.begin(), end.neighbours.end(),
                               [&](int m) { return nodes[m].group == nodes[i].group; });
        };
        const double east = geo::kMetresPerDegreeRounded * std::cos(end.lat * geo::kDegToRad);
        const double north = geo::kMetresPerDegreeRounded;
        double best = kEndOnLineMetres;
        EndJoin found{e, -1, 0.0};
        const long long cx = cellNumber(end.lon, kPieceCell), cy = cellNumber(end.lat, kPieceCell);
        forNearbyCells(grid, cx, cy, [&](const GridNode& sample) {
            const int i = sample.group;
            if (nodes[i].group == end.group || inJunction(i)) return;
            const double ax = (nodes[i].lon - end.lon) * east, ay = (nodes[i].lat - end.lat) * north;
            const double bx = (nodes[i + 1].lon - end.lon) * east, by = (nodes[i + 1].lat - end.lat) * north;
            const double vx = bx - ax, vy = by - ay;
            const double length2 = vx * vx + vy * vy;
            if (!(length2 > 1e-6)) return;
            const double t = -(ax * vx + ay * vy) / length2;
            if (!(t > 0.0 && t < 1.0)) return;  // ends at a node: the junctions' case
            const double d = std::hypot(ax + vx * t, ay + vy * t);
            if (d < best || (d == best && found.piece >= 0 && i < found.piece)) {
                best = d;
                found = {e, i, t};
            }
        });
        if (found.piece < 0) found = endPastLine(e, inJunction);
        if (found.piece >= 0) joins.push_back(found);
    }

    // The feet on one piece are chained along it in order, from its first node to its last.
    std::stable_sort(joins.begin(), joins.end(), [](const EndJoin& x, const EndJoin& y) {
        return x.piece != y.piece ? x.piece < y.piece : x.along < y.along;
    });
    int group = model.gruppoTaxi;
    for (std::size_t k = 0; k < joins.size(); ++k) {
        const EndJoin& j = joins[k];
        const Parser::linePoint& a = nodes[static_cast<std::size_t>(j.piece)];
        const Parser::linePoint& b = nodes[static_cast<std::size_t>(j.piece) + 1];
        Parser::linePoint foot;
        foot.indexInFeature = a.indexInFeature;
        foot.index = static_cast<int>(nodes.size());
        foot.group = ++group;  // never the group of the node before it
        foot.value = 0.0f;
        foot.name = a.name;
        foot.lat = a.lat + (b.lat - a.lat) * j.along;
        foot.lon = a.lon + (b.lon - a.lon) * j.along;
        foot.lineType = a.lineType;
        foot.isRunway = false;
        const bool firstOnPiece = k == 0 || joins[k - 1].piece != j.piece;
        const int before = firstOnPiece ? j.piece : foot.index - 1;
        nodes.push_back(std::move(foot));
        linkBoth(nodes, before, static_cast<int>(nodes.size()) - 1);
        linkBoth(nodes, static_cast<int>(nodes.size()) - 1, j.end);
        // An end that runs past the line is joined at the crossing from its own line too: the
        // way along it turns there, not out to the end and back.
        if (j.before >= 0) linkBoth(nodes, static_cast<int>(nodes.size()) - 1, j.before);
        const bool lastOnPiece = k + 1 == joins.size() || joins[k + 1].piece != j.piece;
        if (lastOnPiece) linkBoth(nodes, static_cast<int>(nodes.size()) - 1, j.piece + 1);
    }
    return static_cast<int>(joins.size());
}

// A taxiway's painted line stops where the taxiway meets a runway and begins again on the
// runway's far side: nothing is painted across the runway, and the two ends are joined by
// no junction (they lie a runway's width apart). Such a pair is joined across the runway,
// an edge over its centre line that a route's crossings hold short of and clear like any
// other. Both ends are the ends of their lines with no junction there yet (never hold-short
// bars; the last node of an edge line, whose other nodes the network leaves out, stopping
// beside the end is none, nor a line that meets the end's own line partway along), each
// within kAcrossEdgeMetres of the runway's pavement, between its ends, on its own side of the
// centre line, and its line leaves the runway on that side; they lie at least half the
// runway's width apart across it and no farther apart along it than its width; and each is the
// other's nearest such end. Two lines that both begin at the centre line, a few tens of metres
// apart along it, are lead-off lines to either side, not one taxiway the runway interrupts: an
// edge between them would run along the runway, inside its body. Nor are short strokes painted
// across a runway's edges, a few metres each, that lead nowhere: an end is joined only where
// the network from it, on its own side of the runway, goes on kAcrossLeadsOnMetres past the
// runway's edge (or holds more than kAcrossLeadsOnNodes nodes), as a taxiway does.
constexpr double kAcrossEdgeMetres = 5.0;
constexpr double kAcrossLeadsOnMetres = 15.0;
constexpr std::size_t kAcrossLeadsOnNodes = 64;

int joinAcrossRunways(Parser& model, int lineNodes) {
    Nodes& nodes = model.puntiTaxi;
    const int n = lineNodes;
    const auto sameLine = [&](int i, int j) { return nodes[i].group == nodes[j].group; };
    // A neighbour of end e that joins it to no other line there: a line node that is a line of
    // its own joined to no node but those of e's line, or a line end's foot on a piece of e's
    // own line (joined to its other node as well), where another line meets it partway along.
    const auto noJunctionAt = [&](int e, int m) {
        const int group = nodes[e].group;
        if (m >= n)
            return std::any_of(nodes[m].neighbours.begin(), nodes[m].neighbours.end(),
                               [&](int k) { return k != e && nodes[k].group == group; });
        if (m < 0 || (m > 0 && sameLine(m - 1, m)) || (m + 1 < n && sameLine(m, m + 1))) return false;
        return std::all_of(nodes[m].neighbours.begin(), nodes[m].neighbours.end(),
                           [&](int k) { return nodes[k].group == group; });
    };
    struct End {
        int node;
        double along, across;  // metres from the runway's first end, across: to the right
    };
    std::vector<End> ends;
    std::vector<int> walked;
    int joined = 0;
    const auto& runways = model.runways;
    for (std::size_t k = 0; k + 1 < runways.size(); k += 2) {
        const RunwayFrame r(runways[k], runways[k + 1]);
        if (!r.usable()) continue;
        const double length = r.length, width = r.width;
        const auto frame = [&](const Parser::linePoint& p, double* along, double* across) {
            r.place(p.lat, p.lon, along, across);
        };
        // Whether the network from end `from` (across the centre line by `side`), never onto
        // the runway's far side between its ends, goes on far enough from the runway.
        const auto leadsOn = [&](int from, double side) {
            std::vector<int>& seen = walked;
            seen.assign(1, from);
            for (std::size_t q = 0; q < seen.size(); ++q) {
                double along, across;
                frame(nodes[seen[q]], &along, &across);
                if (std::fabs(across) >= width / 2.0 + kAcrossLeadsOnMetres) return true;
                for (int m : nodes[seen[q]].neighbours) {
                    if (std::find(seen.begin(), seen.end(), m) != seen.end()) continue;
                    frame(nodes[m], &along, &across);
                    if (across * side <= 0.0 && along >= 0.0 && along <= length) continue;
                    if (seen.size() >= kAcrossLeadsOnNodes) return true;
                    seen.push_back(m);
                }
            }
            return false;
        };
        ends.clear();
        for (int e = 0; e < n; ++e) {
            const bool first = e == 0 || !sameLine(e - 1, e);
            const bool last = e == n - 1 || !sameLine(e, e + 1);
            if (first == last) continue;  // inside a line, or a line of one node
            const int step = first ? 1 : -1;
            if (isHoldBar(nodes[e + step].lineType)) continue;
            const Parser::linePoint& end = nodes[e];
            if (std::any_of(end.neighbours.begin(), end.neighbours.end(),
                            [&](int m) { return nodes[m].group != end.group && !noJunctionAt(e, m); }))
                continue;
            const double reach = width / 2.0 + kAcrossEdgeMetres;
            double along, across;
            frame(end, &along, &across);
            if (!(along >= 0.0 && along <= length) || !(std::fabs(across) <= reach) || across == 0.0) continue;
            // The line leaves the runway on the end's side (it may run along the runway first:
            // a line that begins on the centre line and curves off).
            double leaves = 0.0;
            for (int q = e + step; q >= 0 && q < n && sameLine(q, e) && leaves == 0.0; q += step) {
                double lineAlong, lineAcross;
                frame(nodes[q], &lineAlong, &lineAcross);
                if (std::fabs(lineAcross) > reach) leaves = lineAcross;
            }
            if (!(leaves * across > 0.0)) continue;
            if (!leadsOn(e, across)) continue;
            ends.push_back({e, along, across});
        }
        // Each end's nearest partner on the other side (the first of equally near ones).
        std::vector<int> nearest(ends.size(), -1);
        for (std::size_t i = 0; i < ends.size(); ++i) {
            double best = 0.0;
            for (std::size_t j = 0; j < ends.size(); ++j) {
                const End& p = ends[i];
                const End& q = ends[j];
                if (p.across * q.across >= 0.0 || std::fabs(q.along - p.along) > width) continue;
                const double gap = std::hypot(q.along - p.along, q.across - p.across);
                if (std::fabs(q.across - p.across) < width / 2.0 || (nearest[i] >= 0 && gap >= best)) continue;
                best = gap;
                nearest[i] = static_cast<int>(j);
            }
        }
        for (std::size_t i = 0; i < ends.size(); ++i) {
            const int j = nearest[i];
            if (j <= static_cast<int>(i) || nearest[static_cast<std::size_t>(j)] != static_cast<int>(i)) continue;
            linkBoth(nodes, ends[i].node, ends[static_cast<std::size_t>(j)].node);
            ++joined;
        }
    }
    return joined;
}

// The network of the linear features' own nodes: each feature's nodes chained in order,
// and nodes of different features that nearly coincide joined.
void buildFallbackNetwork(Parser& model, TaxiState& taxi) {
    const std::vector<FeatureNode>& made = taxi.fallbackNodes;
    const int n = static_cast<int>(made.size());
    LogRaw("Vorlane:Parser — puntiTaxi (111/112 fallback): %d nodes, gruppoTaxi: %d\n", n, model.gruppoTaxi);

    // The links are found first and counted per node, so that every neighbour list is
    // allocated once at its final size; they are then made in the order of the scan of
    // cells kFallbackCell square (3 x 3 cells around each node, row by row from the south,
    // west to east, each cell in index order).
    std::vector<int>& degree = taxi.degree;
    degree.assign(static_cast<std::size_t>(n), 0);
    int sequential = 0;
    for (int i = 1; i < n; ++i) {
        if (made[i - 1].group != made[i].group) continue;
        ++degree[i - 1];
        ++degree[i];
        ++sequential;
    }

    // The search itself uses cells a little larger than the junction distance, whose
    // 3 x 3 blocks hold about a quarter of the nodes of the coarser cells' blocks; every
    // pair nearer than the junction distance lies within both blocks. The matches of one
    // node are then put in the coarse scan's order.
    // The order: a node's coarse cell, row by row from the south and west to east, then
    // its index. Cells are numbered across the nodes' bounding box when that is not too
    // large, else ranked by sorting their keys.
    constexpr double kSearchCell = kFallbackJunction * 16.0 / 15.0;
    std::vector<std::uint64_t>& scanOrder = taxi.scanOrder;
    scanOrder.resize(static_cast<std::size_t>(n));
    {
        std::vector<long long>& xs = taxi.coarseX;
        std::vector<long long>& ys = taxi.coarseY;
        xs.resize(static_cast<std::size_t>(n));
        ys.resize(static_cast<std::size_t>(n));
        long long minX = 0, maxX = 0, minY = 0, maxY = 0;
        for (int i = 0; i < n; ++i) {
            xs[i] = cellNumber(made[i].lon, kFallbackCell);
            ys[i] = cellNumber(made[i].lat, kFallbackCell);
            minX = i == 0 ? xs[i] : std::min(minX, xs[i]);
            maxX = i == 0 ? xs[i] : std::max(maxX, xs[i]);
            minY = i == 0 ? ys[i] : std::min(minY, ys[i]);
            maxY = i == 0 ? ys[i] : std::max(maxY, ys[i]);
        }
        const long long width = maxX - minX + 1;
        if (n == 0 || (width <= (1LL << 31) && (maxY - minY + 1) <= (1LL << 31) / width)) {
            for (int i = 0; i < n; ++i)
                scanOrder[i] = static_cast<std::uint64_t>((ys[i] - minY) * width + (xs[i] - minX)) << 32 |
                               static_cast<std::uint32_t>(i);
        } else {
            std::vector<std::pair<long long, int>> keys(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) keys[i] = {xs[i] + ys[i] * kCellRow, i};
            std::sort(keys.begin(), keys.end());
            std::uint64_t rank = 0;
            for (int k = 0; k < n; ++k) {
                if (k > 0 && keys[k].first != keys[k - 1].first) ++rank;
                scanOrder[static_cast<std::size_t>(keys[k].second)] =
                    rank << 32 | static_cast<std::uint32_t>(keys[k].second);
            }
        }
    }
    Grid& grid = taxi.grid;
    makeGrid(made, kSearchCell, grid);
    std::vector<std::pair<int, int>>& near = taxi.near;  // (i, j) with i < j
    near.clear();
    forNearPairs(grid, [&](const GridNode& a, const GridNode& b) {
        if (a.group == b.group || chebyshev(b, a.lat, a.lon) >= kFallbackJunction) return;
        near.emplace_back(std::min(a.index, b.index), std::max(a.index, b.index));
    });
    // Each node's later partners, grouped by node (start of each node's run in `later`)
    // and then put in the coarse scan's order.
    std::vector<int>& firstLater = taxi.firstLater;
    firstLater.assign(static_cast<std::size_t>(n) + 1, 0);
    for (const auto& [i, j] : near) ++firstLater[static_cast<std::size_t>(i)];
    for (std::size_t i = 1; i < firstLater.size(); ++i) firstLater[i] += firstLater[i - 1];
    std::vector<std::uint64_t>& later = taxi.later;
    later.resize(near.size());
    for (const auto& [i, j] : near)
        later[static_cast<std::size_t>(--firstLater[static_cast<std::size_t>(i)])] =
            scanOrder[static_cast<std::size_t>(j)];
    // A node's junctions are made in that order once the nodes are in place.
    for (int i = 0; i < n; ++i) {
        const auto from = later.begin() + firstLater[static_cast<std::size_t>(i)];
        const auto to = later.begin() + firstLater[static_cast<std::size_t>(i) + 1];
        std::sort(from, to);
        degree[i] += static_cast<int>(to - from);
        for (auto at = from; at != to; ++at) ++degree[static_cast<int>(*at & 0xFFFFFFFFu)];
    }

    // The nodes take the places (and the storage of the lists and names) of the nodes
    // the model held before this read. The room is made once, for the line ends' feet too
    // (joinLineEnds adds at most one a line end), so no node is moved after it is made.
    Nodes& nodes = model.puntiTaxi;
    nodes = std::move(taxi.spareNodes);
    std::size_t lineEnds = 0;
    for (int i = 0; i < n; ++i)
        if (i == 0 || made[i - 1].group != made[i].group) lineEnds += 2;
    nodes.reserve(static_cast<std::size_t>(n) + lineEnds);
    nodes.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const FeatureNode& f = made[i];
        Parser::linePoint& node = nodes[i];
        node.indexInFeature = f.indexInFeature;
        node.index = i;
        node.group = f.group;
        node.value = 0.0f;
        node.name = taxi.featureNames[static_cast<std::size_t>(f.group)];
        node.lat = f.lat;
        node.lon = f.lon;
        node.neighbours.clear();
        node.neighbours.reserve(static_cast<std::size_t>(degree[i]));
        node.incoming.clear();
        node.lineType = f.lineType;
        node.isRunway = false;
    }
    for (int i = 1; i < n; ++i) {
        if (nodes[i - 1].group != nodes[i].group) continue;
        nodes[i].neighbours.push_back(i - 1);
        nodes[i - 1].neighbours.push_back(i);
    }
    LogRaw("Vorlane:Parser — sequential neighbour links: %d\n", sequential);
    for (int i = 0; i < n; ++i)
        for (int k = firstLater[static_cast<std::size_t>(i)]; k < firstLater[static_cast<std::size_t>(i) + 1]; ++k)
            linkBoth(nodes, i, static_cast<int>(later[static_cast<std::size_t>(k)] & 0xFFFFFFFFu));
    LogRaw("Vorlane:Parser — junction links: %d (spatial hash)\n", static_cast<int>(later.size()));
    const int ends = joinLineEnds(model, taxi);
    LogRaw("Vorlane:Parser — line ends joined onto lines: %d\n", ends);
    const int across = joinAcrossRunways(model, n);
    LogRaw("Vorlane:Parser — line ends joined across runways: %d\n", across);
}

}  // namespace

void TaxiState::reset() {
    contourOpen = featureOpen = centrelineLit = networkPresent = false;
    contourType = featureType = 0;
    featureStart = 0;
    contourNodes.clear();
    contourPaved = false;
    pavedArea = Parser::pavedArea();
    pavedRing.clear();
    pavedAreas.clear();
    points.clear();
    features.clear();
    featureNames.clear();
    fallbackNodes.clear();
    networkNodes.clear();
    networkEdges.clear();
    idMap.clear();
    contours.clear();
    spareNodes.clear();
    droppedNetworkNodes = droppedNetworkEdges = droppedFeatureNodes = 0;
    taxiLineNodes = 0;
    // Room for the largest airports from the first read on (LEBL: 8,700 feature points and
    // 7,400 fallback nodes; MMUN: 49,000 nearby pairs), so that these lists do not grow
    // copy by copy, each copy on pages never touched before. Room a read leaves unused is
    // never touched either and takes no physical memory.
    points.reserve(1 << 14);
    fallbackNodes.reserve(1 << 13);
    near.reserve(1 << 16);
    // The other working lists of the network builds are set up where they are used.
}

bool HardSurface(int code) { return code == 1 || code == 2 || code == 15 || (code >= 20 && code <= 38) || (code >= 50 && code <= 57); }

void ClosePavedArea(TaxiState& taxi) {
    closePavedRing(taxi);
    if (taxi.contourPaved && !taxi.pavedArea.rings.empty()) taxi.pavedAreas.push_back(std::move(taxi.pavedArea));
    taxi.pavedArea = Parser::pavedArea();
    taxi.contourPaved = false;
}

Parser::pavedArea RunwayStrip(double lat1, double lon1, double lat2, double lon2, double widthM) {
    Parser::pavedArea area;
    const double cosLat = std::cos((lat1 + lat2) / 2.0 * 3.14159265358979323846 / 180.0);
    const double north = (lat2 - lat1) * 111320.0, east = (lon2 - lon1) * 111320.0 * cosLat;
    const double length = std::hypot(north, east);
    if (!(length > 0.0) || !(widthM > 0.0) || !(cosLat > 1e-6)) return area;
    // Half the width square to the centre line, in degrees.
    const double dLat = -east / length * widthM / 2.0 / 111320.0;
    const double dLon = north / length * widthM / 2.0 / (111320.0 * cosLat);
    std::vector<Parser::DebugLinearNode> ring = {
        {lat1 + dLat, lon1 + dLon}, {lat2 + dLat, lon2 + dLon}, {lat2 - dLat, lon2 - dLon}, {lat1 - dLat, lon1 - dLon}};
    BoundPavedArea(ring, &area);
    area.rings.push_back(std::move(ring));
    return area;
}

void CommitPavementFeature(TaxiState& taxi) {
    if (!taxi.contourNodes.empty() && taxi.contourType == 102) {
        Parser::DebugLinearFeature contour;
        contour.type = 102;
        contour.nodes = taxi.contourNodes;
        taxi.contours.push_back(std::move(contour));
    }
    taxi.contourNodes.clear();
    taxi.contourType = 0;
}

bool SkipRowPastNetworkBounds(TaxiState& taxi, const char* line) {
    return SkipRowPastNetworkBounds(taxi, line, strnlen(line, 5));
}

bool SkipRowPastNetworkBounds(TaxiState& taxi, const char* line, std::size_t length) {
    // An open contour is closed by the next row that is not one of its nodes: such a row
    // goes the usual way.
    if (!taxi.networkPresent || taxi.contourOpen || length < 5) return false;
    if (line[0] != '1' || line[1] != '2' || line[2] != '0' || (line[4] != ' ' && line[4] != '\t')) return false;
    if (line[3] == '1' && static_cast<long>(taxi.networkNodes.size()) >= kMaxNetworkNodes) {
        ++taxi.droppedNetworkNodes;
        return true;
    }
    if (line[3] == '2' && static_cast<long>(taxi.networkEdges.size()) >= kMaxNetworkEdges) {
        ++taxi.droppedNetworkEdges;
        return true;
    }
    return false;
}

void ReadTaxiRow(Parser& model, TaxiState& taxi, const Row& row) {
    switch (row.code) {
        case 110:
            CommitPavementFeature(taxi);
            ClosePavedArea(taxi);
            taxi.contourOpen = true;
            taxi.contourPaved = row.size() >= 2 && HardSurface(Parser::ParseInt(row[1]));
            break;
        case 111:
        case 112:
        case 113:
        case 114:
        case 115:
        case 116:
            readNodeRow(model, taxi, row);
            break;
        case 120:
            readFeatureRow(model, taxi, row);
            break;
        case 1200:
            taxi.networkPresent = true;
            break;
        case 1201:
            if (taxi.networkPresent) readNetworkNode(taxi, row);
            break;
        case 1202:
            if (taxi.networkPresent) readNetworkEdge(taxi, row);
            break;
        default:
            break;
    }
}

void BuildTaxiNetwork(Parser& model, TaxiState& taxi) {
    // The pavements, with either network (the runways' strips went in as they were read).
    for (Parser::pavedArea& area : taxi.pavedAreas) model.pavedAreas.push_back(std::move(area));
    taxi.pavedAreas.clear();
    const bool network = taxi.networkPresent && !taxi.networkNodes.empty();
    if (network && (taxi.droppedNetworkNodes > 0 || taxi.droppedNetworkEdges > 0))
        LogError(kTag,
                 "taxi network cut: %ld of its nodes and %ld of its edges left out (an airport's network holds at "
                 "most %ld nodes and %ld edges); taxi routes may be missing here",
                 taxi.droppedNetworkNodes, taxi.droppedNetworkEdges, kMaxNetworkNodes, kMaxNetworkEdges);
    if (!network && taxi.droppedFeatureNodes > 0)
        LogError(kTag,
                 "taxi network cut: %ld of its line nodes left out (an airport's network holds at most %ld); taxi "
                 "routes may be missing here",
                 taxi.droppedFeatureNodes, kMaxFeatureNodes);
    // Painted lines that are all hold-short bars or lone line ends lead nowhere: the airport
    // has no taxi network, as one with no lines at all.
    if (!network && !taxi.fallbackNodes.empty() && taxi.taxiLineNodes == 0) {
        LogRaw(
            "Vorlane:Parser — no taxi network: the %d nodes of the painted lines are all hold-short bars or line "
            "ends, none on a taxi line\n",
            static_cast<int>(taxi.fallbackNodes.size()));
        taxi.fallbackNodes.clear();
    }
    if (network)
        buildRouteNetwork(model, taxi);
    else
        buildFallbackNetwork(model, taxi);
}

}  // namespace aptdat
