/*
 * Words the take-off exchange between pilot and tower and sends it as a chain of radio messages. A
 * message carries the functions to run next, so control mostly passes from one step to another
 * through pipeline.dispatch and not by direct calls. The state between steps lives in the pilot:
 * takeoffTrafficHold while traffic blocks the take-off, lineUpAndWaitActive once a line-up is read
 * back, and clearedToTakeOff once the clearance readback has been processed. A say-again leads
 * back to the traffic check, so the second answer can differ from the first.
 */
#include "atc/TakeoffClearance.h"

#include <cstdio>
#include <string>

#include "atc/ATCFlowState.h"
#include "atc/RunwayCrossingExchange.h"
#include "atc/RunwayRadioMessages.h"
#include "atc/RunwayTraffic.h"
#include "base/AutoFlyLink.h"
#include "base/DataRefs.h"
#include "base/Random.h"
#include "base/TextUtils.h"
#include "base/TickState.h"
#include "radio/Speech.h"
#include "taxi/TaxiArrows.h"
#include "taxi/TaxiRoute.h"
#include "traffic/ClearanceChannel.h"
#include "traffic/TrafficProviderReaders.h"

using namespace runwayradio;

namespace {

constexpr int kReadyCallId = 410;
constexpr int kClearanceId = 420;
constexpr int kClearanceReadbackId = 440;
constexpr int kTrafficHoldId = 891;
// Up to 2 knots the wind is said as calm; from 3 knots the clearance gives direction and speed.
constexpr int kCalmWindKt = 2;
constexpr FrequencyFilterType kTower = FrequencyFilterType::TOWER;

// Phrases of (callsign, runway), the readback's of (runway, callsign).
constexpr Phrase2 kCalmClearance[] = {
    {"%s, 'wind' calm, runway *%s*, cleared for takeoff", false},
    {"Runway *%s*, 'wind' calm, cleared for takeoff, %s", true},
    {"%s, runway *%s*, 'wind' calm, cleared for takeoff", false},
    {"%s, cleared for takeoff runway *%s*, 'wind' calm", false},
    {"%s, no delay, runway *%s*, cleared for takeoff", false},
};
// The count passed to WordPhrase matches the four entries here, so it must change along with the
// table.
constexpr Phrase2 kLineUpAndWait[] = {
    {"%s, runway *%s*, line up and wait, traffic departing", false},
    {"%s, runway *%s*, line up and wait, departing traffic", false},
    {"%s, runway *%s*, line up and wait", false},
    {"%s, take position runway *%s* and wait", false},
};
// The caller passes the runway first, which is the order of all three phrases, so none sets the
// flag that the runway-first calm clearance needs.
constexpr Phrase2 kClearanceReadback[] = {
    {"Runway *%s*, cleared for takeoff, %s", false},
    {"Cleared for takeoff runway *%s*, %s", false},
    {"Rolling runway *%s*, %s", false},
};

// The guide to the runway is done with: route, guide line and lights go.
void dropTaxiGuidance(pilot* f) {
    // These go together so that no guide line or lights remain for a route that is gone. Empty
    // taxiPoints also stop RunwayCrossing_Track.
    f->taxiPoints.clear();
    taxiGuide.clear();
    TaxiArrows_Cleanup();
}

// After the clearance or the line-up no crossing is left to report.
void dropCrossings(pilot* f) {
    f->runwayCrossings.clear();
    // -1 means no current crossing; an old index would point into the emptied list.
    f->currentCrossingIndex = -1;
}

// The ready call from phrase set A (taxied to the holding point) or B (entry completed).
void readyCall(pilot* f, bool setB, const char* source, const char* railReason) {
    // Both ready calls share this body. The set changes the wording in one case only, where set B
    // leaves out the greeting; the phase change, the next step and the dropping of the route are
    // the same.
    CambiaVoceRandom();
    atcFlow.Transition(ATCPhase::HOLDING_POINT);
    const std::string dayTime = Utils_GetDayTime(DataRefs_ReadFloat(oraSimulata, 0.0f));
    const char* apt = f->depFullName;
    const char* cs = f->nomeVolo;
    const char* rwy = f->departureRunway;
    char text[512];
    switch (Draw(3, 5)) {
        case 0:
            std::snprintf(text, sizeof text, "%s Tower, good %s, %s holding short runway *%s*, ready for departure",
                          apt, dayTime.c_str(), cs, rwy);
            break;
        case 1:
            std::snprintf(text, sizeof text, "%s Tower, %s, runway *%s*, ready for departure", apt, cs, rwy);
            break;
        case 2:
            if (setB)
                std::snprintf(text, sizeof text, "%s Tower, runway *%s*, %s ready for departure", apt, rwy, cs);
            else
                std::snprintf(text, sizeof text, "%s Tower, good %s, runway *%s*, %s ready for departure", apt,
                              dayTime.c_str(), rwy, cs);
            break;
        case 3:
            std::snprintf(text, sizeof text, "%s Tower, %s, ready runway *%s*", apt, cs, rwy);
            break;
        default:
            std::snprintf(text, sizeof text, "%s Tower, %s, number one runway *%s*, ready", apt, cs, rwy);
            break;
    }
    messaggio m = Message(kReadyCallId, text, kTower, true);
    m.busy = TalkSeconds(m.text, 3 + Random_Draw() % 10);
    // The tower decides when this call has been processed, so it judges the traffic of that moment
    // and not of the moment the pilot began to speak.
    m.onProcessed = Takeoff_RequestTakeOffResponse;
    pipeline.dispatch(f, m, source);
    // Captured while the taxi route still exists, since the next call empties it. The other places
    // that drop the guidance keep the same order.
    AutoFlyProvider_CaptureLineupEntryRail(railReason);
    dropTaxiGuidance(f);
}

// The pilot's say-again; the tower decides and words its answer anew once it has played.
// Tells the traffic provider's back-channel of a hold, line-up or take-off clearance on the
// departure runway, when the provider knows the own callsign.
void publishRunwayClearance(const pilot* f) {
    // A negative slot means the provider does not know the callsign, and nothing is published.
    // Otherwise the slot and the runway are the only details given.
    const int slot = VFT_LookupSlotByCallsign(f->nomeVolo);
    if (slot >= 0) Clearance_PublishDiscrete(slot, f->departureRunway, nullptr, -1, -1, -1, -1, nullptr, 0.0f, 0.0f);
}

// Serves both say-agains. The message starts with an empty text for FormatPilotSayAgain to fill,
// and uses the ready call's id and next step.
void askAgain(pilot* f, const char* source) {
    messaggio m = Message(kReadyCallId, "", kTower, true);
    FormatPilotSayAgain(m, f->nomeVolo);
    m.onProcessed = Takeoff_RequestTakeOffResponse;
    pipeline.dispatch(f, m, source);
}

}  // namespace

