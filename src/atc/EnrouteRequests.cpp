#include "atc/EnrouteRequests.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "XPLMNavigation.h"
#include "XPLMProcessing.h"
#include "airport/FmsProgramming.h"
#include "airport/RouteGeometry.h"
#include "atc/ATCFlowState.h"
#include "atc/AltitudeInstruction.h"
#include "atc/ApproachCalls.h"
#include "atc/CenterCalls.h"
#include "base/Altimeter.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/PluginState.h"
#include "base/Random.h"
#include "base/Settings.h"
#include "radio/PlayOut.h"

int directToPendingIndex = -1;

namespace {

constexpr const char* kTag = "EnrouteRequests";
constexpr int kCancelRequest = 1080, kCancelConfirm = 1090, kCancelReadback = 1100;
constexpr int kSquawkReminder = 2000;
constexpr int kApproachDescent = 525, kCenterDescent = 550;
constexpr size_t kMaxFixText = 95;

float now() { return XPLMGetElapsedTime(); }

messaggio pilotMessage(int id, FrequencyFilterType facility) {
    messaggio m = kEmptyMessage;
    m.id = id;
    m.isPilot = true;
    SetFrequencyFilter(m.frequencyFilter, facility);
    return m;
}

messaggio atcMessage(int id, FrequencyFilterType facility) {
    messaggio m = kEmptyMessage;
    m.id = id;
    SetFrequencyFilter(m.frequencyFilter, facility);
    return m;
}

// The facility the cancel exchange was started on: its confirmation, say-again and
// readback stay there (the readback's phase is already Departure, and a readback on the
// Center while the pilot talks to the arrival's approach would wait unheard for ever).
FrequencyFilterType cancelFacility = FrequencyFilterType::CENTER;

const char* flightRules(const pilot* f) { return f->vfrFlight ? "VFR" : "IFR"; }

}  // namespace

// ---- direct-to ---------------------------------------------------------------------------

std::string DirectTo_FixText(const std::string& name) {
    // A runway's plan entry is said as the runway; the destination's entry ("Runway " and the
    // airport's ident, with no runway known) as the airport, never as a runway.
    static const std::string kRunwayEntry = "Runway ";
    if (name.compare(0, kRunwayEntry.size(), kRunwayEntry) == 0 && name.size() > kRunwayEntry.size()) {
        const std::string rest = name.substr(kRunwayEntry.size());
        if (std::isdigit(static_cast<unsigned char>(rest[0])) && rest.size() <= 3 &&
            rest.find_first_not_of("0123456789LCR") == std::string::npos)
            return "runway *" + rest + "*";
        return DirectTo_FixText(rest);
    }
    std::string fix = name.substr(0, kMaxFixText);
    bool plain = !fix.empty();
    for (char c : fix)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) plain = false;
    if (!plain) return fix;
    return "#" + fix + "#";
}

void Radio_AnnounceDirectTo(pilot* f, int targetIdx) {
    if (!f) return;
    if (targetIdx < 0 || targetIdx >= static_cast<int>(f->FlightPlan.size())) {
        LogError(kTag, "Radio_AnnounceDirectTo ABORT: targetIdx out of bounds (%d of %zu)", targetIdx,
                 f->FlightPlan.size());
        return;
    }
    directToPendingIndex = targetIdx;
    const std::string fix = DirectTo_FixText(f->FlightPlan[static_cast<size_t>(targetIdx)].name);
    static const char* const kForms[] = {
        "%s, cleared direct %s, resume own navigation",
        "%s, proceed direct %s, resume own navigation",
        "%s, when able proceed direct %s",
        "%s, direct %s",
        "%s, go direct %s",
    };
    messaggio m = atcMessage(0, FrequencyFilterType::CENTER);
    const int r = Random_Draw() % (allowNonStandardPhraseology ? 5 : 3);
    FormatMessageText(m, kForms[r], f->nomeVolo, fix.c_str());
    std::snprintf(m.response, sizeof m.response, "Cleared direct %s, resume own navigation, %s.", fix.c_str(),
                  f->nomeVolo);
    m.confirm = true;
    m.onProcessed = Radio_AnnounceDirectToReadback;
    m.onSayAgain = Radio_AnnounceDirectToSayAgain;
    pipeline.dispatch(f, m, "Radio_AnnounceDirectTo");
}

void Radio_AnnounceDirectToReadback(pilot* f) {
    if (!f) return;
    messaggio m = pilotMessage(0, FrequencyFilterType::CENTER);
    FormatMessageText(m, "%s", response);
    pipeline.dispatch(f, m, "Radio_AnnounceDirectToReadback");
    const int target = directToPendingIndex;
    if (target != -1) {
        if (target >= 0 && target < static_cast<int>(f->FlightPlan.size())) {
            SetFlightPlanIndex(f, target, "Radio_AnnounceDirectTo shortcut clearance");
            if (enableFmcProgramming) FmsDirectTo(f, FmsEntryForPlanIndex(f, target));
        } else {
            LogError(kTag, "direct-to readback: entry %d is no longer in the flight plan (%zu entries); kept %d",
                     target, f->FlightPlan.size(), f->actualFlightPlanIndex);
        }
        directToPendingIndex = -1;
    }
    f->isRadioBusy = 0;
}

