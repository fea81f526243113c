// A sweep over every airport of the world's data with a taxi route network (rows 1200-1202;
// 54 in the shared 2013 apt.dat beside the repository), not a timing: with the plugin's own
// code it builds
//   - the departure route from every stand to every runway end (TracciaTaxiPath, its guide
//     and its crossings, as the taxi readback builds them), asked for where the user asks:
//     pushed back 30 m straight back from the stand, searched from where the aircraft
//     stands; from the stand itself where that push-back would end off the scenery's
//     pavement or on a runway (as the plugin tells an aircraft on a runway), those stands
//     counted (pushBacksHeld), or where the stand itself is on a runway, and
//   - the arrival route from every runway exit to every stand (the exits: where the
//     runway-exit route takes an aircraft rolling out on each runway end; the route, guide
//     and crossings as ground's taxi instruction builds them),
// and counts what a pilot following the lights would meet that is wrong. Only routes that
// show the pilot lights are judged: a departure route of fewer than two points lays none
// (noDepartureRoute, leaving out those asked for at the runway; the arrival route drops one
// of a single point itself), and a route too short for a second guide point shows none
// (unlitRoutes, either way, those at the runway again left out); neither is counted among
// the departures or arrivals. Counted:
//   - arrivals with no route: a (runway end, stand) pair that some exit of that runway end
//     finds no route to, once however many of its exits miss it (noArrivalRoute; each case
//     says how many of the end's exits miss the stand); of the (exit, stand) pairs with no
//     route, those where ground, asked from where that exit leaves the aircraft, offers the
//     stand to an aircraft of some category: it would send the aircraft where no light
//     leads (offeredNoRoute);
//   - crossings: a route that meets a runway (crosses its centre line, or enters its strip,
//     between its ends) where the route's crossings hold no crossing of that runway;
//   - departures across their own runway: a departure route that passes between the ends of
//     the runway it takes off from from one side of its pavement to the other (one that comes
//     onto it and runs along it, to its end or a turn pad beside it, enters it), with no
//     crossing ground clears there (ownRunwayCrossed); apart, those crossing it with such a
//     crossing to a holding point on the far side (ownRunwayCrossedCleared), and of those the
//     ones whose runway end has a holding point on the near side as well (ownRunwayCrossedNearBar;
//     a hold line nearer another runway's centre line, as the other one's line between two
//     parallels, holds short of that runway and is none of this end's);
//   - departures that end at another runway's hold line: the route's last point within 10 m of
//     a painted hold-short bar and nearer another runway's centre line than the departure
//     runway's (endsAtOtherLine); the aircraft stopped there is at no holding point of its own
//     runway;
//   - later meetings riding on an earlier clearance: a route that meets a runway, leaves it
//     and meets it again where the crossings, classified as ground classifies them, give the
//     later meeting no clearance of its own (meetingsRiding);
//   - stands without lights: a stand that no arrival route reaches (its last point on the
//     stand), and of those the ones ground still offers where some exit leaves the aircraft
//     (as it asks once the aircraft is off its runway; the parking map offers the same);
//   - hairpins: a route that turns back by more than 120 degrees at a point, both legs
//     longer than 2 m, each with the cause of its first (hairpinCause);
//   - unpaved legs: the leg from the route's last taxi node into the stand that runs more
//     than 5 m over ground no pavement or paved runway of the scenery covers (a stand that
//     itself stands off the pavement is counted apart; those where no taxi node within 130 m
//     of the network part the route ends in has a paved straight leg into the stand apart
//     again), and, apart, the legs onto the network from where the aircraft stands (marked
//     where no taxi node within 130 m has a paved straight leg from the aircraft); the stands
//     off the pavement are listed;
//   - departure lead-ins: from the stand pushed back 30 m, a row of lights that begins more
//     than 40 m from the aircraft, 30 degrees or more off its nose, with no lead-in lit from
//     the nose onto it;
//   - departures that begin behind the aircraft: from the stand pushed back 30 m, a route
//     whose first point lies more than 20 m away, more than 120 degrees off the nose, so the
//     lead-in from the nose folds back past the aircraft (startsBehind); apart, those whose
//     first point lies farther back along the stand's axis than the push-back ended, where the
//     route leads on from it without turning back towards the aircraft by more than 120
//     degrees (startsBehindShortPush): the straight push-back stopped short of the network,
//     and one carried on to the route and turned along it faces the way the route leaves;
//   - exits never vacated: a runway exit none of whose points lies far enough from the
//     runway for the landing-runway watch to call it vacated, for a light aircraft;
//   - unpaved exits: a runway exit whose lights run more than 5 m, on some leg, over ground
//     no pavement or paved runway of the scenery covers (exitsUnpaved);
//   - departures asked for where the plugin takes the aircraft to be at its runway already
//     (on the departure runway, or at its end), so that the taxi clearance lays no route:
//     their routes are still built and, where they show lights, judged and counted as the
//     others (atRunwayNoRoute).
// Each case is printed with its airport, runway and stand; the counts are the benchmark's
// counters; SWEEP_OFFERED=1 also prints every stand ground offers; SWEEP_VARIATION=degrees
// sets the aircraft's magnetic variation (the flight object then keeps heading = true heading
// + variation, as the plugin's main tick does; 0 unless given). Run it alone:
// vorlane_bench --benchmark_filter=TaxiWorldSweep (a few minutes).
// SWEEP_PAINTED=1 sweeps instead the airports whose network the plugin builds from the
// painted lines (no route network rows) and that have a stand, with the same counts; it
// also counts those whose painted lines are all hold-short bars (line types 4-6, 54-56) or
// lone line ends, and prints the counts once more without them. SWEEP_LIMIT=N sweeps N of
// the painted airports alone, spread evenly over the file; SWEEP_SHARD=K/N those of them the
// K-th of N processes sweeps (every N-th from the K-th, K from 0), the whole set taking the
// best part of an hour on one core, LEBL alone (235 stands on 7,400 line nodes) a good part
// of it; SWEEP_SKIP=ICAO[,ICAO...] leaves those airports out. SWEEP_STOP_PAST_EDGE=1 stops an
// aircraft whose runway has no exit 15 m past the runway's edge, not on the node beside it.
// Skipped without the shared data.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/support/RealTaxiAirports.h"
#include "atc/ArrivalGround.h"
#include "atc/DepartureTaxiRoute.h"
#include "atc/LandingRunwayWatch.h"
#include "base/AircraftProfile.h"
#include "base/AirportModel.h"
#include "base/FixedText.h"
#include "base/GeoConstants.h"
#include "base/GeoUtils.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "taxi/DepartureTaxi.h"
#include "taxi/TaxiArrows.h"
#include "taxi/TaxiPath.h"
#include "taxi/TaxiRoute.h"
#include "xpsim/Host.h"

