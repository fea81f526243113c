#include "atc/TaxiClearance.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "atc/ATCFlowState.h"
#include "atc/DepartureTaxiRoute.h"
#include "atc/GroundApprovals.h"
#include "atc/GroundExchange.h"
#include "atc/RunwayCrossingExchange.h"
#include "base/AutoFlyLink.h"
#include "base/GeoConstants.h"
#include "base/TickState.h"
#include "radio/ATCPipeline.h"
#include "radio/Frequencies.h"
#include "taxi/DepartureTaxi.h"
#include "taxi/TaxiArrows.h"
#include "taxi/TaxiPath.h"
#include "taxi/TaxiRoute.h"

namespace {

constexpr int kRequestId = 310;
constexpr int kClearanceId = 330;
constexpr int kReadbackId = 340;

// Each case: five phrasings with a via text, five without, then the two readbacks.
struct ClearanceTable {
    GroundPhrase withVia[5];
    GroundPhrase withoutVia[5];
    GroundPhrase readbackWithVia;
    GroundPhrase readbackWithoutVia;
};

// Hold short of a crossed runway ('r' is the crossed runway here).
const ClearanceTable kHoldShort = {
    {{"%s, taxi via %s, hold short runway *%s*", "cvr"},
     {"%s, taxi to holding point via %s, hold short runway *%s*", "cvr"},
     {"Taxi via %s, hold short runway *%s*, %s", "vrc"},
     {"%s, keep going via %s, hold short runway *%s*", "cvr"},
     {"Taxi via %s, hold short *%s*, %s", "vrc"}},
    {{"%s, taxi to holding point, hold short runway *%s*", "cr"},
     {"Taxi to holding point, hold short runway *%s*, %s", "rc"},
     {"%s, hold short runway *%s*", "cr"},
     {"%s, hold there short of *%s*", "cr"},
     {"%s, taxi ahead, hold short *%s*", "cr"}},
    {"Via %s, hold short runway *%s*, %s.", "vrc"},
    {"Hold short runway *%s*, %s.", "rc"},
};

// Taxi to the holding point and contact tower there.
const ClearanceTable kContactTower = {
    {{"%s, taxi to holding point runway *%s* via %s. Contact tower on #%s# at the holding point", "crvf"},
     {"Taxi via %s to holding point runway *%s*, contact tower on #%s#, %s", "vrfc"},
     {"%s, runway *%s*, taxi via %s. Contact tower on #%s#", "crvf"},
     {"%s, taxi runway *%s* via %s, contact tower on #%s#", "crvf"},
     {"Taxi via %s to runway *%s*, contact tower on #%s#, %s", "vrfc"}},
    {{"%s, taxi to holding point runway *%s*. Contact tower on #%s# at the holding point", "crf"},
     {"Taxi to holding point runway *%s*, %s. Contact tower on #%s#", "rcf"},
     {"%s, runway *%s*, taxi to holding point. Contact tower on #%s#", "crf"},
     {"%s, taxi runway *%s*, contact tower on #%s#", "crf"},
     {"Taxi runway *%s*, contact tower on #%s#, %s", "rfc"}},
    {"Taxi to holding point runway *%s* via %s. Contact tower on #%s# at the holding point, %s.", "rvfc"},
    {"Taxi to holding point runway *%s*. Contact tower on #%s# at the holding point, %s.", "rfc"},
};

// Taxi to the holding point and report ready (one controller works ground and tower).
const ClearanceTable kReportReady = {
    {{"%s, taxi to holding point runway *%s* via %s, report ready", "crv"},
     {"Taxi via %s to holding point runway *%s*, %s. Report when ready", "vrc"},
     {"%s, runway *%s*, taxi via %s, report ready", "crv"},
     {"%s, taxi runway *%s* via %s, call ready", "crv"},
     {"Taxi via %s to runway *%s*, %s", "vrc"}},
    {{"%s, taxi to holding point runway *%s*, report ready", "cr"},
     {"Taxi to holding point runway *%s*, %s", "rc"},
     {"%s, runway *%s*, taxi to holding point", "cr"},
     {"%s, taxi runway *%s*, call ready", "cr"},
     {"Taxi runway *%s*, %s", "rc"}},
    {"Taxi to holding point runway *%s* via %s, %s.", "rvc"},
    {"Taxi to holding point runway *%s*, %s.", "rc"},
};

const GroundPhrase kRequests[] = {
    {"%s Ground, good %s, %s, ready to taxi", "adc"},
    {"%s Ground, %s, ready to taxi", "ac"},
    {"%s Ground, %s, request taxi to runway *%s*", "acr"},
    {"%s Ground, %s, ready for taxi", "ac"},
    {"%s Ground, %s, set for taxi", "ac"},
};

// The first crossing the aircraft must hold short of: the entry onto the departure runway
// counts only when it needs its own clearance there.
const pilot::runwayCrossing* FirstHoldShort(pilot* f) {
    for (const pilot::runwayCrossing& c : f->runwayCrossings) {
        if (c.isTakeoffRunwayEntry && !TaxiPathfinding_TakeoffRunwayEntryNeedsClearance(f, c)) continue;
        return &c;
    }
    return nullptr;
}

// The tuned COM1 is the departure tower's frequency (a missing value never matches).
bool TunedToDepartureTower(const pilot* f) {
    const double tower = f->departureAirport.towerFrequency;
    if (std::isnan(actualFrequency) || std::isnan(tower)) return false;
    return actualFrequency == tower;
}

// The route worded in the last clearance, kept for its readback: the readback takes it
// instead of searching again while nothing the search reads has changed (the same flight,
// airport model, departure runway and stand-off, the aircraft within a few metres and
// degrees of where it was). A search at a large airport costs a frame's worth of time,
// and the guide then shows the very route the controller said.
struct ClearanceRoute {
    bool held = false;
    const pilot* flight = nullptr;
    const Parser* airport = nullptr;
    std::size_t nodes = 0;
    std::string runway;
    float runwayLat = 0.0f, runwayLon = 0.0f, runwayHeading = 0.0f;
    int fromGate = 0;
    double lat = 0.0, lon = 0.0;
    float heading = 0.0f;
    std::vector<pilot::linePoint> points;
};
ClearanceRoute clearanceRoute;

// Metres and degrees the aircraft may have moved since the clearance for its route to stand.
constexpr double kSameStandM = 3.0;
constexpr float kSameHeadingDeg = 3.0f;

bool SameRouteInputs(const ClearanceRoute& c, const pilot* f) {
    if (c.flight != f || c.airport != &f->departureAirport || c.nodes != f->departureAirport.puntiTaxi.size() ||
        c.runway != f->departureRunway || c.runwayLat != f->RunwayDeparture.lat ||
        c.runwayLon != f->RunwayDeparture.lon || c.runwayHeading != f->RunwayDeparture.heading ||
        c.fromGate != f->parteDaGate)
        return false;
    const double cosLat = std::cos(f->lat * geo::kDegToRad);
    const double north = (f->lat - c.lat) * geo::kMetresPerDegreeRounded;
    const double east = (f->lon - c.lon) * geo::kMetresPerDegreeRounded * cosLat;
    float turn = std::fabs(f->heading - c.heading);
    if (turn > 180.0f) turn = 360.0f - turn;
    // Written so that a position or heading that is no number never matches.
    return north * north + east * east <= kSameStandM * kSameStandM && turn <= kSameHeadingDeg;
}

void KeepForReadback(const pilot* f) {
    ClearanceRoute& c = clearanceRoute;
    c.held = true;
    c.flight = f;
    c.airport = &f->departureAirport;
    c.nodes = f->departureAirport.puntiTaxi.size();
    c.runway = f->departureRunway;
    c.runwayLat = f->RunwayDeparture.lat;
    c.runwayLon = f->RunwayDeparture.lon;
    c.runwayHeading = f->RunwayDeparture.heading;
    c.fromGate = f->parteDaGate;
    c.lat = f->lat;
    c.lon = f->lon;
    c.heading = f->heading;
    c.points = f->taxiPoints;
}

// The clearance's route into the flight's taxi points when it still stands; it serves one
// readback only.
bool TakeClearanceRoute(pilot* f) {
    ClearanceRoute& c = clearanceRoute;
    const bool same = c.held && SameRouteInputs(c, f);
    c.held = false;
    if (!same) return false;
    f->taxiPoints = std::move(c.points);
    c.points.clear();
    return true;
}

// The cleared route's guide lights and crossings, once it has two points.
void ShowClearedRoute(pilot* f) {
    if (f->taxiPoints.size() < 2) return;
    TracciaTaxiGuide(f);
    DetectRunwayCrossings(f);
    AutoFlyProvider_ResetTaxiState(true);
    // The lights are placed afresh along the new guide on the next update.
    TaxiArrows_InvalidateCache();
}

// The route for the clearance: computed afresh, with its crossings, but not yet shown.
void RouteForClearance(pilot* f) {
    DepartureTaxi_ClearRoute(f, "taxi clearance text build");
    clearanceRoute.held = false;
    if (DepartureTaxi_AlreadyAtRunway(f)) return;
    TracciaTaxiPath(f);
    KeepForReadback(f);
    // The hold-short bars are placed along the guide, so the clearance names together the
    // runways held short of at one bar. The guide is shown, and the crossings followed, only
    // once the clearance is read back.
    TracciaTaxiGuide(f);
    DetectRunwayCrossings(f);
    f->currentCrossingIndex = -1;
    taxiGuide.clear();
    TaxiArrows_Cleanup();
    AutoFlyProvider_ResetTaxiState(false);
}

}  // namespace

