#include "windows/RouteGenerator.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "XPLMDisplay.h"
#include "XPLMNavigation.h"
#include "airport/AptDatIndex.h"
#include "airport/AptDatRead.h"
#include "base/AircraftProfile.h"
#include "base/AirportModel.h"
#include "base/DataRefs.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Random.h"
#include "flightplan/AirwayGraph.h"
#include "flightplan/FlightPlanWindows.h"
#include "ui/MuiWindow.h"
#include "ui/WarningWindow.h"
#include "windows/FileFlightPlanForm.h"

bool generateFlightPlanQuiet = false;
bool generateFlightPlanAtOnce = false;
std::function<void()> generateFlightPlanResume;
long long routeGenSearchSliceWork = AirwayGraph_kSearchSliceWork;

namespace {
// A generation asked for while the airway graph was still being read, and the random
// flight's destination notice it came with (empty for none), shown again with its route.
bool generationPending = false;
std::string pendingDestination;
// A generation whose airway search runs on over frames (a slice of its work each frame),
// with what its route's field and notices need once it has ended.
struct RunningSearch {
    std::unique_ptr<AirwaySearch> search;
    std::string dep, arr, destination;
    double distanceNm = 0.0;
};
RunningSearch running;
// The airports a click places from their runways (codes the navigation database lacks): one
// larger than a frame's share of its file is read off the frame into `reading`, and the
// click's generation runs again on the frame it lands; the places found serve the click's
// later runs, and a new click starts afresh.
struct RunwayPlaces {
    Parser reading;
    std::vector<std::pair<std::string, std::pair<float, float>>> placed;
    bool waiting = false;        // the last placement waits for its read
    std::string destination;     // the random flight's notice the waiting click came with
    bool atOnceResumed = false;  // a filing without the user runs again: the places are kept
};
RunwayPlaces runwayPlaces;
void generate(bool resumed);
constexpr const char* kTag = "RouteGenerator";
constexpr const char* kWarningTitle = "Vorlane - Warning";
constexpr float kMessageSeconds = 5.0f;
constexpr float kInputMessageSeconds = 3.0f;
constexpr float kHighlightSeconds = 2.0f;
constexpr double kMinRadiusNm = 20.0;
constexpr double kMaxRadiusNm = 80.0;
// An airway route longer than this many times the distance between the airports is no
// route for them.
constexpr double kLongestDetour = 2.0;
constexpr int kProbes = 80;
// The nodes the end nodes' pass goes over in the time of one search step.
constexpr long long kNodesPerSearchStep = 10;
constexpr double kProbePi = 3.14159;

MUI_Window* form() { return &muiFileFlightPlanWin; }

std::string fieldText(int index) { return MUI_GetTextFieldValue(form(), index); }

void warn(const char* text) {
    if (generateFlightPlanQuiet || warningIsOpen) return;
    CreateWarningWinControl(0, 0, 0, 0, kWarningTitle, text);
}

// While a random flight generates its route, the destination picked for it, which the
// route's own notice carries in front so that neither notice hides the other.
const char* destinationNotice = nullptr;
bool destinationShown = false;

void flash(const char* text, float seconds) {
    if (generateFlightPlanQuiet) return;
    if (!destinationNotice) {
        FlashOSD(text, seconds);
        return;
    }
    char both[256];
    std::snprintf(both, sizeof both, "%s \xE2\x80\x94 %s", destinationNotice, text);
    destinationShown = true;
    FlashOSD(both, seconds);
}

void setField(int index, const char* text) {
    MUI_SetTextFieldValue(form(), index, text);
    MUI_HighlightField(form(), index, kHighlightSeconds);
}

void setNumber(int index, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    setField(index, text);
}

int wordCount(const std::string& text) {
    int n = 0;
    bool inWord = false;
    for (char c : text) {
        const bool blank = c == ' ';
        if (!blank && !inWord) ++n;
        inWord = !blank;
    }
    return n;
}

// The route of a search that has ended into the form's route field, with its notice.
void finishSearch() {
    const FileFlightPlanFields& f = fileFlightPlanFields;
    const std::unique_ptr<AirwaySearch> search = std::move(running.search);
    const std::string& dep = running.dep;
    const std::string& arr = running.arr;
    const double d = running.distanceNm;
    const AirwayRoute& found = search->Route();
    std::string route = AirwayGraph_RouteText(found);
    if (route.empty()) {
        flash("No airway route found between airports", kMessageSeconds);
        return;
    }
    // A hop shorter than the airways' way round (the airports closer together than the
    // fixes about them: a 6 nm hop sent out to fixes 20 nm away and back) goes direct.
    if (found.lengthNm > kLongestDetour * d) {
        LogInfo(kTag, "GenFP: the airway route %s -> %s flies %.0fnm for %.0fnm: direct instead", dep.c_str(),
                arr.c_str(), found.lengthNm, d);
        route.clear();
    }
    setField(f.route, route.c_str());
    char text[256];
    std::snprintf(text, sizeof text, "Generated %d fix(es) via airways: %s -> %s (%.0fnm)", wordCount(route),
                  dep.c_str(), arr.c_str(), d);
    flash(text, kMessageSeconds);
    LogInfo(kTag, "%s", text);
}
}  // namespace