namespace file_TaxiWorldSweepBench {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const std::string kSourceDir = std::string(VORLANE_SAMPLE_SIM) + "/../..";
constexpr double kPi = 3.14159265358979323846;
constexpr double kM = 111320.0;  // metres per degree of latitude
// A departure route that begins this much (metres) or less farther back along the stand's axis
// than the push-back ended begins where the push-back reached.
constexpr double kShortPushM = 5.0;

void startHost() {
    static std::string root;
    if (root.empty()) {
        root = std::filesystem::temp_directory_path().string() + "/vorlane-bench-sweep";
        std::filesystem::create_directories(root);
    }
    xpsim::Options o;
    o.simRoot = root;
    std::string error;
    if (!xpsim::start(o, &error)) std::abort();
}

// A local plane round a reference point, metres north and east.
struct Plane {
    double lat0, lon0, cosLat;
    Plane(double lat, double lon) : lat0(lat), lon0(lon), cosLat(std::cos(lat * kPi / 180.0)) {}
    void at(double lat, double lon, double* x, double* y) const {
        *x = (lon - lon0) * kM * cosLat;
        *y = (lat - lat0) * kM;
    }
};

double metres(double lat1, double lon1, double lat2, double lon2) {
    const double n = (lat2 - lat1) * kM, e = (lon2 - lon1) * kM * std::cos(lat1 * kPi / 180.0);
    return std::hypot(n, e);
}

double bearing(double lat1, double lon1, double lat2, double lon2) {
    const double b = std::atan2((lon2 - lon1) * std::cos(lat1 * kPi / 180.0), lat2 - lat1) * 180.0 / kPi;
    return b < 0.0 ? b + 360.0 : b;
}

double turnDeg(double a, double b) {
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

// ---- The scenery's pavement: paved polygons (rows 110 with their rings) and paved runways.

struct Ring {
    std::vector<std::pair<double, double>> xy;  // metres in the airport's plane
    double minX = 1e18, maxX = -1e18, minY = 1e18, maxY = -1e18;
};
struct Polygon {
    std::vector<Ring> rings;  // the first the outline, the rest holes
};

bool pavedSurface(int s) { return s == 1 || s == 2 || s == 15 || (s >= 20 && s <= 38) || (s >= 50 && s <= 57); }

struct Pavement {
    Plane plane{0, 0};
    std::vector<Polygon> polygons;
    struct Strip {
        double ax, ay, bx, by, halfWidth;
    };
    std::vector<Strip> runways;

    static bool inRing(const Ring& r, double x, double y) {
        if (x < r.minX || x > r.maxX || y < r.minY || y > r.maxY) return false;
        bool in = false;
        const auto& p = r.xy;
        for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
            if (((p[i].second > y) != (p[j].second > y)) &&
                (x < (p[j].first - p[i].first) * (y - p[i].second) / (p[j].second - p[i].second) + p[i].first))
                in = !in;
        return in;
    }
    bool paved(double lat, double lon) const {
        double x, y;
        plane.at(lat, lon, &x, &y);
        for (const Strip& s : runways) {
            const double dx = s.bx - s.ax, dy = s.by - s.ay, len2 = dx * dx + dy * dy;
            const double t = ((x - s.ax) * dx + (y - s.ay) * dy) / len2;
            if (t < 0.0 || t > 1.0) continue;
            if (std::hypot(x - (s.ax + t * dx), y - (s.ay + t * dy)) <= s.halfWidth) return true;
        }
        for (const Polygon& poly : polygons) {
            if (poly.rings.empty() || !inRing(poly.rings[0], x, y)) continue;
            bool hole = false;
            for (std::size_t k = 1; k < poly.rings.size() && !hole; ++k) hole = inRing(poly.rings[k], x, y);
            if (!hole) return true;
        }
        return false;
    }
    bool any() const { return !polygons.empty(); }
};

// The airport's rows from its header on, up to the next airport's.
std::vector<std::vector<std::string>> airportRows(const std::string& path, long offset) {
    std::vector<std::vector<std::string>> out;
    std::ifstream in(path, std::ios::binary);
    in.seekg(offset);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        if (!first && (w[0] == "1" || w[0] == "16" || w[0] == "17" || w[0] == "99")) break;
        first = false;
        out.push_back(std::move(w));
    }
    return out;
}

// Whether every node the painted lines give the network is a hold-short bar (line types
// 4-6, 54-56) or a line's end: rows 111 and 112 of an open line (from its row 120 to its
// end row 115 or 116) that are no taxiway edge (3, 53) and carry no edge or guard lights.
bool paintedHoldBarsOnly(const std::vector<std::vector<std::string>>& rows) {
    bool open = false;
    for (const auto& w : rows) {
        const std::string& c = w[0];
        if (c == "120") open = true;
        if (c == "115" || c == "116") open = false;
        if (!open || (c != "111" && c != "112") || w.size() < 3) continue;
        const bool curve = c == "112";
        if (curve && w.size() < 5) continue;
        const std::size_t typeAt = curve ? 5 : 3, lightAt = curve ? 6 : 4;
        const int type = w.size() > typeAt ? std::atoi(w[typeAt].c_str()) : -1;
        const int light = w.size() > lightAt ? std::atoi(w[lightAt].c_str()) : 0;
        if (type == 3 || type == 53 || light == 102 || light == 103 || light == 104 || light == 106) continue;
        if (std::atof(w[1].c_str()) == 0.0 || std::atof(w[2].c_str()) == 0.0) continue;
        if (!((type >= 4 && type <= 6) || (type >= 54 && type <= 56))) return false;
    }
    return true;
}

Pavement readPavement(const std::vector<std::vector<std::string>>& rows, double lat0, double lon0) {
    Pavement pv;
    pv.plane = Plane(lat0, lon0);
    // Nodes of the open pavement's current ring, each with its control point when it has one.
    struct Node {
        double lat, lon;
        bool ctl;
        double clat, clon;
    };
    std::vector<Node> ring;
    bool open = false, paved = false;
    Polygon current;
    auto closeRing = [&]() {
        if (ring.size() < 3) {
            ring.clear();
            return;
        }
        Ring r;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const Node& a = ring[i];
            const Node& b = ring[(i + 1) % ring.size()];
            // The bezier from a to b: a's own control point leaves a, b's mirrored one enters b.
            const double p0x = a.lon, p0y = a.lat, p3x = b.lon, p3y = b.lat;
            const double p1x = a.ctl ? a.clon : a.lon, p1y = a.ctl ? a.clat : a.lat;
            const double p2x = b.ctl ? 2 * b.lon - b.clon : b.lon, p2y = b.ctl ? 2 * b.lat - b.clat : b.lat;
            const int steps = (a.ctl || b.ctl) ? 8 : 1;
            for (int k = 0; k < steps; ++k) {
                const double t = static_cast<double>(k) / steps, u = 1 - t;
                const double lon = u * u * u * p0x + 3 * u * u * t * p1x + 3 * u * t * t * p2x + t * t * t * p3x;
                const double lat = u * u * u * p0y + 3 * u * u * t * p1y + 3 * u * t * t * p2y + t * t * t * p3y;
                double x, y;
                pv.plane.at(lat, lon, &x, &y);
                r.xy.emplace_back(x, y);
                r.minX = std::min(r.minX, x), r.maxX = std::max(r.maxX, x);
                r.minY = std::min(r.minY, y), r.maxY = std::max(r.maxY, y);
            }
        }
        current.rings.push_back(std::move(r));
        ring.clear();
    };
    auto closePolygon = [&]() {
        closeRing();
        if (open && paved && !current.rings.empty()) pv.polygons.push_back(std::move(current));
        current = Polygon();
        open = false;
    };
    for (const auto& w : rows) {
        const std::string& c = w[0];
        if (c == "111" || c == "112" || c == "113" || c == "114" || c == "115" || c == "116") {
            if (!open || w.size() < 3) continue;
            Node n{std::atof(w[1].c_str()), std::atof(w[2].c_str()), false, 0, 0};
            if ((c == "112" || c == "114" || c == "116") && w.size() >= 5) {
                n.ctl = true;
                n.clat = std::atof(w[3].c_str());
                n.clon = std::atof(w[4].c_str());
            }
            ring.push_back(n);
            if (c == "113" || c == "114") closeRing();
            continue;
        }
        closePolygon();
        if (c == "110" && w.size() >= 2) {
            open = true;
            paved = pavedSurface(std::atoi(w[1].c_str()));
        } else if (c == "100" && w.size() >= 20 && pavedSurface(std::atoi(w[2].c_str()))) {
            Pavement::Strip s;
            pv.plane.at(std::atof(w[9].c_str()), std::atof(w[10].c_str()), &s.ax, &s.ay);
            pv.plane.at(std::atof(w[18].c_str()), std::atof(w[19].c_str()), &s.bx, &s.by);
            s.halfWidth = std::atof(w[1].c_str()) / 2.0;
            pv.runways.push_back(s);
        }
    }
    closePolygon();
    return pv;
}

// ---- What the sweep counts.

struct Counts {
    int airports = 0, departures = 0, arrivals = 0, stands = 0;
    int crossingWithout = 0;                // routes meeting a runway with no crossing of it there
    int departureRunwayCrossed = 0;         // departures crossing their own runway with no clearance
    int departureRunwayCrossedCleared = 0;  // ... crossing it with a cleared crossing
    int departureRunwayCrossedNearBar = 0;  // ... of those, with a holding point on the near side
    int endsAtOtherLine = 0;                // departures ending at another runway's hold line
    int meetingsRiding = 0;                 // routes meeting a runway again with no clearance of their own
    int standsWithoutLights = 0, offeredWithoutLights = 0;
    int hairpins = 0, hairpinsIntoStand = 0;
    int unpavedLegs = 0, unpavedUnavoidable = 0, unpavedStartLegs = 0, standsOffPavement = 0;
    int leadIns = 0;
    int startsBehind = 0;  // departures beginning behind the aircraft, beyond the lead-in's reach
    int startsBehindShortPush = 0;  // ... of those, beyond where the push-back stopped short of the network
    int exits = 0, exitsNeverVacated = 0;
    int exitsHeldOnRunway = 0;  // exits whose aircraft, holding just short of the last light, is on the runway
    int exitsUnpaved = 0;       // exits whose lights run more than 5 m over ground no pavement covers
    int holdBarsOnly = 0;       // painted networks of hold-short bars and line ends alone
    int atRunwayNoRoute = 0;    // departures asked for where the clearance lays no route
    int pushBacksHeld = 0;      // stands a push-back from would end off the pavement or on a runway
    int noArrivalRoute = 0;     // (runway end, stand) pairs some exit of that end finds no route to
    int offeredNoRoute = 0;     // (exit, stand) pairs ground offers from the exit that its route misses
    int noDepartureRoute = 0;   // departures away from the runway whose route has fewer than two points
    int unlitRoutes = 0;        // routes too short for a light, judged as none

    void add(const Counts& o) {
        airports += o.airports, departures += o.departures, arrivals += o.arrivals, stands += o.stands;
        crossingWithout += o.crossingWithout;
        departureRunwayCrossed += o.departureRunwayCrossed;
        departureRunwayCrossedCleared += o.departureRunwayCrossedCleared;
        departureRunwayCrossedNearBar += o.departureRunwayCrossedNearBar;
        endsAtOtherLine += o.endsAtOtherLine;
        meetingsRiding += o.meetingsRiding;
        standsWithoutLights += o.standsWithoutLights, offeredWithoutLights += o.offeredWithoutLights;
        hairpins += o.hairpins, hairpinsIntoStand += o.hairpinsIntoStand;
        unpavedLegs += o.unpavedLegs, unpavedUnavoidable += o.unpavedUnavoidable;
        unpavedStartLegs += o.unpavedStartLegs, standsOffPavement += o.standsOffPavement;
        leadIns += o.leadIns, startsBehind += o.startsBehind, startsBehindShortPush += o.startsBehindShortPush;
        exits += o.exits, exitsNeverVacated += o.exitsNeverVacated, exitsHeldOnRunway += o.exitsHeldOnRunway;
        exitsUnpaved += o.exitsUnpaved;
        holdBarsOnly += o.holdBarsOnly;
        atRunwayNoRoute += o.atRunwayNoRoute;
        pushBacksHeld += o.pushBacksHeld, noArrivalRoute += o.noArrivalRoute, offeredNoRoute += o.offeredNoRoute;
        noDepartureRoute += o.noDepartureRoute, unlitRoutes += o.unlitRoutes;
    }
};

// Prints the first few cases of each kind at each airport, and counts them all by kind
// and airport for the summary.
struct Cases {
    std::string airport;
    std::map<std::string, std::map<std::string, int>> counted;  // kind -> airport -> cases
    void say(const std::string& kind, const std::string& text) {
        // SWEEP_ALL prints every case.
        if (++counted[kind][airport] <= 3 || std::getenv("SWEEP_ALL") != nullptr)
            std::printf("  %-22s %s\n", kind.c_str(), text.c_str());
    }
    void summary() const {
        for (const auto& [kind, airports] : counted) {
            int all = 0;
            std::string list;
            for (const auto& [apt, n] : airports) {
                all += n;
                list += " " + apt + ":" + std::to_string(n);
            }
            std::printf("%-22s %5d:%s\n", kind.c_str(), all, list.c_str());
        }
    }
};

struct Runway {
    int a, b;  // the two ends in the model
    double length;
    float width;
};

std::vector<Runway> runwaysOf(const Parser& m) {
    std::vector<Runway> out;
    for (std::size_t i = 0; i + 1 < m.runways.size(); i += 2) {
        const auto& a = m.runways[i];
        const auto& b = m.runways[i + 1];
        out.push_back({static_cast<int>(i), static_cast<int>(i + 1), metres(a.lat, a.lon, b.lat, b.lon), a.width});
    }
    return out;
}

