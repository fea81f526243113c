/*
 * Builds the radio messages exchanged with the en-route sector and hands them to the pipeline,
 * naming the next step in the message's callbacks, so the conversation advances as messages are
 * processed. An initial call leads to the altitude answer and then to CenterInitialCallGot, which
 * moves the flight phase and the flow to en route. A hand-off leads through its readback to
 * HandOverCenterGot, which moves both back so that the next sector is called afresh. The readbacks
 * speak the shared text in response, and the generic say-again keeps its own copy of the
 * instruction to repeat.
 */
#include "atc/CenterCalls.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "XPLMProcessing.h"
#include "airport/AptDatIndex.h"
#include "airport/AptDatRead.h"
#include "airport/RouteGeometry.h"
#include "atc/ATCFlowState.h"
#include "atc/AltitudeInstruction.h"
#include "atc/ApproachCalls.h"
#include "atc/ApproachHandoff.h"
#include "atc/HeadingInstruction.h"
#include "base/CheckedNumbers.h"
#include "base/AircraftProfile.h"
#include "base/Altimeter.h"
#include "base/DataRefs.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Random.h"
#include "base/Settings.h"
#include "base/TextUtils.h"
#include "flightplan/ArrivalPath.h"
#include "radio/DialogueState.h"
#include "radio/Frequencies.h"
#include "radio/PlayOut.h"
#include "radio/Speech.h"

namespace {
constexpr const char* kTag = "CenterCalls";

float now() { return XPLMGetElapsedTime(); }

// Talk time of a pilot transmission.
int talkTime(const messaggio& m) {
    // The text must be formatted before this runs. With speech on, seven characters count as one
    // unit, so a 70-character call gives 10; with speech off the length is drawn from 3 to 12.
    return isSpeechActivated ? static_cast<int>(std::strlen(m.text)) / 7 : 3 + Random_Draw() % 10;
}

messaggio pilotMessage(int id, FrequencyFilterType facility) {
    messaggio m = kEmptyMessage;
    m.id = id;
    m.isPilot = true;
    SetFrequencyFilter(m.frequencyFilter, facility);
    return m;
}

// The pilot's "say again", answered by the given step.
void sendSayAgain(pilot* f, int id, FrequencyFilterType facility, MessageCallback answer, const char* source) {
    // The answer callback is what makes the controller speak again: two callers pass the function
    // that builds the instruction, so it is composed anew, and the generic one passes
    // CenterDefaultRepeat, which resends a copy.
    messaggio m = pilotMessage(id, facility);
    FormatPilotSayAgain(m, f->nomeVolo);
    m.onProcessed = answer;
    pipeline.dispatch(f, m, source);
}

// A pilot call that Center answers with the altitude instruction.
void sendCallForAltitude(pilot* f, messaggio& m, const char* source) {
    // Measured here and not in pilotMessage, because the length comes from the text the caller has
    // just formatted.
    m.busy = talkTime(m);
    m.onProcessed = CenterInitialCallResponse;
    pipeline.dispatch(f, m, source);
}

// The instruction a generic say-again asked about, repeated by CenterDefaultRepeat.
messaggio& askedAbout() {
    // One slot for the whole session: a second say-again before the repeat replaces the first
    // copy.
    static messaggio held = kEmptyMessage;
    return held;
}
}  // namespace

namespace {
// Requiring a above zero keeps two unset frequencies from matching: 0 against 0 is false, although
// their difference is below 0.5.
bool sameFrequency(double a, double b) { return a > 0.0 && std::fabs(a - b) < 0.5; }
}  // namespace

bool CenterCalls_ArrivalHasOwnApproach(const pilot* f) {
    const double app = f->arrivalAirport.approachFrequency;
    return app > 0.0 && app != f->arrivalAirport.towerFrequency;
}

bool CenterCalls_OnArrivalApproach(const pilot* f) {
    if (!CenterCalls_ArrivalHasOwnApproach(f)) return false;
    const double app = f->arrivalAirport.approachFrequency;
    // The hand-off target counts as well as the tuned frequency, so the answer is already true
    // between the hand-off and the pilot's retuning. Once contact zeroes that target, only the
    // tuned frequency decides.
    return sameFrequency(f->actualFrequency, app) || sameFrequency(f->frequenzaObiettivoHandoffOnly, app);
}