void Radio_AnnounceDirectToSayAgain(pilot* f) {
    if (!f) return;
    messaggio m = pilotMessage(0, FrequencyFilterType::CENTER);
    FormatPilotSayAgain(m, f->nomeVolo);
    m.onProcessed = Radio_AnnounceDirectToRepeat;
    pipeline.dispatch(f, m, "Radio_AnnounceDirectToSayAgain");
}

void Radio_AnnounceDirectToRepeat(pilot* f) {
    if (!f) return;
    if (directToPendingIndex == -1) {
        LogError(kTag, "direct-to say-again: no direct-to is pending; nothing to repeat");
        f->isRadioBusy = 0;
        return;
    }
    Radio_AnnounceDirectTo(f, directToPendingIndex);
}

// ---- cancel IFR ------------------------------------------------------------------------------

FrequencyFilterType CancelIFR_Facility(const pilot* f) { return CenterCalls_ArrivalFacility(f); }

void CancelIFR_ContinueVisual(pilot* f) {
    if (!f) return;
    f->vfrFlight = true;
    f->ifrCancelled = true;
    // An ILS runway is a visual one for a VFR flight, as the arrival builder makes it.
    if (f->RunwayArrival.landingType == 4) f->RunwayArrival.landingType = 0;
    // Cancelled before the first call to the Center: the flight is en route all the same, with
    // no Center to call and no hand-off to it pending.
    if (static_cast<int>(f->flightPhase) < static_cast<int>(FlightPhase::Enroute)) {
        if (f->frequenzaCenter != 0.0 && f->frequenzaObiettivoHandoffOnly == f->frequenzaCenter)
            f->frequenzaObiettivoHandoffOnly = 0.0;
        f->flightPhase = FlightPhase::Enroute;
        atcFlow.Transition(ATCPhase::ENROUTE);
    }
}

bool CancelIFR_OnArrival(const pilot* f) {
    return f->onGround == 0 && (cancelFacility == FrequencyFilterType::APPROACH ||
                                static_cast<int>(f->flightPhase) >= static_cast<int>(FlightPhase::Approach));
}

void Radio_CancelIFR(pilot* f) {
    if (!f) return;
    cancelFacility = CancelIFR_Facility(f);
    messaggio m = pilotMessage(kCancelRequest, cancelFacility);
    // The pilot calls the controller tuned: the arrival's Approach by its airport, else the Center.
    const std::string facility =
        cancelFacility == FrequencyFilterType::APPROACH ? f->arrFullName + " approach" : std::string(f->nomeFreqCenter);
    FormatMessageText(m, "%s, %s, please cancel %s", facility.c_str(), f->nomeVolo, flightRules(f));
    m.onProcessed = Radio_CancelIFRResponse;
    pipeline.dispatch(f, m, "Radio_CancelIFR");
}

void Radio_CancelIFRResponse(pilot* f) {
    if (!f) return;
    messaggio m = atcMessage(kCancelConfirm, cancelFacility);
    FormatMessageText(m, "%s, %s cancelled", f->nomeVolo, flightRules(f));
    std::snprintf(m.response, sizeof m.response, "%s cancelled, %s", flightRules(f), f->nomeVolo);
    m.confirm = true;
    m.onProcessed = Radio_CancelIFRReadback;
    m.onSayAgain = Radio_CancelIFRSayAgain;
    pipeline.dispatch(f, m, "Radio_CancelIFRResponse");
}

void Radio_CancelIFRReadback(pilot* f) {
    if (!f) return;
    const bool ifrInTheAir = !f->vfrFlight && f->onGround == 0;
    if (ifrInTheAir || CancelIFR_OnArrival(f)) {
        // IFR cancelled in the air, or cancelled on the arrival: the flight goes on to land
        // under visual rules, and still needs the tower and then ground at the destination.
        // The plan up to the runway, the phase and the flow stay, with the arrival of a VFR
        // flight, and the plugin keeps running (its frequency selector is how the pilot tunes
        // them). No controller gives it levels, headings or shortcuts from now on; IFR again
        // would take a new clearance.
        LogInfo(kTag, "%s cancelled in the air: continuing as a VFR flight to %s", flightRules(f), f->arrICAO.c_str());
        if (ifrInTheAir) CancelIFR_ContinueVisual(f);
        messaggio m = pilotMessage(kCancelReadback, cancelFacility);
        FormatMessageText(m, "%s", response);
        pipeline.dispatch(f, m, "Radio_CancelIFRReadback");
        f->isRadioBusy = 0;
        return;
    }
    f->FlightPlan.clear();
    f->stars.clear();
    f->starFixes.clear();
    f->sids.clear();
    f->sidFixes.clear();
    f->numeroDiSidTrovate = 0;
    f->numeroDiStarTrovate = 0;
    f->serviceTerminated = true;
    SetFlightPlanIndex(f, 0, "TaxiGot_Confirm: reset FP for taxi-in");
    f->clearedToLand = 0;
    f->targetAirportTowerInitialCallDone = 0;
    f->flightPhase = FlightPhase::Departure;
    atcFlow.Transition(ATCPhase::IDLE);

    messaggio m = pilotMessage(kCancelReadback, cancelFacility);
    FormatMessageText(m, "%s", response);
    m.onProcessed = Radio_CancelIFRStopPlugin;
    pipeline.dispatch(f, m, "Radio_CancelIFRReadback");
    f->isRadioBusy = 0;
}