std::string ReciprocalRunwayDesignator(const char* designator) {
    // A name that does not begin with a runway number has no other end here.
    if (designator == nullptr) return "";
    const char* p = designator;
    while (*p == ' ') ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p)) || std::atoi(p) <= 0) return "";
    return VK::TaxiPath::detail::ReciprocalRunwayDesignator(designator);
}

namespace {

// A taxiway designator as charts write it: one to three capital letters, then at most two
// digits ("A", "B3", "AA", "RC", "N12").
bool IsTaxiwayDesignator(const std::string& name) {
    std::size_t letters = 0;
    while (letters < name.size() && name[letters] >= 'A' && name[letters] <= 'Z') ++letters;
    std::size_t digits = 0;
    while (letters + digits < name.size() && name[letters + digits] >= '0' && name[letters + digits] <= '9') ++digits;
    return letters >= 1 && letters <= 3 && digits <= 2 && letters + digits == name.size();
}

// True when the name has a letter or a digit: a byte of a multi-byte UTF-8 character counts
// as a letter, so "." or "-" is none while "Ä" is one.
bool HasLetterOrDigit(const std::string& name) {
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x80 || std::isalnum(u)) return true;
    }
    return false;
}

// True when every part of the name, split at spaces, slashes and dashes, is one of the
// runway designators ("07 25", "07/25", "16L"); a name with no part is none.
bool NamesRunways(const std::string& name, const std::vector<std::string>& designators) {
    if (designators.empty()) return false;
    std::size_t parts = 0, start = 0;
    while (start <= name.size()) {
        std::size_t stop = name.find_first_of(" /-", start);
        if (stop == std::string::npos) stop = name.size();
        if (stop > start) {
            const std::string part = name.substr(start, stop - start);
            if (std::find(designators.begin(), designators.end(), part) == designators.end()) return false;
            ++parts;
        }
        start = stop + 1;
    }
    return parts > 0;
}

}  // namespace