FrequencyFilterType CenterCalls_ArrivalFacility(const pilot* f) {
    const bool own = CenterCalls_ArrivalHasOwnApproach(f);
    if (CenterCalls_OnArrivalApproach(f)) return FrequencyFilterType::APPROACH;
    // This relies on the numeric order of the flight phases. Up to phase 2 a pilot who is not on
    // the approach frequency stays with Center; beyond it the airport's own approach is used
    // whatever is tuned.
    if (static_cast<int>(f->flightPhase) <= 2) return FrequencyFilterType::CENTER;
    return own ? FrequencyFilterType::APPROACH : FrequencyFilterType::CENTER;
}

// ---- initial call ----------------------------------------------------------------------

InitialCallLevels InitialCall_Levels(const pilot* f) {
    // To the nearest hundred feet: an aircraft level a hair below its level reports that level.
    const int current = CheckedRound(f->alt / 100.0f) * 100;
    int target = 0;
    int direction = 0;  // -1 climbing, 1 descending, 0 level
    // Without a valid active fix there is no target at all, even when a level has been cleared,
    // and the call reports level flight.
    if (f->actualFlightPlanIndex >= 0 && f->actualFlightPlanIndex < static_cast<int>(f->FlightPlan.size())) {
        // The first level that applies wins: past the top of descent the descent level hides the
        // cleared one, and the fix's own level is asked for only when neither is set.
        if (f->todReached == 1 && f->altezzaDiscesaFeet >= 1)
            target = f->altezzaDiscesaFeet;
        else if (f->clearedFL >= 1)
            target = f->clearedFL * 100;
        else
            target = AltitudeInstruction_FixLevelFt(f, f->actualFlightPlanIndex);
        // A fix with no level (a runway's entry) and no clearance give no target: the call
        // reports the aircraft level where it is, never "descending to 0 feet" nor to the
        // field's elevation.
        if (target < 1) target = 0;
        // With a tolerance of 200 ft and a target of 10,000 ft, an aircraft at 9,700 is climbing,
        // since 9,900 is still below the target. At 9,870 the sum is 10,070, so the direction
        // stays 0 and the level reported is 10,000 and not the rounded 9,900.
        const float tolerance = static_cast<float>(DescentController_GetProfile(f->category)->altitudeToleranceFt);
        if (target > 0 && f->alt + tolerance < static_cast<float>(target))
            direction = -1;
        else if (target > 0 && f->alt - tolerance > static_cast<float>(target))
            direction = 1;
    }

    // Level within the tolerance of a target: the pilot reports the level it was cleared to,
    // not the altitude it passes on the last few hundred feet to it.
    InitialCallLevels levels;
    levels.passing = Utils_FeetsOrFL(direction == 0 && target > 0 ? target : current);
    // Formatted even when the target is 0; CenterInitialCall uses this text only with a direction
    // other than 0, which needs a target above 0.
    levels.target = Utils_FeetsOrFL(target);
    levels.direction = direction;
    levels.targetFt = target;
    return levels;
}

