// The real airports of the shared X-Plane-format data (../shared/data beside the
// repository) that the taxi route tests and benchmarks route on: every airport with a taxi
// route network (rows 1200-1202; 54 in the 2013 data) and two large fallback networks
// (LEBL, KORD). They are cut out of the packed global apt.dat once per process into a
// small apt.dat in the temporary folder; the caller reads each with Parser::readAptDat
// (which needs a running host for its log).
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/AirportModel.h"
#include "base/FixedText.h"
#include "base/GeoConstants.h"
#include "base/Pilot.h"
#include "taxi/TaxiPath.h"

namespace realtaxi {

inline std::string packedAptDat(const std::string& sourceDir) {
    return sourceDir + "/../shared/data/xplane-format/apt.dat.gz";
}

struct Airport {
    std::string ident;
    long offset = 0;  // of its header row in the excerpt
    bool network = false;
};

struct Excerpt {
    std::string path;  // empty when the shared data is missing
    std::vector<Airport> airports;
};

namespace detail {

// A temporary file that goes when the process ends.
struct RemovedAtExit {
    std::string path;
    ~RemovedAtExit() {
        if (!path.empty()) std::remove(path.c_str());
    }
};

// Cuts from the packed apt.dat, into a temporary file named after name and the process,
// the airport blocks the awk program prints, and lists their airports in file order: each
// marked as having a network when everyNetwork, else those with a route network row 1201.
inline void cutExcerpt(const std::string& sourceDir, const char* name, const std::string& awkProgram, bool everyNetwork,
                       RemovedAtExit* file, Excerpt* cut) {
    const std::string packed = packedAptDat(sourceDir);
    if (!std::filesystem::exists(packed)) return;
    const std::string out =
        (std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()) + ".dat"))
            .string();
    const std::string command = "{ printf 'I\\n1000 Version\\n\\n'; gzip -dc '" + packed + "' | LC_ALL=C awk '" +
                                awkProgram + "'; printf '99\\n'; } > '" + out + "'";
    file->path = out;
    if (std::system(command.c_str()) != 0) return;
    std::ifstream in(out, std::ios::binary);
    std::string line;
    long offset = 0;
    while (std::getline(in, line)) {
        char code[8] = {}, id[64] = {};
        if (std::sscanf(line.c_str(), "%7s %*s %*s %*s %63s", code, id) == 2 &&
            (std::string(code) == "1" || std::string(code) == "16" || std::string(code) == "17"))
            cut->airports.push_back({id, offset, everyNetwork});
        else if (!everyNetwork && line.rfind("1201 ", 0) == 0 && !cut->airports.empty())
            cut->airports.back().network = true;
        offset += static_cast<long>(line.size()) + 1;
    }
    cut->path = out;
}

}  // namespace detail

// The excerpt and its airports in file order; cut on first use.
inline const Excerpt& excerpt(const std::string& sourceDir) {
    static Excerpt cut;
    static detail::RemovedAtExit file;
    static bool done = false;
    if (done) return cut;
    done = true;
    detail::cutExcerpt(sourceDir, "vorlane-taxi-airports",
                       "function flush(  i){ if (keep) for(i=0;i<n;i++) print b[i]; n=0; keep=0 } "
                       "($1==\"1\"||$1==\"16\"||$1==\"17\"){ flush(); keep=($5==\"LEBL\"||$5==\"KORD\") } "
                       "{ b[n++]=$0 } $1==\"1201\"{keep=1} END{flush()}",
                       false, &file, &cut);
    return cut;
}

// The airports of the shared data whose taxi network the plugin builds from the painted
// lines (row 120 line features, no route network rows 1201) and that have a stand (rows 15
// or 1300): a few thousand small fields among the large ones. Cut on first use into a
// second excerpt beside the first, in file order; network is set on each.
inline const Excerpt& paintedExcerpt(const std::string& sourceDir) {
    static Excerpt cut;
    static detail::RemovedAtExit file;
    static bool done = false;
    if (done) return cut;
    done = true;
    detail::cutExcerpt(sourceDir, "vorlane-painted-airports",
                       "function flush(  i){ if (lines && stand && !network) for(i=0;i<n;i++) print b[i]; "
                       "n=0; lines=0; stand=0; network=0 } "
                       "($1==\"1\"||$1==\"16\"||$1==\"17\"){ flush() } $1==\"99\"{ flush(); next } { b[n++]=$0 } "
                       "$1==\"120\"{lines=1} ($1==\"15\"||$1==\"1300\"){stand=1} $1==\"1201\"{network=1} "
                       "END{flush()}",
                       true, &file, &cut);
    return cut;
}

// Reads one airport of the excerpt; false when it is not there.
inline bool read(const Excerpt& cut, const std::string& ident, Parser* model) {
    for (const Airport& a : cut.airports)
        if (a.ident == ident) return model->readAptDat(ident, cut.path, a.offset, 0.0f) == 1;
    return false;
}

// A trip of the shared builder; the one-way edges may be used backwards except in the
// departure mode, as the route callers ask.
inline VK::TaxiPath::TaxiContext trip(const Parser& m, int mode, double lat, double lon, float heading,
                                      const char* runway, const char* label) {
    VK::TaxiPath::TaxiContext c;
    c.airport = &m;
    c.mode = mode;
    c.lat = lat;
    c.lon = lon;
    c.headingDeg = heading;
    c.runway = runway;
    c.targetLabel = label;
    c.allowOneWayReverse = mode != VK::TaxiPath::HOLD_SHORT;
    c.ownTcasSlot = -1;
    return c;
}

// A point on a runway end's centre line, along metres past its threshold.
inline void onCentreLine(const Parser::runway& end, double along, double* lat, double* lon) {
    const double h = end.heading * geo::kDegToRad;
    *lat = end.lat + along * std::cos(h) / 111320.0;
    *lon = end.lon + along * std::sin(h) / (111320.0 * std::cos(end.lat * geo::kDegToRad));
}

// The flight has landed on a runway end and rolled out `rolledM` past its threshold: its
// arrival slot set to that end, and the aircraft on the centre line, heading down it.
inline void landedOn(const Parser::runway& end, double rolledM, pilot* flight) {
    CopyText(flight->RunwayArrival.name, end.name);
    flight->RunwayArrival.lat = static_cast<float>(end.lat);
    flight->RunwayArrival.lon = static_cast<float>(end.lon);
    flight->RunwayArrival.heading = end.heading;
    onCentreLine(end, rolledM, &flight->lat, &flight->lon);
    flight->heading = end.heading;
}

// The flight departs from a runway end: its departure slot (no displaced threshold) and
// designator.
inline void departOn(const Parser::runway& end, pilot* flight) {
    auto& slot = flight->RunwayDeparture;
    slot.id = end.number;
    CopyText(slot.name, end.name);
    slot.lat = end.lat;
    slot.lon = end.lon;
    slot.heading = end.heading;
    slot.thresholdMeters = 0.0f;
    CopyText(flight->departureRunway, sizeof flight->departureRunway, end.name);
}

}  // namespace realtaxi
