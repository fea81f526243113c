#include "atc/RunwayCrossingExchange.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "XPLMProcessing.h"
#include "atc/ArrivalGround.h"
#include "atc/RunwayCrossingTracking.h"
#include "atc/RunwayRadioMessages.h"
#include "atc/RunwayTraffic.h"
#include "atc/TaxiClearance.h"
#include "atc/TowerHandoff.h"
#include "base/AutoFlyLink.h"
#include "base/FlatEarth.h"
#include "base/GeoConstants.h"
#include "base/Log.h"
#include "base/Random.h"
#include "taxi/DepartureTaxi.h"
#include "taxi/TaxiArrows.h"
#include "taxi/TaxiPath.h"
#include "taxi/TaxiRecords.h"
#include "taxi/TaxiRoute.h"

using namespace runwayradio;

namespace {

constexpr const char* kTag = "RunwayCrossing";
constexpr int kHoldShortReportId = 885;
constexpr int kCrossingClearanceId = 886;
constexpr int kVacatedReportId = 888;
constexpr int kTrafficHoldId = 891;
constexpr float kReportCooldownSeconds = 15.0f;
constexpr double kIntersectionPadNm = 0.045;
constexpr double kCentreLineNm = 0.012;
constexpr double kOnRunwayNm = 0.08;

// The last hold-short report: which crossing, and when.
int lastReportedIndex = -1;
float lastReportedAt = 0.0f;

pilot::runwayCrossing* crossingAt(pilot* f, int index) {
    if (index < 0 || index >= static_cast<int>(f->runwayCrossings.size())) return nullptr;
    return &f->runwayCrossings[static_cast<std::size_t>(index)];
}
pilot::runwayCrossing* currentCrossing(pilot* f) { return crossingAt(f, f->currentCrossingIndex); }

// Two meetings with runways this near (nm) are one place on the route.
constexpr double kOneMeetingNm = 0.1;

// Whether the stop of crossing `next` (where the aircraft holds short of it) lies within the
// reach of crossing `c`'s runway: no farther off its centre line than an aircraft that crossed
// it is clear of it, so that `c` could never be reported vacated there.
// byTheMeeting, when given, is set when that stop also lies within kOneMeetingNm of where the
// route met `c`'s runway (on its edge there, not on its centre line extended far off).
bool StopWithinReachOf(const pilot::runwayCrossing& c, const pilot::runwayCrossing& next,
                       bool* byTheMeeting = nullptr) {
    double lat = next.holdShortLat, lon = next.holdShortLon;
    if (next.guideIndex >= 0 && next.guideIndex < static_cast<int>(taxiGuide.size())) {
        lat = taxiGuide[static_cast<std::size_t>(next.guideIndex)].lat;
        lon = taxiGuide[static_cast<std::size_t>(next.guideIndex)].lon;
    }
    if (lat == 0.0 && lon == 0.0) return false;
    const geo::FlatOffset o = geo::FlatOffsetWrapped(c.centerLat, c.centerLon, lat, lon, geo::kNmPerDegree);
    if (!(std::fabs(geo::FlatSignedPerp(o, c.runwayHeading)) <= kRunwayCrossingVacatedNm)) return false;
    if (byTheMeeting != nullptr) *byTheMeeting = TaxiDistanceNm(c.isectLat, c.isectLon, lat, lon) <= kOneMeetingNm;
    return true;
}

bool sameRunway(const std::string& a, const std::string& b) {
    return a == b ||
           VK::TaxiPath::detail::SameRunwayDesignator(ReciprocalRunwayDesignator(a.c_str()).c_str(), b.c_str());
}

// The runways of the crossings from the current one that share its bar, for the phrases'
// runway markup ("05R* and runway *09R" between the asterisks).
std::string currentRunways(const pilot* f) {
    return RunwayCrossing_SharedBarRunways(f, f->currentCrossingIndex, "* and runway *");
}

// The last of the crossings from the current one that share its bar (the current one when
// none does); only for a valid current crossing.
const pilot::runwayCrossing& groupEnd(pilot* f) {
    const int end = RunwayCrossing_SharedBarEnd(f, f->currentCrossingIndex);
    return f->runwayCrossings[static_cast<std::size_t>(end - 1)];
}

bool arrivalSide(const pilot* f) {
    return static_cast<int>(f->flightPhase) >= static_cast<int>(FlightPhase::Landing) || f->HandoffTorreComunicato;
}

// Whether the tower answers on the tuned frequency: it is a tower's, and not one ground
// shares with the tower at a step where ground works the flight.
bool towerAnswers(const pilot* f) {
    const double tuned = f->actualFrequency;
    return tuned != 0.0 && (tuned == f->departureAirport.towerFrequency || tuned == f->arrivalAirport.towerFrequency) &&
           !TunedTowerStandsForGround(f);
}

// The controller a crossing call names: the one that answers on the tuned frequency at the
// airport the aircraft taxies at (a tower alone, or a delivery that also gives the taxi where
// there is no ground), "Ground" where no controller there lists it.
const char* crossingStation(const pilot* f) {
    const double tuned = f->actualFrequency;
    if (tuned == 0.0) return "Ground";
    if (towerAnswers(f)) return "Tower";
    const Parser& airport = arrivalSide(f) ? f->arrivalAirport : f->departureAirport;
    if (AirportListsFrequency(airport, FrequencyFilterType::GROUND, tuned)) return "Ground";
    if (AirportListsFrequency(airport, FrequencyFilterType::TOWER, tuned)) return "Tower";
    if (AirportListsFrequency(airport, FrequencyFilterType::DELIVERY, tuned)) return "Delivery";
    return "Ground";
}

// Signed distance (nm) of the aircraft from the crossed runway's centre line.
double centreLineOffsetNm(const pilot* f, const pilot::runwayCrossing& c) {
    const double h = c.runwayHeading * geo::kDegToRad;
    return (f->lat - c.centerLat) * geo::kNmPerDegree * std::sin(h) -
           (f->lon - c.centerLon) * geo::kNmPerDegree * std::cos(f->lat * geo::kDegToRad) * std::cos(h);
}

// The crossing clearance as ground words it (callsign, runway); readback too.
constexpr Phrase2 kReadyReportClearance[] = {
    {"%s, cross runway *%s*, report when on holding point", false},
    {"%s, cross runway *%s*, report ready at the holding point", false},
    {"%s, cross *%s*, call ready at the holding point", false},
};
// The entry onto the departure runway of a route that back-tracks along it to its end: the
// runway is entered, not crossed, and the aircraft reports ready at its end.
constexpr Phrase2 kBackTrackClearance[] = {
    {"%s, enter runway *%s* and backtrack, report ready for departure", false},
    {"%s, backtrack runway *%s*, report ready for departure", false},
};
constexpr Phrase2 kCrossingClearance[] = {
    {"%s, cross runway *%s*, report vacated", false},
    {"%s, cross runway *%s*, continue taxi, report vacated", false},
    {"Cross runway *%s*, report vacated, %s", true},
    {"%s, cross *%s*, call vacated", false},
};
void wordClearance(pilot* f, const std::string& runways, bool readyReport, char (&text)[512], char (&readback)[512]) {
    const char* rwy = runways.c_str();
    const char* cs = f->nomeVolo;
    if (readyReport && (DepartureTaxi_RouteBackTracks(f) || RunwayCrossing_EntryBackTracks(f, groupEnd(f)))) {
        WordPhrase(text, kBackTrackClearance, 2, 2, cs, rwy);
        std::snprintf(readback, sizeof readback, "Enter runway *%s* and backtrack, will report ready, %s.", rwy, cs);
    } else if (readyReport) {
        WordPhrase(text, kReadyReportClearance, 2, 3, cs, rwy);
        std::snprintf(readback, sizeof readback, "Cross runway *%s*, will report when on holding point, %s.", rwy, cs);
    } else if (WordPhrase(text, kCrossingClearance, 3, 4, cs, rwy), arrivalSide(f)) {
        std::snprintf(readback, sizeof readback, "Cross runway *%s*, %s.", rwy, cs);
    } else {
        std::snprintf(readback, sizeof readback, "Cross runway *%s*, will report vacated, %s.", rwy, cs);
    }
}

// Clears the eight progress flags of a crossing that becomes current.
void restartProgress(pilot::runwayCrossing& c) {
    c.approachConf = c.holdShortReached = c.dialogShown = c.crossingCleared = false;
    c.enteredRunway = c.touchedCL = c.runwayVacated = c.vacatedReported = false;
}

// The aircraft waits at the departure runway's holding point after its last crossing:
// held for traffic, or asked to report ready.
void holdAtDepartureRunway(pilot* f, const std::string& crossedName) {
    f->isOnHoldingPoint = 1;
    f->frequenzaObiettivoHandoffOnly = f->departureAirport.towerFrequency;
    f->taxiPoints.clear();
    taxiGuide.clear();
    TaxiArrows_Cleanup();
    const std::string runway = crossedName.empty() ? std::string(f->departureRunway) : crossedName;
    char traffic[16], reason[24], spoken[96], text[512], readback[512];
    float range = 0.0f;
    messaggio m;
    if (RunwayTraffic_Evaluate(f, runway.c_str(), traffic, &range, false, reason, 0.0f)) {
        FormatTrafficCallsign(traffic, spoken);
        if (RunwayTraffic_ReasonOnRunway(reason))
            std::snprintf(text, sizeof text, "%s, hold position, traffic on runway *%s*, %s.", f->nomeVolo,
                          runway.c_str(), spoken);
        else
            std::snprintf(text, sizeof text, "%s, hold position, traffic landing runway *%s*, %s %.1f miles.",
                          f->nomeVolo, runway.c_str(), spoken, static_cast<double>(range));
        std::snprintf(readback, sizeof readback, "Holding position runway *%s*, %s.", runway.c_str(), f->nomeVolo);
        m = HeldMessage(kTrafficHoldId, text, readback, GroundOrTower(f), Ground_HoldForLandingTrafficReadBack,
                        Ground_AnnounceCrossRunwaySayAgain);
    } else {
        std::snprintf(text, sizeof text, "%s, hold position runway *%s*, report ready for departure.", f->nomeVolo,
                      f->departureRunway);
        std::snprintf(readback, sizeof readback, "Holding position runway *%s*, will report ready for departure, %s.",
                      f->departureRunway, f->nomeVolo);
        m = HeldMessage(0, text, readback, FrequencyFilterType::ALL, nullptr, nullptr);
    }
    pipeline.dispatch(f, m, "Ground_AnnounceRunwayVacatedResponse");
    f->isRadioBusy = 0;
    TaxiArrows_InvalidateCache();
}

// Ground's reply that sends the aircraft on: no readback is asked for.
void sendTaxiOn(pilot* f, const char* text, const char* readback) {
    messaggio m = Message(0, text, FrequencyFilterType::GROUND, false);
    CopyText(m.response, readback);
    pipeline.dispatch(f, m, "Ground_AnnounceRunwayVacatedResponse");
    f->isRadioBusy = 0;
    TaxiArrows_InvalidateCache();
}

}  // namespace

