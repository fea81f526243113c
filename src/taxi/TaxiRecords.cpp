/*
 * Writes the taxi network, the flight's route and the taxi guide as GeoJSON files, and gives the
 * flat distance between two points in nautical miles. Both writers do nothing unless
 * developerDEBUG is set. Each fills a Collection per file: its features gather as text in memory,
 * and Write puts them on disk in one go. Positions travel as latitude then longitude and are
 * swapped only when they become text. Free text has to pass through JsonText before it enters a
 * feature's properties, as Collection inserts those unchanged.
 */
#include "taxi/TaxiRecords.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "base/DeveloperMode.h"
#include "base/FlatEarth.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/TextUtils.h"

double TaxiDistanceNm(double lat1, double lon1, double lat2, double lon2) {
    return geo::FlatDistanceNm(lat1, lon1, lat2, lon2, lat1);
}

namespace {

// Letters, digits, '-' and '_' only: the text becomes part of a file path.
std::string PathSafe(const std::string& text) {
    std::string out;
    // The cast matters because isalnum is undefined for negative values, which a plain char may
    // hold. Other characters are dropped, not replaced, so "A/B" and "AB" give the same result.
    for (char c : text)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') out += c;
    return out;
}

std::string JsonText(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// GeoJSON puts longitude first, hence the swap. A NaN or infinity would print as a word that is
// not valid JSON, so callers check Placed beforehand.
std::string Position(double lat, double lon) {
    char text[64];
    std::snprintf(text, sizeof text, "[%.8f,%.8f]", lon, lat);
    return text;
}

bool Placed(double lat, double lon) { return std::isfinite(lat) && std::isfinite(lon); }

// One FeatureCollection, written as it is built.
class Collection {
public:
    explicit Collection(std::string name) : name_(std::move(name)) {}
    // The properties are the inside of a JSON object without its braces, already escaped by the
    // caller. The separator goes before every feature but the first, so no trailing comma is left.
    void Add(const std::string& geometry, const std::string& properties) {
        if (!features_.empty()) features_ += ",\n";
        features_ += "{\"type\":\"Feature\",\"geometry\":" + geometry + ",\"properties\":{" + properties + "}}";
    }
    void AddPoint(double lat, double lon, const std::string& properties) {
        if (Placed(lat, lon)) Add("{\"type\":\"Point\",\"coordinates\":" + Position(lat, lon) + "}", properties);
    }
    // Points that are not finite are skipped and their neighbours joined directly. With fewer than
    // two left nothing is added, since a LineString needs at least two positions.
    void AddLine(const std::vector<std::pair<double, double>>& points, const std::string& properties) {
        std::string coords;
        int count = 0;
        for (const auto& p : points) {
            if (!Placed(p.first, p.second)) continue;
            coords += (count++ ? "," : "") + Position(p.first, p.second);
        }
        if (count >= 2) Add("{\"type\":\"LineString\",\"coordinates\":[" + coords + "]}", properties);
    }
    // A collection without features still gives a valid file with an empty list. Only the file
    // name is cleaned; the name inside the JSON keeps its characters.
    bool Write(const std::string& subFolder) const {
        const std::string path = GeoJSON_FilePath(PathSafe(name_) + ".geojson", subFolder);
        FILE* f = CreateFileNoFollow(path);
        if (f == nullptr) {
            LogError("TaxiGeoJSON", "cannot write %s", path.c_str());
            return false;
        }
        const std::string text =
            "{\"type\":\"FeatureCollection\",\"name\":" + JsonText(name_) + ",\"features\":[\n" + features_ + "\n]}\n";
        const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        // fclose stands first so the file is closed even after a short write; its result counts
        // too, as buffered data may only fail to reach the disk then.
        return std::fclose(f) == 0 && ok;
    }

private:
    std::string name_;
    std::string features_;
};

const char* LightingStyle(int type) {
    switch (type) {
        case 0:
            return "no_lights";
        case 101:
            return "centerline_green";
        case 105:
            return "centerline_green_amber";
        case 103:
        case 104:
            return "hold_short_lights";
        case 102:
            return "edge_blue";
        case 106:
            return "edge_lights";
        case 107:
        case 108:
            return "boundary_lights";
        default:
            return "other_lights";
    }
}

}  // namespace

// Returns how many of the six files were written; one that fails does not stop the rest. Without a
// flight the route file is still written, with no features.
int WriteTaxiNetworkGeoJSON(const pilot* flight, const Parser* airport, const std::string& subFolder,
                            const std::string& context) {
    if (!developerDEBUG || airport == nullptr) return 0;
    const std::string folder = PathSafe(subFolder);
    const std::string tag = PathSafe(context);
    const auto& nodes = airport->puntiTaxi;
    const int n = static_cast<int>(nodes.size());
    int written = 0;

    // Edges: every link once, one-way where only one direction is linked.
    Collection lines("FloodingLines-" + tag);
    // Node pairs already drawn, smaller index first: a link from 7 to 3 is kept as (3,7), so 3 to
    // 7 is refused later.
    std::set<std::pair<int, int>> seen;
    int edge = 0;
    for (int i = 0; i < n; ++i) {
        const auto link = [&](int k, bool oneWay) {
            if (k < 0 || k >= n || k == i || !seen.insert({std::min(i, k), std::max(i, k)}).second) return;
            // Runway wins over one-way when both ends are runway nodes. The line starts at the
            // node holding the link, so a one-way edge is drawn in its permitted direction.
            const char* style = nodes[i].isRunway && nodes[k].isRunway ? "runway" : oneWay ? "oneway" : "twoway";
            lines.AddLine({{nodes[i].lat, nodes[i].lon}, {nodes[k].lat, nodes[k].lon}},
                          "\"edge\":" + std::to_string(edge++) + ",\"taxiway\":" + JsonText(nodes[i].name) +
                              ",\"style\":\"" + style + "\"");
        };
        for (int k : nodes[i].neighbours) {
            bool back = false;
            if (k >= 0 && k < n)
                for (int j : nodes[k].neighbours) back = back || j == i;
            // An index out of range leaves back false, but link rejects it before using it.
            link(k, !back);
        }
    }
    written += lines.Write(folder);

    Collection points("FloodingPoints-" + tag);
    for (const auto& p : nodes)
        points.AddPoint(p.lat, p.lon,
                        "\"id\":" + std::to_string(p.index) + ",\"name\":" + JsonText(p.name) +
                            ",\"group\":" + std::to_string(p.group));
    written += points.Write(folder);

    Collection route("TaxiPath");
    if (flight != nullptr) {
        std::vector<std::pair<double, double>> line;
        for (const auto& p : flight->taxiPoints) line.push_back({p.lat, p.lon});
        route.AddLine(line, "\"points\":" + std::to_string(line.size()));
    }
    written += route.Write(folder);

    // Runway names are fixed-size arrays, so strnlen bounds the read should one fill its array
    // without a terminator.
    Collection runways("Runways-" + tag);
    for (const auto& r : airport->runways)
        runways.AddPoint(r.lat, r.lon,
                         "\"runway\":" + JsonText(std::string(r.name, strnlen(r.name, sizeof r.name))) +
                             ",\"heading\":" + std::to_string(r.heading));
    for (const auto& h : airport->holdShortPoints) runways.AddPoint(h.lat, h.lon, "\"holdShort\":true");
    written += runways.Write(folder);

    Collection features("LinearFeatures120");
    for (const auto& f : airport->linearFeatures) {
        std::vector<std::pair<double, double>> line;
        for (const auto& p : f.nodes) line.push_back({p.lat, p.lon});
        features.AddLine(line, "\"name\":" + JsonText(f.name) + ",\"style\":\"" + LightingStyle(f.type) + "\"");
    }
    written += features.Write(folder);

    Collection pavement("PavementEdges");
    for (const auto& f : airport->pavementEdges) {
        std::vector<std::pair<double, double>> line;
        for (const auto& p : f.nodes) line.push_back({p.lat, p.lon});
        pavement.AddLine(line, "\"type\":" + std::to_string(f.type));
    }
    written += pavement.Write(folder);
    return written;
}

bool WriteTaxiGuideGeoJSON(const pilot* flight, const std::vector<pilot::linePoint>& guide) {
    if (!developerDEBUG || flight == nullptr) return false;
    // Chooses both the file's suffix and the airport whose hold short points are searched below;
    // anything short of a landed flight with a known arrival runway counts as departure.
    const bool arrived = static_cast<int>(flight->flightPhase) >= 4 && flight->onGround == 1 &&
                         !flight->arrICAO.empty() && flight->RunwayArrival.name[0] != '\0';
    const std::string suffix = arrived ? flight->arrICAO + "-" + flight->RunwayArrival.name
                                       : flight->depICAO + "-" + std::string(flight->departureRunway);
    Collection guideFile("TaxiGuide-" + suffix);
    std::vector<std::pair<double, double>> line;
    for (const auto& p : guide) line.emplace_back(p.lat, p.lon);
    guideFile.AddLine(line, "\"name\":\"GuidePath\"");
    for (std::size_t i = 0; i < guide.size(); ++i)
        guideFile.AddPoint(guide[i].lat, guide[i].lon, "\"name\":\"G" + std::to_string(i) + "\",\"type\":\"guide\"");
    for (const auto& c : flight->runwayCrossings) {
        // Both coordinates at zero mean the crossing has no bar position, and the runway
        // intersection is marked instead.
        const bool barPlaced = c.holdShortLat != 0.0 || c.holdShortLon != 0.0;
        guideFile.AddPoint(barPlaced ? c.holdShortLat : c.isectLat, barPlaced ? c.holdShortLon : c.isectLon,
                           "\"name\":" + JsonText("CROSS RWY " + c.name) + ",\"type\":\"crossing\"");
    }
    const Parser& airport = arrived ? flight->arrivalAirport : flight->departureAirport;
    constexpr double kNearBarNm = 100.0 / 1852.0;
    for (const auto& bar : airport.holdShortPoints) {
        // Every fifth guide point is tested (0, 5, 10 and so on), and the break keeps a bar near
        // several of them from being added twice.
        for (std::size_t i = 0; i < guide.size(); i += 5) {
            if (TaxiDistanceNm(guide[i].lat, guide[i].lon, bar.lat, bar.lon) > kNearBarNm) continue;
            guideFile.AddPoint(bar.lat, bar.lon, "\"name\":\"HS\",\"type\":\"holdshort\"");
            break;
        }
    }
    return guideFile.Write("");
}