std::string RouteGen_FormCode(const std::string& field) {
    std::string code;
    for (std::size_t i = 0; i < field.size() && i < 5; ++i) {
        const unsigned char c = static_cast<unsigned char>(field[i]);
        if (std::isalpha(c))
            code += static_cast<char>(std::toupper(c));
        else if (std::isdigit(c))
            code += static_cast<char>(c);
    }
    return code;
}

bool GetAirportCoordsForFlightPlan(const char* icao, float* lat, float* lon, char foundIdent[32]) {
    foundIdent[0] = '\0';
    if (!icao || !*icao) return false;
    const XPLMNavRef ref = XPLMFindNavAid(nullptr, icao, nullptr, nullptr, nullptr, xplm_Nav_Airport);
    if (ref != XPLM_NAV_NOT_FOUND) {
        char id[32] = {};
        float navLat = 0.0f, navLon = 0.0f;
        XPLMGetNavAidInfo(ref, nullptr, &navLat, &navLon, nullptr, nullptr, nullptr, id, nullptr, nullptr);
        id[sizeof id - 1] = '\0';
        std::snprintf(foundIdent, 32, "%s", id);
        if (std::strcmp(id, icao) == 0) {
            *lat = navLat;
            *lon = navLon;
            return true;
        }
    }
    for (const auto& place : runwayPlaces.placed)
        if (place.first == icao) {
            *lat = place.second.first;
            *lon = place.second.second;
            return true;
        }
    const auto indexed = IcaoMap.find(icao);
    if (indexed == IcaoMap.end()) return false;
    Parser airport;
    // A filing without the user runs again as it asks (it takes its route at once), a click
    // has its generation run again.
    std::function<void()> resume = [] { generate(true); };
    if (generateFlightPlanAtOnce)
        resume = [again = generateFlightPlanResume] {
            if (!again) return;
            runwayPlaces.atOnceResumed = true;
            again();
            runwayPlaces.atOnceResumed = false;
        };
    if (AptDat_ReadOrWait(runwayPlaces.reading, icao, indexed->second.path, indexed->second.offset, 0.0f,
                          generateFlightPlanAtOnce ? "filing without the user" : "route generator",
                          std::move(resume))) {
        airport = std::move(runwayPlaces.reading);
        runwayPlaces.reading = Parser();
    } else {
        runwayPlaces.waiting = true;
        return false;
    }
    double sumLat = 0.0, sumLon = 0.0;
    int count = 0;
    for (const Parser::runway& r : airport.runways) {
        if (r.lat == 0.0f && r.lon == 0.0f) continue;
        sumLat += r.lat;
        sumLon += r.lon;
        ++count;
    }
    if (count == 0) return false;
    *lat = static_cast<float>(sumLat / count);
    *lon = static_cast<float>(sumLon / count);
    runwayPlaces.placed.emplace_back(icao, std::make_pair(*lat, *lon));
    LogInfo(kTag, "GenFP notice: airport %s resolved via apt.dat fallback (XPLM exact lookup got '%s')", icao,
            foundIdent[0] ? foundIdent : "<none>");
    return true;
}

