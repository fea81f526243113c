#include "airport/AirportGround.h"

#include "airport/AptDatIndex.h"
#include "airport/AptDatRead.h"
#include "airport/ParserLineReader.h"
#include "base/FileUtils.h"
#include "base/AirportModel.h"
#include "base/GeoConstants.h"
#include "base/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace VK {
namespace AirportGround {

namespace {
// The nearest airports FindDepartureAirport told too large to look at, this flight, the
// airports beyond the nearest told larger than what was left to its look, and those a look's
// bytes ran out before.
std::set<std::string> oversizedToldOf;
std::set<std::string> beyondLookToldOf;
std::set<std::string> pastBudgetToldOf;

constexpr const char* kTag = "DepartureAirport";
constexpr std::size_t kLineCapacity = 2048;
constexpr double kMetresPerDegree = 111320.0;

// A point in metres east and north of the aircraft.
struct Local {
    double east = 0.0;
    double north = 0.0;
};

// The flat plane around the aircraft.
class Plane {
public:
    Plane(double lat, double lon) : lat_(lat), lon_(lon), cosLat_(std::cos(lat * geo::kPi / 180.0)) {}

    Local at(double lat, double lon) const {
        double dLon = lon - lon_;
        if (dLon > 180.0) dLon -= 360.0;
        if (dLon < -180.0) dLon += 360.0;
        return {dLon * kMetresPerDegree * cosLat_, (lat - lat_) * kMetresPerDegree};
    }

private:
    double lat_, lon_, cosLat_;
};

double length(const Local& p) { return std::sqrt(p.east * p.east + p.north * p.north); }

// Distance from the aircraft (the plane's origin) to the segment a-b.
double segmentDistance(const Local& a, const Local& b) {
    const double dx = b.east - a.east, dy = b.north - a.north;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0.0 ? -(a.east * dx + a.north * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return length({a.east + t * dx, a.north + t * dy});
}

// Whether the aircraft lies on the strip from a to b of the given width, with the margins.
bool onStrip(const Local& a, const Local& b, double width) {
    const double dx = b.east - a.east, dy = b.north - a.north;
    const double len = std::sqrt(dx * dx + dy * dy);
    if (!(len > 0.0)) return length(a) <= width / 2.0 + kRunwayMarginMetres;
    const double along = -(a.east * dx + a.north * dy) / len;
    const double across = std::fabs(a.east * dy - a.north * dx) / len;
    return along >= -kRunwayEndMarginMetres && along <= len + kRunwayEndMarginMetres &&
           across <= width / 2.0 + kRunwayMarginMetres;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The tokens of one row, split at blanks, tabs and line ends, into out (emptied first).
void split(const char* line, std::vector<std::string_view>* out) {
    out->clear();
    const char* p = line;
    while (*p != '\0') {
        while (isBlank(*p)) ++p;
        const char* start = p;
        while (*p != '\0' && !isBlank(*p)) ++p;
        if (p > start) out->emplace_back(start, static_cast<std::size_t>(p - start));
    }
}

// The row code of a line (its first token's integer value); -1 for a line without tokens.
int rowCode(const char* line) {
    const char* p = line;
    while (isBlank(*p)) ++p;
    const char* start = p;
    while (*p != '\0' && !isBlank(*p)) ++p;
    return p > start ? Parser::ParseInt(std::string_view(start, static_cast<std::size_t>(p - start))) : -1;
}

// The rows that tell where the aircraft stands or where the airport ends; the pavement and
// lighting rows that make up most of a large airport are not even split.
bool rowCounts(int code) {
    switch (code) {
        case 1:
        case 16:
        case 17:
        case 99:
        case 100:
        case 101:
        case 102:
        case 15:
        case 1300:
        case 1201:
        case 1202:
            return true;
        default:
            return false;
    }
}

// A latitude/longitude pair from two tokens; false for anything but a position on the globe.
bool position(std::string_view latText, std::string_view lonText, double* lat, double* lon) {
    *lat = Parser::ParseDouble(latText);
    *lon = Parser::ParseDouble(lonText);
    return std::isfinite(*lat) && std::isfinite(*lon) && std::fabs(*lat) <= 90.0 && std::fabs(*lon) <= 180.0;
}

// Airports of the navigation database within reach, nearest first, the nearest one left out.
std::vector<std::pair<double, XPLMNavRef>> candidates(float lat, float lon, XPLMNavRef nearest) {
    std::vector<std::pair<double, XPLMNavRef>> out;
    const Plane plane(lat, lon);
    for (XPLMNavRef ref = XPLMFindFirstNavAidOfType(xplm_Nav_Airport); ref != XPLM_NAV_NOT_FOUND;
         ref = XPLMGetNextNavAid(ref)) {
        XPLMNavType type = xplm_Nav_Unknown;
        float aLat = 0.0f, aLon = 0.0f;
        XPLMGetNavAidInfo(ref, &type, &aLat, &aLon, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (type != xplm_Nav_Airport) break;  // the airports are contiguous: the next type begins
        if (ref == nearest) continue;
        const double metres = length(plane.at(aLat, aLon));
        if (metres <= kCandidateMetres) out.emplace_back(metres, ref);
    }
    std::sort(out.begin(), out.end());
    if (out.size() > static_cast<std::size_t>(kMaxCandidates)) out.resize(static_cast<std::size_t>(kMaxCandidates));
    return out;
}

std::string identOf(XPLMNavRef ref) {
    char id[32] = {};
    XPLMGetNavAidInfo(ref, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, id, nullptr, nullptr);
    return id;
}

// What of the indexed airport `ident` the aircraft stands at, reading at most maxBytes of
// its file, charged to *bytesRead; None when it is not indexed.
Ground standsAtIndexed(const std::string& ident, double lat, double lon, long long maxBytes, long long* bytesRead) {
    const auto found = IcaoMap.find(ident);
    if (found == IcaoMap.end() || found->second.path.empty()) return Ground::None;
    long long read = 0;
    const Ground ground = StandsAt(found->second.path, found->second.offset, lat, lon, maxBytes, &read);
    *bytesRead += read;
    return ground;
}

}  // namespace

const char* GroundName(Ground ground) {
    switch (ground) {
        case Ground::Parking:
            return "parking position";
        case Ground::Runway:
            return "runway";
        case Ground::Helipad:
            return "helipad";
        case Ground::TaxiRoute:
            return "taxi route";
        case Ground::Unknown:
            return "unknown";
        case Ground::None:
            break;
    }
    return "none";
}

Ground StandsAt(const std::string& path, long offset, double lat, double lon, long long maxBytes,
                long long* bytesRead) {
    if (bytesRead != nullptr) *bytesRead = 0;
    std::FILE* file = OpenRegularFile(path, kAptDatMaxBytes);
    if (file == nullptr) return Ground::None;
    aptdat::LineSource lines(file);
    if (!lines.seek(offset)) {
        std::fclose(file);
        return Ground::None;
    }

    const Plane plane(lat, lon);
    bool parking = false, runway = false, helipad = false;
    std::unordered_map<std::string, Local> nodes;  // taxi route nodes by their id
    std::vector<std::pair<std::string, std::string>> edges;

    std::vector<char> buffer(kLineCapacity);
    std::vector<std::string_view> row;
    bool cut = false;
    bool header = true;  // the first row is the airport's own header
    bool pastLimit = false;
    while (!parking) {
        if (maxBytes > 0 && lines.offset() - offset >= maxBytes) {
            pastLimit = true;
            break;
        }
        if (lines.next(buffer.data(), buffer.size(), &cut) != 1) break;
        const int code = rowCode(buffer.data());
        if (!rowCounts(code)) continue;
        split(buffer.data(), &row);
        if (code == 1 || code == 16 || code == 17) {
            if (!header) break;  // the next airport
            header = false;
            continue;
        }
        if (code == 99) break;
        double aLat, aLon, bLat, bLon;
        switch (code) {
            case 100:  // width ... end 1: id lat lon (8-10) ... end 2: id lat lon (17-19)
                if (row.size() >= 20 && position(row[9], row[10], &aLat, &aLon) &&
                    position(row[18], row[19], &bLat, &bLon))
                    runway = runway || onStrip(plane.at(aLat, aLon), plane.at(bLat, bLon), Parser::ParseDouble(row[1]));
                break;
            case 101:  // width buoys id lat lon id lat lon
                if (row.size() >= 9 && position(row[4], row[5], &aLat, &aLon) && position(row[7], row[8], &bLat, &bLon))
                    runway = runway || onStrip(plane.at(aLat, aLon), plane.at(bLat, bLon), Parser::ParseDouble(row[1]));
                break;
            case 102: {  // id lat lon heading length width
                if (row.size() < 7 || !position(row[2], row[3], &aLat, &aLon)) break;
                const double size = std::max(Parser::ParseDouble(row[5]), Parser::ParseDouble(row[6]));
                if (length(plane.at(aLat, aLon)) <= (std::isfinite(size) ? size : 0.0) / 2.0 + kRunwayMarginMetres)
                    helipad = true;
                break;
            }
            case 15:    // lat lon heading name (older start location)
            case 1300:  // lat lon heading type aircraft name
                if (row.size() >= 3 && position(row[1], row[2], &aLat, &aLon) &&
                    length(plane.at(aLat, aLon)) <= kParkingReachMetres)
                    parking = true;
                break;
            case 1201:  // lat lon usage id name
                if (row.size() >= 5 && position(row[1], row[2], &aLat, &aLon))
                    nodes[std::string(row[4])] = plane.at(aLat, aLon);
                break;
            case 1202:  // from to direction type name
                if (row.size() >= 3) edges.emplace_back(std::string(row[1]), std::string(row[2]));
                break;
            default:
                break;
        }
    }
    if (bytesRead != nullptr) *bytesRead = lines.offset() - offset;
    std::fclose(file);

    if (parking) return Ground::Parking;
    if (pastLimit) return Ground::Unknown;
    if (runway) return Ground::Runway;
    if (helipad) return Ground::Helipad;
    for (const auto& edge : edges) {
        const auto a = nodes.find(edge.first), b = nodes.find(edge.second);
        if (a != nodes.end() && b != nodes.end() && segmentDistance(a->second, b->second) <= kTaxiRouteReachMetres)
            return Ground::TaxiRoute;
    }
    return Ground::None;
}

Ground StandsOn(const Parser& model, double lat, double lon) {
    const Plane plane(lat, lon);
    for (const Parser::parking& stand : model.parkings)
        if (length(plane.at(stand.lat, stand.lon)) <= kParkingReachMetres) return Ground::Parking;
    for (std::size_t end = 0; end + 1 < model.runways.size(); end += 2) {
        const Parser::runway& a = model.runways[end];
        const Parser::runway& b = model.runways[end + 1];
        if (onStrip(plane.at(a.lat, a.lon), plane.at(b.lat, b.lon), a.width)) return Ground::Runway;
    }
    const auto& nodes = model.puntiTaxi;
    for (const Parser::linePoint& node : nodes) {
        const Local a = plane.at(node.lat, node.lon);
        for (const int next : node.neighbours) {
            if (next < 0 || static_cast<std::size_t>(next) >= nodes.size()) continue;
            const Parser::linePoint& other = nodes[static_cast<std::size_t>(next)];
            if (segmentDistance(a, plane.at(other.lat, other.lon)) <= kTaxiRouteReachMetres) return Ground::TaxiRoute;
        }
    }
    return Ground::None;
}

void ForgetOversizedToldOf() {
    oversizedToldOf.clear();
    beyondLookToldOf.clear();
    pastBudgetToldOf.clear();
}

XPLMNavRef FindDepartureAirport(float lat, float lon, Ground* ground) {
    if (ground != nullptr) *ground = Ground::None;
    float nLat = lat, nLon = lon;
    const XPLMNavRef nearest = XPLMFindNavAid(nullptr, nullptr, &nLat, &nLon, nullptr, xplm_Nav_Airport);
    if (nearest == XPLM_NAV_NOT_FOUND) return nearest;
    // What the look reads in all: a frame's share of each airport's file, twice that in all.
    const long long share = firstFrameReadBytes;
    const long long budget = 2 * share;
    long long spent = 0;
    const std::string nearestIdent = identOf(nearest);
    const Ground atNearest = standsAtIndexed(nearestIdent, lat, lon, share, &spent);
    char line[kLogFormatBufferSize];
    // Told once a flight: the look runs again every few seconds while the aircraft stops
    // beside such an airport.
    if (atNearest == Ground::Unknown && oversizedToldOf.insert(nearestIdent).second) {
        std::snprintf(
            line, sizeof line,
            "Departure airport %s: larger than %lld bytes of its file, where the aircraft stands on it is not "
            "looked at in this frame; the nearest airport stays the answer",
            nearestIdent.c_str(), share);
        WriteLogLine(line);
    }
    if (atNearest != Ground::None) {
        if (ground != nullptr) *ground = atNearest;
        return nearest;
    }

    for (const auto& candidate : candidates(lat, lon, nearest)) {
        const std::string ident = identOf(candidate.second);
        if (spent >= budget) {
            // Told once a flight, as the airports too large are.
            if (!pastBudgetToldOf.insert(ident).second) break;
            std::snprintf(line, sizeof line,
                          "Departure airport: %lld bytes of airport files read for this look; %s and the airports "
                          "beyond it are not looked at",
                          spent, ident.c_str());
            WriteLogLine(line);
            break;
        }
        const Ground at = standsAtIndexed(ident, lat, lon, std::min(share, budget - spent), &spent);
        if (at == Ground::Unknown) {
            // Told once a flight, as the nearest one is.
            if (beyondLookToldOf.insert(ident).second) {
                std::snprintf(line, sizeof line,
                              "Departure airport %s: larger than the bytes of its file left to this look, not looked at",
                              ident.c_str());
                WriteLogLine(line);
            }
            continue;
        }
        if (at == Ground::None) continue;
        std::snprintf(line, sizeof line,
                      "Departure airport %s: the aircraft stands at its %s (%.0f m from its reference point); the "
                      "nearest airport, %s, is not where it stands",
                      ident.c_str(), GroundName(at), candidate.first, nearestIdent.c_str());
        WriteLogLine(line);
        if (ground != nullptr) *ground = at;
        return candidate.second;
    }
    LogDebug(kTag, "the aircraft stands at no airport within %.0f m; departing from the nearest, %s",
             static_cast<double>(kCandidateMetres), nearestIdent.c_str());
    return nearest;
}

}  // namespace AirportGround
}  // namespace VK