// Along and cross (right positive) in metres of a point from runway end e.
void frame(const Parser::runway& e, double lat, double lon, double* along, double* cross) {
    const double n = (lat - e.lat) * kM, ea = (lon - e.lon) * kM * std::cos(e.lat * kPi / 180.0);
    const double h = e.heading * kPi / 180.0;
    *along = n * std::cos(h) + ea * std::sin(h);
    *cross = ea * std::cos(h) - n * std::sin(h);
}

// Whether a point lies nearer the centre line of another runway than that of the runway whose
// first end is `own`: a hold line of that other runway.
bool nearerAnotherRunway(const Parser& m, std::size_t own, double lat, double lon) {
    const auto& e = m.runways;
    const auto metresFrom = [&](std::size_t i) {
        float fraction = 0.0f;
        return VK::TaxiPath::detail::PointToSegmentMeters(e[i].lat, e[i].lon, e[i + 1].lat, e[i + 1].lon, lat, lon,
                                                          &fraction);
    };
    const float ownM = metresFrom(own);
    for (std::size_t i = 0; i + 1 < e.size(); i += 2)
        if (i != own && metresFrom(i) < ownM) return true;
    return false;
}

// Whether a departure route ends at a painted hold-short bar (within 10 m of one) nearer another
// runway's centre line than that of the departure runway (first end `own`): with the nearest
// such runway's name and the distances from both centre lines.
bool endsAtOtherLine(const Parser& m, std::size_t own, const pilot& f, std::string* other, double* otherM,
                     double* ownM) {
    if (f.taxiPoints.empty()) return false;
    const auto& last = f.taxiPoints.back();
    bool atBar = false;
    for (const Parser::holdShortPoint& b : m.holdShortPoints)
        if (metres(last.lat, last.lon, b.lat, b.lon) <= 10.0) atBar = true;
    if (!atBar) return false;
    const auto& e = m.runways;
    const auto metresFrom = [&](std::size_t i) {
        float fraction = 0.0f;
        return static_cast<double>(VK::TaxiPath::detail::PointToSegmentMeters(
            e[i].lat, e[i].lon, e[i + 1].lat, e[i + 1].lon, last.lat, last.lon, &fraction));
    };
    *ownM = metresFrom(own);
    bool nearer = false;
    for (std::size_t i = 0; i + 1 < e.size(); i += 2) {
        const double d = metresFrom(i);
        if (i == own || !(d < *ownM) || (nearer && !(d < *otherM))) continue;
        nearer = true;
        *otherM = d;
        *other = e[i].name;
    }
    return nearer;
}

// The path a pilot drives: the aircraft, then the route's points.
std::vector<pilot::linePoint> driven(const pilot& f) {
    std::vector<pilot::linePoint> out;
    pilot::linePoint start;
    start.index = -1;
    start.name = "AIRCRAFT";
    start.lat = f.lat;
    start.lon = f.lon;
    out.push_back(start);
    for (const auto& p : f.taxiPoints)
        if (metres(out.back().lat, out.back().lon, p.lat, p.lon) > 0.01) out.push_back(p);
    return out;
}

bool added(const pilot::linePoint& p) { return p.index < 0 || p.name == "HOLD_SHORT" || p.name == "AIRCRAFT"; }

bool sameRunway(const std::string& a, const char* b) {
    return a == b || a == VK::TaxiPath::detail::ReciprocalRunwayDesignator(b);
}

// Every meeting of the driven path with a runway that the crossings do not hold; the
// departure runway (when given) is the route's own entry and not counted here.
int meetingsWithout(const Parser& m, const pilot& f, const std::vector<pilot::linePoint>& path,
                    const char* departureRunway, std::string* what) {
    int missing = 0;
    for (const Runway& r : runwaysOf(m)) {
        const auto& e = m.runways[r.a];
        if (r.length < 1.0) continue;
        const double half = std::max(5.0, r.width / 2.0);
        const bool own = departureRunway != nullptr &&
                         (sameRunway(e.name, departureRunway) || sameRunway(m.runways[r.b].name, departureRunway));
        for (std::size_t i = 1; i < path.size(); ++i) {
            double a0, c0, a1, c1;
            frame(e, path[i - 1].lat, path[i - 1].lon, &a0, &c0);
            frame(e, path[i].lat, path[i].lon, &a1, &c1);
            // Where the leg meets the centre line, or enters the strip from outside it.
            double t = -1.0;
            if (c0 * c1 < 0.0)
                t = c0 / (c0 - c1);
            else if (std::fabs(c0) > half && std::fabs(c1) <= half)
                t = 1.0;
            if (t < 0.0) continue;
            const double along = a0 + t * (a1 - a0);
            if (along < 0.0 || along > r.length) continue;
            const double lat = path[i - 1].lat + t * (path[i].lat - path[i - 1].lat);
            const double lon = path[i - 1].lon + t * (path[i].lon - path[i - 1].lon);
            // The departure's own runway is judged by ownRunwayCrossings.
            if (own) continue;
            // Held by a crossing of this runway met here, or met where the route came onto the
            // runway it has stayed on since (a back-taxi along it to another exit).
            std::size_t from = i - 1;
            const auto onStrip = [&](const pilot::linePoint& p) {
                double a, c;
                frame(e, p.lat, p.lon, &a, &c);
                return std::fabs(c) <= std::max(half, 0.014 * 1852.0) + 5.0;
            };
            while (from >= 1 && onStrip(path[from])) --from;
            bool held = false;
            for (const auto& c : f.runwayCrossings) {
                if (!sameRunway(c.name, e.name) && !sameRunway(c.name, m.runways[r.b].name)) continue;
                if (metres(c.isectLat, c.isectLon, lat, lon) < 185.0) held = true;
                for (std::size_t k = from; k < i && !held; ++k)
                    if (metres(c.isectLat, c.isectLon, path[k].lat, path[k].lon) < 185.0) held = true;
            }
            if (!held) {
                ++missing;
                char text[160];
                std::snprintf(text, sizeof text, "runway %s/%s at route point %zu (%.6f %.6f)", e.name,
                              m.runways[r.b].name, i, lat, lon);
                if (what->empty()) *what = text;
            }
        }
    }
    return missing;
}

// The departure's crossings of its own runway: the driven path passes from one side of the
// runway's paved strip to the other between its ends. A route may enter the runway and run
// along it (a back-track, a turn pad) and end on it or beside its end; its points on the
// strip, a node of the runway a metre over the centre line among them, side with neither.
// Each crossing is held when the route's crossings hold one of this runway there that ground
// clears (an entry onto it away from its threshold is cleared as a crossing, "report ready
// at the holding point"); withClearance counts those, and the rest are returned (an active
// runway crossed with no clearance), the first described in what. farSide is set when the
// route ends beside the runway on the other side from where it began.
int ownRunwayCrossings(const Parser& m, pilot* f, const std::vector<pilot::linePoint>& path,
                       const char* departureRunway, int* withClearance, bool* farSide, std::string* what) {
    *withClearance = 0;
    *farSide = false;
    for (const Runway& r : runwaysOf(m)) {
        const auto& e = m.runways[r.a];
        if (r.length < 1.0 ||
            !(sameRunway(e.name, departureRunway) || sameRunway(m.runways[r.b].name, departureRunway)))
            continue;
        const double half = std::max(5.0, r.width / 2.0);
        int missing = 0;
        int sideFrom = -1;  // the last point off the strip
        double startSide = 0.0;
        for (std::size_t i = 0; i < path.size(); ++i) {
            double a, c;
            frame(e, path[i].lat, path[i].lon, &a, &c);
            if (std::fabs(c) <= half) continue;
            if (startSide == 0.0) startSide = c;
            if (sideFrom >= 0) {
                double a0, c0;
                frame(e, path[sideFrom].lat, path[sideFrom].lon, &a0, &c0);
                if (c0 * c < 0.0) {
                    // Where the stretch sideFrom..i meets the centre line.
                    for (std::size_t k = static_cast<std::size_t>(sideFrom) + 1; k <= i; ++k) {
                        double ap, cp, aq, cq;
                        frame(e, path[k - 1].lat, path[k - 1].lon, &ap, &cp);
                        frame(e, path[k].lat, path[k].lon, &aq, &cq);
                        if (cp * c0 > 0.0 && cq * c0 > 0.0) continue;
                        const double t = cp == cq ? 0.0 : std::clamp(cp / (cp - cq), 0.0, 1.0);
                        const double along = ap + t * (aq - ap);
                        if (along < 0.0 || along > r.length) break;
                        const double lat = path[k - 1].lat + t * (path[k].lat - path[k - 1].lat);
                        const double lon = path[k - 1].lon + t * (path[k].lon - path[k - 1].lon);
                        // Held by a cleared crossing of the runway met here, or where the route
                        // came onto the strip it has stayed on since (a back-track to a turn pad).
                        bool cleared = false;
                        for (const auto& x : f->runwayCrossings) {
                            if (!(sameRunway(x.name, e.name) || sameRunway(x.name, m.runways[r.b].name)) ||
                                !(!x.isTakeoffRunwayEntry || TaxiPathfinding_TakeoffRunwayEntryNeedsClearance(f, x)))
                                continue;
                            if (metres(x.isectLat, x.isectLon, lat, lon) < 185.0) cleared = true;
                            for (std::size_t j = static_cast<std::size_t>(sideFrom); j <= i && !cleared; ++j)
                                if (metres(x.isectLat, x.isectLon, path[j].lat, path[j].lon) < 185.0) cleared = true;
                        }
                        if (cleared) {
                            ++*withClearance;
                        } else {
                            ++missing;
                            char text[160];
                            std::snprintf(text, sizeof text, "crosses it %.0f m along at route point %zu, no clearance",
                                          along, k);
                            if (what->empty()) *what = text;
                        }
                        break;
                    }
                }
            }
            sideFrom = static_cast<int>(i);
        }
        double a, c;
        frame(e, path.back().lat, path.back().lon, &a, &c);
        *farSide = std::fabs(c) > half && c * startSide < 0.0;
        return missing;
    }
    return 0;
}

