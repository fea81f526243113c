#include "atc/ArrivalGround.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "airport/AptDatIndex.h"
#include "airport/AptDatRead.h"
#include "atc/GroundExchange.h"
#include "atc/TaxiClearance.h"
#include "base/AircraftProfile.h"
#include "base/AutoFlyLink.h"
#include "base/FixedText.h"
#include "base/FlatEarth.h"
#include "base/GeoConstants.h"
#include "base/GeoUtils.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Random.h"
#include "radio/ATCPipeline.h"
#include "radio/Speech.h"
#include "taxi/DepartureTaxi.h"
#include "taxi/TaxiArrows.h"
#include "taxi/TaxiPath.h"
#include "taxi/TaxiRoute.h"

namespace {

constexpr const char* kTag = "ArrivalGround";

constexpr int kInitialCallId = 810;
constexpr int kInstructionId = 820;
constexpr int kSayAgainId = 800;
// The tower's vacate messages still queued when the pilot calls ground.
constexpr int kStaleTowerIds[] = {770, 780, 790};

// A crossing whose segment starts this near the route's start is the exit off the landing
// runway itself, while the aircraft is still on that runway.
constexpr int kRunwayExitRouteIndex = 2;
// Without the runway's width, the band either side of its centre line that the crossing
// detection takes for the runway (nm).
constexpr double kRunwayBandNm = 0.014;

// The spoken name of the parking AssignArrivalParking drew last (a parking the user chose
// is never drawn again).
std::string drawnParking;

void purgeStaleTowerMessages(const pilot* f) {
    if (!f->HandoffTorreComunicato) return;
    const int removed = pipeline.purgeByMessageIds(kStaleTowerIds, static_cast<int>(std::size(kStaleTowerIds)));
    if (removed > 0) LogDebug(kTag, "%d stale tower vacate message(s) removed", removed);
}

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The phrase with its "%s" marks replaced by the arguments, in order.
std::string formatted(const char* phrase, const char* first, const char* second = "") {
    std::string out;
    const char* args[] = {first, second};
    int next = 0;
    for (const char* p = phrase; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += next < 2 ? args[next++] : "";
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

}  // namespace

std::string ArrivalParkingSpokenName(const std::string& aptDatName) {
    std::string name = aptDatName;
    for (char c : {'_', '-'}) {
        const std::size_t at = name.find(c);
        if (at != std::string::npos) name[at] = ' ';
    }
    return lowerCase(std::move(name));
}

bool ArrivalParkingNameIsDescriptive(const std::string& name) {
    for (const char* word : {"gate", "stand", "terminal", "apron", "parking", "ramp"})
        if (name.find(word) != std::string::npos) return true;
    return false;
}

std::string ArrivalParkingSpokenMarkup(const std::string& name) {
    std::string out;
    std::size_t at = 0;
    while (at < name.size()) {
        const std::size_t end = std::min(name.find(' ', at), name.size());
        const std::string part = name.substr(at, end - at);
        // A word: two letters or more and no digit ("remote", "(ga)").
        int letters = 0;
        bool digit = false;
        for (char c : part) {
            letters += std::isalpha(static_cast<unsigned char>(c)) ? 1 : 0;
            digit = digit || std::isdigit(static_cast<unsigned char>(c));
        }
        if (part.empty() || (letters > 1 && !digit))
            out += part;
        else
            out += "#" + part + "#";
        if (end < name.size()) out += ' ';
        at = end + 1;
    }
    return out;
}

std::string ComposeGroundArrivalInstruction(const pilot* f, int variant) {
    const char* callsign = f->nomeVolo;
    const std::string& parking = f->finalParkingName;
    if (parking.empty()) {
        static const char* const kNone[] = {"%s, taxi to parking of your choice", "%s, taxi to parking",
                                            "%s, make your way to parking"};
        return formatted(kNone[variant >= 0 && variant < 3 ? variant : 0], callsign);
    }
    static const char* const kDescriptive[] = {"%s, taxi to %s", "%s, taxi to stand %s", "%s, taxi to parking %s",
                                               "%s, parking %s, taxi approved", "%s, make your way to %s"};
    static const char* const kPlain[] = {"%s, taxi to parking %s", "%s, taxi to stand %s", "%s, taxi to parking %s",
                                         "%s, parking %s, taxi approved", "%s, make your way to parking %s"};
    const int v = variant >= 0 && variant < 5 ? variant : 0;
    return formatted((ArrivalParkingNameIsDescriptive(parking) ? kDescriptive : kPlain)[v], callsign, parking.c_str());
}

std::string ComposeGroundArrivalReadback(const pilot* f) {
    const std::string& parking = f->finalParkingName;
    if (parking.empty()) return formatted("taxi to parking of my choice, %s", f->nomeVolo);
    return formatted(ArrivalParkingNameIsDescriptive(parking) ? "taxi to %s, %s" : "taxi to parking %s, %s",
                     parking.c_str(), f->nomeVolo);
}

void ArrivalGround_TakeParking(pilot* f, const Parser::parking& parking) {
    drawnParking.clear();  // a parking taken here is the user's unless a draw says otherwise
    f->finalParkingName = ArrivalParkingSpokenName(parking.name);
    std::snprintf(f->RunwayParking.name, sizeof f->RunwayParking.name, "%.4s", parking.name.c_str());
    f->RunwayParking.lat = parking.lat;
    f->RunwayParking.lon = parking.lon;
    f->RunwayParking.heading = parking.heading;
}

bool ArrivalGround_OnLandingRunway(const pilot* f) {
    const pilot::runwayInfo& slot = f->RunwayArrival;
    if (slot.lat == 0.0f && slot.lon == 0.0f) return false;
    float width = 0.0f;
    double lengthNm = 0.0;
    const auto& ends = f->arrivalAirport.runways;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        if (std::strcmp(ends[i].name, slot.name) != 0) continue;
        width = ends[i].width;
        const std::size_t other = i ^ 1u;
        if (other < ends.size() && VK::TaxiPath::detail::SameRunwayDesignator(
                                       ReciprocalRunwayDesignator(ends[i].name).c_str(), ends[other].name))
            lengthNm = geo::FlatDistanceNm(ends[i].lat, ends[i].lon, ends[other].lat, ends[other].lon, ends[i].lat);
        break;
    }
    const geo::FlatOffset o = geo::FlatOffsetWrapped(slot.lat, slot.lon, f->lat, f->lon, geo::kNmPerDegree);
    const double h = slot.heading * geo::kDegToRad;
    const double along = std::cos(h) * o.north + std::sin(h) * o.east;
    if (along < 0.0 || (lengthNm > 0.0 && along > lengthNm)) return false;
    const double band = width > 0.0f ? width / 2.0 / 1852.0 : kRunwayBandNm;
    return std::fabs(geo::FlatSignedPerp(o, slot.heading)) <= band;
}

void ArrivalGround_DropRunwayExitCrossings(pilot* f) {
    auto& list = f->runwayCrossings;
    // An aircraft that has left the runway it landed on stands beside it: a route that meets
    // that runway again crosses it, and the crossing is held short of and cleared like any.
    if (!ArrivalGround_OnLandingRunway(f)) return;
    // Only the runway landed on is being left: another runway met this early (the parallel
    // beyond a runway exit) is a crossing that needs its clearance like any other.
    const std::string landed = f->RunwayArrival.name;
    const std::string reciprocal = ReciprocalRunwayDesignator(landed.c_str());
    bool removed = false;
    for (std::size_t i = list.size(); i-- > 0;) {
        if (list[i].routeIndex > kRunwayExitRouteIndex) continue;
        if (list[i].name != landed &&
            !VK::TaxiPath::detail::SameRunwayDesignator(list[i].name.c_str(), reciprocal.c_str())) {
            LogDebug(kTag, "crossing of runway %s at route index %d kept: the runway landed on is %s",
                     list[i].name.c_str(), list[i].routeIndex, landed.c_str());
            continue;
        }
        LogDebug(kTag, "crossing of runway %s at route index %d is the runway exit: dropped", list[i].name.c_str(),
                 list[i].routeIndex);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        removed = true;
    }
    if (removed) f->currentCrossingIndex = list.empty() ? -1 : 0;
}

namespace {

// How far along the route (metres) a crossing's stop beside the runway may lie from where the
// aircraft stands, clear of that runway, for the aircraft to hold where it stands instead.
constexpr double kHoldWhereItStandsM = 60.0;

// An aircraft that vacated its runway to the side away from its stand stands clear of the
// runway, short of where its route goes back across it. Where no hold line stands the
// crossing's stop is the route's point just beside the runway, a few tens of metres behind
// the aircraft, and the way to it a turn back towards the runway wide enough to carry the
// aircraft onto the runway past the stop before it is cleared. The aircraft holds where it
// stands instead: it asks for the crossing there and turns back onto the runway cleared.
void HoldWhereItStands(pilot* f) {
    auto& list = f->runwayCrossings;
    const auto& pts = f->taxiPoints;
    if (list.empty() || pts.size() < 2 || taxiGuide.empty()) return;
    pilot::runwayCrossing& c = list.front();
    if (c.routeIndex < 1 || c.routeIndex >= static_cast<int>(pts.size())) return;
    const pilot::linePoint& stop = pts[static_cast<std::size_t>(c.routeIndex)];
    if (c.holdShortLat != stop.lat || c.holdShortLon != stop.lon) return;  // a hold line's bar
    const auto perpOf = [&](const pilot::linePoint& p) {
        return geo::FlatSignedPerp(geo::FlatOffsetWrapped(c.centerLat, c.centerLon, p.lat, p.lon, geo::kNmPerDegree),
                                   c.runwayHeading);
    };
    const double atStop = perpOf(stop), atStart = perpOf(pts.front());
    if (!(atStart * atStop > 0.0) || !(std::fabs(atStart) > std::fabs(atStop))) return;
    double metres = 0.0;
    for (int i = 1; i <= c.routeIndex; ++i)
        metres += geo::FlatDistanceNm(pts[i - 1].lat, pts[i - 1].lon, pts[i].lat, pts[i].lon, pts[i].lat) * 1852.0;
    if (metres > kHoldWhereItStandsM) return;
    c.holdShortLat = taxiGuide.front().lat;
    c.holdShortLon = taxiGuide.front().lon;
    c.guideIndex = 0;
    LogDebug(kTag, "crossing of runway %s held where the aircraft stands, %.0f m short of its stop", c.name.c_str(),
             metres);
}

}  // namespace

void ArrivalGround_BuildRoute(pilot* f) {
    f->taxiPoints.clear();
    f->runwayCrossings.clear();
    taxiGuide.clear();
    TaxiArrows_Cleanup();
    AutoFlyProvider_ResetTaxiState(true);

    TracciaTaxiPathToParking(f);
    TracciaTaxiGuide(f);
    drawTaxiGuide = 1;

    // The crossings are found against the airport the route runs on: the arrival airport
    // stands in for the departure one, and the runway landed on for the departure runway.
    std::swap(f->departureAirport, f->arrivalAirport);
    char departureRunway[sizeof f->departureRunway];
    CopyText(departureRunway, sizeof departureRunway, f->departureRunway);
    std::snprintf(f->departureRunway, sizeof f->departureRunway, "%.4s", f->RunwayArrival.name);
    DetectRunwayCrossingsOnTheWayIn(f);
    CopyText(f->departureRunway, sizeof f->departureRunway, departureRunway);
    std::swap(f->departureAirport, f->arrivalAirport);

    ArrivalGround_DropRunwayExitCrossings(f);
    HoldWhereItStands(f);
    LogDebug(kTag, "arrival route: %d taxi points, %d guide points, %d crossings",
             static_cast<int>(f->taxiPoints.size()), static_cast<int>(taxiGuide.size()),
             static_cast<int>(f->runwayCrossings.size()));
}

void Ground_InitialCall(pilot* f) {
    if (f == nullptr) return;
    CambiaVoceRandom();
    f->serviceTerminated = true;
    purgeStaleTowerMessages(f);
    const std::string airport = f->HandoffTorreComunicato ? f->arrFullName : std::string(f->depFullName);
    const std::string dayTime = GroundGreetingDayTime();
    // At a destination without a ground frequency the tower, on whose frequency the pilot
    // stays, gives the taxi-in: the call is made to it.
    const char* facility =
        FoldFrequencyFilter(FrequencyFilterType::GROUND) == FrequencyFilterType::TOWER ? "Tower" : "Ground";
    char text[512];
    // A name that says what it is ("terminal gate 6") is spoken as words; a bare designator
    // ("a5") is read out sign by sign. The descriptive name is asked for as it is ("request
    // taxi to terminal gate 6"), not after the word "parking" ("taxi to parking terminal
    // gate 6" says it twice over): the same words ground's instruction and the readback use.
    if (!f->finalParkingName.empty() && ArrivalParkingNameIsDescriptive(f->finalParkingName))
        std::snprintf(text, sizeof text, "%s %s, good %s, %s, runway *%s* vacated, request taxi to %s", airport.c_str(),
                      facility, dayTime.c_str(), f->nomeVolo, f->RunwayArrival.name, f->finalParkingName.c_str());
    else if (!f->finalParkingName.empty())
        std::snprintf(text, sizeof text, "%s %s, good %s, %s, runway *%s* vacated, request taxi to parking %s",
                      airport.c_str(), facility, dayTime.c_str(), f->nomeVolo, f->RunwayArrival.name,
                      ArrivalParkingSpokenMarkup(f->finalParkingName).c_str());
    else
        std::snprintf(text, sizeof text, "%s %s, good %s, %s, runway *%s* vacated, request taxi to parking",
                      airport.c_str(), facility, dayTime.c_str(), f->nomeVolo, f->RunwayArrival.name);
    GroundMessage m;
    m.id = kInitialCallId;
    m.isPilot = true;
    m.text = text;
    m.onProcessed = GroundInitialCallResponse;
    SendGroundMessage(f, m, "Ground_InitialCall");
    // The answer's route is searched while the call plays.
    ArrivalTaxi_PrepareRoute(f);
}

namespace {

// The wording drawn for ground's instruction as the pilot's call started to play.
int instructionVariant = 0;

// The draw at the landing clearance is made from the air, where the parts of the network
// along the runway all count as joined; off the runway the aircraft stands on one of them.
// A drawn parking that no route from here reaches is given up for one a route reaches, so
// that ground never sends the aircraft where its lights cannot lead.
void redrawUnreachableParking(pilot* f) {
    if (f->finalParkingName.empty() || f->finalParkingName != drawnParking) return;
    const auto& parkings = f->arrivalAirport.parkings;
    const std::vector<bool> offered = ArrivalParkingsOffered(f->arrivalAirport, f->RunwayArrival.name, f->lat, f->lon,
                                                             TrueHeadingOf(f), ArrivalAircraftCategory(f));
    std::vector<std::size_t> eligible;
    for (std::size_t i = 0; i < parkings.size(); ++i) {
        if (!offered[i]) continue;
        if (parkings[i].lat == f->RunwayParking.lat && parkings[i].lon == f->RunwayParking.lon) return;
        eligible.push_back(i);
    }
    if (eligible.empty()) {
        LogInfo(kTag, "parking '%s' is reached by no route from where the aircraft left the runway, nor is any other",
                f->finalParkingName.c_str());
        return;
    }
    const std::string before = f->finalParkingName;
    ArrivalGround_TakeParking(f, parkings[eligible[static_cast<std::size_t>(Random_Draw()) % eligible.size()]]);
    drawnParking = f->finalParkingName;
    LogInfo(kTag,
            "parking '%s' is reached by no route from where the aircraft left the runway: parking '%s' assigned "
            "instead",
            before.c_str(), f->finalParkingName.c_str());
}

}  // namespace

void GroundInitialCallResponse(pilot* f) {
    if (f == nullptr) return;
    f->frequenzaObiettivoHandoffOnly = 0.0;
    purgeStaleTowerMessages(f);
    redrawUnreachableParking(f);
    f->finalParkingName = lowerCase(f->finalParkingName);
    instructionVariant = f->finalParkingName.empty() ? DrawPhraseVariant(2, 3) : DrawPhraseVariant(3, 5);
    // The instruction waits for the route searched while the call played, or, for a parking
    // drawn anew or an aircraft that moved on, for one searched over the next frames, rather
    // than search in one frame.
    if (ArrivalTaxi_HoldAnswer(f, GroundArrivalInstruction)) return;
    GroundArrivalInstruction(f);
}

void GroundArrivalInstruction(pilot* f) {
    if (f == nullptr) return;
    GroundMessage m;
    m.id = kInstructionId;
    m.text = ComposeGroundArrivalInstruction(f, instructionVariant);
    m.confirm = true;
    m.onProcessed = Ground_InitialCallReadback;
    m.onSayAgain = Ground_InitialCallSayAgain;
    SendGroundMessage(f, m, "GroundInitialCallResponse");
    ArrivalGround_BuildRoute(f);
}

void Ground_InitialCallReadback(pilot* f) {
    if (f == nullptr) return;
    messaggio m = kEmptyMessage;
    m.isPilot = true;
    CopyText(m.text, sizeof m.text, ComposeGroundArrivalReadback(f).c_str());
    // Without a ground frequency it is the tower's taxi instruction that is read back, on the
    // tower's frequency; by a pilot who never called the tower, on whatever frequency its
    // call reached him (it was sent to all of them).
    if (f->arrivalAirport.groundFrequency != 0.0)
        m.frequencyFilter = FrequencyFilterType::GROUND;
    else if (f->targetAirportTowerInitialCallDone == 1)
        m.frequencyFilter = FrequencyFilterType::TOWER;
    else
        m.frequencyFilter = FrequencyFilterType::ALL;
    f->serviceTerminated = true;
    pipeline.dispatch(f, m, "Ground_InitialCallReadback");
    f->RunwayParking.id = 1;
    f->isOnHoldingPoint = 0;
    f->isTaxiingApproved = 1;
    f->clearedToTakeOff = 0;
    f->flightPhase = FlightPhase::Arrival;
    // Without a ground frequency the instruction read back may be the one the tower gave on
    // the roll-out, with no route laid: once off the runway it is laid from here; before,
    // LandingRunway_Watch lays it when the runway is vacated. Otherwise the route is the one
    // laid with the instruction, which the aircraft may already be rolling along: its rail
    // stays where it got to.
    if (f->arrivalAirport.groundFrequency == 0.0 && f->targetRunwayVacated == 1 &&
        !ArrivalTaxi_HoldAnswer(f, ArrivalGround_BuildRoute))
        ArrivalGround_BuildRoute(f);
    f->isRadioBusy = 0;
}

void Ground_InitialCallSayAgain(pilot* f) {
    SendGroundSayAgain(f, kSayAgainId, Ground_InitialCall, "Ground_InitialCallSayAgain");
}

void AssignArrivalParking(pilot* f) {
    if (f == nullptr || !f->finalParkingName.empty()) return;
    const auto entry = IcaoMap.find(f->arrICAO);
    if (entry == IcaoMap.end()) {
        // Reading an airport the index does not know would only empty the arrival model.
        LogError(kTag, "arrival airport '%s' is not in the airport index; its model is kept as it is",
                 f->arrICAO.c_str());
    } else if (!AptDat_HoldsOversizedRead(f->arrivalAirport, f->arrICAO, entry->second.path, entry->second.offset)) {
        // Read again (an oversized airport off the frame, the assignment made once it is
        // there); one read so before, of an unchanged file, is kept as it is.
        if (!AptDat_ReadOrWait(f->arrivalAirport, f->arrICAO, entry->second.path, entry->second.offset,
                               f->magneticVariation, "AssignArrivalParking", [f] { AssignArrivalParking(f); }))
            return;
    }
    const auto& parkings = f->arrivalAirport.parkings;
    if (parkings.empty()) {
        LogDebug(kTag, "arrival airport '%s' has no parking positions: none assigned", f->arrICAO.c_str());
        return;
    }
    // The draw is made among the positions that take the aircraft (its types and size) and
    // that a route from the aircraft can reach with its lights, so that ground never sends
    // a jet to a helipad, nor any aircraft to a stand its lights cannot lead to.
    const int category = ArrivalAircraftCategory(f);
    const std::vector<bool> offered =
        ArrivalParkingsOffered(f->arrivalAirport, f->RunwayArrival.name, f->lat, f->lon, TrueHeadingOf(f), category);
    std::vector<std::size_t> eligible;
    for (std::size_t i = 0; i < offered.size(); ++i)
        if (offered[i]) eligible.push_back(i);
    if (eligible.empty()) {
        LogInfo(kTag,
                "no parking position of '%s' takes a %s aircraft where the taxi lights reach: none assigned "
                "(%zu positions)",
                f->arrICAO.c_str(), DescentController_CategoryName(category), parkings.size());
        return;
    }
    const Parser::parking& chosen = parkings[eligible[static_cast<std::size_t>(Random_Draw()) % eligible.size()]];
    ArrivalGround_TakeParking(f, chosen);
    drawnParking = f->finalParkingName;
    LogDebug(kTag, "parking '%s' assigned (drawn among %zu of %zu positions that take a %s aircraft)",
             f->finalParkingName.c_str(), eligible.size(), parkings.size(), DescentController_CategoryName(category));
}