void Radio_CancelIFRSayAgain(pilot* f) {
    if (!f) return;
    messaggio m = pilotMessage(kCancelRequest, cancelFacility);
    FormatPilotSayAgain(m, f->nomeVolo);
    m.onProcessed = Radio_CancelIFRResponse;
    pipeline.dispatch(f, m, "Radio_CancelIFRSayAgain");
}

void Radio_CancelIFRStopPlugin(pilot*) {
    LogInfo(kTag, "flight plan cancelled: the plugin is stopped");
    PluginState_StopPlugin();
}

// ---- squawk reminder (nothing starts it at run time) -----------------------------------------

void AnnounceSquawkIncorrect(pilot* f) {
    if (!f) return;
    messaggio m = atcMessage(kSquawkReminder, FreqFilterFromString(f->actualFrequencyName));
    FormatMessageText(m, "%s, squawk #%i# as instructed", f->nomeVolo, f->squawk);
    std::snprintf(m.response, sizeof m.response, "squawk #%i#, %s.", f->squawk, f->nomeVolo);
    m.confirm = true;
    m.onProcessed = AnnounceSquawkIncorrect_ReadBack;
    m.onSayAgain = AnnounceSquawkIncorrect_SayAgain;
    pipeline.dispatch(f, m, "AnnounceSquawkIncorrect");
    f->lastReadbackTime = now();
}

void AnnounceSquawkIncorrect_ReadBack(pilot* f) {
    if (!f) return;
    messaggio m = pilotMessage(0, FrequencyFilterType::ALL);
    FormatMessageText(m, "%s", response);
    pipeline.dispatch(f, m, "AnnounceSquawkIncorrect_ReadBack");
    f->isRadioBusy = 0;
    f->lastReadbackTime = now();
}

void AnnounceSquawkIncorrect_SayAgain(pilot* f) {
    if (!f) return;
    messaggio m = pilotMessage(kSquawkReminder, FrequencyFilterType::ALL);
    FormatPilotSayAgain(m, f->nomeVolo);
    m.confirm = true;
    m.onProcessed = AnnounceSquawkIncorrect_ReadBack;
    m.onSayAgain = AnnounceSquawkIncorrect_SayAgain;
    pipeline.dispatch(f, m, "AnnounceSquawkIncorrect_SayAgain");
}

// ---- top of descent (nothing starts it at run time) -------------------------------------------

void Radio_AnnounceTODescent(pilot* f) {
    if (!f) return;
    expedite = 0;
    f->lastAltitudeCallTime = now();
    const std::string altitude = Utils_FeetsOrFL(f->altezzaDiscesaFeet);
    const bool onApproach = CenterCalls_OnArrivalApproach(f);
    messaggio m = onApproach ? atcMessage(kApproachDescent, FrequencyFilterType::APPROACH)
                             : atcMessage(kCenterDescent, FrequencyFilterType::CENTER);
    if (f->altezzaDiscesaFeet > transLevelFLArr * 100) {
        FormatMessageText(m, "%s, descend to %s", f->nomeVolo, altitude.c_str());
        std::snprintf(m.response, sizeof m.response, "descend to %s, %s", altitude.c_str(), f->nomeVolo);
    } else {
        const std::string altimeter = printAltimeter(true);
        FormatMessageText(m, "%s, descend to %s, %s, transition level #%i#", f->nomeVolo, altitude.c_str(),
                          altimeter.c_str(), transLevelFLArr);
        std::snprintf(m.response, sizeof m.response, "descend to %s, %s, transition level #%i#, %s", altitude.c_str(),
                      altimeter.c_str(), transLevelFLArr, f->nomeVolo);
    }
    m.confirm = true;
    m.onProcessed = onApproach ? ApproachInitialCallReadback : CenterDefaultReadback;
    m.onSayAgain = onApproach ? ApproachInitialCallSayAgain : CenterDefaultReadbackSayAgain;
    pipeline.dispatch(f, m, "Radio_AnnounceTODescent");
}