// A route that meets a runway, leaves it and meets it again needs a clearance of its own for
// the later meeting, as the plugin hands them out: the route's crossings (classified as
// ground classifies them, the departure runway's take-off entries among them) are cleared one
// at a time, in route order, and the next becomes current only once the one before has
// ended. A later meeting rides on an earlier clearance where
//   - none of the route's crossings of that runway is its own (each crossing belongs to the
//     meeting it lies nearest, within 185 m), or
//   - the earlier meeting's crossing has not ended when the route comes back: a take-off
//     entry reported ready ends only at its ready point (the departure threshold within the
//     ready radius, on the earlier meeting), an entry at the threshold is the take-off
//     itself, and a plain crossing ends when the aircraft is far enough off the runway to be
//     called clear of it (0.018 nm from the centre line back on its own side, 0.02 nm on the
//     far side), somewhere between the two meetings.
// The departure runway's last meeting is the line-up, taken on the take-off clearance: it
// needs no crossing of its own, only the earlier meeting's clearance ended (a loop beside the
// threshold after a ready report there, or after the entry at the threshold, is no fault).
// A meeting is where the driven path crosses the runway's centre line or comes onto its band
// (0.014 nm each side, or the runway's half width where narrower), between its ends; the route
// has left the runway at a point off the band. Returns the meetings riding on an earlier
// clearance, the first described in what.
int meetingsRiding(const Parser& m, pilot* f, const std::vector<pilot::linePoint>& path, std::string* what) {
    int riding = 0;
    const double readyM = (holdingPointRadius > 0.0f ? holdingPointRadius : 0.1) * 1852.0;
    for (const Runway& r : runwaysOf(m)) {
        const auto& e = m.runways[r.a];
        if (r.length < 1.0) continue;
        const double band = std::min(0.014 * 1852.0, std::max(5.0, r.width / 2.0));
        struct Meeting {
            std::size_t first, last;  // the path points on and just past it: first-1 .. last
            double lat, lon;
        };
        std::vector<Meeting> meetings;
        bool on = false;
        for (std::size_t i = 1; i < path.size(); ++i) {
            double a0, c0, a1, c1;
            frame(e, path[i - 1].lat, path[i - 1].lon, &a0, &c0);
            frame(e, path[i].lat, path[i].lon, &a1, &c1);
            if (!on) {
                double t = -1.0;
                if (c0 * c1 < 0.0)
                    t = c0 / (c0 - c1);
                else if (std::fabs(c0) > band && std::fabs(c1) <= band)
                    t = 1.0;
                else if (i == 1 && std::fabs(c0) <= band)
                    t = 0.0;  // the aircraft starts on it
                if (t >= 0.0) {
                    const double along = a0 + t * (a1 - a0);
                    if (along >= 0.0 && along <= r.length) {
                        on = true;
                        meetings.push_back({i, i, path[i - 1].lat + t * (path[i].lat - path[i - 1].lat),
                                            path[i - 1].lon + t * (path[i].lon - path[i - 1].lon)});
                    }
                }
            }
            if (on && std::fabs(c1) > band) {
                on = false;
                meetings.back().last = i;
            }
            if (on) meetings.back().last = i;
        }
        if (meetings.size() < 2) continue;
        // Each crossing of this runway belongs to the meeting it lies nearest.
        std::vector<std::vector<const pilot::runwayCrossing*>> own(meetings.size());
        for (const auto& x : f->runwayCrossings) {
            if (!sameRunway(x.name, e.name) && !sameRunway(x.name, m.runways[r.b].name)) continue;
            std::size_t best = meetings.size();
            double bestM = 185.0;
            for (std::size_t v = 0; v < meetings.size(); ++v) {
                double d = metres(x.isectLat, x.isectLon, meetings[v].lat, meetings[v].lon);
                for (std::size_t k = meetings[v].first - 1; k <= meetings[v].last; ++k)
                    d = std::min(d, metres(x.isectLat, x.isectLon, path[k].lat, path[k].lon));
                if (d < bestM) best = v, bestM = d;
            }
            if (best < meetings.size()) own[best].push_back(&x);
        }
        // The last meeting of the departure runway is the line-up, on the take-off clearance.
        const bool departureRunway =
            f->departureRunway[0] != '\0' &&
            (sameRunway(e.name, f->departureRunway) || sameRunway(m.runways[r.b].name, f->departureRunway));
        for (std::size_t v = 1; v < meetings.size(); ++v) {
            const Meeting& before = meetings[v - 1];
            const Meeting& now = meetings[v];
            const bool lineUp = departureRunway && v + 1 == meetings.size();
            const char* why = nullptr;
            if (own[v].empty() && !lineUp) why = "no crossing of its own";
            // How far off the runway the route gets between the two meetings, on the side it
            // met it from and on the other.
            double fromSide, along;
            frame(e, path[before.first - 1].lat, path[before.first - 1].lon, &along, &fromSide);
            double ownSideM = 0.0, farSideM = 0.0;
            for (std::size_t k = before.last; k < now.first; ++k) {
                double a, c;
                frame(e, path[k].lat, path[k].lon, &a, &c);
                if (c * fromSide > 0.0)
                    ownSideM = std::max(ownSideM, std::fabs(c));
                else
                    farSideM = std::max(farSideM, std::fabs(c));
            }
            // Has the earlier meeting's clearance ended?
            for (const pilot::runwayCrossing* x : own[v - 1]) {
                if (why != nullptr) break;
                if (!x->isTakeoffRunwayEntry) {
                    if (ownSideM <= 0.018 * 1852.0 && farSideM <= 0.02 * 1852.0)
                        why = "before the earlier crossing is clear of the runway";
                } else if (TaxiPathfinding_ClassifyTakeoffRunwayEntry(f, *x) != 1) {
                    if (!lineUp) why = "after the entry at the threshold";
                } else {
                    // Its ready point anywhere along the earlier meeting, from the point before it on.
                    bool ready = false;
                    for (std::size_t k = before.first; k <= before.last && !ready; ++k) {
                        const auto& p = path[k - 1];
                        const auto& q = path[k];
                        const int steps = std::max(1, static_cast<int>(metres(p.lat, p.lon, q.lat, q.lon) / 5.0));
                        for (int s = 0; s <= steps && !ready; ++s) {
                            const double t = static_cast<double>(s) / steps;
                            ready = metres(p.lat + t * (q.lat - p.lat), p.lon + t * (q.lon - p.lon),
                                           f->RunwayDeparture.lat, f->RunwayDeparture.lon) <= readyM;
                        }
                    }
                    if (!ready) why = "after a take-off entry short of its ready point";
                }
            }
            if (why == nullptr) continue;
            ++riding;
            char text[224];
            std::snprintf(text, sizeof text, "runway %s/%s met again at route point %zu (%.6f %.6f), %s", e.name,
                          m.runways[r.b].name, now.first, now.lat, now.lon, why);
            if (what->empty()) *what = text;
        }
    }
    return riding;
}

// Why a route turns back at path point k, from the network the route builder searched
// (each node's neighbours, edges taken both ways):
//   join       the first turn, from where the aircraft stands onto the route;
//   added      at a point the route adds (the hold-short point, the way into the stand);
//   dead-end   into a node with no other neighbour and back out (a stub, a runway end
//              with no turn pad);
//   back       back over the leg it came by at a node with other ways on;
//   sharp      from one line onto another that meets it at a sharp angle.
const char* hairpinCause(const std::vector<std::vector<int>>& both, const std::vector<pilot::linePoint>& path,
                         std::size_t k) {
    const auto& a = path[k - 1];
    const auto& b = path[k];
    const auto& c = path[k + 1];
    if (k == 1) return "join";
    if (added(b) || b.index >= static_cast<int>(both.size())) return "added";
    const bool sameWay = (a.index == c.index && !added(a)) || metres(a.lat, a.lon, c.lat, c.lon) < 2.0;
    if (!sameWay) return "sharp";
    return both[static_cast<std::size_t>(b.index)].size() <= 1 ? "dead-end" : "back";
}

// Turns back of more than 120 degrees with both legs longer than 2 m; into counts those at
// the route's added points into the stand; cause is that of the first.
int hairpinsOf(const std::vector<std::vector<int>>& both, const std::vector<pilot::linePoint>& path, int* intoStand,
               std::string* what, std::string* cause) {
    int n = 0;
    for (std::size_t k = 1; k + 1 < path.size(); ++k) {
        const auto& a = path[k - 1];
        const auto& b = path[k];
        const auto& c = path[k + 1];
        if (metres(a.lat, a.lon, b.lat, b.lon) <= 2.0 || metres(b.lat, b.lon, c.lat, c.lon) <= 2.0) continue;
        const double turn = turnDeg(bearing(a.lat, a.lon, b.lat, b.lon), bearing(b.lat, b.lon, c.lat, c.lon));
        if (turn <= 120.0) continue;
        ++n;
        if (k + 3 >= path.size()) ++*intoStand;
        char text[192];
        std::snprintf(text, sizeof text, "%.0f deg at point %zu of %zu (%s, node %d, from %d, on to %d %.0f m from it)",
                      turn, k, path.size(), b.name.c_str(), b.index, a.index, c.index,
                      metres(a.lat, a.lon, c.lat, c.lon));
        if (what->empty()) {
            *what = text;
            *cause = hairpinCause(both, path, k);
        }
    }
    return n;
}

// Legs with an added end (the stand leg, the join, the hold-short point) that run more than
// 5 m off the pavement, away from a stand that stands off it itself.
// The longest run (metres) of a straight leg over ground no pavement covers, the 5 m round
// the stand (or the aircraft's start) left out.
double unpavedRunM(const Pavement& pv, double aLat, double aLon, double bLat, double bLon, double standLat,
                   double standLon) {
    const double len = metres(aLat, aLon, bLat, bLon);
    const int steps = std::max(1, static_cast<int>(len / 1.0));
    double run = 0.0, worst = 0.0;
    for (int s = 0; s <= steps; ++s) {
        const double t = static_cast<double>(s) / steps;
        const double lat = aLat + t * (bLat - aLat), lon = aLon + t * (bLon - aLon);
        const bool nearStand = metres(lat, lon, standLat, standLon) < 5.0;
        if (!nearStand && !pv.paved(lat, lon)) {
            run += len / steps;
            worst = std::max(worst, run);
        } else {
            run = 0.0;
        }
    }
    return worst;
}

