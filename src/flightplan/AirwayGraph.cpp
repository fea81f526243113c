#include "flightplan/AirwayGraph.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <queue>
#include <unordered_map>
#include <utility>

#include <sys/stat.h>

#include "airport/NavDataFixCache.h"
#include "base/BackgroundJobs.h"
#include "base/FileUtils.h"
#include "base/Log.h"

AirwayGraphData airwayGraph;

namespace {
constexpr const char* kTag = "AirwayGraph";
constexpr double kPi = 3.141592653589793;
constexpr double kEarthRadiusNm = 3440.065;
constexpr double kUnreached = 1e18;
constexpr double kStaleSlack = 1e-6;
constexpr std::size_t kMaxTokens = 12;
constexpr std::size_t kRouteLogMax = 80;
// What a load reads at most. The real files hold some 270,000 fixes (15 MB) and 100,000
// segments; a file beyond these bounds is no navigation database a route needs, and
// reading all of it would only cost memory and, in the searches, time.
constexpr long long kMaxFileBytes = 96LL << 20;

// A position as a point on the unit sphere.
struct UnitPoint {
    double x, y, z;
};
UnitPoint unitPoint(double lat, double lon) {
    const double rad = kPi / 180.0;
    const double c = std::cos(lat * rad);
    return {c * std::cos(lon * rad), c * std::sin(lon * rad), std::sin(lat * rad)};
}

struct LatLon {
    double lat = 0.0;
    double lon = 0.0;
};

// One line split at blanks, in place: tokens are NUL-terminated pointers into the line.
struct Tokens {
    const char* at[kMaxTokens] = {};
    std::size_t count = 0;  // every token of the line, also those past kMaxTokens
};

Tokens split(char* line) {
    Tokens t;
    char* p = line;
    while (*p) {
        while (*p == ' ') ++p;
        if (!*p) break;
        if (t.count < kMaxTokens) t.at[t.count] = p;
        ++t.count;
        while (*p && *p != ' ') ++p;
        if (*p) *p++ = '\0';
    }
    return t;
}

// Reads at most kMaxFileBytes of a regular file; cut is set when the file holds more (the
// text then ends at the last whole line read). False (with a log line when something else
// stands at the path, or the read fails) when there is none to read: a folder or a device
// in the file's place is not read.
bool readWholeFile(const std::string& path, std::string& text, bool* cut) {
    *cut = false;
    // Opened without waiting: a FIFO there is refused, never waited on.
    std::string why;
    FILE* f = OpenRegularFile(path, LLONG_MAX, &why);
    if (!f) {
        if (errno != ENOENT) LogError(kTag, "%s is not a file; not read (%s)", path.c_str(), why.c_str());
        return false;
    }
    struct stat st {};
    ::fstat(::fileno(f), &st);
    if (st.st_size > 0) text.reserve(static_cast<std::size_t>(std::min<long long>(st.st_size, kMaxFileBytes)));
    char chunk[1 << 16];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        const std::size_t room = static_cast<std::size_t>(kMaxFileBytes) - text.size();
        if (n > room) {
            text.append(chunk, room);
            *cut = true;
            break;
        }
        text.append(chunk, n);
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        LogError(kTag, "%s could not be read", path.c_str());
        text.clear();
        return false;
    }
    if (*cut) {
        const std::size_t lastEnd = text.rfind('\n');
        text.resize(lastEnd == std::string::npos ? 0 : lastEnd + 1);
    }
    return true;
}

// Calls row(line) for every line of text, line ends ('\r', '\n') cut off; the line may be
// changed in place.
template <typename Row>
void forEachLine(std::string& text, Row row) {
    char* p = text.empty() ? nullptr : &text[0];
    char* end = p + text.size();
    while (p && p < end) {
        char* eol = static_cast<char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        char* stop = eol ? eol : end;
        char* cut = stop;
        while (cut > p && cut[-1] == '\r') --cut;
        if (cut < end) *cut = '\0';
        row(p);
        p = eol ? eol + 1 : end;
    }
}

