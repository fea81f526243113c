// Parser: the in-memory model of one airport as read from an apt.dat file (frequencies,
// runway ends, runway-in-use rules, flows, parkings, taxi network, hold-short points and
// the linear features). Readers access the members directly.
//
// A plain data class: it copies by value, deeply (every list and string is owned). The
// model is empty after construction; the apt.dat reader (readAptDat) empties and fills it.
//
// The model lives here, beside the flight object that holds two of them, so that every
// subsystem can read it; the reader and its field conversions, declared below, are the
// airport subsystem's (airport/Parser*.cpp), and nothing in the base calls them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Parser {
public:
    // One runway end; a runway row gives two consecutive entries (end k and end k ^ 1).
    struct runway {
        int number = 0;     // leading number of the designator (09L -> 9, H1 -> 0)
        char name[8] = {};  // designator as written
        float lat = 0.0f;   // threshold position, degrees
        float lon = 0.0f;
        float displacedThreshold = 0.0f;  // metres (blast pad when the file gives 0)
        float heading = 0.0f;             // true course towards the other end, 0..360
        float width = 0.0f;               // metres, the same at both ends
    };

    // Older runway-in-use rule (row 1100); departures and arrivals share the layout.
    struct runwayInUseDeparture {
        char runway[256] = {};
        char operations[32] = {};
        int headingFrom = 0;
        int headingTo = 0;
        std::string aircraft;  // the aircraft types the rule is for ("heavy|jets"); empty: any
    };
    struct runwayInUseArrival {
        char runway[256] = {};
        char operations[32] = {};
        int headingFrom = 0;
        int headingTo = 0;
        std::string aircraft;  // the aircraft types the rule is for; empty: any
    };

    struct airportFlowWindRule {
        int directionFrom = 0;  // degrees
        int directionTo = 0;    // degrees
        int maxSpeed = 0;       // knots
    };

    struct airportFlowRunwayUse {
        std::string runway;
        bool arrivals = false;
        bool departures = false;
        std::string aircraft;  // the aircraft types the use is for ("turboprops|props"); empty: any
    };

    struct airportFlow {
        std::string name;
        std::vector<airportFlowWindRule> windRules;
        std::vector<airportFlowRunwayUse> runwayUses;
    };

    struct parking {
        int index = 0;  // position in parkings
        std::string name;
        std::string aircraftTypes;  // row 1300 type list as written; empty for a row 15
        char sizeClass = 0;         // ICAO size letter 'A'..'F' of its row 1301; 0 when none
        bool legacy = false;        // read from a row 15
        int isGate = 0;
        float lat = 0.0f;
        float lon = 0.0f;
        float heading = 0.0f;  // degrees true
    };

    // One taxi network node; its position in puntiTaxi is its index.
    struct linePoint {
        int indexInFeature = 0;
        int index = 0;
        int group = 0;
        float value = 0.0f;  // working value of the taxi route search
        std::string name;    // taxiway name
        double lat = 0.0;
        double lon = 0.0;
        std::vector<int> neighbours;  // nodes reachable from this one
        std::vector<int> incoming;    // nodes with a one-way edge into this one
        int lineType = 0;
        bool isRunway = false;
    };

    // One taxi route edge (row 1202) as read.
    struct taxiRouteEdge {
        int fromId = 0;
        int toId = 0;
        bool twoWay = false;
        std::string name;
        std::string type;  // "runway" or a taxiway category token
    };

    struct holdShortPoint {
        double lat = 0.0;
        double lon = 0.0;
    };

    struct DebugLinearNode {
        double lat = 0.0;
        double lon = 0.0;
    };

    struct DebugLinearFeature {
        int type = 0;  // largest lighting code on its nodes, 0 for none
        std::string name;
        std::vector<DebugLinearNode> nodes;
    };

    // A paved area of the scenery: a pavement of a hard surface (row 110 with its rings) or
    // a hard runway's strip, each ring a closed list of points (curves laid out as chords).
    struct pavedArea {
        std::vector<std::vector<DebugLinearNode>> rings;  // the outline first, then its holes
        double minLat = 0.0, maxLat = 0.0, minLon = 0.0, maxLon = 0.0;  // of the outline
    };

    // Empties the model and reads one airport from an apt.dat file: `ident` is the
    // identifier the airport index keys (a header identifier or a 1302 icao_code alias),
    // `offset` the byte offset of the airport's header row in `path` (the index entry).
    // When the offset is not at that header the reader searches forward from it.
    // magVar (degrees) only appears in a developer log line. Returns airportFound.
    int readAptDat(const std::string& ident, const std::string& path, long offset, float magVar);

    // Field conversions of the reader. Each takes one token; a token that does not start
    // with a number reads as 0, a number the result type cannot hold (1e40 or 1e-50 for a
    // float) as NaN.
    static int ParseFrequency(std::string_view field);  // double, truncated toward zero
    static double ParseDouble(std::string_view field);
    static float ParseFloat(std::string_view field);
    static int ParseInt(std::string_view field);  // leading sign and digits: "09L" -> 9
    // Replaces every occurrence of search (non-empty), each search starting again at the
    // beginning of the text.
    static std::string ReplaceAll(std::string text, const std::string& search, const std::string& replacement);

    Parser() = default;
    Parser(const Parser&) = default;
    Parser& operator=(const Parser&) = default;
    Parser(Parser&&) = default;
    Parser& operator=(Parser&&) = default;
    virtual ~Parser() = default;

    // The reader's working lists, kept with a model from one read to the next so that
    // reading again into the same model reuses their storage instead of allocating (and
    // faulting in) it anew. The reader's own record derives from this one; nothing else
    // uses it.
    struct ReaderLists {
        virtual ~ReaderLists() = default;
    };

    // Frequencies in kHz (118700 = 118.700 MHz), 0 = none.
    double towerFrequency = 0.0;
    double groundFrequency = 0.0;
    double deliveryFrequency = 0.0;
    double approachFrequency = 0.0;
    double departureFrequency = 0.0;
    double atisFrequency = 0.0;

    // Every frequency the airport lists for a facility (rows 50 and 52 to 56, and their
    // 1050 forms), in file order, in kHz; the single frequency above is the one ATC names.
    // A radio row (51) that stands in for the tower is not listed here.
    struct ListedFrequencies {
        std::vector<double> atis, delivery, ground, tower, approach, departure;
    };
    ListedFrequencies listedFrequencies;

    // Counters of the taxi-network reader (-1 at the start of every read):
    int gruppoTaxi = 0;       // number of the current row-120 linear feature
    int lastFeatureNode = 0;  // position of the last fallback node inside its feature
    int lastNodeIndex = 0;    // index of the last fallback node created

    std::vector<runway> runways;  // the two ends of each runway in turn: 2k and 2k + 1
    std::vector<runwayInUseDeparture> runwayInUseDepartures;
    std::vector<runwayInUseArrival> runwayInUseArrivals;
    std::vector<airportFlow> flows;
    std::vector<parking> parkings;
    std::vector<linePoint> puntiTaxi;
    std::vector<taxiRouteEdge> taxiEdges;
    std::map<int, int> nodeIdToIndex;  // apt.dat node id -> index in puntiTaxi
    std::vector<holdShortPoint> holdShortPoints;
    std::vector<DebugLinearFeature> linearFeatures;
    std::vector<DebugLinearFeature> pavementEdges;
    std::vector<pavedArea> pavedAreas;  // asphalt, concrete and the like; empty when none is given

    int airportFound = 0;  // 1 when the last read found the airport's header row
    // Which read filled the model: each readAptDat takes the process's next number (from 1),
    // whether it finds the airport or not; 0 for a model no read has filled. A copy carries
    // it, so a model read anew (or another airport read into it) is told from the one it
    // replaces without comparing their contents.
    unsigned long long readNumber = 0;

private:
    // The reader's lists (made by the first read). Not part of the model: a copy starts
    // without them, and an assignment keeps the lists it had.
    class ReaderStorage {
    public:
        ReaderStorage() = default;
        ReaderStorage(const ReaderStorage&) {}
        ReaderStorage& operator=(const ReaderStorage&) { return *this; }
        ReaderStorage(ReaderStorage&&) noexcept = default;
        ReaderStorage& operator=(ReaderStorage&&) noexcept = default;
        ~ReaderStorage() = default;

        std::unique_ptr<ReaderLists> lists;
    };
    ReaderStorage readerStorage_;
};