double RouteGen_SearchRadiusNm(double distanceNm) {
    double r = distanceNm / 3.0;
    if (r < kMinRadiusNm) r = kMinRadiusNm;
    if (r > kMaxRadiusNm) r = kMaxRadiusNm;
    return r;
}

void RouteGen_EndNodes(double depLat, double depLon, double arrLat, double arrLon, std::vector<int>& entry,
                       std::vector<int>& exit) {
    const double r = RouteGen_SearchRadiusNm(AirwayGreatCircleNm(depLat, depLon, arrLat, arrLon));
    AirwayGraph_NodesInRadii(depLat, depLon, arrLat, arrLon, r, entry, exit);
}

long long RouteGen_ClickSearchWork(std::size_t graphNodes) {
    return routeGenSearchSliceWork - 2 * static_cast<long long>(graphNodes) / kNodesPerSearchStep;
}

void GenerateFlightPlan_Execute() { generate(false); }

namespace {
bool formStillOpen();

// A click's generation; run again (resumed) on the frame an airport it places from its
// runways has been read off the frame, while the form is still open.
void generate(bool resumed) {
    if (resumed && !formStillOpen()) return;
    if (!resumed && !runwayPlaces.atOnceResumed) runwayPlaces.placed.clear();
    runwayPlaces.waiting = false;
    // A run again shows the random flight's notice the click came with.
    struct ResumedNotice {
        std::string text;
        ~ResumedNotice() {
            if (!text.empty()) destinationNotice = nullptr;
        }
    } resumedNotice;
    if (resumed && !destinationNotice && !runwayPlaces.destination.empty()) {
        resumedNotice.text = runwayPlaces.destination;
        destinationNotice = resumedNotice.text.c_str();
        destinationShown = false;
    }
    runwayPlaces.destination = destinationNotice ? destinationNotice : "";
    running.search.reset();  // a search still running was for the click before: dropped
    const FileFlightPlanFields& f = fileFlightPlanFields;
    const std::string dep = RouteGen_FormCode(fieldText(f.departure));
    const std::string arr = RouteGen_FormCode(fieldText(f.arrival));
    if (dep.size() < 3) {
        warn("Set departure airport before generating");
        return;
    }
    if (arr.size() < 3) {
        warn("Set arrival airport before generating");
        return;
    }
    float depLat = 0.0f, depLon = 0.0f, arrLat = 0.0f, arrLon = 0.0f;
    char found[32];
    if (!GetAirportCoordsForFlightPlan(dep.c_str(), &depLat, &depLon, found)) {
        if (!runwayPlaces.waiting)
            warn(found[0] ? "Departure ICAO mismatch (partial nav-aid match)" : "Departure airport not found");
        return;
    }
    if (!GetAirportCoordsForFlightPlan(arr.c_str(), &arrLat, &arrLon, found)) {
        if (!runwayPlaces.waiting)
            warn(found[0] ? "Arrival ICAO mismatch (partial nav-aid match)" : "Arrival airport not found");
        return;
    }
    const double d = AirwayGreatCircleNm(depLat, depLon, arrLat, arrLon);
    LogDebug(kTag, "GenFP: %s (%.2f,%.2f) -> %s (%.2f,%.2f) dist=%.0fnm", dep.c_str(), depLat, depLon, arr.c_str(),
             arrLat, arrLon, d);

    // The graph is read on a worker (started when the form opens): a click that comes
    // before it is done is kept, and its route generated on the first frame after the
    // graph has landed (RouteGen_CheckPending).
    if (!airwayGraph.loaded) {
        AirwayGraph_LoadInBackground();
        if (AirwayGraph_Loading()) {
            generationPending = true;
            pendingDestination = destinationNotice ? destinationNotice : "";
            flash("Loading airway data — the route follows in a moment", kMessageSeconds);
            LogInfo(kTag, "GenFP: airway data still loading; the route is generated once it is read");
            return;
        }
        LoadAirwayGraph();  // no worker to read it: read here
    }
    generationPending = false;
    if (airwayGraph.ids.empty()) {
        flash("Airway data not available — check navdata folder", kMessageSeconds);
        return;
    }
    std::vector<int> entry, exit;
    RouteGen_EndNodes(depLat, depLon, arrLat, arrLon, entry, exit);
    LogDebug(kTag, "GenFP: entry nodes=%d exit nodes=%d", static_cast<int>(entry.size()),
             static_cast<int>(exit.size()));
    if (entry.empty() || exit.empty()) {
        flash("No airway fixes near airports — cannot generate route", kMessageSeconds);
        return;
    }
    // The search runs here as far as one frame's share of its work; a search that needs
    // more (no real pair does) goes on in the frames after (RouteGen_CheckPending), the user
    // told that the route follows. A filing without the user takes it whole at once.
    running.search = std::make_unique<AirwaySearch>(depLat, depLon, arrLat, arrLon, entry, exit);
    running.dep = dep;
    running.arr = arr;
    running.distanceNm = d;
    running.destination = destinationNotice ? destinationNotice : "";
    const long long first = generateFlightPlanAtOnce ? std::numeric_limits<long long>::max() / 2
                                                     : RouteGen_ClickSearchWork(airwayGraph.ids.size());
    if (first > 0 && running.search->Run(first)) {
        finishSearch();
        return;
    }
    flash("Searching the airways — the route follows in a moment", kMessageSeconds);
    LogInfo(kTag, "GenFP: the airway search %s -> %s goes on over the next frames", dep.c_str(), arr.c_str());
}

// A form closed meanwhile has no route field to fill: closed by its close box (hidden, its
// window released at its next draw) or released already.
bool formStillOpen() {
    const MUI_Window& form = muiFileFlightPlanWin;
    return fileFlightPlanWinIsOpen && form.isOpen && form.windowId && XPLMGetWindowIsVisible(form.windowId);
}

// The frame's share of a search running on.
void continueSearch() {
    if (!formStillOpen()) {
        running.search.reset();
        LogInfo(kTag, "GenFP: the form was closed; its airway search is dropped");
        return;
    }
    if (!running.search->Run(routeGenSearchSliceWork)) return;
    destinationNotice = running.destination.empty() ? nullptr : running.destination.c_str();
    destinationShown = false;
    finishSearch();
    destinationNotice = nullptr;
}
}  // namespace