void AppendRouteTaxiwayName(RouteNameList& list, const std::string& rawName) {
    // The phrase's markup characters never come from the scenery: an edge left unnamed is
    // written "*" in apt.dat, which would otherwise start a runway spelling in the clearance.
    // A name is cut to kViaNameMaxChars characters (at a whole UTF-8 character): no taxiway
    // is named longer, and a scenery's run-on text must not fill the clearance.
    std::string name;
    std::size_t characters = 0;
    for (char c : rawName) {
        if (c == '*' || c == '#' || c == '@') continue;
        const bool starts = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (starts && ++characters > kViaNameMaxChars) break;
        name += c;
    }
    if (name.empty() && !rawName.empty()) return;
    if (name == list.last) return;
    // "CL" names the nodes the reader adds along painted centre lines: no taxiway of that
    // name exists, so it is never said (the real names on either side are).
    if (name.empty() || name == " " || name == "HOLD_SHORT" || name == "RUNWAY_THRESHOLD" || name == "CL") return;
    // An edge left unnamed in the scenery may carry a mark of no letter or digit (".").
    if (!HasLetterOrDigit(name)) return;
    // On a network built from the painted lines the name is the line's own text, which
    // mostly describes the line: a number counting lines ("Linear Feature 86"), "Edge Line",
    // "ramp", "Dashed Line". Only a name written as a taxiway designator is said there.
    if (list.paintedLines && !IsTaxiwayDesignator(name)) return;
    // Another runway on the way is said as its crossing ("hold short runway 07"), never as a
    // taxiway of the list.
    if (NamesRunways(name, list.runwayEnds)) return;
    const std::string& rwy = list.runway;
    const std::string& rec = list.reciprocal;
    if (!rec.empty()) {
        if (name == rec) return;
        if (!rwy.empty() && (name == rwy + "/" + rec || name == rec + "/" + rwy)) return;
    }
    if (!rwy.empty() && name == rwy) return;
    if (!list.text.empty()) list.text += ", ";
    list.text += name;
    list.last = name;
}

