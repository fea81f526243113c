#include "DeparturesRun.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "AptModelDigest.h"
#include "RealTaxiAirports.h"
#include "base/AirportModel.h"
#include "base/DeveloperMode.h"
#include "base/GeoConstants.h"
#include "base/Pilot.h"
#include "taxi/TaxiRoute.h"
#include "xpsim/Host.h"

namespace departuresrun {

namespace {

// A route's first taxi point this far from the aircraft counts as a far start (metres).
constexpr double kFarStartM = 300.0;
// A point this near a runway's centre line (metres) is on the runway: the half-width of the
// runway crossing detection (0.014 nm).
constexpr double kBandM = 26.0;
// A runway is crossed where the route meets its centre line up to this far beyond either
// end (metres): the margin of the local search's crossing penalty (0.03 nm).
constexpr double kEndMarginM = 55.0;

struct Stand {
    std::string name;
    double lat = 0.0, lon = 0.0;
    float heading = 0.0f;
};

// The parkings, or at an airport without any, every 50th taxi node.
std::vector<Stand> Stands(const Parser& m) {
    std::vector<Stand> stands;
    // The index keeps apart parkings of the same name.
    for (std::size_t i = 0; i < m.parkings.size(); ++i) {
        const auto& p = m.parkings[i];
        stands.push_back({std::to_string(i) + " " + p.name, p.lat, p.lon, p.heading});
    }
    if (!stands.empty()) return stands;
    for (std::size_t i = 0; i < m.puntiTaxi.size(); i += 50)
        stands.push_back({"node " + std::to_string(i), m.puntiTaxi[i].lat, m.puntiTaxi[i].lon, 0.0f});
    return stands;
}

// Along and perp (left positive) of a position in metres from a runway end.
struct Frame {
    double lat = 0.0, lon = 0.0, cosLat = 1.0, ch = 1.0, sh = 0.0, length = 4000.0;
    void at(double pLat, double pLon, double* along, double* perp) const {
        const double north = (pLat - lat) * geo::kMetresPerDegreeEquator;
        const double east = (pLon - lon) * cosLat * geo::kMetresPerDegreeEquator;
        *along = north * ch + east * sh;
        *perp = north * sh - east * ch;
    }
};

// The frame of runway end k, its length up to the runway's other end (the neighbouring
// entry of the model).
Frame FrameOf(const Parser& m, std::size_t k) {
    const Parser::runway& e = m.runways[k];
    Frame f;
    f.lat = e.lat;
    f.lon = e.lon;
    f.cosLat = std::cos(f.lat * geo::kDegToRad);
    f.ch = std::cos(e.heading * geo::kDegToRad);
    f.sh = std::sin(e.heading * geo::kDegToRad);
    const std::size_t other = k ^ 1u;
    if (other < m.runways.size()) {
        double along, perp;
        f.at(m.runways[other].lat, m.runways[other].lon, &along, &perp);
        if (along > 100.0) f.length = along;
    }
    return f;
}

// How often the route goes from one side of the runway to the other (beyond its half-width
// on both sides) across the centre line within the runway's length (and the end margin).
int Crossings(const Frame& f, const std::vector<pilot::linePoint>& pts) {
    int count = 0, side = 0;
    double lastAlong = 0.0, lastPerp = 0.0;
    double meet = NAN;  // where the route last met the centre line since it was off the runway
    for (std::size_t i = 0; i < pts.size(); ++i) {
        double along, perp;
        f.at(pts[i].lat, pts[i].lon, &along, &perp);
        if (perp == 0.0)
            meet = along;
        else if (i > 0 && lastPerp * perp < 0.0)
            meet = lastAlong + (along - lastAlong) * (lastPerp / (lastPerp - perp));
        if (std::fabs(perp) >= kBandM) {
            const int s = perp > 0.0 ? 1 : -1;
            if (side != 0 && s != side && meet >= -kEndMarginM && meet <= f.length + kEndMarginM) ++count;
            side = s;
            meet = NAN;
        }
        lastAlong = along;
        lastPerp = perp;
    }
    return count;
}

bool IsRunwayNode(const Parser& m, const pilot::linePoint& p) {
    if (p.name == "HOLD_SHORT" || p.name == "TURNPAD") return false;
    return p.index >= 0 && p.index < static_cast<int>(m.puntiTaxi.size()) && m.puntiTaxi[p.index].isRunway;
}

// A route that goes onto the departure runway (one of its runway nodes, or a point on its
// centre line) and off it again to the side it came from: the along extent in metres of its
// stretch on the runway, -1 when there is none.
double UTurnExtent(const Parser& m, const Frame& f, const std::vector<pilot::linePoint>& pts) {
    int side = 0;
    bool onRunway = false;
    double lo = 0.0, hi = 0.0;
    for (const auto& p : pts) {
        double along, perp;
        f.at(p.lat, p.lon, &along, &perp);
        // A runway node of the network counts a little further out (some networks draw the
        // runway off its centre line), but not one of another runway.
        const bool node = IsRunwayNode(m, p) && std::fabs(perp) < 60.0 && along >= -60.0 && along <= f.length + 60.0;
        const bool point = std::fabs(perp) < 10.0 && along >= 0.0 && along <= f.length;
        if (node || point) {
            if (side == 0) continue;
            lo = onRunway ? std::min(lo, along) : along;
            hi = onRunway ? std::max(hi, along) : along;
            onRunway = true;
            continue;
        }
        if (std::fabs(perp) < 20.0) continue;
        const int s = perp > 0.0 ? 1 : -1;
        if (onRunway && s == side) return hi - lo;
        side = s;
        onRunway = false;
    }
    return -1.0;
}

// True when the route passes a node of the network twice (it turns back over its own way).
bool PassesANodeTwice(const std::vector<pilot::linePoint>& pts) {
    std::vector<int> seen;
    for (const auto& p : pts) {
        if (p.name == "HOLD_SHORT" || p.name == "TURNPAD") continue;
        if (std::find(seen.begin(), seen.end(), p.index) != seen.end()) return true;
        seen.push_back(p.index);
    }
    return false;
}

struct Record {
    std::string key;  // airport, stand and runway end
    std::string airport, runway;
    std::size_t points = 0;
    std::uint64_t digest = 0;
    double startGapM = -1.0;  // aircraft to the first taxi point
    double uturnM = -1.0;     // along extent of a U-turn over the departure runway's hold line
    std::string twice = "-";  // a runway the route crosses twice or more
    double lengthM = 0.0;
    std::string last = "-";  // the last point's taxiway name
    int loop = 0;            // 1 when the route passes a node twice
};

Record Route(const Parser& m, const std::string& ident, const Stand& s, std::size_t end) {
    pilot& f = pilotObj;
    realtaxi::departOn(m.runways[end], &f);
    f.lat = s.lat;
    f.lon = s.lon;
    f.heading = s.heading;
    f.taxiPoints.clear();
    const char* show = std::getenv("VORLANE_SHOW_ROUTE");
    const bool shown = show != nullptr && ident + "|" + s.name + "|" + m.runways[end].name == show;
    developerDEBUG = shown;  // the route's search in the host's log
    TracciaTaxiPath(&f);
    developerDEBUG = false;
    const auto& pts = f.taxiPoints;

    Record r;
    r.airport = ident;
    r.runway = m.runways[end].name;
    r.key = ident + "|" + s.name + "|" + r.runway;
    aptdigest::Digest d;
    aptdigest::route(d, pts);
    r.points = pts.size();
    r.digest = d.result();
    if (pts.size() < 2) return r;
    r.last = pts.back().name.empty() ? "." : pts.back().name;
    std::replace(r.last.begin(), r.last.end(), ' ', '_');
    const Frame here = FrameOf(m, end);
    double along, perp;
    here.at(s.lat, s.lon, &along, &perp);
    double a0, p0;
    here.at(pts.front().lat, pts.front().lon, &a0, &p0);
    r.startGapM = std::hypot(a0 - along, p0 - perp);
    for (std::size_t i = 1; i < pts.size(); ++i) {
        double a1, p1, a2, p2;
        here.at(pts[i - 1].lat, pts[i - 1].lon, &a1, &p1);
        here.at(pts[i].lat, pts[i].lon, &a2, &p2);
        r.lengthM += std::hypot(a2 - a1, p2 - p1);
    }
    r.uturnM = UTurnExtent(m, here, pts);
    r.loop = PassesANodeTwice(pts) ? 1 : 0;
    if (shown) {
        std::printf("%s: aircraft along %.0f perp %.0f\n", r.key.c_str(), along, perp);
        for (const auto& p : pts) {
            here.at(p.lat, p.lon, &a0, &p0);
            std::printf("  %5d %-12s along %7.1f perp %7.1f%s\n", p.index, p.name.c_str(), a0, p0,
                        IsRunwayNode(m, p) ? " runway" : "");
        }
    }
    for (std::size_t k = 0; k < m.runways.size(); k += 2)
        if (Crossings(FrameOf(m, k), pts) >= 2) {
            r.twice = m.runways[k].name;
            break;
        }
    return r;
}

void Write(std::FILE* out, const Record& r) {
    std::fprintf(out, "%s\t%zu\t%016" PRIx64 "\t%.1f\t%.1f\t%s\t%.1f\t%s\t%d\n", r.key.c_str(), r.points, r.digest,
                 r.startGapM, r.uturnM, r.twice.c_str(), r.lengthM, r.last.c_str(), r.loop);
}

bool Parse(const std::string& line, Record* r) {
    std::istringstream in(line);
    std::string digest;
    if (!std::getline(in, r->key, '\t')) return false;
    in >> r->points >> digest >> r->startGapM >> r->uturnM >> r->twice >> r->lengthM >> r->last >> r->loop;
    if (!in) return false;
    r->digest = std::strtoull(digest.c_str(), nullptr, 16);
    const std::size_t a = r->key.find('|'), b = r->key.rfind('|');
    r->airport = r->key.substr(0, a);
    r->runway = r->key.substr(b + 1);
    return true;
}

bool Found(const Record& r) { return r.points >= 2; }
bool UTurn(const Record& r) { return r.uturnM >= 0.0 || r.loop != 0; }
bool FarStart(const Record& r) { return r.startGapM > kFarStartM; }
bool Twice(const Record& r) { return r.twice != "-"; }

// "n (AIRPORT RUNWAY m, ...)" for the airports and runway ends with the most routes.
std::string Where(const std::vector<const Record*>& list) {
    std::map<std::string, int> by;
    for (const Record* r : list) ++by[r->airport + " " + r->runway];
    std::vector<std::pair<int, std::string>> sorted;
    for (const auto& [k, n] : by) sorted.push_back({-n, k});
    std::sort(sorted.begin(), sorted.end());
    std::string text = std::to_string(list.size());
    for (std::size_t i = 0; i < sorted.size() && i < 6; ++i)
        text += (i == 0 ? " (" : ", ") + sorted[i].second + " " + std::to_string(-sorted[i].first);
    if (!sorted.empty()) text += sorted.size() > 6 ? ", ...)" : ")";
    return text;
}

void Compare(const std::vector<Record>& after, const std::string& beforePath) {
    std::ifstream in(beforePath);
    std::map<std::string, Record> before;
    std::string line;
    while (std::getline(in, line)) {
        Record r;
        if (Parse(line, &r)) before[r.key] = r;
    }
    std::vector<const Record*> changed[5];  // U-turn, far start, twice, other, missing
    const char* names[5] = {"had a U-turn (over the hold line or its own way)", "started more than 300 m away",
                            "crossed a runway twice", "showed none of these", "not in the earlier run"};
    std::size_t count = 0;
    for (const Record& r : after) {
        const auto it = before.find(r.key);
        if (it == before.end()) {
            changed[4].push_back(&r);
            continue;
        }
        const Record& b = it->second;
        if (b.digest == r.digest && b.points == r.points) continue;
        ++count;
        if (UTurn(b)) changed[0].push_back(&r);
        if (FarStart(b)) changed[1].push_back(&r);
        if (Twice(b)) changed[2].push_back(&r);
        if (!UTurn(b) && !FarStart(b) && !Twice(b)) changed[3].push_back(&r);
    }
    std::printf("changed against %s: %zu of %zu routes\n", beforePath.c_str(), count, after.size());
    for (int k = 0; k < 5; ++k) std::printf("  changed that %s: %s\n", names[k], Where(changed[k]).c_str());
}

}  // namespace

bool RunIfAsked(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--departures") != 0) return false;
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s --departures OUT [BEFORE]\n", argv[0]);
        std::exit(2);
    }
    const std::string root = std::filesystem::temp_directory_path().string() + "/vorlane-bench-departures";
    std::filesystem::create_directories(root);
    xpsim::Options o;
    o.simRoot = root;
    std::string error;
    if (!xpsim::start(o, &error)) {
        std::fprintf(stderr, "host: %s\n", error.c_str());
        std::exit(2);
    }
    const realtaxi::Excerpt& cut = realtaxi::excerpt(std::string(VORLANE_SAMPLE_SIM) + "/../..");
    if (cut.path.empty()) {
        std::fprintf(stderr, "no shared apt.dat beside the repository\n");
        std::exit(2);
    }
    std::FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        std::perror(argv[2]);
        std::exit(2);
    }
    std::vector<Record> all;
    int airports = 0;
    const char* show = std::getenv("VORLANE_SHOW_ROUTE");
    for (const realtaxi::Airport& a : cut.airports) {
        if (!a.network && a.ident != "LEBL" && a.ident != "KORD") continue;
        // Showing one route: only its airport.
        if (show != nullptr && a.ident + "|" != std::string(show).substr(0, a.ident.size() + 1)) continue;
        pilotObj.departureAirport = Parser();
        if (!realtaxi::read(cut, a.ident, &pilotObj.departureAirport)) continue;
        ++airports;
        const Parser& m = pilotObj.departureAirport;
        for (const Stand& s : Stands(m))
            for (std::size_t end = 0; end < m.runways.size(); ++end) {
                if (show != nullptr && a.ident + "|" + s.name + "|" + m.runways[end].name != show) continue;
                all.push_back(Route(m, a.ident, s, end));
                Write(out, all.back());
            }
    }
    std::fclose(out);

    std::vector<const Record*> found, uturn, far, twice;
    for (const Record& r : all) {
        if (!Found(r)) continue;
        found.push_back(&r);
        if (UTurn(r)) uturn.push_back(&r);
        if (FarStart(r)) far.push_back(&r);
        if (Twice(r)) twice.push_back(&r);
    }
    std::printf("\n%d airports, %zu departures, %zu with a route\n", airports, all.size(), found.size());
    std::printf("  U-turn over the hold line or back over its own way: %s\n", Where(uturn).c_str());
    std::printf("  first taxi point more than 300 m from the aircraft: %s\n", Where(far).c_str());
    std::printf("  a runway crossed twice: %s\n", Where(twice).c_str());
    const double bins[] = {50, 100, 150, 200, 300, 500, 1000, 1e9};
    int counts[8] = {};
    for (const Record* r : found)
        for (int k = 0; k < 8; ++k)
            if (r->startGapM <= bins[k]) {
                ++counts[k];
                break;
            }
    std::printf(
        "  first taxi point from the aircraft (m): <=50 %d, <=100 %d, <=150 %d, <=200 %d, <=300 %d, "
        "<=500 %d, <=1000 %d, more %d\n",
        counts[0], counts[1], counts[2], counts[3], counts[4], counts[5], counts[6], counts[7]);
    if (argc == 4) Compare(all, argv[3]);
    xpsim::stop();
    std::exit(0);
}

}  // namespace departuresrun