void RouteGen_CheckPending() {
    if (running.search) {
        continueSearch();
        return;
    }
    if (!generationPending) return;
    if (!formStillOpen()) {
        generationPending = false;
        return;
    }
    if (!airwayGraph.loaded && AirwayGraph_Loading()) return;
    generationPending = false;
    const std::string destination = pendingDestination;
    if (!destination.empty()) {
        destinationNotice = destination.c_str();
        destinationShown = false;
    }
    generate(true);  // the click's airports placed already
    destinationNotice = nullptr;
}

bool RouteGen_PlacementWaiting() { return runwayPlaces.waiting; }

bool RouteGen_GenerationPending() { return generationPending || running.search != nullptr; }

void RouteGen_Forget() {
    runwayPlaces = RunwayPlaces();
    generationPending = false;
    pendingDestination.clear();
    running = RunningSearch();
}

int FPGen_GuessTransLevelFL(const char* icao) {
    if (!icao || !*icao) return 60;
    switch (std::toupper(static_cast<unsigned char>(icao[0]))) {
        case 'C':
        case 'K':
        case 'P':
        case 'T':
            return 180;
        case 'D':
        case 'F':
        case 'H':
            return 50;
        case 'L':
            return 70;
        case 'M':
            return 200;
        case 'O':
            return 130;
        case 'R':
        case 'S':
            return 140;
        case 'U':
            return 80;
        case 'V':
            return 150;
        case 'W':
            return 110;
        case 'Z':
            return 90;
        default:
            return 60;
    }
}

