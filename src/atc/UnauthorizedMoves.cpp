#include "atc/UnauthorizedMoves.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <functional>

#include "airport/AptDatIndex.h"
#include "airport/AptDatRead.h"
#include "atc/ApproachHandoff.h"
#include "atc/ArrivalGround.h"
#include "atc/CenterCalls.h"
#include "atc/RunwayCrossingExchange.h"
#include "atc/UnauthorizedMoveExchanges.h"
#include "base/FilingState.h"
#include "base/FixedText.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Random.h"
#include "base/Settings.h"
#include "base/TickState.h"
#include "radio/ATCPipeline.h"
#include "radio/Frequencies.h"
#include "radio/RadioLog.h"
#include "radio/RadioState.h"
#include "radio/RadioWindows.h"
#include "taxi/TaxiArrows.h"
#include "taxi/TaxiRoute.h"

namespace {

constexpr float kUnauthorizedTakeoffAirborneSeconds = 10.0f;
constexpr int kTakeoffCallId = 890;
constexpr int kCrossingCallId = 889;

std::string format(const char* fmt, ...) VORLANE_PRINTF_FORMAT(1, 2);
std::string format(const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return text;
}

// Seconds the frequency counts as busy while the call plays.
int busySeconds(const std::string& text) { return isSpeechActivated ? static_cast<int>(text.size()) / 7 : 4; }

// Nothing is being said or awaited on the radio.
bool radioQuiet(const pilot* f) {
    return f->isRadioBusy == 0 && readbackWinIsOpen == 0 && pipeline.isEmpty() && !pipeline.isWaitingForConfirm();
}

bool tunedTo(double tuned, double frequency) { return frequency > 0.0 && tuned == frequency; }

// The call as a controller message waiting for the pilot's readback.
void dispatchCall(pilot* f, const UnauthorizedCall& call, FrequencyFilterType facility, MessageCallback onReadback,
                  MessageCallback onSayAgain) {
    f->isRadioBusy = 1;
    radioBusySince = cachedElapsedTime;
    messaggio message = kEmptyMessage;
    message.id = call.id;
    CopyText(message.text, call.text);
    CopyText(message.response, call.readback);
    SetFrequencyFilter(message.frequencyFilter, facility);
    message.busy = call.busySeconds;
    message.speak = 1;
    message.confirm = true;
    message.onProcessed = onReadback;
    message.onSayAgain = onSayAgain;
    pipeline.dispatch(&pilotObj, message, "MyDrawWindowCallback");
}

bool withinArrivalHandover(const pilot* f) {
    const int handover = f->vfrFlight ? approachHandoffDistVFR : approachHandoffDistIFR;
    return !f->arrICAO.empty() && f->distanzaDestinazioneLinear > 0.0f &&
           f->distanzaDestinazioneLinear < static_cast<float>(handover);
}

// The arrival airport the contact depends on (within the hand-off distance), read when its
// model holds no runway: false while an oversized one is read off the frame.
bool contactAirportRead(pilot* f, const char* flow, std::function<void()> resume) {
    if (!withinArrivalHandover(f) || !f->arrivalAirport.runways.empty()) return true;
    const auto it = IcaoMap.find(f->arrICAO);
    if (it == IcaoMap.end() || it->second.path.empty()) return true;
    return AptDat_ReadOrWait(f->arrivalAirport, f->arrICAO, it->second.path, it->second.offset, f->magneticVariation,
                             flow, std::move(resume));
}

}  // namespace

UnauthorizedTakeoffContact UnauthorizedTakeoff_Contact(pilot* f) {
    UnauthorizedTakeoffContact c;
    if (withinArrivalHandover(f)) {
        // The call waits for an oversized airport's read (UnauthorizedTakeoff_Call); asked
        // while it is read, the contact is the Center's.
        contactAirportRead(f, "unauthorized take-off contact", {});
        const double approach = f->arrivalAirport.approachFrequency;
        if (CenterCalls_ArrivalHasOwnApproach(f)) {
            c.name = "Approach";
            c.frequency = approach;
            c.approach = true;
            return c;
        }
    }
    if (f->frequenzaCenter > 0.0 && f->nomeFreqCenter[0] != '\0') {
        c.name = f->nomeFreqCenter;
        c.frequency = f->frequenzaCenter;
    }
    return c;
}

