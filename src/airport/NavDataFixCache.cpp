#include "airport/NavDataFixCache.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <limits>
#include <memory>
#include <utility>

#include "XPLMNavigation.h"
#include "XPLMUtilities.h"
#include "base/BackgroundJobs.h"
#include "base/FileUtils.h"
#include "base/GeoUtils.h"
#include "base/Log.h"
#include "base/NavAidLookup.h"

EarthFixIndex EarthFixCache;
EarthFixIndex EarthNavCache;
bool navDataCacheLoaded = false;

namespace {

constexpr const char* kLoadTag = "EnsureNavDataCacheLoaded";
constexpr std::size_t kRowBufferChars = 511;  // rows are cut as by a 512-byte buffer
constexpr int kNavRegionWord = 10;            // earth_nav.dat 1100 layout: ... ident, area, region
constexpr int kFirstNavLayoutWithRegion = 1100;

// The words of a row split at blanks (tabs are part of a word).
std::vector<std::string> splitBlanks(const std::string& row) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < row.size()) {
        const std::size_t start = row.find_first_not_of(' ', at);
        if (start == std::string::npos) break;
        std::size_t end = row.find(' ', start);
        if (end == std::string::npos) end = row.size();
        words.push_back(row.substr(start, end - start));
        at = end;
    }
    return words;
}

// A decimal number at the start of the word; 0 when the word does not start with one.
float readFloat(const std::string& word) {
    const char c = word.empty() ? '\0' : word[0];
    const bool numeric = (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
    return numeric ? std::strtof(word.c_str(), nullptr) : 0.0f;
}

// Reads the rows of one file; rowIn adds a row's words to the index.
template <typename RowFn>
bool readRows(const std::string& path, RowFn rowIn) {
    std::string text;
    if (!ReadRegularFile(path, kNavFileMaxBytes, &text)) return false;
    std::istringstream in(std::move(text));
    LogInfo(kLoadTag, "Caching %s...", path.c_str());
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '9' || line[0] == 'I') continue;
        if (line.size() > kRowBufferChars) line.resize(kRowBufferChars);
        rowIn(line, splitBlanks(line));
    }
    return true;
}

void loadFixFile(const std::string& path, EarthFixIndex& index) {
    const bool read = readRows(path, [&index](const std::string&, const std::vector<std::string>& w) {
        if (w.size() < 3) return;
        EarthFixEntry e;
        e.lat = readFloat(w[0]);
        e.lon = readFloat(w[1]);
        if (w.size() > 3) e.detail = w[3];
        if (w.size() > 4) e.region = w[4];
        index[w[2]].push_back(std::move(e));
    });
    if (!read) LogError(kLoadTag, "Failed to open earth_fix.dat at %s", path.c_str());
}

void loadNavFile(const std::string& path, EarthFixIndex& index) {
    // The row layout comes from the version row: the 810 layout has no region word.
    int layout = 0;
    const bool read = readRows(path, [&layout, &index](const std::string& row, const std::vector<std::string>& w) {
        if (layout == 0) layout = std::atoi(w.empty() ? "" : w[0].c_str());
        if (w.size() < 8) return;
        EarthFixEntry e;
        e.lat = readFloat(w[1]);
        e.lon = readFloat(w[2]);
        e.detail = row;
        if (layout >= kFirstNavLayoutWithRegion && static_cast<int>(w.size()) >= kNavRegionWord)
            e.region = w[kNavRegionWord - 1];
        index[w[7]].push_back(std::move(e));
    });
    if (!read) LogError(kLoadTag, "Failed to open earth_nav.dat at %s", path.c_str());
}

// The load off the main thread: its worker, whether a load waits for its result, and the
// generation that tells a load handed over before NavDataFixCache_Forget from a later one.
BackgroundWorker& loadWorker() {
    static BackgroundWorker worker("navdata fixes", 1);
    return worker;
}
bool backgroundLoadPending = false;
unsigned loadGeneration = 0;

// What the worker read, with its log lines.
struct BackgroundLoad {
    EarthFixIndex fixes;
    EarthFixIndex navaids;
    LogCapture log;
};

// Where the airport of a procedure is, from the simulator's navigation database.
struct AirportPosition {
    bool known = false;
    double lat = 0.0;
    double lon = 0.0;
};