std::string BuildTaxiViaText(const pilot* f) {
    RouteNameList list;
    list.runway = f->departureRunway;
    while (!list.runway.empty() && list.runway.back() == ' ') list.runway.pop_back();
    while (!list.runway.empty() && list.runway.front() == ' ') list.runway.erase(0, 1);
    list.reciprocal = ReciprocalRunwayDesignator(list.runway.c_str());
    const Parser& airport = f->departureAirport;
    list.paintedLines = !airport.puntiTaxi.empty() && airport.taxiEdges.empty();
    for (const auto& end : f->departureAirport.runways)
        if (end.name[0] != '\0') list.runwayEnds.push_back(end.name);
    for (const auto& crossing : f->runwayCrossings)
        if (!crossing.name.empty()) list.runwayEnds.push_back(crossing.name);
    const auto& pts = f->taxiPoints;
    if (pts.size() == 1) {
        AppendRouteTaxiwayName(list, pts.front().name);
    } else if (pts.size() >= 2) {
        const double cosLat = std::cos(f->lat * geo::kDegToRad);
        const auto squared = [&](const pilot::linePoint& p) {
            const double dn = (p.lat - f->lat) * 60.0, de = (p.lon - f->lon) * 60.0 * cosLat;
            return dn * dn + de * de;
        };
        if (squared(pts.front()) <= squared(pts.back()))
            for (const auto& p : pts) AppendRouteTaxiwayName(list, p.name);
        else
            for (auto it = pts.rbegin(); it != pts.rend(); ++it) AppendRouteTaxiwayName(list, it->name);
    }
    return list.text;
}