// A coordinate token: text that is not a number reads as 0 (as atof does); false for a
// value that is not finite or lies outside the range.
bool coordinate(const char* token, double limit, double& value) {
    value = std::strtod(token, nullptr);
    return std::isfinite(value) && std::fabs(value) <= limit;
}

std::string key(const char* ident, const char* region) {
    std::string k(ident);
    k += ':';
    k += region;
    return k;
}

// The second line of every navdata file names its version ("1101 Version - ..."); its
// words are no row.
bool versionLine(const Tokens& t) { return t.count >= 2 && std::strcmp(t.at[1], "Version") == 0; }

// The positions the airway segments need, by key: only points named by a segment are
// kept, so the many fixes on no airway cost one lookup each and no memory.
struct Needed {
    std::unordered_map<std::string, int> slotOfKey;
    std::vector<LatLon> position;
    std::vector<char> placed;  // kNone, kOtherNavaid, kNamedNavaid or kFix
    std::vector<char> named;   // the point type the first segment naming the key gives it
    std::vector<int> node;     // the graph node of the slot, -1 before it is made

    static constexpr char kNone = 0, kOtherNavaid = 1, kFix = 2, kNamedNavaid = 3;

    int slot(const std::string& key, long type) {
        const auto [it, added] = slotOfKey.try_emplace(key, static_cast<int>(position.size()));
        if (added) {
            position.emplace_back();
            placed.push_back(kNone);
            named.push_back(static_cast<char>(type == 2 || type == 3 || type == 11 ? type : 0));
            node.push_back(-1);
        }
        return it->second;
    }
    int find(const std::string& key) const {
        const auto it = slotOfKey.find(key);
        return it == slotOfKey.end() ? -1 : it->second;
    }
};

// One segment line: the two points' slots, their idents and regions (in the file's text)
// and the direction character.
struct SegmentRow {
    int a, b;
    const char *identA, *regionA, *identB, *regionB;
    char direction;
};

// Reads the segment rows, the first AirwayGraph_kMaxSegments of them; returns how many
// more the text holds (not read).
long readAirwayRows(std::string& text, Needed& needed, std::vector<SegmentRow>& rows) {
    std::string k;
    long dropped = 0;
    forEachLine(text, [&](char* line) {
        if (!line[0] || dropped > 0) {
            if (line[0]) ++dropped;
            return;
        }
        const Tokens t = split(line);
        // Only the origin line ("A" or "I" alone) is skipped by its letter: a segment whose
        // first point's ident begins with A or I is a segment like any other.
        if (t.count < 11) return;
        if (rows.size() >= static_cast<std::size_t>(AirwayGraph_kMaxSegments)) {
            ++dropped;
            return;
        }
        // Tokens 2 and 5 say what each point is (11 fix, 2 NDB, 3 VOR): an NDB and a VOR
        // may share an ident and region miles apart, and the airway means one of them.
        k = key(t.at[0], t.at[1]);
        const int a = needed.slot(k, std::strtol(t.at[2], nullptr, 10));
        k = key(t.at[3], t.at[4]);
        const int b = needed.slot(k, std::strtol(t.at[5], nullptr, 10));
        rows.push_back({a, b, t.at[0], t.at[1], t.at[3], t.at[4], t.at[6][0]});
    });
    return dropped;
}

int readFixes(std::string& text, Needed& needed, int& bad) {
    int fixes = 0;
    std::string k;
    forEachLine(text, [&](char* line) {
        const char c = line[0];
        if (!(c == ' ' || c == '-' || (c >= '0' && c <= '9'))) return;
        const Tokens t = split(line);
        if (t.count < 5 || versionLine(t)) return;
        ++fixes;
        // Coordinates are read only for the points a segment names.
        k = key(t.at[2], t.at[4]);
        const int slot = needed.find(k);
        if (slot < 0) return;
        LatLon p;
        if (!coordinate(t.at[0], 90.0, p.lat) || !coordinate(t.at[1], 180.0, p.lon)) {
            ++bad;
            return;
        }
        needed.position[static_cast<std::size_t>(slot)] = p;  // a later row of the key wins
        needed.placed[static_cast<std::size_t>(slot)] = Needed::kFix;
    });
    return fixes;
}