int RunwayCrossing_SharedBarEnd(const pilot* f, int first) {
    if (f == nullptr) return -1;
    const auto& list = f->runwayCrossings;
    const int count = static_cast<int>(list.size());
    if (first < 0 || first >= count) return -1;
    const pilot::runwayCrossing& lead = list[static_cast<std::size_t>(first)];
    int end = first + 1;
    // The entry onto the departure runway has exchanges of its own; a bar not placed is none.
    if (lead.isTakeoffRunwayEntry || (lead.holdShortLat == 0.0 && lead.holdShortLon == 0.0)) return end;
    for (; end < count; ++end) {
        const pilot::runwayCrossing& c = list[static_cast<std::size_t>(end)];
        // An entry onto the departure runway that is cleared as a crossing (the aircraft reports
        // ready further along it) may close the group: crossing the runway before it from that
        // bar takes the aircraft onto it.
        const bool readyEntry = c.isTakeoffRunwayEntry && TaxiPathfinding_ClassifyTakeoffRunwayEntry(f, c) == 1;
        if (c.isTakeoffRunwayEntry && !readyEntry) break;
        // A bar of its own where the aircraft is not yet clear of a runway of the group (two
        // runways that begin side by side, the bar between them) is no place to stop between
        // them: that runway could never be reported vacated there, nor the next asked for.
        bool withinReach = false, byTheMeeting = false;
        for (int k = first; k < end && !byTheMeeting; ++k) {
            bool near = false;
            if (StopWithinReachOf(list[static_cast<std::size_t>(k)], c, &near)) withinReach = true;
            byTheMeeting = near;
        }
        if (!withinReach && (c.holdShortLat != lead.holdShortLat || c.holdShortLon != lead.holdShortLon)) break;
        // A stop on a runway's edge by where the route met it joins the group however far on
        // the route meets its own runway (a long leg that comes off the edge of one runway and
        // across another well along it).
        if (!byTheMeeting && TaxiDistanceNm(lead.isectLat, lead.isectLon, c.isectLat, c.isectLon) > kOneMeetingNm)
            break;
        // A runway met again is a meeting of its own, cleared on its own.
        bool metAgain = false;
        for (int k = first; k < end; ++k)
            metAgain = metAgain || sameRunway(list[static_cast<std::size_t>(k)].name, c.name);
        if (metAgain) break;
        if (readyEntry) return end + 1;
    }
    return end;
}