void CenterInitialCall(pilot* f) {
    if (!f) return;
    // Must come before the answer: CenterInitialCallGot leaves a flow in DESCENT as it is, so
    // without this step a new sector's contact could not bring the flow to ENROUTE.
    atcFlow.Transition(ATCPhase::DEPARTURE);
    CambiaVoceRandom();
    f->cicloMissed = 0;
    f->destroyMissedApproach = false;

    const InitialCallLevels levels = InitialCall_Levels(f);
    const int direction = levels.direction;
    const std::string& cur = levels.passing;
    const std::string& tgt = levels.target;
    const char* center = f->nomeFreqCenter;
    const char* cs = f->nomeVolo;
    const char* moving = direction < 0 ? "climbing to" : "descending to";
    const std::string dayTime = Utils_GetDayTime(DataRefs_ReadFloat(oraSimulata));
    messaggio m = pilotMessage(510, FrequencyFilterType::CENTER);
    // The draw gives 0 to 3 with standard phraseology and 0 to 5 otherwise, so cases 4 and up are
    // where non-standard wording belongs. A standard phrase added there would not be drawn in
    // standard mode.
    const int r = Random_Draw() % (allowNonStandardPhraseology ? 6 : 4);
    if (direction != 0) {
        switch (r) {
            case 0:
                FormatMessageText(m, "%s, %s, passing %s for %s", center, cs, cur.c_str(), tgt.c_str());
                break;
            case 1:
                FormatMessageText(m, "%s, %s, passing %s, %s %s", center, cs, cur.c_str(), moving, tgt.c_str());
                break;
            case 2:
                FormatMessageText(m, "%s, good %s, %s, leaving %s for %s", center, dayTime.c_str(), cs, cur.c_str(),
                                  tgt.c_str());
                break;
            case 3:
                FormatMessageText(m, "%s, %s, out of %s for %s", center, cs, cur.c_str(), tgt.c_str());
                break;
            case 4:
                FormatMessageText(m, "%s, %s, with you, out of %s for %s", center, cs, cur.c_str(), tgt.c_str());
                break;
            // Reached by draw 5 alone, so this wording too needs the non-standard setting.
            default:
                FormatMessageText(m, "%s, %s, %s %s, passing %s", center, cs, moving, tgt.c_str(), cur.c_str());
                break;
        }
        // Reset only when a climb or descent was reported; a level call leaves the flag as it was.
        f->nuovaAltitudineAnnunciata = false;
    } else {
        switch (r) {
            case 0:
                FormatMessageText(m, "%s, %s, level %s", center, cs, cur.c_str());
                break;
            case 2:
                FormatMessageText(m, "%s, good %s, %s, maintaining %s", center, dayTime.c_str(), cs, cur.c_str());
                break;
            case 4:
                FormatMessageText(m, "%s, %s, with you, %s", center, cs, cur.c_str());
                break;
            case 5:
                FormatMessageText(m, "%s, %s, checking in, %s", center, cs, cur.c_str());
                break;
            // Draws 1 and 3 both end here, which makes this wording twice as likely as either of
            // the other standard ones.
            default:
                FormatMessageText(m, "%s, %s, maintaining %s", center, cs, cur.c_str());
                break;
        }
    }
    sendCallForAltitude(f, m, "CenterInitialCall");
}

void CenterInitialCallResponse(pilot* f) {
    if (!f) return;
    // The second argument is 1 only when the autopilot is off, which adds the heading part to the
    // instruction.
    ControlloAltitudine(f, f->autopilotaAttivo ? 0 : 1);
    // Contact does not wait for the pilot's readback. The readback names the same function as its
    // next step, so it runs a second time for one exchange and has to tolerate that.
    CenterInitialCallGot(f);
}

void CenterInitialCallReadback(pilot* f) {
    if (!f) return;
    messaggio m = pilotMessage(530, FrequencyFilterType::CENTER);
    FormatMessageText(m, "%s", response);
    m.onProcessed = CenterInitialCallGot;
    pipeline.dispatch(f, m, "CenterInitialCallReadback");
}

void CenterInitialCallSayAgain(pilot* f) {
    if (!f) return;
    sendSayAgain(f, 510, FrequencyFilterType::CENTER, CenterInitialCallResponse, "CenterInitialCallSayAgain");
}

void CenterInitialCallGot(pilot* f) {
    if (!f) return;
    const float t = now();
    // The zero test keeps the first time recorded; later contacts and readbacks leave it alone.
    if (f->orarioDiDecollo == 0.0f) f->orarioDiDecollo = t;
    f->flightPhase = FlightPhase::Enroute;
    f->ultimaVoltaInCourse = t;
    // The altitude answer may have been queued just before this call, and releasing the radio then
    // would let other calls start while it is still pending.
    if (pipeline.hasBlockingNonAmbientPending())
        LogDebug(kTag, "CenterInitialCallGot: keeping radio busy, pending blocking pipeline work");
    else
        f->isRadioBusy = 0;
    // The hand-off is complete, so the old target must no longer count as a frequency the pilot is
    // being handed to.
    f->frequenzaObiettivoHandoffOnly = 0.0;
    // The readback of every Center altitude instruction ends here too. A flight the descent
    // has moved on from ENROUTE stays in DESCENT (it enters it once); a new sector's contact,
    // which follows the hand-off's DEPARTURE, is en route again.
    if (atcFlow.phase != ATCPhase::DESCENT) atcFlow.Transition(ATCPhase::ENROUTE);
    bool enroute = false;
    for (const pilot::flightPlanLoc& e : f->FlightPlan)
        if (e.order == 2) enroute = true;
    // The arrival path is built only while no plan entry has order 2 and arrivalState is still 0.
    // As this function runs at every contact and altitude readback, the two tests keep it from
    // building over a path already in the plan.
    if (!enroute && f->arrivalState == 0) BuildArrivalPath(f);
}