int readNavaids(std::string& text, Needed& needed, int& bad) {
    int navaids = 0;
    std::string k;
    forEachLine(text, [&](char* line) {
        const char c = line[0];
        if (!c || c == 'A' || c == 'I' || c == '9') return;
        const Tokens t = split(line);
        if (t.count < 10) return;
        const long type = std::strtol(t.at[0], nullptr, 10);
        if (type != 2 && type != 3) return;
        ++navaids;
        k = key(t.at[7], t.at[9]);
        const int slot = needed.find(k);
        if (slot < 0) return;
        const std::size_t i = static_cast<std::size_t>(slot);
        // A fix of the same key keeps its place. Of two navaids a later one replaces an
        // earlier one, but a navaid of the type the airway names is never replaced by one
        // of another type: the airway runs through the VOR, not the NDB of its name.
        const char placement = needed.named[i] == type ? Needed::kNamedNavaid : Needed::kOtherNavaid;
        if (needed.placed[i] == Needed::kFix || needed.placed[i] > placement) return;
        LatLon p;
        if (!coordinate(t.at[1], 90.0, p.lat) || !coordinate(t.at[2], 180.0, p.lon)) {
            ++bad;
            return;
        }
        needed.position[i] = p;
        needed.placed[i] = placement;
    });
    return navaids;
}

int addNode(AirwayGraphData& g, const std::string& ident, const std::string& region, double lat, double lon) {
    const int next = static_cast<int>(g.ids.size());
    const auto [it, added] = g.keyIndex.try_emplace(ident + ":" + region, next);
    if (!added) return it->second;
    g.ids.push_back(ident);
    g.lats.push_back(lat);
    g.lons.push_back(lon);
    const UnitPoint u = unitPoint(lat, lon);
    g.unit.insert(g.unit.end(), {u.x, u.y, u.z});
    g.adj.emplace_back();
    return next;
}

int nodeOf(AirwayGraphData& g, Needed& needed, int slot, const char* ident, const char* region) {
    int& n = needed.node[static_cast<std::size_t>(slot)];
    if (n < 0) {
        const LatLon& p = needed.position[static_cast<std::size_t>(slot)];
        n = addNode(g, ident, region, p.lat, p.lon);
    }
    return n;
}

void buildSegments(AirwayGraphData& g, const std::vector<SegmentRow>& rows, Needed& needed, int& unplaced) {
    for (const SegmentRow& r : rows) {
        if (!needed.placed[static_cast<std::size_t>(r.a)] || !needed.placed[static_cast<std::size_t>(r.b)]) {
            ++unplaced;
            continue;
        }
        const int na = nodeOf(g, needed, r.a, r.identA, r.regionA);
        const int nb = nodeOf(g, needed, r.b, r.identB, r.regionB);
        const LatLon& a = needed.position[static_cast<std::size_t>(r.a)];
        const LatLon& b = needed.position[static_cast<std::size_t>(r.b)];
        const double d = AirwayGreatCircleNm(a.lat, a.lon, b.lat, b.lon);
        if (r.direction != 'B') g.adj[static_cast<std::size_t>(na)].push_back({nb, d});
        if (r.direction == 'N' || r.direction == 'B') g.adj[static_cast<std::size_t>(nb)].push_back({na, d});
    }
}

std::size_t edgeCount(const AirwayGraphData& g) {
    std::size_t n = 0;
    for (const std::vector<AwyEdge>& e : g.adj) n += e.size();
    return n;
}