// Legs with an added end that run more than 5 m off the pavement: those into the stand (from
// the route's last taxi node on) with intoStand, else the others (from where the aircraft
// starts onto the network, the hold-short point).
int unpavedOf(const Pavement& pv, const std::vector<pilot::linePoint>& path, double standLat, double standLon,
              bool intoStand, std::string* what) {
    if (!pv.any()) return 0;
    std::size_t lastNode = 0;
    for (std::size_t k = 0; k < path.size(); ++k)
        if (!added(path[k])) lastNode = k;
    int n = 0;
    for (std::size_t k = 1; k < path.size(); ++k) {
        const auto& a = path[k - 1];
        const auto& b = path[k];
        if (!added(a) && !added(b)) continue;
        if ((k > lastNode) != intoStand) continue;
        const double worst = unpavedRunM(pv, a.lat, a.lon, b.lat, b.lon, standLat, standLon);
        if (worst > 5.0) {
            ++n;
            char text[160];
            std::snprintf(text, sizeof text, "%.0f m off the pavement on leg %zu (%s -> %s)", worst, k,
                          a.name.c_str(), b.name.c_str());
            if (what->empty()) *what = text;
        }
    }
    return n;
}

// Whether some connected taxi node within 130 m of where the aircraft stands has a straight
// leg from it that keeps to the pavement (the unpaved start leg could have been paved).
bool pavedWayOnto(const Pavement& pv, const Parser& m, const std::vector<std::vector<int>>& both, double lat,
                  double lon) {
    for (std::size_t i = 0; i < m.puntiTaxi.size() && i < both.size(); ++i) {
        const auto& node = m.puntiTaxi[i];
        if (node.isRunway || both[i].empty() || metres(node.lat, node.lon, lat, lon) > 130.0) continue;
        if (unpavedRunM(pv, lat, lon, node.lat, node.lon, lat, lon) <= 5.0) return true;
    }
    return false;
}

// The magnetic variation the aircraft flies with (SWEEP_VARIATION=degrees), and the magnetic
// heading the flight object keeps with it: magnetic = true + variation (TrueHeadingOf goes back).
float sweepVariation() {
    const char* text = std::getenv("SWEEP_VARIATION");
    return text != nullptr ? static_cast<float>(std::atof(text)) : 0.0f;
}

float magneticOf(const pilot& f, double trueHeading) {
    return static_cast<float>(std::fmod(trueHeading + f.magneticVariation + 720.0, 360.0));
}

// SWEEP_DUMP=TEXT prints the whole route of every case whose description holds TEXT.
void dump(const std::string& where, const pilot& f) {
    const char* want = std::getenv("SWEEP_DUMP");
    if (want == nullptr || where.find(want) == std::string::npos) return;
    std::printf("    route %s: %zu points, %zu crossings\n", where.c_str(), f.taxiPoints.size(),
                f.runwayCrossings.size());
    std::printf("      aircraft %.7f %.7f hdg %.0f true\n", f.lat, f.lon, TrueHeadingOf(&f));
    for (const auto& p : f.taxiPoints)
        std::printf("      %5d %-12s %.7f %.7f\n", p.index, p.name.c_str(), p.lat, p.lon);
    for (const auto& c : f.runwayCrossings) {
        std::printf("      crossing %s at %d (%.7f %.7f) takeoff=%d held at %.7f %.7f", c.name.c_str(), c.routeIndex,
                    c.isectLat, c.isectLon, c.isTakeoffRunwayEntry ? 1 : 0, c.holdShortLat, c.holdShortLon);
        if (c.guideIndex >= 0 && c.guideIndex < static_cast<int>(taxiGuide.size()))
            std::printf(", stop at guide point %d of %zu (%.7f %.7f)\n", c.guideIndex, taxiGuide.size(),
                        taxiGuide[static_cast<std::size_t>(c.guideIndex)].lat,
                        taxiGuide[static_cast<std::size_t>(c.guideIndex)].lon);
        else
            std::printf(", no stop on the guide\n");
    }
}

// Where a departure from stand s asks for taxi: pushed back metres straight behind the
// stand's heading; at the stand itself where it has no real heading or stands on a runway,
// and where the push-back would end off the scenery's pavement or on a runway (held says
// which). Moves f (the departure airport set) about to ask where it is on a runway.
struct PushBack {
    double lat, lon;
    const char* held = nullptr;
};

PushBack pushBackFrom(const Pavement& pv, pilot* f, const Parser::parking& s, double metresBack) {
    PushBack out{s.lat, s.lon};
    if (!ArrivalStandHeadingIsReal(s.heading) || metresBack <= 0.0) return out;
    const double lat = s.lat - metresBack * std::cos(s.heading * kPi / 180.0) / kM;
    const double lon = s.lon - metresBack * std::sin(s.heading * kPi / 180.0) / (kM * std::cos(s.lat * kPi / 180.0));
    const auto onRunway = [f](double atLat, double atLon) {
        f->lat = atLat;
        f->lon = atLon;
        return DetectAircraftOnRunway(f).found;
    };
    // A stand on a runway (a glider's launch point) is at its runway already.
    if (onRunway(s.lat, s.lon)) return out;
    if (onRunway(lat, lon))
        out.held = "a push-back would end on a runway";
    else if (pv.any() && !pv.paved(lat, lon))
        out.held = "a push-back would end off the pavement";
    else
        out.lat = lat, out.lon = lon;
    return out;
}

// A route of two points or more whose guide is too short to draw a light on (the lights
// need three guide points): the pilot is shown nothing to follow, and it is judged as no
// route.
bool unlit(const pilot& f) { return f.taxiPoints.size() >= 2 && taxiGuide.size() < 3; }

std::string unlitText(const pilot& f) {
    double length = 0.0;
    for (std::size_t k = 1; k < f.taxiPoints.size(); ++k)
        length += metres(f.taxiPoints[k - 1].lat, f.taxiPoints[k - 1].lon, f.taxiPoints[k].lat, f.taxiPoints[k].lon);
    char text[96];
    std::snprintf(text, sizeof text, "a route of %zu points %.1f m long, ending %.0f m from the aircraft",
                  f.taxiPoints.size(), length, metres(f.lat, f.lon, f.taxiPoints.back().lat, f.taxiPoints.back().lon));
    return text;
}

void resetRoute(pilot* f) {
    f->taxiPoints.clear();
    f->runwayCrossings.clear();
    f->currentCrossingIndex = -1;
    taxiGuide.clear();
}