void Takeoff_RequestTakeOff(pilot* f) { readyCall(f, false, "Takeoff_RequestTakeOff", "request-takeoff"); }

void Takeoff_ReportReadyForTakeoff(pilot* f) { readyCall(f, true, "Takeoff_ReportReadyForTakeoff", "report-ready"); }

// Picks one of three answers. No traffic gives the clearance at once; traffic on the runway that
// is a rolling departure gives line up and wait; other traffic, landing or standing on the runway,
// gives hold short.
void Takeoff_RequestTakeOffResponse(pilot* f) {
    char traffic[16], reason[24];
    float range = 0.0f;
    if (!RunwayTraffic_Evaluate(f, f->departureRunway, traffic, &range, false, reason, 0.0f)) {
        Takeoff_IssueTakeoffClearance(f);
        return;
    }
    // Set before the kind of answer is known, because both remaining answers hold the take-off.
    f->takeoffTrafficHold = true;
    const bool onRunway = RunwayTraffic_ReasonOnRunway(reason);
    if (onRunway) {
        char rolling[16];
        float speed = 0.0f;
        if (RunwayTraffic_FindRollingDeparture(f, f->departureRunway, rolling, &speed)) {
            Takeoff_IssueLineUpAndWait(f, rolling, speed);
            return;
        }
    }
    char spoken[96], text[512], readback[512];
    FormatTrafficCallsign(traffic, spoken);
    // Only landing traffic is given a distance, to one decimal: a range of 3.26 is said as 3.3
    // miles final.
    if (onRunway)
        std::snprintf(text, sizeof text, "%s, hold short runway *%s*, traffic on the runway %s", f->nomeVolo,
                      f->departureRunway, spoken);
    else
        std::snprintf(text, sizeof text, "%s, hold short runway *%s*, traffic landing %s %.1f miles final", f->nomeVolo,
                      f->departureRunway, spoken, static_cast<double>(range));
    // The readback is worded now and travels with the tower's message, so it names the same runway
    // as the instruction.
    std::snprintf(readback, sizeof readback, "Hold short runway *%s*, %s.", f->departureRunway, f->nomeVolo);
    messaggio m = HeldMessage(kTrafficHoldId, text, readback, kTower, Takeoff_HoldForTrafficReadback,
                              Takeoff_RequestTakeOffSayAgain);
    m.busy = TalkSeconds(m.text, 3 + Random_Draw() % 3);
    publishRunwayClearance(f);
    pipeline.dispatch(f, m, "Takeoff_RequestTakeOffResponse");
    f->isRadioBusy = 0;
}