AirportPosition findAirport(const std::string& icao) {
    AirportPosition p;
    if (icao.empty()) return p;
    const XPLMNavRef ref = FindNavAidByIdent(icao.c_str(), nullptr, nullptr, xplm_Nav_Airport);
    if (ref == XPLM_NAV_NOT_FOUND) return p;
    float lat = 0.0f, lon = 0.0f;
    XPLMGetNavAidInfo(ref, nullptr, &lat, &lon, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    p.known = true;
    p.lat = lat;
    p.lon = lon;
    return p;
}

// The candidate nearest the airport; the first one when its position is unknown. Null
// for no candidate.
const EarthFixEntry* nearest(const std::vector<const EarthFixEntry*>& candidates, const AirportPosition& airport) {
    if (candidates.empty()) return nullptr;
    if (!airport.known) return candidates.front();
    const EarthFixEntry* best = nullptr;
    double bestSquared = std::numeric_limits<double>::infinity();
    const double cosLat = std::cos(airport.lat * 3.14159265358979323846 / 180.0);
    for (const EarthFixEntry* e : candidates) {
        const double north = e->lat - airport.lat;
        const double east = WrapLongitudeDelta(airport.lon, e->lon) * cosLat;
        const double squared = north * north + east * east;
        if (squared < bestSquared) {
            bestSquared = squared;
            best = e;
        }
    }
    return best;
}

template <typename Pred>
std::vector<const EarthFixEntry*> rowsWhere(const std::vector<EarthFixEntry>& rows, Pred pred) {
    std::vector<const EarthFixEntry*> out;
    for (const EarthFixEntry& e : rows)
        if (pred(e)) out.push_back(&e);
    return out;
}

const std::vector<EarthFixEntry>* rowsOf(const EarthFixIndex& index, const std::string& ident) {
    const auto it = index.find(ident);
    return it == index.end() || it->second.empty() ? nullptr : &it->second;
}

}  // namespace

std::string NavData_FolderPath() {
    char systemPath[2048] = "";
    XPLMGetSystemPath(systemPath);
    systemPath[sizeof systemPath - 1] = '\0';
    const char* separator = XPLMGetDirectorySeparator();
    const std::string sep = separator && *separator ? separator : "/";
    return convertiPathOSX(std::string(systemPath) + "Resources" + sep + "plugins" + sep + "Vorlane" + sep + "navdata" +
                           sep);
}

void EnsureNavDataCacheLoaded() {
    if (navDataCacheLoaded) return;
    const std::string folder = NavData_FolderPath();

    loadFixFile(folder + "earth_fix.dat", EarthFixCache);
    loadNavFile(folder + "earth_nav.dat", EarthNavCache);

    navDataCacheLoaded = true;
}

void NavDataFixCache_LoadInBackground() {
    if (navDataCacheLoaded || NavDataFixCache_Loading()) return;
    const std::string folder = NavData_FolderPath();
    auto load = std::make_shared<BackgroundLoad>();
    const unsigned generation = loadGeneration;
    backgroundLoadPending =
        loadWorker().Submit([folder, load, generation](const std::atomic<bool>&) -> BackgroundWorker::Completion {
            {
                LogCapture::Scope scope(load->log);
                loadFixFile(folder + "earth_fix.dat", load->fixes);
                loadNavFile(folder + "earth_nav.dat", load->navaids);
            }
            return [load, generation] {
                if (generation != loadGeneration) return;  // forgotten since
                backgroundLoadPending = false;
                if (navDataCacheLoaded) return;  // a search on the main thread loaded the files first
                load->log.Replay();
                EarthFixCache = std::move(load->fixes);
                EarthNavCache = std::move(load->navaids);
                navDataCacheLoaded = true;
            };
        });
}

bool NavDataFixCache_Loading() {
    // A stopped worker drops its result: nothing waits any more.
    if (backgroundLoadPending && loadWorker().Outstanding() == 0) backgroundLoadPending = false;
    return backgroundLoadPending;
}

bool NavDataFixCache_WaitLoad(long limitMs) { return loadWorker().WaitFinished(limitMs); }

void LocateProcedureFix(pilot::sidFix& fix, const std::string& airportIcao, const std::string& regionCode) {
    const std::string& ident = fix.procText3;
    bool airportLooked = false;
    AirportPosition airport;
    auto airportPosition = [&]() -> const AirportPosition& {
        if (!airportLooked) airport = findAirport(airportIcao);
        airportLooked = true;
        return airport;
    };
    auto take = [&fix](const EarthFixEntry* e) {
        if (!e) return;
        fix.lat = e->lat;
        fix.lon = e->lon;
    };

    const std::vector<EarthFixEntry>* fixes = rowsOf(EarthFixCache, ident);
    if (fixes) {
        std::vector<const EarthFixEntry*> matching =
            rowsWhere(*fixes, [&](const EarthFixEntry& e) { return e.detail == airportIcao; });
        if (matching.empty())
            matching = rowsWhere(*fixes, [&](const EarthFixEntry& e) { return e.region == regionCode; });
        if (matching.size() == 1)
            take(matching.front());
        else if (matching.size() > 1)
            take(nearest(matching, airportPosition()));
        else if (fixes->size() == 1)
            take(&fixes->front());
    }

    if (fix.lat == 0.0 && ident.size() <= 3) {
        if (const std::vector<EarthFixEntry>* navaids = rowsOf(EarthNavCache, ident)) {
            const std::vector<const EarthFixEntry*> matching = rowsWhere(
                *navaids, [&](const EarthFixEntry& e) { return regionCode.empty() || e.region == regionCode; });
            take(nearest(matching, airportPosition()));
        }
    }

    if (fix.lat == 0.0 && fixes)
        take(nearest(rowsWhere(*fixes, [](const EarthFixEntry&) { return true; }), airportPosition()));
}

void NavDataFixCache_Forget() {
    EarthFixCache.clear();
    EarthNavCache.clear();
    navDataCacheLoaded = false;
    backgroundLoadPending = false;
    ++loadGeneration;
}