TaxiClearanceWording ComposeTaxiClearance(pilot* f, const std::string& via, int variant) {
    TaxiClearanceWording w;
    const std::string frequency = printFrequenciesDecimals(f->departureAirport.towerFrequency);
    GroundPhraseArgs args;
    args.callsign = f->nomeVolo;
    args.runway = f->departureRunway;
    args.via = via.c_str();
    args.frequency = frequency.c_str();
    const ClearanceTable* table = &kContactTower;
    if (const pilot::runwayCrossing* hold = FirstHoldShort(f)) {
        w.kind = 'a';
        // Every runway held short of at that bar, in the phrase's runway markup.
        w.holdShortRunway =
            RunwayCrossing_SharedBarRunways(f, static_cast<int>(hold - f->runwayCrossings.data()), "* and runway *");
        args.runway = w.holdShortRunway.c_str();
        table = &kHoldShort;
    } else if (TunedToDepartureTower(f)) {
        w.kind = 'c';
        table = &kReportReady;
    }
    const int v = variant < 0 || variant > 4 ? 0 : variant;
    const bool hasVia = !via.empty();
    w.text = FillGroundPhrase(hasVia ? table->withVia[v] : table->withoutVia[v], args);
    w.readback = FillGroundPhrase(hasVia ? table->readbackWithVia : table->readbackWithoutVia, args);
    return w;
}

void Ground_RequestTaxi(pilot* f) {
    if (f == nullptr) return;
    atcFlow.Transition(ATCPhase::TAXI_READY);
    SendGroundRequest(f, kRequestId, kRequests[DrawPhraseVariant(3, 5)], Ground_RequestTaxiResponse,
                      "Ground_RequestTaxi");
    // The answer's route is searched while the request plays.
    DepartureTaxi_PrepareRoute(f);
}

void Ground_RequestTaxiResponse(pilot* f) {
    if (f == nullptr) return;
    // The answer waits for the route searched while the request played (a few frames more at
    // most) rather than finish its searches in one frame.
    if (DepartureTaxi_HoldAnswer(f, Ground_RequestTaxiResponse)) return;
    RouteForClearance(f);
    const TaxiClearanceWording w = ComposeTaxiClearance(f, BuildTaxiViaText(f), DrawPhraseVariant(3, 5));
    GroundMessage m;
    m.id = kClearanceId;
    m.text = w.text;
    m.readback = w.readback;
    m.confirm = true;
    m.onProcessed = Ground_RequestTaxiReadback;
    m.onSayAgain = Ground_RequestTaxiSayAgain;
    SendGroundMessage(f, m, "Ground_RequestTaxiResponse");
}

void Ground_RequestTaxiReadback(pilot* f) {
    GroundMessage m;
    m.id = kReadbackId;
    m.isPilot = true;
    m.text = response;
    m.onProcessed = Ground_RequestTaxiGot;
    SendGroundMessage(f, m, "Ground_RequestTaxiReadback");
}

void Ground_RequestTaxiSayAgain(pilot* f) {
    SendGroundSayAgain(f, kRequestId, Ground_RequestTaxiResponse, "Ground_RequestTaxiSayAgain");
}

void Ground_RequestTaxiGot(pilot* f) {
    if (f == nullptr) return;
    f->isTaxiingApproved = 1;
    f->isRadioBusy = 0;
    isTaxiingApproved = 1;
    if (f->onGround == 1 && static_cast<int>(f->flightPhase) < 4) {
        DepartureTaxi_ClearRoute(f, "taxi clearance readback accepted");
        if (!DepartureTaxi_AlreadyAtRunway(f)) {
            // The clearance's route when it still stands; else one searched anew over the next
            // frames, whose lights are drawn on the frame the searches end.
            if (TakeClearanceRoute(f))
                ShowClearedRoute(f);
            else if (!DepartureTaxi_HoldAnswer(f, Ground_LayReadBackRoute))
                Ground_LayReadBackRoute(f);
        }
    }
    atcFlow.Transition(ATCPhase::TAXIING);
}

void Ground_LayReadBackRoute(pilot* f) {
    if (f == nullptr) return;
    TracciaTaxiPath(f);
    ShowClearedRoute(f);
}