namespace {

// Tuned to the frequency that watches taxiing aircraft: the departure ground (tower
// without one) and, after the tower's hand-off, the arrival ground (tower without one).
bool onGroundControl(const pilot* f) {
    const double tuned = f->actualFrequency;
    const Parser& dep = f->departureAirport;
    if (tunedTo(tuned, dep.groundFrequency)) return true;
    if (dep.groundFrequency <= 0.0 && tunedTo(tuned, dep.towerFrequency)) return true;
    if (!f->HandoffTorreComunicato) return false;
    const Parser& arr = f->arrivalAirport;
    if (tunedTo(tuned, arr.groundFrequency)) return true;
    return arr.groundFrequency <= 0.0 && tunedTo(tuned, arr.towerFrequency);
}

}  // namespace

void UnauthorizedTakeoff_Transmit(pilot* f, const UnauthorizedCall& call) {
    // Whatever was under way on the radio gives way to the call.
    SafeDestroyDialogControl();
    if (readbackWinIsOpen) ReadbackWindow_Destroy();
    readbackWinIsOpen = 0;
    pipeline.clear();
    f->isRadioBusy = 0;
    readbackMessage = 0;
    readbackAckCount = 0;
    for (DialogueEntry& e : outputDialogues) e.hasReadbackButtons = e.isActionEntry = false;
    RadioBox_EraseActionEntries();
    dispatchCall(f, call, FrequencyFilterType::ALL, Tower_UnauthorizedTakeoffReadBack,
                 Tower_UnauthorizedTakeoffSayAgain);
}

void UnauthorizedCrossing_Transmit(pilot* f, const UnauthorizedCall& call) {
    dispatchCall(f, call, FrequencyFilterType::GROUND, Ground_UnauthorizedCrossingReadBack,
                 Ground_UnauthorizedCrossingSayAgain);
}

namespace {

bool onDepartureAirportFrequency(const pilot* f) {
    const Parser& dep = f->departureAirport;
    const double tuned = f->actualFrequency;
    return tunedTo(tuned, dep.towerFrequency) || tunedTo(tuned, dep.deliveryFrequency) ||
           tunedTo(tuned, dep.groundFrequency);
}

}  // namespace

bool UnauthorizedTakeoff_Due(const pilot* f) {
    return f && !f->unauthorizedTakeoffDetected && f->clearedToTakeOff == 0 && isFPFiled == 1 &&
           onDepartureAirportFrequency(f);
}

void UnauthorizedTakeoff_Check(pilot* f, float airborne) {
    if (!f || airborne < kUnauthorizedTakeoffAirborneSeconds || f->unauthorizedTakeoffDetected) return;
    if (f->clearedToTakeOff != 0 || !radioQuiet(f) || isFPFiled != 1) return;
    if (!onDepartureAirportFrequency(f)) return;
    UnauthorizedTakeoff_Call(f);
}

void UnauthorizedTakeoff_Call(pilot* f) {
    if (!f || f->unauthorizedTakeoffDetected) return;
    // The contact may be the arrival's approach: an oversized arrival airport is read off
    // the frame first, the call made on the frame it lands.
    if (!contactAirportRead(f, "UnauthorizedTakeoff_Call", [f] { UnauthorizedTakeoff_Call(f); })) return;
    f->unauthorizedTakeoffDetected = true;
    UnauthorizedTakeoff_Transmit(f, UnauthorizedTakeoff_BuildCall(f));
}

UnauthorizedCall UnauthorizedTakeoff_BuildCall(pilot* f) {
    const UnauthorizedTakeoffContact contact = UnauthorizedTakeoff_Contact(f);
    UnauthorizedCall call;
    call.id = kTakeoffCallId;
    call.facility = "ALL";
    if (!contact.name.empty()) {
        const std::string mhz = printFrequenciesDecimals(contact.frequency);
        call.text = format("%s, you were not cleared for departure. Contact %s on #%s#.", f->nomeVolo,
                           contact.name.c_str(), mhz.c_str());
        call.readback = format("Contact %s on #%s#, %s.", contact.name.c_str(), mhz.c_str(), f->nomeVolo);
    } else {
        call.text = format("%s, you were not cleared for departure. Contact center.", f->nomeVolo);
        call.readback = format("Contact center, %s.", f->nomeVolo);
    }
    call.busySeconds = busySeconds(call.text);
    return call;
}