void logCut(const char* file, bool cut) {
    if (cut)
        LogError(kTag, "%s: only its first %lld MB read (a navigation file is never that large)", file,
                 kMaxFileBytes >> 20);
}

// Reads the three files of the folder into g (empty, its loaded flag left alone). The
// same code runs on the main thread and on the loader's worker; the worker holds a
// LogCapture, so its lines wait for the main thread.
void loadInto(AirwayGraphData& g, const std::string& folder) {
    LogInfo(kTag, "Loading airway graph (first call)...");

    std::string fixText, navText, awyText;
    bool cut = false;
    if (!readWholeFile(folder + "earth_fix.dat", fixText, &cut)) {
        LogInfo(kTag, "earth_fix.dat not found");
        return;
    }
    logCut("earth_fix.dat", cut);
    // The segments are read first so that only the positions they need are kept; a fix
    // still wins over a navaid of the same key, as if every position were read first.
    const bool haveAirways = readWholeFile(folder + "earth_awy.dat", awyText, &cut);
    if (haveAirways) logCut("earth_awy.dat", cut);
    Needed needed;
    std::vector<SegmentRow> rows;
    if (haveAirways) {
        rows.reserve(std::min<std::size_t>(awyText.size() / 48, AirwayGraph_kMaxSegments));
        needed.slotOfKey.reserve(std::min<std::size_t>(awyText.size() / 96, AirwayGraph_kMaxSegments));
        const long dropped = readAirwayRows(awyText, needed, rows);
        if (dropped > 0)
            LogError(kTag, "earth_awy.dat: only the first %d segments read, %ld further lines left out",
                     AirwayGraph_kMaxSegments, dropped);
    }

    int bad = 0;
    const int fixes = readFixes(fixText, needed, bad);
    LogDebug(kTag, "Parsed earth_fix.dat: %d fixes", fixes);
    if (bad) LogInfo(kTag, "earth_fix.dat: %d rows skipped (coordinates out of range)", bad);
    bad = 0;
    int navaids = 0;
    if (readWholeFile(folder + "earth_nav.dat", navText, &cut)) {
        logCut("earth_nav.dat", cut);
        navaids = readNavaids(navText, needed, bad);
        if (bad) LogInfo(kTag, "earth_nav.dat: %d rows skipped (coordinates out of range)", bad);
    } else {
        LogDebug(kTag, "earth_nav.dat not found (optional, VOR/NDB coords)");
    }
    LogDebug(kTag, "After earth_nav.dat: %d total coords", fixes + navaids);
    if (!haveAirways) {
        LogInfo(kTag, "earth_awy.dat not found");
        return;
    }
    g.keyIndex.reserve(needed.position.size());
    g.ids.reserve(needed.position.size());
    g.lats.reserve(needed.position.size());
    g.lons.reserve(needed.position.size());
    g.adj.reserve(needed.position.size());
    int unplaced = 0;
    buildSegments(g, rows, needed, unplaced);
    if (unplaced) LogInfo(kTag, "earth_awy.dat: %d segments skipped (a point without coordinates)", unplaced);
    LogInfo(kTag, "Airway graph loaded: %d nodes, %d edges", static_cast<int>(g.ids.size()),
            static_cast<int>(edgeCount(g)));
}

// The load off the main thread: its worker, whether a load waits for its result, and the
// generation that tells a load handed over before AirwayGraph_Forget from a later one.
BackgroundWorker& loadWorker() {
    static BackgroundWorker worker("airway graph", 1);
    return worker;
}
bool backgroundLoadPending = false;
unsigned loadGeneration = 0;

struct BackgroundLoad {
    AirwayGraphData graph;
    LogCapture log;
};
}  // namespace