int FPGen_CruiseLevel(bool ifr, float distanceNm) {
    if (!ifr) return (2000 + 500 * (Random_Draw() % 13)) / 100;
    if (distanceNm <= 200.0f) return 180 + 10 * (Random_Draw() % 8);
    if (distanceNm <= 400.0f) return 240 + 10 * (Random_Draw() % 10);
    return 300 + 10 * (Random_Draw() % 12);
}

namespace {
// Only four-letter idents without digits, not starting with X, are proposed.
bool proposable(const char* id) {
    if (std::strlen(id) != 4) return false;
    if (id[0] == 'X' || id[0] == 'x' || !std::isalpha(static_cast<unsigned char>(id[0]))) return false;
    for (int i = 0; i < 4; ++i)
        if (std::isdigit(static_cast<unsigned char>(id[i]))) return false;
    return true;
}

struct Candidate {
    char icao[8];
    float lat;
    float lon;
    float distanceNm;
};

constexpr int kSurfaceWater = 13;

// The user's aircraft by its mass as the simulator has it now (the flight's copy is read
// only every 10 s, and the form is often used at the gate before the first read).
int userCategory() {
    return DescentController_ClassifyAircraft(DataRefs_ReadFloat(aircraftWeight, pilotObj.aircraftMassKg));
}

// The destination's apt.dat entry suits the aircraft; an airport the index does not hold
// cannot be checked and is not proposed.
bool destinationSuits(const char* ident, bool ifr, int category) {
    const auto it = IcaoMap.find(ident);
    VK::AptDatIndex::AirportRunways airport;
    if (it == IcaoMap.end() || !VK::AptDatIndex::ReadAirportRunways(it->second, airport)) {
        LogDebug(kTag, "Random destination: %s skipped (no apt.dat entry to read)", ident);
        return false;
    }
    return FPGen_DestinationSuits(airport, ifr, category);
}
}  // namespace

double FPGen_MinIfrRunwayM(int category) { return AircraftCategory_MinimumRunwayMetres(category); }

bool FPGen_DestinationSuits(const VK::AptDatIndex::AirportRunways& airport, bool ifr, int category) {
    if (airport.kind != 1) return false;
    for (const VK::AptDatIndex::LandRunway& r : airport.runways) {
        if (r.surface == kSurfaceWater) continue;
        if (!ifr) return true;
        if (VK::AptDatIndex::HardSurface(r.surface) && r.lengthM >= FPGen_MinIfrRunwayM(category)) return true;
    }
    return false;
}