void UnauthorizedCrossing_Check(pilot* f) {
    if (!f || f->onGround != 1 || !onGroundControl(f)) return;
    std::vector<pilot::runwayCrossing>& crossings = f->runwayCrossings;
    const int count = static_cast<int>(crossings.size());

    int found = -1;
    for (int i = std::max(f->currentCrossingIndex, 0); i < count && found < 0; ++i) {
        pilot::runwayCrossing& c = crossings[static_cast<std::size_t>(i)];
        const bool needsClearance = !c.isTakeoffRunwayEntry || TaxiPathfinding_TakeoffRunwayEntryNeedsClearance(f, c);
        if (!c.crossingCleared && c.holdShortReached && c.runwayVacated && !c.vacatedReported && needsClearance)
            found = i;
    }
    if (found < 0) return;
    pilot::runwayCrossing& crossed = crossings[static_cast<std::size_t>(found)];
    crossed.vacatedReported = true;
    SafeDestroyDialogControl();
    const std::string runway = crossed.name;

    // The way on starts past the runway actually crossed, which may lie beyond the current
    // crossing (a cleared crossing not yet reported vacated): the crossings up to it are done.
    for (int i = std::max(f->currentCrossingIndex, 0); i < found; ++i) {
        pilot::runwayCrossing& behind = crossings[static_cast<std::size_t>(i)];
        behind.runwayVacated = behind.vacatedReported = true;
    }
    const pilot::runwayCrossing* next = nullptr;
    if (found + 1 < count) {
        f->currentCrossingIndex = found + 1;
        pilot::runwayCrossing& n = crossings[static_cast<std::size_t>(found + 1)];
        n.approachConf = n.holdShortReached = n.dialogShown = n.crossingCleared = false;
        next = &n;
    } else {
        f->currentCrossingIndex = -1;
    }
    UnauthorizedCall call = UnauthorizedCrossing_BuildCall(f, runway, next, false);
    UnauthorizedCrossing_Transmit(f, call);
    TaxiArrows_InvalidateCache();
}

UnauthorizedCall UnauthorizedCrossing_BuildCall(const pilot* f, const std::string& runway,
                                                const pilot::runwayCrossing* next, bool allowShortForm) {
    UnauthorizedCall call;
    call.id = kCrossingCallId;
    call.facility = "GROUND";
    if (next != nullptr) {
        // Every runway held short of at the next crossing's bar is named.
        const auto& list = f->runwayCrossings;
        const bool listed = !list.empty() && next >= list.data() && next < list.data() + list.size();
        const std::string ahead =
            listed ? RunwayCrossing_SharedBarRunways(f, static_cast<int>(next - list.data()), "* and runway *")
                   : next->name;
        if (allowShortForm && allowNonStandardPhraseology && Random_Draw() % 3 == 0)
            call.text = format("%s, that crossing was not approved. Continue taxi, hold short runway *%s*.",
                               f->nomeVolo, ahead.c_str());
        else
            call.text =
                format("%s, you were not authorized to cross runway *%s*. Continue taxi, hold short runway *%s*.",
                       f->nomeVolo, runway.c_str(), ahead.c_str());
        call.readback = format("Hold short runway *%s*, %s.", ahead.c_str(), f->nomeVolo);
    } else if (f->HandoffTorreComunicato && !f->finalParkingName.empty()) {
        const std::string parking = ArrivalParkingSpokenMarkup(f->finalParkingName);
        call.text = format("%s, you were not authorized to cross runway *%s*. Continue taxi to parking %s.",
                           f->nomeVolo, runway.c_str(), parking.c_str());
        call.readback = format("Continue taxi to parking %s, %s.", parking.c_str(), f->nomeVolo);
    } else if (f->HandoffTorreComunicato) {
        call.text = format("%s, you were not authorized to cross runway *%s*. Continue taxi to parking.", f->nomeVolo,
                           runway.c_str());
        call.readback = format("Continue taxi to parking, %s.", f->nomeVolo);
    } else {
        call.text = format("%s, you were not authorized to cross runway *%s*. Continue taxi to runway *%s*.",
                           f->nomeVolo, runway.c_str(), f->departureRunway);
        call.readback = format("Continue taxi to runway *%s*, %s.", f->departureRunway, f->nomeVolo);
    }
    call.busySeconds = busySeconds(call.text);
    return call;
}