// painted sweeps the airport only where its network is built from the painted lines and it
// has a stand.
void sweepAirport(const realtaxi::Excerpt& cut, const realtaxi::Airport& apt, Counts* total, Cases* cases,
                  bool painted = false) {
    Parser model;
    if (model.readAptDat(apt.ident, cut.path, apt.offset, 0.0f) != 1 || model.puntiTaxi.empty()) return;
    if (painted && (!model.taxiEdges.empty() || model.parkings.empty())) return;
    ++total->airports;
    cases->airport = apt.ident;
    const auto rows = airportRows(cut.path, apt.offset);
    if (painted && paintedHoldBarsOnly(rows)) {
        ++total->holdBarsOnly;
        cases->say("hold-bars-only", apt.ident + ": " + std::to_string(model.puntiTaxi.size()) + " nodes");
    }
    const Pavement pv = readPavement(rows, model.puntiTaxi[0].lat, model.puntiTaxi[0].lon);
    std::unique_ptr<pilot> f(new pilot);
    f->magneticVariation = sweepVariation();
    std::snprintf(f->nomeVolo, sizeof f->nomeVolo, "SWEEP1");
    const std::string tag = apt.ident;
    total->stands += static_cast<int>(model.parkings.size());

    // The network's parts as the route builder's graph joins its nodes, the edges taken both
    // ways: a route ends in one part, and leaves the network only from a node of it.
    const VK::TaxiPath::detail::TaxiGraph graph = VK::TaxiPath::detail::BuildTaxiGraph(model, nullptr);
    std::vector<int> part(static_cast<std::size_t>(graph.nodeCount()), -1);
    std::vector<std::vector<int>> both(part.size());
    for (int i = 0; i < graph.nodeCount(); ++i)
        for (int e = graph.first[i]; e < graph.first[i + 1]; ++e) {
            both[i].push_back(graph.edges[e].to);
            both[graph.edges[e].to].push_back(i);
        }
    for (auto& list : both) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    {
        for (int seed = 0, parts = 0; seed < graph.nodeCount(); ++seed) {
            if (part[seed] >= 0) continue;
            std::vector<int> open{seed};
            part[seed] = parts;
            while (!open.empty()) {
                const int u = open.back();
                open.pop_back();
                for (int v : both[u])
                    if (part[v] < 0) part[v] = parts, open.push_back(v);
            }
            ++parts;
        }
    }

    // Departures: every stand to every runway end, the aircraft pushed back 30 m (SWEEP_PUSHBACK=
    // metres sets another push-back).
    const char* pushBackText = std::getenv("SWEEP_PUSHBACK");
    const double pushBackM = pushBackText != nullptr ? std::atof(pushBackText) : 30.0;
    f->departureAirport = model;
    for (const Parser::parking& s : model.parkings) {
        const bool standPaved = !pv.any() || pv.paved(s.lat, s.lon);
        // Pushed straight back from the nose, as ground's push-back goes, only where that ends
        // on the pavement and on no runway (as the plugin tells an aircraft on a runway): from
        // a stand with its tail to the grass or a runway the pilot taxis out from the stand.
        const PushBack push = pushBackFrom(pv, f.get(), s, pushBackM);
        if (push.held != nullptr) {
            ++total->pushBacksHeld;
            cases->say("push-back-held", tag + " stand '" + s.name + "': " + push.held);
        }
        for (const Parser::runway& end : model.runways) {
            resetRoute(f.get());
            realtaxi::departOn(end, f.get());
            // Pushed back, nose still along the stand's heading, and asking for taxi from there
            // as the user does: the plugin never sets parteDaGate (only a restored flight
            // brings it back), so the route is searched from where the aircraft stands.
            f->lat = push.lat;
            f->lon = push.lon;
            f->heading = magneticOf(*f, s.heading);
            f->parteDaGate = 0;
            f->clearedToTakeOff = 0;
            f->HandoffTorreComunicato = false;
            const bool atRunway = DepartureTaxi_AlreadyAtRunway(f.get());
            TracciaTaxiPath(f.get());
            TracciaTaxiGuide(f.get());
            const std::string where = tag + " stand '" + s.name + "' to " + end.name;
            // What the pilot is shown: a route of one point is none (the plugin lays no lights
            // and no crossings for it), and one too short for a second light shows none; at
            // the runway the clearance lays no route anyway.
            if (f->taxiPoints.size() < 2) {
                if (atRunway) continue;
                ++total->noDepartureRoute;
                char text[96];
                if (f->taxiPoints.empty())
                    std::snprintf(text, sizeof text, ": no route");
                else
                    std::snprintf(text, sizeof text, ": a route of one point, %.0f m from the aircraft",
                                  metres(f->lat, f->lon, f->taxiPoints[0].lat, f->taxiPoints[0].lon));
                cases->say("no-departure-route", where + text);
                continue;
            }
            if (unlit(*f)) {
                if (atRunway) continue;
                ++total->unlitRoutes;
                cases->say("unlit-departure", where + ": " + unlitText(*f));
                dump(where, *f);
                continue;
            }
            DetectRunwayCrossings(f.get());
            ++total->departures;
            if (atRunway) {
                ++total->atRunwayNoRoute;
                cases->say("at-runway-no-route", where);
            }
            const auto path = driven(*f);
            dump(where, *f);
            {
                std::string other;
                double otherM = 0.0, ownM = 0.0;
                if (endsAtOtherLine(model, static_cast<std::size_t>(&end - model.runways.data()) & ~std::size_t{1}, *f,
                                    &other, &otherM, &ownM)) {
                    ++total->endsAtOtherLine;
                    char text[128];
                    std::snprintf(text, sizeof text,
                                  ": ends at a bar %.0f m from %s's centre line, %.0f m from its own", otherM,
                                  other.c_str(), ownM);
                    cases->say("ends-at-other-line", where + text);
                }
            }
            std::string what;
            if (meetingsWithout(model, *f, path, end.name, &what) > 0) {
                ++total->crossingWithout;
                cases->say("crossing-departure", where + ": " + what);
            }
            what.clear();
            if (meetingsRiding(model, f.get(), path, &what) > 0) {
                ++total->meetingsRiding;
                cases->say("riding-departure", where + ": " + what);
            }
            what.clear();
            int cleared = 0;
            bool farSide = false;
            if (ownRunwayCrossings(model, f.get(), path, end.name, &cleared, &farSide, &what) > 0) {
                ++total->departureRunwayCrossed;
                cases->say("own-runway-crossed", where + ": " + what);
            } else if (cleared > 0) {
                // Is there a holding point of the runway end on the side the aircraft starts from?
                bool nearBar = false;
                const Parser::runway& a =
                    model.runways[static_cast<std::size_t>(&end - model.runways.data()) & ~std::size_t{1}];
                double along0, cross0;
                frame(a, f->lat, f->lon, &along0, &cross0);
                const auto targets = DepartureTaxi_HoldShortCandidates(f.get());
                for (std::size_t k = 0; k + 1 < targets.size(); ++k) {
                    double along, cross;
                    frame(a, targets[k].lat, targets[k].lon, &along, &cross);
                    if (cross * cross0 > 0.0 && std::fabs(cross) > std::max(5.0, a.width / 2.0) &&
                        !nearerAnotherRunway(model, static_cast<std::size_t>(&a - model.runways.data()), targets[k].lat,
                                             targets[k].lon))
                        nearBar = true;
                }
                ++total->departureRunwayCrossedCleared;
                if (nearBar) ++total->departureRunwayCrossedNearBar;
                cases->say(!farSide  ? "own-runway-cleared"
                           : nearBar ? "own-runway-far-near-bar"
                                     : "own-runway-far-side",
                           where);
            }
            what.clear();
            int into = 0;
            std::string cause;
            if (hairpinsOf(both, path, &into, &what, &cause) > 0) {
                ++total->hairpins;
                cases->say("hairpin-departure", where + ": " + what + " " + cause);
            }
            what.clear();
            if (standPaved && (!pv.any() || pv.paved(f->lat, f->lon)) &&
                unpavedOf(pv, path, f->lat, f->lon, false, &what) > 0) {
                ++total->unpavedStartLegs;
                cases->say("unpaved-start-departure",
                           where + ": " + what +
                               (pavedWayOnto(pv, model, both, f->lat, f->lon) ? "" : " (no paved leg onto the network)"));
            }
            // Where the lights begin: the guide point nearest the aircraft up to the first bar,
            // and whether the lead-in from the nose onto it is out at the start of the guidance
            // (TaxiArrows_ConnectorOut). A row that begins more than 40 m away, 30 degrees or
            // more off the nose, with no lead-in, is one the pilot does not see.
            const int n = static_cast<int>(taxiGuide.size());
            const int bar = f->runwayCrossings.empty() ? -1 : f->runwayCrossings.front().guideIndex;
            const int limit = bar > 0 && bar < n ? bar : n - 1;
            int near = 0;
            for (int k = 1; k <= limit; ++k)
                if (metres(f->lat, f->lon, taxiGuide[k].lat, taxiGuide[k].lon) <
                    metres(f->lat, f->lon, taxiGuide[near].lat, taxiGuide[near].lon))
                    near = k;
            const double gap = metres(f->lat, f->lon, taxiGuide[near].lat, taxiGuide[near].lon);
            const double off =
                turnDeg(bearing(f->lat, f->lon, taxiGuide[near].lat, taxiGuide[near].lon), TrueHeadingOf(f.get()));
            const bool leadIn = !TaxiArrows_ConnectorOut(off, gap, n - near, false);
            if (!leadIn && gap > 40.0 && off >= 30.0) {
                ++total->leadIns;
                char text[96];
                std::snprintf(text, sizeof text, ": row begins %.0f m away, %.0f deg off the nose, no lead-in", gap,
                              off);
                cases->say("lead-in", where + text);
            }
            // A route that begins behind the aircraft, some way off: the lead-in from the nose
            // folds back past the aircraft to reach it. Where the push-back stopped short of the
            // network (the route's first point lies more than kShortPushM farther back along the
            // stand's axis than the aircraft) and the route leads on from that point without
            // turning back towards the aircraft, a push-back carried on to it and turned along
            // the route, as a push-back leaves an aircraft on its taxiway, ends facing the way
            // the route leaves: counted apart (startsBehindShortPush), not as one the pilot meets.
            const auto& start = f->taxiPoints.front();
            const double behindGap = metres(f->lat, f->lon, start.lat, start.lon);
            const double behindOff = turnDeg(bearing(f->lat, f->lon, start.lat, start.lon), TrueHeadingOf(f.get()));
            if (behindGap > 20.0 && behindOff > 120.0) {
                const bool pushed = push.lat != s.lat || push.lon != s.lon;
                const double standGap = metres(s.lat, s.lon, start.lat, start.lon);
                const double back =
                    standGap *
                    std::cos((bearing(s.lat, s.lon, start.lat, start.lon) - s.heading - 180.0) * kPi / 180.0);
                std::size_t next = 1;
                while (next + 1 < f->taxiPoints.size() &&
                       metres(start.lat, start.lon, f->taxiPoints[next].lat, f->taxiPoints[next].lon) <= 2.0)
                    ++next;
                const auto& on = f->taxiPoints[next];
                const double turnBack = turnDeg(bearing(f->lat, f->lon, start.lat, start.lon),
                                                bearing(start.lat, start.lon, on.lat, on.lon));
                char text[128];
                if (pushed && back > pushBackM + kShortPushM && turnBack <= 120.0) {
                    ++total->startsBehindShortPush;
                    std::snprintf(text, sizeof text, ": route begins %.0f m farther back than the push-back ended",
                                  back - pushBackM);
                    cases->say("start-behind-short-push", where + text);
                } else {
                    ++total->startsBehind;
                    std::snprintf(text, sizeof text, ": route begins %.0f m away, %.0f deg off the nose%s", behindGap,
                                  behindOff, pushed ? "" : " (from the stand)");
                    cases->say("start-behind", where + text);
                }
            }
        }
    }

    // Runway exits: where the runway-exit route takes an aircraft rolling out on each end,
    // from 150 m along every 150 m, each exit once.
    struct Exit {
        int end;
        double lat, lon;
        float heading;
        bool vacated;
    };
    std::vector<Exit> exits;
    f->departureAirport = Parser();
    f->arrivalAirport = model;
    for (int e = 0; e < static_cast<int>(model.runways.size()); ++e) {
        const Parser::runway& end = model.runways[e];
        const Parser::runway& other = model.runways[e ^ 1];
        const double length = metres(end.lat, end.lon, other.lat, other.lon);
        for (double along = 150.0; along < length - 60.0; along += 150.0) {
            resetRoute(f.get());
            double lat, lon;
            realtaxi::onCentreLine(end, along, &lat, &lon);
            f->lat = lat;
            f->lon = lon;
            f->heading = magneticOf(*f, end.heading);
            CopyText(f->RunwayArrival.name, end.name);
            f->RunwayArrival.lat = end.lat;
            f->RunwayArrival.lon = end.lon;
            f->RunwayArrival.heading = end.heading;
            if (!TracciaTaxiPathToRunwayExit(f.get()) || f->taxiPoints.size() < 2) continue;
            dump(tag + " runway " + end.name + " exit route from " + std::to_string(static_cast<int>(along)) + " m",
                 *f);
            const auto& pts = f->taxiPoints;
            const auto& last = pts.back();
            const auto& before = pts[pts.size() - 2];
            bool seen = false;
            for (const Exit& x : exits)
                if (x.end == e && metres(x.lat, x.lon, last.lat, last.lon) < 20.0) seen = true;
            if (seen) continue;
            // Would a light aircraft that stops beside the runway, at the exit or at a taxi node
            // off the runway within 200 m of where the exit leaves the network's runway side,
            // be called off the runway anywhere?
            std::vector<std::pair<double, double>> stops;
            for (const auto& p : pts) stops.emplace_back(p.lat, p.lon);
            double exitAlong, exitCross;
            frame(end, last.lat, last.lon, &exitAlong, &exitCross);
            for (const auto& node : model.puntiTaxi) {
                if (node.isRunway || (node.neighbours.empty() && node.incoming.empty())) continue;
                double along, cross;
                frame(end, node.lat, node.lon, &along, &cross);
                if (cross * exitCross > 0.0 && metres(node.lat, node.lon, last.lat, last.lon) <= 200.0)
                    stops.emplace_back(node.lat, node.lon);
            }
            bool vacated = false;
            for (const auto& [stopLat, stopLon] : stops) {
                std::unique_ptr<pilot> w(new pilot);
                w->arrivalAirport = model;
                w->RunwayArrival = f->RunwayArrival;
                w->aircraftMassKg = 1100.0f;  // a light aircraft
                w->clearedToLand = 1;
                w->onGround = 1;
                w->landedNotified = true;
                w->actualLandingRunwayDetected = true;
                w->towerVacateMessageSent = true;
                w->lat = stopLat;
                w->lon = stopLon;
                LandingRunway_Watch(w.get());
                if (w->targetRunwayVacated == 1) {
                    vacated = true;
                    break;
                }
            }
            // Would the sweep's aircraft, holding where AutoFly stops at the end of the lights
            // (6 m short of the last point, along the route) or at the last point itself, be
            // called off the runway?
            std::vector<std::pair<double, double>> held{{last.lat, last.lon}};
            double back = 6.0;
            for (std::size_t i = pts.size() - 1; i > 0; --i) {
                const double leg = metres(pts[i - 1].lat, pts[i - 1].lon, pts[i].lat, pts[i].lon);
                if (leg >= back || i == 1) {
                    const double t = leg > 0.0 ? std::min(1.0, back / leg) : 0.0;
                    held.emplace_back(pts[i].lat + t * (pts[i - 1].lat - pts[i].lat),
                                      pts[i].lon + t * (pts[i - 1].lon - pts[i].lon));
                    break;
                }
                back -= leg;
            }
            bool heldOnRunway = false;
            for (const auto& [heldLat, heldLon] : held) {
                std::unique_ptr<pilot> w(new pilot);
                w->arrivalAirport = model;
                w->RunwayArrival = f->RunwayArrival;
                w->aircraftMassKg = f->aircraftMassKg;
                w->clearedToLand = 1;
                w->onGround = 1;
                w->landedNotified = true;
                w->actualLandingRunwayDetected = true;
                w->towerVacateMessageSent = true;
                w->lat = heldLat;
                w->lon = heldLon;
                LandingRunway_Watch(w.get());
                heldOnRunway = heldOnRunway || w->targetRunwayVacated != 1;
            }
            if (heldOnRunway) {
                ++total->exitsHeldOnRunway;
                char text[128];
                std::snprintf(text, sizeof text, "%s runway %s exit at %.6f %.6f", tag.c_str(), end.name, last.lat,
                              last.lon);
                cases->say("exit-held-on-runway", text);
            }
            exits.push_back({e, last.lat, last.lon,
                             static_cast<float>(bearing(before.lat, before.lon, last.lat, last.lon)), vacated});
            ++total->exits;
            if (pv.any()) {
                for (std::size_t k = 1; k < pts.size(); ++k) {
                    const double worst = unpavedRunM(pv, pts[k - 1].lat, pts[k - 1].lon, pts[k].lat, pts[k].lon,
                                                     pts[k - 1].lat, pts[k - 1].lon);
                    if (!(worst > 5.0)) continue;
                    ++total->exitsUnpaved;
                    char text[192];
                    std::snprintf(text, sizeof text,
                                  "%s runway %s exit at %.6f %.6f: %.0f m off the pavement on leg %zu", tag.c_str(),
                                  end.name, last.lat, last.lon, worst, k);
                    cases->say("exit-unpaved", text);
                    break;
                }
            }
            if (!vacated) {
                ++total->exitsNeverVacated;
                char text[128];
                std::snprintf(text, sizeof text, "%s runway %s exit at %.6f %.6f", tag.c_str(), end.name, last.lat,
                              last.lon);
                cases->say("exit-never-vacated", text);
            }
        }
    }

    // A runway end whose exit route finds no exit (a network that does not reach the runway,
    // as at a field whose apron alone has taxi routes): the pilot rolls off to the connected
    // node nearest the runway beside it, within 200 m of its centre line, off every other
    // runway and whose straight way from the runway meets none.
    for (int e = 0; e < static_cast<int>(model.runways.size()); ++e) {
        bool any = false;
        for (const Exit& x : exits) any = any || x.end == e;
        if (any) continue;
        const Parser::runway& end = model.runways[e];
        const Parser::runway& other = model.runways[e ^ 1];
        const double length = metres(end.lat, end.lon, other.lat, other.lon);
        const double half = std::max(13.0, end.width / 2.0);
        int best = -1;
        double bestCross = 0.0;
        for (std::size_t i = 0; i < model.puntiTaxi.size(); ++i) {
            const auto& node = model.puntiTaxi[i];
            if (node.isRunway || (node.neighbours.empty() && node.incoming.empty())) continue;
            double along, cross;
            frame(end, node.lat, node.lon, &along, &cross);
            if (along < 0.0 || along > length || std::fabs(cross) <= half || std::fabs(cross) > 200.0) continue;
            // A pilot rolls off onto the grass or an apron, never onto or across another runway.
            double abeamLat, abeamLon;
            realtaxi::onCentreLine(end, along, &abeamLat, &abeamLon);
            if (VK::TaxiPath::detail::LegMeetsRunway(model, abeamLat, abeamLon, node.lat, node.lon, end.name)) continue;
            bool onOther = false;
            for (const Runway& r : runwaysOf(model)) {
                if (r.a == e || r.b == e || r.length < 1.0) continue;
                double a, c;
                frame(model.runways[r.a], node.lat, node.lon, &a, &c);
                // Its pavement, and the lines painted along its edges.
                onOther = onOther || (a >= 0.0 && a <= r.length && std::fabs(c) <= std::max(5.0, r.width / 2.0) + 3.0);
            }
            if (onOther) continue;
            if (best < 0 || std::fabs(cross) < bestCross) best = static_cast<int>(i), bestCross = std::fabs(cross);
        }
        if (best < 0) continue;
        const auto& node = model.puntiTaxi[static_cast<std::size_t>(best)];
        // SWEEP_STOP_PAST_EDGE=1 stops the aircraft instead 15 m past the runway's edge on the
        // way to that node, where a pilot who rolls off towards it stands.
        if (std::getenv("SWEEP_STOP_PAST_EDGE") != nullptr) {
            double along, cross;
            frame(end, node.lat, node.lon, &along, &cross);
            const double t = (half + 15.0) / std::fabs(cross);
            double centreLat, centreLon;
            realtaxi::onCentreLine(end, along, &centreLat, &centreLon);
            exits.push_back({e, centreLat + t * (node.lat - centreLat), centreLon + t * (node.lon - centreLon),
                             end.heading, true});
        } else {
            exits.push_back({e, node.lat, node.lon, end.heading, true});
        }
        ++total->exits;
    }

    // Arrivals: every exit to every stand. A stand that some exit of a runway end finds no
    // route to is one case of that runway end however many of its exits miss it.
    std::vector<bool> lit(model.parkings.size(), false);
    struct Missed {
        int exits = 0, missed = 0;
        double lat = 0.0, lon = 0.0;  // the first exit that missed it
    };
    std::map<std::pair<int, std::size_t>, Missed> missed;  // (runway end, stand)
    // The stands ground offers an aircraft of any category standing where each exit leaves
    // it (as ground asks once the aircraft is off its runway, from where it stands).
    std::vector<std::vector<bool>> offeredAt;
    std::vector<bool> offeredSomewhere(model.parkings.size(), false);
    for (const Exit& x : exits) {
        std::vector<bool> any(model.parkings.size(), false);
        for (int category = LIGHT; category <= SUPER; ++category) {
            const std::vector<bool> given =
                ArrivalParkingsOffered(model, model.runways[x.end].name, x.lat, x.lon, x.heading, category);
            for (std::size_t k = 0; k < given.size() && k < any.size(); ++k) any[k] = any[k] || given[k];
        }
        for (std::size_t k = 0; k < any.size(); ++k) offeredSomewhere[k] = offeredSomewhere[k] || any[k];
        offeredAt.push_back(std::move(any));
    }
    for (std::size_t xi = 0; xi < exits.size(); ++xi) {
        const Exit& x = exits[xi];
        const Parser::runway& end = model.runways[x.end];
        for (std::size_t k = 0; k < model.parkings.size(); ++k) {
            const Parser::parking& s = model.parkings[k];
            resetRoute(f.get());
            f->lat = x.lat;
            f->lon = x.lon;
            f->heading = magneticOf(*f, x.heading);
            CopyText(f->RunwayArrival.name, end.name);
            f->RunwayArrival.lat = end.lat;
            f->RunwayArrival.lon = end.lon;
            f->RunwayArrival.heading = end.heading;
            f->HandoffTorreComunicato = true;
            f->targetRunwayVacated = 1;
            f->clearedToTakeOff = 0;
            f->departureRunway[0] = '\0';
            ArrivalGround_TakeParking(f.get(), s);
            ArrivalGround_BuildRoute(f.get());
            Missed& m = missed[{x.end, k}];
            ++m.exits;
            if (f->taxiPoints.size() < 2) {
                if (m.missed++ == 0) m.lat = x.lat, m.lon = x.lon;
                if (offeredAt[xi][k]) {
                    ++total->offeredNoRoute;
                    char text[224];
                    std::snprintf(text, sizeof text, "%s from %s exit at %.6f %.6f to stand '%s'", tag.c_str(),
                                  end.name, x.lat, x.lon, s.name.c_str());
                    cases->say("offered-no-route", text);
                }
                continue;
            }
            const std::string where = tag + " from " + end.name + " exit to stand '" + s.name + "'";
            if (unlit(*f)) {
                ++total->unlitRoutes;
                cases->say("unlit-arrival", where + ": " + unlitText(*f));
                dump(where, *f);
                continue;
            }
            ++total->arrivals;
            const auto& lastPoint = f->taxiPoints.back();
            if (metres(lastPoint.lat, lastPoint.lon, s.lat, s.lon) < 3.0) lit[k] = true;
            const auto path = driven(*f);
            dump(where, *f);
            std::string what;
            if (meetingsWithout(model, *f, path, nullptr, &what) > 0) {
                ++total->crossingWithout;
                cases->say("crossing-arrival", where + ": " + what);
            }
            what.clear();
            if (meetingsRiding(model, f.get(), path, &what) > 0) {
                ++total->meetingsRiding;
                cases->say("riding-arrival", where + ": " + what);
            }
            what.clear();
            int into = 0;
            std::string cause;
            if (hairpinsOf(both, path, &into, &what, &cause) > 0) {
                ++total->hairpins;
                total->hairpinsIntoStand += into > 0 ? 1 : 0;
                cases->say(into > 0 ? "hairpin-into-stand" : "hairpin-arrival", where + ": " + what + " " + cause);
            }
            what.clear();
            if (pv.any() && pv.paved(f->lat, f->lon) && unpavedOf(pv, path, f->lat, f->lon, false, &what) > 0) {
                ++total->unpavedStartLegs;
                cases->say("unpaved-start-arrival",
                           where + ": " + what +
                               (pavedWayOnto(pv, model, both, f->lat, f->lon) ? "" : " (no paved leg onto the network)"));
            }
            what.clear();
            if (!pv.any() || pv.paved(s.lat, s.lon)) {
                if (unpavedOf(pv, path, s.lat, s.lon, true, &what) > 0) {
                    // Could the route have left the network at a node of the part it ends in
                    // whose straight leg into the stand stays on the pavement?
                    int routePart = -1;
                    for (const auto& p : f->taxiPoints)
                        if (p.index >= 0 && p.index < static_cast<int>(part.size())) routePart = part[p.index];
                    bool paved = false;
                    for (std::size_t i = 0; i < model.puntiTaxi.size(); ++i) {
                        const auto& node = model.puntiTaxi[i];
                        if (paved || node.isRunway || (node.neighbours.empty() && node.incoming.empty())) continue;
                        if (routePart >= 0 && (i >= part.size() || part[i] != routePart)) continue;
                        if (metres(node.lat, node.lon, s.lat, s.lon) <= 130.0 &&
                            unpavedRunM(pv, node.lat, node.lon, s.lat, s.lon, s.lat, s.lon) <= 5.0)
                            paved = true;
                    }
                    ++total->unpavedLegs;
                    if (!paved) ++total->unpavedUnavoidable;
                    cases->say(paved ? "unpaved-arrival" : "unpaved-no-paved-leg", where + ": " + what);
                }
            }
        }
    }

    for (const auto& [pair, m] : missed) {
        if (m.missed == 0) continue;
        ++total->noArrivalRoute;
        char text[224];
        std::snprintf(text, sizeof text, "%s from %s to stand '%s': from %d of its %d exits (the first at %.6f %.6f)",
                      tag.c_str(), model.runways[static_cast<std::size_t>(pair.first)].name,
                      model.parkings[pair.second].name.c_str(), m.missed, m.exits, m.lat, m.lon);
        cases->say("no-arrival-route", text);
    }

    // Stands without lights, and whether ground still offers them where some exit leaves
    // the aircraft (the parking map offers what ground does from where the aircraft stands).
    for (std::size_t k = 0; k < model.parkings.size(); ++k) {
        const Parser::parking& s = model.parkings[k];
        if (pv.any() && !pv.paved(s.lat, s.lon)) {
            ++total->standsOffPavement;
            char text[96];
            std::snprintf(text, sizeof text, " at %.6f %.6f", s.lat, s.lon);
            cases->say("stand-off-pavement", tag + " stand '" + s.name + "'" + text);
        }
        if (lit[k]) continue;
        ++total->standsWithoutLights;
        const bool offered = offeredSomewhere[k];
        if (offered) ++total->offeredWithoutLights;
        cases->say(offered ? "offered-without-lights" : "stand-without-lights",
                   tag + " stand '" + s.name + "'");
    }
    // SWEEP_OFFERED prints the stands ground offers an aircraft of each category (and of
    // none known) landing on each runway end, one row per end and category.
    if (std::getenv("SWEEP_OFFERED") != nullptr)
        for (const Parser::runway& end : model.runways)
            for (int category = -1; category <= SUPER; ++category) {
                const std::vector<bool> given =
                    ArrivalParkingsOffered(model, end.name, end.lat, end.lon, end.heading, category);
                std::string row;
                for (const bool g : given) row += g ? '1' : '0';
                std::printf("  offered %s %s category %d: %s\n", tag.c_str(), end.name, category, row.c_str());
            }
    resetRoute(f.get());
}