std::string RunwayCrossing_SharedBarRunways(const pilot* f, int first, const char* joiner) {
    const int end = RunwayCrossing_SharedBarEnd(f, first);
    std::string out;
    for (int k = first; k < end; ++k) {
        if (k > first) out += joiner;
        out += f->runwayCrossings[static_cast<std::size_t>(k)].name;
    }
    return out;
}

void RunwayCrossingExchange_Reset() {
    lastReportedIndex = -1;
    lastReportedAt = 0.0f;
}

float RunwayCrossing_OccupancySeconds(const pilot* f, const pilot::runwayCrossing& c) {
    double d = kIntersectionPadNm;
    if (c.isectLat != 0.0 || c.isectLon != 0.0) d += TaxiDistanceNm(f->lat, f->lon, c.isectLat, c.isectLon);
    d = std::max(d, 0.01);
    const double g = f->speed * geo::kMetresPerSecondToKnots;
    const double s = g <= 2.0 ? 12.0 : g <= 10.0 ? 10.0 : g < 16.0 ? g : 16.0;
    return static_cast<float>(std::clamp(d / s * 3600.0 + 18.0, 40.0, 75.0));
}

void FormatTrafficCallsign(const char* callsign, char* out) {
    constexpr std::size_t kOut = 96;
    if (callsign == nullptr || callsign[0] == '\0') {
        CopyText(out, kOut, "traffic");
        return;
    }
    const std::string spoken = FormatCallsignForTTS(callsign);
    CopyText(out, kOut, spoken.empty() ? std::string(callsign) : spoken);
}

