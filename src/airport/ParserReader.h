// Internals of Parser::readAptDat shared by its three source files: the state of one
// read, the tokens of the current row and the row handlers. Nothing outside the reader
// includes this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/AirportModel.h"

namespace aptdat {

// Tag of the reader's log lines.
constexpr const char* kTag = "readAptDat";

// The tokens of one row: the line split at runs of blank, tab, CR and LF characters.
// The views point into the line buffer and live until the next line is read.
struct Row {
    std::vector<std::string_view> tokens;
    int code = 0;  // integer value of token 0; 0 for a line without tokens

    std::size_t size() const { return tokens.size(); }
    std::string_view operator[](std::size_t i) const { return tokens[i]; }
    // Tokens first..last joined by single blanks; empty when first is past the end.
    std::string join(std::size_t first) const;
};

// Base-10 value of an optional sign and the leading digits ("09L" -> 9, "x" -> 0).
int IntValue(std::string_view field);
// Parser::ParseDouble and Parser::ParseFloat of one field, converting it once when it can.
void ParseDoubleAndFloat(std::string_view field, double& asDouble, float& asFloat);

// Developer log line (PrintDebugLocal) formatted printf-style; formats nothing outside
// developer mode.
void DevLog(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// Developer log line held back for 10 s per key (PrintDebugThrottled), for rows the
// reader skips because they are malformed.
void SkipLog(const char* key, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

struct FlowState {
    bool pending = false;
    Parser::airportFlow flow;
};

// A fallback or end node of a linear feature, as the rows give it. The model's nodes are
// made from these once the read is over, and only when the airport has no taxi route
// network (which may come after the features in the file).
struct FeatureNode {
    double lat;
    double lon;
    int indexInFeature;
    int group;  // the feature's number (gruppoTaxi), also the index of its name
    int lineType;
};

// A closed linear feature: its nodes are points[first, last) of TaxiState.
struct FeatureSpan {
    int type;
    int nameOf;  // the feature number whose name it carries, -1 for an empty name
    bool lit;    // one of its nodes has centre-line lights: it is also a centre-line polyline
    std::size_t first;
    std::size_t last;
};

// Nodes bucketed in square cells for the nearby-node searches (ParserTaxiNetwork.cpp),
// each cell's nodes in index order. An airport's nodes span a few hundred cells each way:
// then the cells of their bounding box are laid out row by row (start of each cell's run
// in `nodes`), and the three cells of one row of a 3 x 3 block are one contiguous run.
// Nodes spread much wider (a pack with positions far apart) use (cell key, node index)
// pairs in key order instead, one binary search a row.
// What the searches read of a node, kept together in cell order for quick scans.
struct GridNode {
    double lat;
    double lon;
    int index;
    int group;
};

// A point sampled along a piece of painted line; group is the piece's first node.
struct PieceSample {
    double lat;
    double lon;
    int group;
};

struct Grid {
    bool dense = false;
    long long minX = 0, minY = 0, width = 0, height = 0;
    std::vector<int> start;               // dense: width * height + 1 run starts into nodes
    std::vector<long long> keys;          // sparse: cell key of each of nodes, ascending
    std::vector<GridNode> nodes;          // by cell, then index
    std::vector<long long> cellX, cellY;  // each node's cell, by node index
    std::vector<int> cellOf;              // dense: each node's cell number, by node index
};

// The state of one read of the taxi rows and the lists the networks are built with. The
// model keeps one between reads (its reader's lists, reset at the start of each read) so
// that the lists keep their storage.
struct TaxiState : Parser::ReaderLists {
    // Empties every list (keeping its storage) and clears the flags.
    void reset();

    bool contourOpen = false;
    int contourType = 0;
    std::vector<Parser::DebugLinearNode> contourNodes;
    // The open contour's paved area (a pavement of a hard surface): the rings closed so far
    // and the nodes of the one under way, each with its curve's control point.
    struct PavedNode {
        double lat = 0.0, lon = 0.0;
        bool curve = false;
        double controlLat = 0.0, controlLon = 0.0;
    };
    bool contourPaved = false;
    Parser::pavedArea pavedArea;
    std::vector<PavedNode> pavedRing;
    std::vector<Parser::pavedArea> pavedAreas;

    bool featureOpen = false;
    int featureType = 0;
    bool centrelineLit = false;
    std::size_t featureStart = 0;  // the open feature's nodes: points[featureStart, end)

    // Every node of the linear features in one store, the closed features as spans of it
    // (only an airport with a taxi route network keeps them), the name of each row 120 by
    // its feature number, and the fallback and end nodes.
    std::vector<Parser::DebugLinearNode> points;
    std::vector<FeatureSpan> features;
    std::vector<std::string> featureNames;
    std::vector<FeatureNode> fallbackNodes;
    // The fallback nodes that lie on a taxi line: those of rows 111 and 112 that are no
    // hold-short bar (the line ends of rows 115 and 116 are not counted): none, and the
    // painted lines make no taxi network.
    int taxiLineNodes = 0;

    bool networkPresent = false;
    std::vector<Parser::linePoint> networkNodes;
    std::vector<Parser::taxiRouteEdge> networkEdges;
    // Rows past the network's bounds (aptdat::kMaxNetworkNodes and kMaxNetworkEdges, and
    // kMaxFeatureNodes of the fallback nodes), left out of the read.
    long droppedNetworkNodes = 0, droppedNetworkEdges = 0, droppedFeatureNodes = 0;
    std::map<int, int> idMap;

    std::vector<Parser::DebugLinearFeature> contours;

    // The taxi nodes of the model's previous read, whose storage the fallback network
    // takes over.
    std::vector<Parser::linePoint> spareNodes;

    // Working lists of the network builds.
    Grid grid;
    std::vector<int> degree;                  // links of each fallback node
    std::vector<long long> coarseX, coarseY;  // each fallback node's coarse cell
    std::vector<std::uint64_t> scanOrder;     // each fallback node's place in the coarse scan
    std::vector<std::pair<int, int>> near;    // nearby pairs (i, j), i < j
    std::vector<int> firstLater;              // start of each node's run in later
    std::vector<std::uint64_t> later;         // each node's later partners, in scan order
    std::vector<PieceSample> pieceSamples;    // the painted lines' pieces, for their ends' joins
};

// What one airport's taxi network may hold at most. The largest real networks hold some
// 8,000 nodes (taxi route nodes, or the linear features' nodes without them); a scenery
// pack's network beyond these bounds is cut there, with a log line, so that neither its
// read nor a route search over it costs the frame more than a few milliseconds.
constexpr long kMaxNetworkNodes = 20000;
constexpr long kMaxNetworkEdges = 3 * kMaxNetworkNodes;
constexpr long kMaxFeatureNodes = 40000;

// The model's reader lists as a TaxiState, emptied (their storage kept); made on the
// model's first read.
TaxiState& FreshTaxiState(std::unique_ptr<Parser::ReaderLists>& lists);

// Flows and runway-use rules (rows 1000, 1001, 1110, 1100).
void CommitFlow(Parser& model, FlowState& flow);
void ReadFlowRow(Parser& model, FlowState& flow, const Row& row);

// Pavement contours, linear features, hold-short points and the taxi network rows
// (110 to 116, 120, 1200 to 1202).
void CommitPavementFeature(TaxiState& taxi);
// Ends the open contour: its paved area, with the rings closed, joins the read's areas.
void ClosePavedArea(TaxiState& taxi);
// Whether a surface code (rows 100 and 110) is a hard one: asphalt, concrete and their
// X-Plane 12 shades, or the transparent surface drawn over photo scenery's pavement.
bool HardSurface(int code);
// A hard runway's strip (its two ends and width) as a paved area.
Parser::pavedArea RunwayStrip(double lat1, double lon1, double lat2, double lon2, double widthM);
void ReadTaxiRow(Parser& model, TaxiState& taxi, const Row& row);
// A taxi network row (1201 or 1202) that the network's bounds already leave out, told by
// its first characters: counted as left out, so that the read does not split it. False
// for every other line, which is read as usual.
bool SkipRowPastNetworkBounds(TaxiState& taxi, const char* line);
// The same for a row given by its characters (length of them, the line end left out).
bool SkipRowPastNetworkBounds(TaxiState& taxi, const char* row, std::size_t length);
// Closing step: the 1200 network with its junction links and centre-line supplement,
// or the fallback network of the linear features' nodes.
void BuildTaxiNetwork(Parser& model, TaxiState& taxi);

}  // namespace aptdat