void CenterInitialCallFlightLevelChange(pilot* f) {
    if (!f) return;
    // The planned level is in hundreds of feet: 350 becomes 35000 before it is put into words.
    const std::string level = Utils_FeetsOrFL(f->plannedFL * 100);
    // Same id and same answering step as the initial call, so the request is answered with an
    // altitude instruction and passes through CenterInitialCallGot again.
    messaggio m = pilotMessage(510, FrequencyFilterType::CENTER);
    switch (Random_Draw() % 3) {
        case 0:
            FormatMessageText(m, "%s, request cruise altitude change to %s, %s", f->nomeFreqCenter, level.c_str(),
                              f->nomeVolo);
            break;
        case 1:
            FormatMessageText(m, "%s, request climb to %s, %s", f->nomeFreqCenter, level.c_str(), f->nomeVolo);
            break;
        default:
            FormatMessageText(m, "%s, %s, request level change, %s", f->nomeFreqCenter, f->nomeVolo, level.c_str());
            break;
    }
    sendCallForAltitude(f, m, "CenterInitialCallFlightLevelChange");
}

// ---- generic readback and say-again ------------------------------------------------------

namespace {
// Where the instruction held for the readback was heard: an instruction the arrival tower
// gave (the landing information after a runway change on final) is answered on the tower,
// any other on the arrival facility.
FrequencyFilterType heldInstructionFacility(const pilot* f) {
    return pipeline.currentMessage().frequencyFilter == FrequencyFilterType::TOWER ? FrequencyFilterType::TOWER
                                                                                   : CenterCalls_ArrivalFacility(f);
}
}  // namespace

void CenterDefaultReadback(pilot* f) {
    if (!f) return;
    // The facility is read from the pipeline's current message, so it has to be worked out before
    // this readback is dispatched.
    messaggio m = pilotMessage(0, heldInstructionFacility(f));
    FormatMessageText(m, "%s", response);
    pipeline.dispatch(f, m, "CenterDefaultReadback");
    // Released here because the message has no onProcessed step that could do it later.
    f->isRadioBusy = 0;
    f->lastReadbackTime = now();
}

void CenterDefaultReadbackSayAgain(pilot* f) {
    if (!f) return;
    // The instruction asked about is the one held for the readback: keep it to repeat.
    const messaggio& held = pipeline.currentMessage();
    // Copied before the say-again goes out, because held only refers to the pipeline's own
    // message, which the dispatch may replace.
    askedAbout() = IsEmptyMessage(held) ? kEmptyMessage : held;
    sendSayAgain(f, 540, heldInstructionFacility(f), CenterDefaultRepeat, "CenterDefaultReadbackSayAgain");
}

void CenterDefaultRepeat(pilot* f) {
    if (!f) return;
    // Taken out and cleared in one go, so a later repeat with nothing held falls back to the
    // heading instruction and does not resend an old one.
    messaggio repeat = askedAbout();
    askedAbout() = kEmptyMessage;
    if (IsEmptyMessage(repeat)) {
        // Nothing was held (the instruction was not kept): the current heading instruction.
        CallVectoring(f, f->headingTarget, 0);
        return;
    }
    // The copy may still carry the delay of its first sending; zero drops it.
    repeat.deferUntil = 0.0f;
    // The busy flag and its start time are set by hand before the message is queued. The flag also
    // keeps the dialog reconciler from offering an entry meanwhile.
    f->isRadioBusy = 1;
    radioBusySince = now();
    pipeline.enqueue(repeat);
}

// ---- hand-off ------------------------------------------------------------------------------