FPGenResult FPGen_RandomDestination(const char* depIcao, float depLat, float depLon, bool ifr) {
    FPGenResult result;
    if (!depIcao || !*depIcao) return result;
    const int minNm = ifr ? 100 : 15;
    const int maxNm = ifr ? 600 : 80;
    const double cosLat = std::cos(depLat * kProbePi / 180.0);
    const int category = userCategory();
    std::vector<Candidate> candidates;
    for (int probe = 0; probe < kProbes; ++probe) {
        const double bearing = (Random_Draw() % 360) * kProbePi / 180.0;
        const double distance = minNm + Random_Draw() % (maxNm - minNm + 1);
        float lat = static_cast<float>(depLat + (distance / 60.0) * std::cos(bearing));
        float lon = static_cast<float>(depLon + (distance / 60.0) * std::sin(bearing) / cosLat);
        const XPLMNavRef ref = XPLMFindNavAid(nullptr, nullptr, &lat, &lon, nullptr, xplm_Nav_Airport);
        if (ref == XPLM_NAV_NOT_FOUND) continue;
        char id[32] = {};
        float aptLat = 0.0f, aptLon = 0.0f;
        XPLMGetNavAidInfo(ref, nullptr, &aptLat, &aptLon, nullptr, nullptr, nullptr, id, nullptr, nullptr);
        id[sizeof id - 1] = '\0';
        if (!proposable(id) || std::strcmp(id, depIcao) == 0) continue;
        const double dLat = (aptLat - depLat) * 60.0;
        const double dLon = (aptLon - depLon) * 60.0 * cosLat;
        const double nm = std::sqrt(dLat * dLat + dLon * dLon);
        if (nm < minNm || nm > maxNm) continue;
        bool known = false;
        for (const Candidate& c : candidates) known = known || std::strcmp(c.icao, id) == 0;
        if (known || !destinationSuits(id, ifr, category)) continue;
        Candidate c{};
        std::snprintf(c.icao, sizeof c.icao, "%s", id);
        c.lat = aptLat;
        c.lon = aptLon;
        c.distanceNm = static_cast<float>(nm);
        candidates.push_back(c);
    }
    if (candidates.empty()) return result;
    const Candidate& chosen = candidates[static_cast<std::size_t>(Random_Draw()) % candidates.size()];
    std::snprintf(result.icao, sizeof result.icao, "%s", chosen.icao);
    result.lat = chosen.lat;
    result.lon = chosen.lon;
    result.distanceNm = chosen.distanceNm;
    result.cruiseFL = FPGen_CruiseLevel(ifr, chosen.distanceNm);
    result.depTransitionFt = FPGen_GuessTransLevelFL(depIcao) * 100;
    result.arrTransitionFt = FPGen_GuessTransLevelFL(chosen.icao) * 100;
    result.found = true;
    return result;
}

void RandomDestination_Execute() {
    const FileFlightPlanFields& f = fileFlightPlanFields;
    const std::string field = fieldText(f.departure);
    if (field.size() < 3) {
        flash("Set departure airport first", kInputMessageSeconds);
        return;
    }
    const std::string dep = RouteGen_FormCode(field);
    const XPLMNavRef ref = dep.empty()
                               ? XPLM_NAV_NOT_FOUND
                               : XPLMFindNavAid(nullptr, dep.c_str(), nullptr, nullptr, nullptr, xplm_Nav_Airport);
    float depLat = 0.0f, depLon = 0.0f;
    char id[32] = {};
    if (ref != XPLM_NAV_NOT_FOUND)
        XPLMGetNavAidInfo(ref, nullptr, &depLat, &depLon, nullptr, nullptr, nullptr, id, nullptr, nullptr);
    id[sizeof id - 1] = '\0';
    // Only the airport itself: a partial match would place the search elsewhere.
    if (ref == XPLM_NAV_NOT_FOUND || dep != id) {
        flash("Departure airport not found", kInputMessageSeconds);
        return;
    }
    const bool ifr = MUI_GetCheckboxState(form(), f.ifr) == 1;
    const FPGenResult r = FPGen_RandomDestination(dep.c_str(), depLat, depLon, ifr);
    if (!r.found) {
        flash("No suitable airports found in range", kInputMessageSeconds);
        return;
    }
    setField(f.arrival, r.icao);
    setNumber(f.flightLevel, r.cruiseFL);
    setNumber(f.transitionDep, r.depTransitionFt);
    setNumber(f.transitionArr, r.arrTransitionFt);
    LogDebug(kTag, "Random destination: %s (%.0fnm, FL%d)", r.icao, r.distanceNm, r.cruiseFL);
    char text[128];
    std::snprintf(text, sizeof text, "Destination: %s (%.0f nm, FL%d)", r.icao, r.distanceNm, r.cruiseFL);
    destinationNotice = text;
    destinationShown = false;
    GenerateFlightPlan_Execute();
    destinationNotice = nullptr;
    if (!destinationShown) flash(text, kMessageSeconds);
}