void Ground_AnnounceHoldShortRunway(pilot* f) {
    pilot::runwayCrossing* c = currentCrossing(f);
    if (c == nullptr) return;
    const float now = XPLMGetElapsedTime();
    // A clock that went back (a new simulator session) ends the cool-down.
    if (f->currentCrossingIndex == lastReportedIndex && now >= lastReportedAt &&
        now - lastReportedAt < kReportCooldownSeconds) {
        LogDebugThrottled("holdShortCooldown", kTag, "hold-short report of crossing %d cooling down",
                          f->currentCrossingIndex);
        return;
    }
    lastReportedIndex = f->currentCrossingIndex;
    lastReportedAt = now;

    const FrequencyFilterType facility = towerAnswers(f) ? FrequencyFilterType::TOWER : FrequencyFilterType::GROUND;
    const char* station = crossingStation(f);
    char text[512];
    std::snprintf(text, sizeof text, "%s %s, %s, holding short runway *%s*.", GroundAirportName(f), station,
                  f->nomeVolo, currentRunways(f).c_str());
    messaggio m = Message(kHoldShortReportId, text, facility, true);
    m.onProcessed = Ground_AnnounceCrossRunway;
    pipeline.dispatch(f, m, "Ground_AnnounceHoldShortRunway");
}