void HandOverCenter(pilot* f) {
    if (!f) return;
    const float handoffNm = static_cast<float>(f->vfrFlight ? approachHandoffDistVFR : approachHandoffDistIFR);
    // A distance of 0 or less counts as unknown, not as close, so such a flight goes to Center.
    if (!f->arrICAO.empty() && f->distanzaDestinazioneLinear > 0.0f && f->distanzaDestinazioneLinear < handoffNm) {
        // An empty runway list means that the airport has not been read yet, and its approach
        // frequency cannot be judged before it is.
        if (f->arrivalAirport.runways.empty()) {
            auto it = IcaoMap.find(f->arrICAO);
            if (it != IcaoMap.end()) {
                // An oversized airport is read off the frame; the hand-off goes on once it is.
                if (!AptDat_ReadOrWait(f->arrivalAirport, f->arrICAO, it->second.path, it->second.offset,
                                       f->magneticVariation, "HandOverCenter", [f] { HandOverCenter(f); }))
                    return;
            } else
                LogError(kTag, "arrival airport %s is not in the airport index", f->arrICAO.c_str());
        }
        if (CenterCalls_ArrivalHasOwnApproach(f)) {
            LogDebug(kTag, "short flight (%.0f nm): handing over to approach instead of the center",
                     double(f->distanzaDestinazioneLinear));
            // These two steps stand in for the Center contact that is skipped, so approach takes
            // over a flight in the same phase and flow as after CenterInitialCallGot.
            f->flightPhase = FlightPhase::Enroute;
            atcFlow.Transition(ATCPhase::ENROUTE);
            HandOverApproach(f);
            return;
        }
    }
    f->unauthorizedTakeoffDetected = true;

    const std::string altimeter = printAltimeter(true);
    const std::string freq = printFrequenciesDecimals(f->frequenzaCenter);
    const char* cs = f->nomeVolo;
    const char* center = f->nomeFreqCenter;
    // The standard forms must stay in the first three places, because a draw without non-standard
    // phraseology only reaches 0 to 2. All five take callsign, altimeter, Center's name and
    // frequency in that order, as one call fills them.
    static const char* const kForms[] = {
        "%s, %s. Contact %s on #%s#", "%s, %s. Contact %s radar on #%s#", "%s, %s. Switch to %s on #%s#",
        "%s, %s. Over to %s on #%s#", "%s, %s. %s on #%s#, good day",
    };
    messaggio m = kEmptyMessage;
    m.id = 1010;
    // The hand-off can come from the departure tower or from another Center sector, so it is not
    // tied to one facility.
    m.frequencyFilter = FrequencyFilterType::ALL;
    const int r = Random_Draw() % (allowNonStandardPhraseology ? 5 : 3);
    FormatMessageText(m, kForms[r], cs, altimeter.c_str(), center, freq.c_str());
    // The readback keeps one wording whichever form was drawn, and has the callsign at the end.
    std::snprintf(m.response, sizeof m.response, "%s. Contact %s on #%s#, %s.", altimeter.c_str(), center, freq.c_str(),
                  cs);
    m.confirm = true;
    m.onProcessed = HandOverCenterReadback;
    m.onSayAgain = HandOverCenterReadbackSayAgain;
    f->frequenzaObiettivoHandoffOnly = f->frequenzaCenter;
    pipeline.dispatch(f, m, "HandOverCenter");
}

void HandOverCenterReadback(pilot* f) {
    if (!f) return;
    messaggio m = pilotMessage(1020, FrequencyFilterType::ALL);
    FormatMessageText(m, "%s", response);
    m.onProcessed = HandOverCenterGot;
    f->lastReadbackTime = now();
    pipeline.dispatch(f, m, "HandOverCenterReadback");
}

void HandOverCenterGot(pilot* f) {
    if (!f) return;
    f->lastReadbackTime = now();
    f->frequenzaObiettivoHandoffOnly = f->frequenzaCenter;
    f->handOffTo = f->nomeFreqCenter;
    f->isRadioBusy = 0;
    // On a sector change this takes the phase back from Enroute. The dialog offers Center's
    // initial call only below phase 2, so without it the new sector could not be called.
    f->flightPhase = FlightPhase::Airborne;
    atcFlow.Transition(ATCPhase::DEPARTURE);
    f->lastAnnouncedTargetAlt = 0;
    firstCallToThisCenter = true;
}

void HandOverCenterReadbackSayAgain(pilot* f) {
    if (!f) return;
    // HandOverCenter runs again in full, so the wording is drawn anew and the short-flight test is
    // repeated; the second answer can therefore be a hand-off to approach.
    sendSayAgain(f, 1000, FrequencyFilterType::ALL, HandOverCenter, "HandOverCenterReadbackSayAgain");
}