// Besides following a ready call, this can end an earlier hold, so it clears the hold flag itself.
// It does not set clearedToTakeOff: that waits for the readback to be processed in
// Takeoff_RequestTakeOffGot.
void Takeoff_IssueTakeoffClearance(pilot* f) {
    if (f == nullptr) return;
    f->takeoffTrafficHold = false;
    AutoFlyProvider_CaptureLineupEntryRail("takeoff-clearance");
    dropTaxiGuidance(f);
    AutoFlyProvider_ResetTaxiState(false);
    dropCrossings(f);
    const char* cs = f->nomeVolo;
    const char* rwy = f->departureRunway;
    const int dir = cachedWindHeading, kt = cachedWindSpeed;
    char text[512];
    if (kt > kCalmWindKt) {
        // Each case must pass its arguments in the order of its own format, since a number read as
        // a string is undefined behaviour. With wind 270 at 8 knots the text holds #270# degrees 8
        // knots.
        switch (Draw(3, 5)) {
            case 0:
                std::snprintf(text, sizeof text, "%s, 'wind' #%i# degrees %i knots, runway *%s*, cleared for takeoff",
                              cs, dir, kt, rwy);
                break;
            case 1:
                std::snprintf(text, sizeof text, "Runway *%s*, 'wind' #%i# degrees %i knots, cleared for takeoff, %s",
                              rwy, dir, kt, cs);
                break;
            case 2:
                std::snprintf(text, sizeof text, "%s, runway *%s*, 'wind' #%i# degrees %i knots, cleared for takeoff",
                              cs, rwy, dir, kt);
                break;
            case 3:
                std::snprintf(text, sizeof text, "%s, cleared for takeoff runway *%s*, 'wind' #%i# degrees %i knots",
                              cs, rwy, dir, kt);
                break;
            default:
                std::snprintf(text, sizeof text,
                              "%s, no delay, runway *%s*, 'wind' #%i# degrees %i knots, cleared for takeoff", cs, rwy,
                              dir, kt);
                break;
        }
    } else {
        WordPhrase(text, kCalmClearance, 3, 5, cs, rwy);
    }
    // No readback text is given here, because Takeoff_RequestTakeOffReadback draws its own phrase
    // later.
    messaggio m = HeldMessage(kClearanceId, text, nullptr, kTower, Takeoff_RequestTakeOffReadback,
                              Takeoff_RequestTakeOffSayAgain);
    m.busy = TalkSeconds(m.text, 2);
    publishRunwayClearance(f);
    pipeline.dispatch(f, m, "Takeoff_IssueTakeoffClearance");
}