void Ground_AnnounceCrossRunway(pilot* f) {
    pilot::runwayCrossing* c = currentCrossing(f);
    if (c == nullptr) {
        f->isRadioBusy = 0;
        return;
    }
    if (!arrivalSide(f)) {
        const float own = RunwayCrossing_OccupancySeconds(f, *c);
        char traffic[16], reason[24];
        float range = 0.0f;
        // Each runway crossed from this bar is asked about; the first in conflict is held for.
        const pilot::runwayCrossing* conflict = nullptr;
        const int end = RunwayCrossing_SharedBarEnd(f, f->currentCrossingIndex);
        for (int k = f->currentCrossingIndex; k < end && !conflict; ++k) {
            const pilot::runwayCrossing& m = f->runwayCrossings[static_cast<std::size_t>(k)];
            if (RunwayTraffic_Evaluate(f, m.name.c_str(), traffic, &range, c->trafficHold, reason, own)) conflict = &m;
        }
        if (conflict != nullptr) {
            if (!c->trafficHold) {
                c->trafficHold = true;
                char spoken[96], text[512], readback[512];
                FormatTrafficCallsign(traffic, spoken);
                const char* rwy = conflict->name.c_str();
                if (RunwayTraffic_ReasonOnRunway(reason))
                    std::snprintf(text, sizeof text, "%s, hold short runway *%s*, traffic on the runway %s",
                                  f->nomeVolo, rwy, spoken);
                else
                    std::snprintf(text, sizeof text, "%s, hold short runway *%s*, traffic landing %s %.1f miles final",
                                  f->nomeVolo, rwy, spoken, static_cast<double>(range));
                std::snprintf(readback, sizeof readback, "Hold short runway *%s*, %s.", rwy, f->nomeVolo);
                messaggio m = HeldMessage(kTrafficHoldId, text, readback, GroundOrTower(f),
                                          Ground_HoldForLandingTrafficReadBack, Ground_AnnounceCrossRunwaySayAgain);
                m.busy = TalkSeconds(m.text, 3 + Random_Draw() % 3);
                pipeline.dispatch(f, m, "Ground_AnnounceCrossRunway");
            }
            f->isRadioBusy = 0;
            return;
        }
        c->trafficHold = false;
    }
    // Runways crossed from a bar onto the departure runway are cleared as that entry is.
    const bool readyReport = !arrivalSide(f) && TaxiPathfinding_TakeoffRunwayEntryReportsReady(f, groupEnd(f));
    char text[512], readback[512];
    wordClearance(f, currentRunways(f), readyReport, text, readback);
    messaggio m = HeldMessage(kCrossingClearanceId, text, readback, GroundOrTower(f),
                              Ground_AnnounceCrossRunwayReadBack, Ground_AnnounceCrossRunwaySayAgain);
    m.busy = TalkSeconds(m.text, 3 + Random_Draw() % 3);
    pipeline.dispatch(f, m, "Ground_AnnounceCrossRunway");
}

void Ground_AnnounceCrossRunwayReadBack(pilot* f) {
    messaggio m = ReadbackMessage(0, GroundOrTower(f), 2);
    pipeline.dispatch(f, m, "Ground_AnnounceCrossRunwayReadBack");
    if (pilot::runwayCrossing* c = currentCrossing(f)) {
        // Every runway crossed from this bar is cleared; the aircraft holds short of each there.
        const int end = RunwayCrossing_SharedBarEnd(f, f->currentCrossingIndex);
        for (int k = f->currentCrossingIndex; k < end; ++k) {
            pilot::runwayCrossing& m = f->runwayCrossings[static_cast<std::size_t>(k)];
            m.crossingCleared = true;
            if (k > f->currentCrossingIndex) m.holdShortReached = m.holdShortReached || c->holdShortReached;
            const double offset = centreLineOffsetNm(f, m);
            const int side = offset >= 0.0 ? 1 : -1;
            if (m.entrySign == 0 && std::fabs(offset) > kCentreLineNm) m.entrySign = side;
            const bool isectKnown = m.isectLat != 0.0 || m.isectLon != 0.0;
            if (isectKnown && TaxiDistanceNm(f->lat, f->lon, m.isectLat, m.isectLon) < kOnRunwayNm) {
                m.enteredRunway = true;
                m.entrySign = side;
                m.touchedCL = std::fabs(offset) < kCentreLineNm;
            }
        }
        if (TaxiPathfinding_TakeoffRunwayEntryReportsReady(f, groupEnd(f))) {
            f->isOnHoldingPoint = 0;
            f->isPBApproved = 1;
            f->isTaxiingApproved = 1;
            AutoFlyProvider_ResetTaxiState(true);
        }
        TaxiArrows_InvalidateCache();
    }
    f->isRadioBusy = 0;
}