double AirwayGreatCircleNm(double lat1, double lon1, double lat2, double lon2) {
    const double rad = kPi / 180.0;
    const double dLat = (lat2 - lat1) * rad;
    const double dLon = (lon2 - lon1) * rad;
    const double s1 = std::sin(dLat / 2.0);
    const double s2 = std::sin(dLon / 2.0);
    double a = s1 * s1 + std::cos(lat1 * rad) * std::cos(lat2 * rad) * s2 * s2;
    if (a > 1.0) a = 1.0;
    return 2.0 * std::atan2(std::sqrt(a), std::sqrt(1.0 - a)) * kEarthRadiusNm;
}

int AirwayGraph_AddNode(const std::string& ident, const std::string& region, double lat, double lon) {
    return addNode(airwayGraph, ident, region, lat, lon);
}

void AirwayGraph_Forget() {
    airwayGraph = AirwayGraphData();
    backgroundLoadPending = false;
    ++loadGeneration;
}

void LoadAirwayGraph() {
    if (airwayGraph.loaded) return;
    LoadAirwayGraphFrom(NavData_FolderPath());
}

void LoadAirwayGraphFrom(const std::string& folder) {
    if (airwayGraph.loaded) return;
    airwayGraph.loaded = true;
    loadInto(airwayGraph, folder);
}

void AirwayGraph_LoadInBackground() {
    if (airwayGraph.loaded || AirwayGraph_Loading()) return;
    AirwayGraph_LoadInBackgroundFrom(NavData_FolderPath());
}

void AirwayGraph_LoadInBackgroundFrom(const std::string& folder) {
    if (airwayGraph.loaded || AirwayGraph_Loading()) return;
    auto load = std::make_shared<BackgroundLoad>();
    const unsigned generation = loadGeneration;
    backgroundLoadPending =
        loadWorker().Submit([folder, load, generation](const std::atomic<bool>&) -> BackgroundWorker::Completion {
            {
                LogCapture::Scope scope(load->log);
                loadInto(load->graph, folder);
            }
            return [load, generation] {
                if (generation != loadGeneration) return;  // forgotten since
                backgroundLoadPending = false;
                if (airwayGraph.loaded) return;  // a load on the main thread came first
                load->log.Replay();
                airwayGraph = std::move(load->graph);
                airwayGraph.loaded = true;
            };
        });
}

bool AirwayGraph_Loading() {
    // A stopped worker drops its result: nothing waits any more.
    if (backgroundLoadPending && loadWorker().Outstanding() == 0) backgroundLoadPending = false;
    return backgroundLoadPending;
}

bool AirwayGraph_WaitLoad(long limitMs) { return loadWorker().WaitFinished(limitMs); }

namespace {
// Whether a node lies within a radius of a centre, by its great circle. The squared chord
// between the two unit points (4 sin^2 of half the angle, what the haversine measures)
// gives the same answer for nearly every node at a few multiplications, and only a node
// whose chord lies within a hair of the radius's has its great circle measured. A radius
// below a mile, where the chord's rounding would come near that hair, or beyond a quarter
// of the globe, is measured node by node.
class WithinRadius {
public:
    WithinRadius(const AirwayGraphData& g, double lat, double lon, double radiusNm)
        : g_(g), lat_(lat), lon_(lon), radiusNm_(radiusNm), band_(radiusNm / 60.0 + 0.5), centre_(unitPoint(lat, lon)) {
        constexpr double kHair = 1e-9;
        chords_ = std::isfinite(lat) && std::isfinite(lon) && radiusNm >= 1.0 &&
                  radiusNm <= kPi / 2.0 * kEarthRadiusNm && g.unit.size() == 3 * g.ids.size();
        const double half = std::sin(radiusNm / kEarthRadiusNm / 2.0);
        inside_ = 4.0 * half * half * (1.0 - kHair);
        outside_ = 4.0 * half * half * (1.0 + kHair);
    }
    bool operator()(std::size_t i) const {
        if (std::fabs(g_.lats[i] - lat_) > band_) return false;
        if (chords_) {
            const double dx = g_.unit[3 * i] - centre_.x, dy = g_.unit[3 * i + 1] - centre_.y;
            const double dz = g_.unit[3 * i + 2] - centre_.z;
            const double c2 = dx * dx + dy * dy + dz * dz;
            if (c2 < inside_) return true;
            if (c2 > outside_) return false;
        }
        return AirwayGreatCircleNm(lat_, lon_, g_.lats[i], g_.lons[i]) <= radiusNm_;
    }

private:
    const AirwayGraphData& g_;
    double lat_, lon_, radiusNm_, band_;
    UnitPoint centre_;
    bool chords_ = false;
    double inside_ = 0.0, outside_ = 0.0;
};
}  // namespace