void TaxiWorldSweep(benchmark::State& state) {
    startHost();
    const bool painted = std::getenv("SWEEP_PAINTED") != nullptr;
    const realtaxi::Excerpt& cut = painted ? realtaxi::paintedExcerpt(kSourceDir) : realtaxi::excerpt(kSourceDir);
    if (cut.path.empty()) {
        state.SkipWithError("no shared apt.dat");
        xpsim::stop();
        return;
    }
    Counts total;
    for (auto _ : state) {
        total = Counts();
        Cases cases;
        // SWEEP_AIRPORT=ICAO sweeps that airport alone.
        const char* only = std::getenv("SWEEP_AIRPORT");
        if (!painted) {
            for (const realtaxi::Airport& a : cut.airports)
                if (a.network && (only == nullptr || a.ident == only)) sweepAirport(cut, a, &total, &cases);
            cases.summary();
            continue;
        }
        // The painted networks, each airport counted apart so that those of hold-short bars
        // alone can be left out of a second count.
        const char* limitText = std::getenv("SWEEP_LIMIT");
        const std::size_t count = cut.airports.size();
        const std::size_t limit = limitText != nullptr ? static_cast<std::size_t>(std::atol(limitText)) : count;
        std::size_t shard = 0, shards = 1;
        if (const char* shardText = std::getenv("SWEEP_SHARD"))
            if (std::sscanf(shardText, "%zu/%zu", &shard, &shards) != 2 || shards == 0 || shard >= shards)
                shard = 0, shards = 1;
        const char* skip = std::getenv("SWEEP_SKIP");
        Counts lined;
        for (std::size_t k = 0, picked = 0; k < count; ++k) {
            // SWEEP_LIMIT: the k-th airport is swept where k * limit / count steps on.
            if (limit < count && (k * limit) / count == ((k + 1) * limit) / count) continue;
            if (picked++ % shards != shard) continue;
            const realtaxi::Airport& a = cut.airports[k];
            if (only != nullptr && a.ident != only) continue;
            if (skip != nullptr && ("," + std::string(skip) + ",").find("," + a.ident + ",") != std::string::npos)
                continue;
            Counts one;
            sweepAirport(cut, a, &one, &cases, true);
            total.add(one);
            if (one.holdBarsOnly == 0) lined.add(one);
        }
        cases.summary();
        // The counts in full (the counters round theirs to four figures), then without the
        // airports of hold-short bars alone.
        const auto print = [](const char* label, const Counts& c) {
            std::printf(
                "%s: airports %d stands %d departures %d arrivals %d crossingWithout %d ownRunwayCrossed %d "
                "ownRunwayCrossedCleared %d ownRunwayCrossedNearBar %d endsAtOtherLine %d meetingsRiding %d "
                "standsWithoutLights "
                "%d offeredWithoutLights %d hairpins %d hairpinsIntoStand %d unpavedLegs %d "
                "unpavedNoPavedLeg %d unpavedStartLegs %d standsOffPavement %d leadIns %d startsBehind %d "
                "startsBehindShortPush %d "
                "exits %d exitsNeverVacated %d exitsHeldOnRunway %d exitsUnpaved %d holdBarsOnly %d atRunwayNoRoute %d "
                "pushBacksHeld %d noArrivalRoute %d offeredNoRoute %d noDepartureRoute %d unlitRoutes %d\n",
                label, c.airports, c.stands, c.departures, c.arrivals, c.crossingWithout, c.departureRunwayCrossed,
                c.departureRunwayCrossedCleared, c.departureRunwayCrossedNearBar, c.endsAtOtherLine, c.meetingsRiding,
                c.standsWithoutLights, c.offeredWithoutLights, c.hairpins, c.hairpinsIntoStand, c.unpavedLegs,
                c.unpavedUnavoidable, c.unpavedStartLegs, c.standsOffPavement, c.leadIns, c.startsBehind,
                c.startsBehindShortPush, c.exits, c.exitsNeverVacated, c.exitsHeldOnRunway, c.exitsUnpaved,
                c.holdBarsOnly, c.atRunwayNoRoute, c.pushBacksHeld, c.noArrivalRoute, c.offeredNoRoute,
                c.noDepartureRoute, c.unlitRoutes);
        };
        print("painted networks", total);
        print("without hold-short bars alone", lined);
    }
    state.counters["airports"] = total.airports;
    state.counters["stands"] = total.stands;
    state.counters["departures"] = total.departures;
    state.counters["arrivals"] = total.arrivals;
    state.counters["crossingWithout"] = total.crossingWithout;
    state.counters["ownRunwayCrossed"] = total.departureRunwayCrossed;
    state.counters["ownRunwayCrossedCleared"] = total.departureRunwayCrossedCleared;
    state.counters["ownRunwayCrossedNearBar"] = total.departureRunwayCrossedNearBar;
    state.counters["endsAtOtherLine"] = total.endsAtOtherLine;
    state.counters["meetingsRiding"] = total.meetingsRiding;
    state.counters["standsWithoutLights"] = total.standsWithoutLights;
    state.counters["offeredWithoutLights"] = total.offeredWithoutLights;
    state.counters["hairpins"] = total.hairpins;
    state.counters["hairpinsIntoStand"] = total.hairpinsIntoStand;
    state.counters["unpavedLegs"] = total.unpavedLegs;
    state.counters["unpavedNoPavedLeg"] = total.unpavedUnavoidable;
    state.counters["unpavedStartLegs"] = total.unpavedStartLegs;
    state.counters["standsOffPavement"] = total.standsOffPavement;
    state.counters["leadIns"] = total.leadIns;
    state.counters["startsBehind"] = total.startsBehind;
    state.counters["startsBehindShortPush"] = total.startsBehindShortPush;
    state.counters["exits"] = total.exits;
    state.counters["exitsNeverVacated"] = total.exitsNeverVacated;
    state.counters["exitsHeldOnRunway"] = total.exitsHeldOnRunway;
    state.counters["exitsUnpaved"] = total.exitsUnpaved;
    state.counters["atRunwayNoRoute"] = total.atRunwayNoRoute;
    state.counters["pushBacksHeld"] = total.pushBacksHeld;
    state.counters["noArrivalRoute"] = total.noArrivalRoute;
    state.counters["offeredNoRoute"] = total.offeredNoRoute;
    state.counters["noDepartureRoute"] = total.noDepartureRoute;
    state.counters["unlitRoutes"] = total.unlitRoutes;
    if (painted) state.counters["holdBarsOnly"] = total.holdBarsOnly;
    xpsim::stop();
}

}  // namespace

BENCHMARK(TaxiWorldSweep)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace file_TaxiWorldSweepBench