void Ground_AnnounceCrossRunwaySayAgain(pilot* f) {
    messaggio m = Message(kHoldShortReportId, "", FrequencyFilterType::GROUND, true);
    FormatPilotSayAgain(m, f->nomeVolo);
    m.onProcessed = Ground_AnnounceCrossRunway;
    pipeline.dispatch(f, m, "Ground_AnnounceCrossRunwaySayAgain");
}

void Ground_HoldForLandingTrafficReadBack(pilot* f) {
    messaggio m = ReadbackMessage(0, GroundOrTower(f), 2);
    pipeline.dispatch(f, m, "Ground_HoldForLandingTrafficReadBack");
    f->isRadioBusy = 0;
}

void Ground_AnnounceRunwayVacated(pilot* f, const char* runway) {
    if (f->onGround != 1) return;
    char text[512];
    std::snprintf(text, sizeof text, "%s %s, %s, runway *%s* vacated.", GroundAirportName(f), crossingStation(f),
                  f->nomeVolo, runway ? runway : "");
    messaggio m = Message(kVacatedReportId, text, FrequencyFilterType::GROUND, true);
    m.busy = TalkSeconds(m.text, 2);
    m.onProcessed = Ground_AnnounceRunwayVacatedResponse;
    pipeline.dispatch(f, m, "Ground_AnnounceRunwayVacated");
}

void Ground_AnnounceRunwayVacatedResponse(pilot* f) {
    char text[512], readback[512];
    const int i = f->currentCrossingIndex;
    if (pilot::runwayCrossing* vacated = crossingAt(f, i)) {
        const std::string name = vacated->name;
        const bool wasTakeoffEntry = vacated->isTakeoffRunwayEntry;
        // The runways crossed from one bar were reported vacated together: the aircraft goes on
        // past the last of them.
        const int after = RunwayCrossing_SharedBarEnd(f, i);
        const bool ontoDepartureRunway = RunwayCrossing_LeadsOntoDepartureRunway(f, *crossingAt(f, after - 1));
        pilot::runwayCrossing* next = crossingAt(f, after);
        f->currentCrossingIndex = next ? after : -1;
        if (next) {
            restartProgress(*next);
            const std::string runways = currentRunways(f);
            std::snprintf(text, sizeof text, "%s, continue taxi, hold short runway *%s*.", f->nomeVolo,
                          runways.c_str());
            std::snprintf(readback, sizeof readback, "Continue taxi, hold short runway *%s*, %s.", runways.c_str(),
                          f->nomeVolo);
            sendTaxiOn(f, text, readback);
            return;
        }
        if (wasTakeoffEntry && !arrivalSide(f)) {
            holdAtDepartureRunway(f, name);
            return;
        }
        // Off this runway the aircraft is on its departure runway, where its route ends:
        // nothing is left to taxi to, and ground hands it to the tower for the take-off.
        const double tower = f->departureAirport.towerFrequency;
        if (ontoDepartureRunway && !arrivalSide(f) && tower > 0.0 && std::fabs(f->actualFrequency - tower) >= 0.5) {
            HandOverTower(f);
            f->isRadioBusy = 0;
            TaxiArrows_InvalidateCache();
            return;
        }
    }
    if (f->HandoffTorreComunicato) {
        if (!f->finalParkingName.empty()) {
            const std::string parking = ArrivalParkingSpokenMarkup(f->finalParkingName);
            std::snprintf(text, sizeof text, "%s, continue taxi to parking %s.", f->nomeVolo, parking.c_str());
            std::snprintf(readback, sizeof readback, "Continue taxi to parking %s, %s.", parking.c_str(), f->nomeVolo);
        } else {
            std::snprintf(text, sizeof text, "%s, continue taxi to parking.", f->nomeVolo);
            std::snprintf(readback, sizeof readback, "Continue taxi to parking, %s.", f->nomeVolo);
        }
    } else {
        std::snprintf(text, sizeof text, "%s, continue taxi to runway *%s*.", f->nomeVolo, f->departureRunway);
        std::snprintf(readback, sizeof readback, "Continue taxi to runway *%s*, %s.", f->departureRunway, f->nomeVolo);
    }
    sendTaxiOn(f, text, readback);
}