std::vector<int> AirwayGraph_NodesInRadius(double lat, double lon, double radiusNm) {
    std::vector<int> out;
    const WithinRadius within(airwayGraph, lat, lon, radiusNm);
    for (std::size_t i = 0; i < airwayGraph.ids.size(); ++i)
        if (within(i)) out.push_back(static_cast<int>(i));
    return out;
}

void AirwayGraph_NodesInRadii(double lat1, double lon1, double lat2, double lon2, double radiusNm,
                              std::vector<int>& first, std::vector<int>& second) {
    first.clear();
    second.clear();
    const WithinRadius within1(airwayGraph, lat1, lon1, radiusNm), within2(airwayGraph, lat2, lon2, radiusNm);
    for (std::size_t i = 0; i < airwayGraph.ids.size(); ++i) {
        if (within1(i))
            first.push_back(static_cast<int>(i));
        else if (within2(i))
            second.push_back(static_cast<int>(i));
    }
}

long long AirwayGraph_SearchWorkBound(double distanceNm) {
    const double scaled = std::isfinite(distanceNm) ? distanceNm * AirwayGraph_kSearchWorkPerNm : 0.0;
    // Beyond half the globe the distance is no real pair's: the bound stops growing there.
    const double most = kPi * kEarthRadiusNm * AirwayGraph_kSearchWorkPerNm;
    return std::max(AirwayGraph_kSearchWork, static_cast<long long>(std::min(std::max(scaled, 0.0), most)));
}

AirwaySearch::AirwaySearch(double startLat, double startLon, double destLat, double destLon,
                           const std::vector<int>& entryNodes, const std::vector<int>& exitNodes)
    : destLat_(destLat), destLon_(destLon), generation_(loadGeneration) {
    const AirwayGraphData& g = airwayGraph;
    const std::size_t n = g.ids.size();
    if (n == 0) {
        done_ = true;
        return;
    }
    bound_ = AirwayGraph_SearchWorkBound(AirwayGreatCircleNm(startLat, startLon, destLat, destLon));
    // Only the nodes the search reaches get an entry, so a search costs what its steps cost
    // whatever the size of the graph (a graph of millions of nodes included).
    visits_.reserve(static_cast<std::size_t>(std::min<long long>(static_cast<long long>(n), 1024)));
    auto valid = [&](int node) { return node >= 0 && static_cast<std::size_t>(node) < n; };
    target_.assign(n, 0);
    for (int t : exitNodes)
        if (valid(t)) target_[static_cast<std::size_t>(t)] = 1;
    // The entry nodes go onto the heap in the first Runs, each one a step of the Run's work
    // (not of the search's bound): a search may start from very many of them.
    for (int s : entryNodes)
        if (valid(s)) entries_.push_back(s);
    startLat_ = startLat;
    startLon_ = startLon;
}

AirwaySearch::Visit& AirwaySearch::at(int node) {
    return visits_.try_emplace(node, Visit{kUnreached, -1.0, -1}).first->second;
}

double AirwaySearch::h(Visit& v, int node) {
    if (v.heuristic < 0.0)
        v.heuristic = AirwayGreatCircleNm(airwayGraph.lats[static_cast<std::size_t>(node)],
                                          airwayGraph.lons[static_cast<std::size_t>(node)], destLat_, destLon_);
    return v.heuristic;
}