void Takeoff_IssueLineUpAndWait(pilot* f, const char* preceding, float) {
    if (f == nullptr) return;
    // Until the pilot reads the line-up back the aircraft still counts as held, so the hold flag
    // is on and the line-up flag off. The readback swaps them.
    f->takeoffTrafficHold = true;
    f->lineUpAndWaitActive = false;
    // A null callsign is stored as an empty string, and Takeoff_RequestTakeOffGot empties it
    // again.
    CopyText(f->lineUpPrecedingCallsign, preceding ? preceding : "");
    const char* cs = f->nomeVolo;
    const char* rwy = f->departureRunway;
    char text[512], readback[512];
    WordPhrase(text, kLineUpAndWait, 3, 4, cs, rwy);
    std::snprintf(readback, sizeof readback, "Runway *%s*, line up and wait, %s.", rwy, cs);
    messaggio m =
        HeldMessage(kClearanceId, text, readback, kTower, Takeoff_LineUpAndWaitReadback, Takeoff_LineUpAndWaitSayAgain);
    m.busy = TalkSeconds(m.text, 3 + Random_Draw() % 3);
    pipeline.dispatch(f, m, "Takeoff_IssueLineUpAndWait");
    f->isRadioBusy = 0;
}

void Takeoff_RequestTakeOffReadback(pilot* f) {
    char text[512];
    WordPhrase(text, kClearanceReadback, 2, 3, f->departureRunway, f->nomeVolo);
    messaggio m = Message(kClearanceReadbackId, text, kTower, true);
    // The clearance takes effect in the next step, after this readback has been processed.
    m.onProcessed = Takeoff_RequestTakeOffGot;
    pipeline.dispatch(f, m, "Takeoff_RequestTakeOffReadback");
}

// The one place here that sets clearedToTakeOff to 1. It also ends a line-up, so an aircraft
// waiting on the runway and one at the holding point finish in the same state.
void Takeoff_RequestTakeOffGot(pilot* f) {
    f->clearedToTakeOff = 1;
    f->takeoffTrafficHold = false;
    f->lineUpAndWaitActive = false;
    f->lineUpPrecedingCallsign[0] = '\0';
    AutoFlyProvider_CaptureLineupEntryRail("takeoff-readback");
    // The guidance was dropped when the clearance was issued; dropping it again removes a route
    // laid since then.
    dropTaxiGuidance(f);
    AutoFlyProvider_ResetTaxiState(false);
    f->isRadioBusy = 0;
    atcFlow.Transition(ATCPhase::TAKEOFF_CLEARED);
}

void Takeoff_RequestTakeOffSayAgain(pilot* f) { askAgain(f, "Takeoff_RequestTakeOffSayAgain"); }

void Takeoff_LineUpAndWaitReadback(pilot* f) {
    messaggio m = ReadbackMessage(0, kTower, 2);
    pipeline.dispatch(f, m, "Takeoff_LineUpAndWaitReadback");
    // Lining up is no permission to roll, so the take-off clearance stays off while the aircraft
    // enters the runway.
    f->clearedToTakeOff = 0;
    f->isOnHoldingPoint = 1;
    f->takeoffTrafficHold = false;
    f->lineUpAndWaitActive = true;
    AutoFlyProvider_CaptureLineupEntryRail("line-up-wait-readback");
    dropTaxiGuidance(f);
    AutoFlyProvider_ResetTaxiState(false);
    // The crossings go at the readback and not when the line-up is issued, because a say-again
    // before it can still end in an order to hold short.
    dropCrossings(f);
    publishRunwayClearance(f);
    f->isRadioBusy = 0;
}

// Returns to the traffic check and not to the line-up: if the departure has left by then, the
// answer can be the full clearance.
void Takeoff_LineUpAndWaitSayAgain(pilot* f) { askAgain(f, "Takeoff_LineUpAndWaitSayAgain"); }

// Leaves takeoffTrafficHold on: reading back the hold does not end it, and a later clearance or
// line-up has to clear the flag.
void Takeoff_HoldForTrafficReadback(pilot* f) {
    messaggio m = ReadbackMessage(0, kTower, 2);
    pipeline.dispatch(f, m, "Takeoff_HoldForTrafficReadback");
    f->isRadioBusy = 0;
}