void AirwaySearch::finish(int reached) {
    done_ = true;
    if (reached < 0) return;
    Visit& last = at(reached);
    route_.lengthNm = last.cost + h(last, reached);
    for (int v = reached; v >= 0; v = at(v).previous) route_.nodes.push_back(v);
    std::reverse(route_.nodes.begin(), route_.nodes.end());
}

bool AirwaySearch::Run(long long work) {
    if (done_) return true;
    if (generation_ != loadGeneration) {  // its graph is gone
        route_ = AirwayRoute();
        done_ = true;
        return true;
    }
    const AirwayGraphData& g = airwayGraph;
    long long left = std::max(work, 1LL);
    for (; nextEntry_ < entries_.size() && left > 0; ++nextEntry_, --left) {
        const int s = entries_[nextEntry_];
        const std::size_t i = static_cast<std::size_t>(s);
        const double g0 = AirwayGreatCircleNm(startLat_, startLon_, g.lats[i], g.lons[i]);
        Visit& v = at(s);
        if (g0 < v.cost) {
            v.cost = g0;
            v.previous = -1;
            open_.push({g0 + h(v, s), s});
        }
    }
    if (nextEntry_ < entries_.size()) return false;
    const long long until = route_.work + left;
    while (route_.work < until) {
        if (open_.empty()) {
            finish(-1);
            return true;
        }
        if (route_.work >= bound_) {
            route_.gaveUp = true;
            finish(-1);
            return true;
        }
        ++route_.work;
        const Entry top = open_.top();
        open_.pop();
        const int u = top.second;
        const std::size_t ui = static_cast<std::size_t>(u);
        Visit& vu = at(u);
        if (top.first > vu.cost + h(vu, u) + kStaleSlack) continue;
        ++route_.visited;
        if (target_[ui]) {
            finish(u);
            return true;
        }
        route_.work += static_cast<long long>(g.adj[ui].size());
        const double cost = vu.cost;  // entries stay in place as others are added
        for (const AwyEdge& e : g.adj[ui]) {
            const double c = cost + e.dist;
            Visit& ve = at(e.to);
            if (c < ve.cost) {
                ve.cost = c;
                ve.previous = u;
                open_.push({c + h(ve, e.to), e.to});
            }
        }
    }
    return false;
}

AirwayRoute AirwayGraph_FindRoute(double startLat, double startLon, double destLat, double destLon,
                                  const std::vector<int>& entryNodes, const std::vector<int>& exitNodes) {
    AirwaySearch search(startLat, startLon, destLat, destLon, entryNodes, exitNodes);
    search.Run(std::numeric_limits<long long>::max() / 2);
    return search.Route();
}

std::string AirwayGraph_RouteText(const AirwayRoute& r) {
    if (r.gaveUp) LogError(kTag, "A*: search given up after %lld steps (the airway graph is no real one)", r.work);
    std::string text;
    for (int node : r.nodes) {
        if (!text.empty()) text += ' ';
        text += airwayGraph.ids[static_cast<std::size_t>(node)];
    }
    if (!r.nodes.empty()) {
        LogDebug(kTag, "A*: visited=%d target=%d totalDist=%.0fnm", r.visited, r.nodes.back(), r.lengthNm);
        LogDebug(kTag, "A*: path %d raw nodes → route '%s'", static_cast<int>(r.nodes.size()),
                 text.substr(0, kRouteLogMax).c_str());
    }
    return text;
}

std::string DijkstraAirway(double startLat, double startLon, double destLat, double destLon,
                           const std::vector<int>& entryNodes, const std::vector<int>& exitNodes) {
    return AirwayGraph_RouteText(AirwayGraph_FindRoute(startLat, startLon, destLat, destLon, entryNodes, exitNodes));
}
