/*
 * Words the messages between the flight and its arrival controllers: landing information, the
 * hand-off to Approach, the first call on Approach and speed limits. A typical function takes the
 * pilot record, picks a facility from flight phase and tuned frequency, draws one of several
 * wordings, and passes the message to the pipeline with callbacks for what follows. Those
 * callbacks carry the dialogue: an instruction leads to a readback or a "say again", and a "say
 * again" leads back to the function that builds the instruction. State that must survive between
 * steps, such as the last speed given, the hand-off frequency and the radio-busy mark, lives in
 * the pilot record because a callback receives nothing else. On the first Approach call the answer
 * is either an altitude instruction or a bare "radar contact", and the closing callback frees the
 * radio.
 */
#include "atc/ApproachCalls.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "XPLMProcessing.h"
#include "airport/RouteGeometry.h"
#include "atc/ATCFlowState.h"
#include "atc/AltitudeInstruction.h"
#include "atc/CenterCalls.h"
#include "base/CheckedNumbers.h"
#include "base/AircraftProfile.h"
#include "base/Altimeter.h"
#include "base/DataRefs.h"
#include "base/DeveloperMode.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Random.h"
#include "base/Settings.h"
#include "base/TextUtils.h"
#include "radio/ATCPipeline.h"
#include "radio/Frequencies.h"
#include "radio/PlayOut.h"
#include "radio/Speech.h"

namespace {

constexpr const char* kTag = "ApproachCalls";
// The ids mark kinds of exchange, not single messages: 515 serves both the initial call and its
// "say again", and 535 both "radar contact" and the readback of Approach's altitude instruction.
constexpr int kInitialCallId = 515, kContactId = 535, kLandingInfoId = 550;
constexpr int kHandoffId = 1011, kHandoffReadbackId = 1021, kHandoffSayAgainId = 1001;
constexpr int kReduceSpeedId = 1070, kReduceSpeedSayAgainId = 1060, kMinSpeedId = 1075;
// Speeds repeated on a "say again" when the pilot record holds no positive earlier value.
constexpr int kDefaultReduceKt = 250, kDefaultMinKt = 210;

// X-Plane's running time in seconds since the simulator started, so these stamps compare with one
// another but not with the clock time of day.
float now() { return XPLMGetElapsedTime(); }

// Picks a wording index from 0 up to one below the limit. Callers list the standard wordings
// first, so draw(3, 5) gives 0 to 2 normally and 0 to 4 when non-standard phraseology is allowed;
// a new standard form must go before the non-standard ones and raise both numbers.
int draw(int standard, int nonStandard) {
    return Random_Draw() % (allowNonStandardPhraseology ? nonStandard : standard);
}

// Relies on FlightPhase being declared in the order a flight goes through it; a phase inserted out
// of order would change the facility choices below.
bool phaseAtLeast(const pilot* f, FlightPhase p) { return static_cast<int>(f->flightPhase) >= static_cast<int>(p); }

// APPROACH for an arrival airport with an approach of its own, else CENTER.
FrequencyFilterType approachOrCenter(const pilot* f) {
    return CenterCalls_ArrivalHasOwnApproach(f) ? FrequencyFilterType::APPROACH : FrequencyFilterType::CENTER;
}

// The landing information's facility: the tower when the flight has been handed to the
// arrival tower and is on its frequency (a runway changed on final: the tower is the one
// controller the pilot still hears); the own approach when tuned or handed to it; from the
// Approach phase on the arrival facility; the Center en route; any frequency before.
FrequencyFilterType landingInfoFacility(const pilot* f) {
    const double tower = f->arrivalAirport.towerFrequency;
    // Frequencies are doubles, so "tuned" means within 0.5 rather than equal. Requiring a tower
    // frequency above zero keeps an airport without one from matching a radio value of zero.
    if (f->HandoffTorreComunicato && tower > 0.0 && std::fabs(f->actualFrequency - tower) < 0.5)
        return FrequencyFilterType::TOWER;
    // Tested before the phase, so a flight already with the arrival's own Approach gets that
    // facility even while its phase is still Enroute.
    if (CenterCalls_OnArrivalApproach(f)) return FrequencyFilterType::APPROACH;
    if (phaseAtLeast(f, FlightPhase::Approach)) return approachOrCenter(f);
    if (f->flightPhase == FlightPhase::Enroute) return FrequencyFilterType::CENTER;
    return FrequencyFilterType::ALL;
}

// The speed instructions' facility: the Center before the Approach phase.
FrequencyFilterType speedFacility(const pilot* f) {
    return phaseAtLeast(f, FlightPhase::Approach) ? approachOrCenter(f) : FrequencyFilterType::CENTER;
}

// The name of the selected STAR; empty without STARs.
std::string selectedStar(const pilot* f) {
    if (f->numeroDiStarTrovate < 1) return std::string();
    const int i = f->selectedSTAR;
    // The index is checked against the vector itself, not the separate count above. The size is
    // cast to int so that the comparison stays signed.
    if (i < 0 || i >= static_cast<int>(f->stars.size())) return std::string();
    return f->stars[static_cast<std::size_t>(i)].name;
}

// Looks at the first character only: an empty name or one starting with a blank counts as no
// runway.
bool runwayKnown(const pilot* f) { return f->RunwayArrival.name[0] != '\0' && f->RunwayArrival.name[0] != ' '; }

messaggio message(int id, bool isPilot, FrequencyFilterType facility) {
    // Starting from a copy of the empty message gives the fields a caller leaves alone a defined
    // value, such as no callbacks.
    messaggio m = kEmptyMessage;
    m.id = id;
    m.isPilot = isPilot;
    m.frequencyFilter = facility;
    return m;
}

// Queues the pilot's request to repeat. The answer callback is the function that builds the
// instruction, so the controller's repeat is composed afresh: its wording is drawn again and may
// differ from the first.
void sayAgain(pilot* f, int id, FrequencyFilterType facility, MessageCallback answer, const char* source) {
    messaggio m = message(id, true, facility);
    FormatPilotSayAgain(m, f->nomeVolo);
    m.onProcessed = answer;
    pipeline.dispatch(f, m, source);
}

// A Center or Approach instruction read back with the generic readback.
void sendInstruction(pilot* f, messaggio& m, MessageCallback onSayAgain, const char* source) {
    // Marks the instruction as one the pilot has to confirm; the two callbacks then cover the two
    // outcomes, readback or "say again". The caller must have filled text and response beforehand.
    m.confirm = true;
    m.onProcessed = CenterDefaultReadback;
    m.onSayAgain = onSayAgain;
    pipeline.dispatch(f, m, source);
}

}  // namespace

// ---- landing information ------------------------------------------------------------------

void ComunicaInformazioniAtterraggio(pilot* f) {
    if (!f) return;
    const char* rwy = f->RunwayArrival.name;
    // Without an arrival runway there is nothing to announce (a flight without a
    // destination): no "expect runway" naming none.
    if (std::string(rwy).find_first_not_of(' ') == std::string::npos) {
        LogInfo("LandingInfo", "No arrival runway: no landing information is given");
        return;
    }
    // Stamped after the runway check, so a call that announces nothing leaves the time of the last
    // instruction as it was.
    f->lastAltitudeCallTime = now();
    const char* cs = f->nomeVolo;
    const std::string star = selectedStar(f);
    messaggio m = message(kLandingInfoId, false, landingInfoFacility(f));
    // One draw serves both branches below, which therefore need five wordings each, the first
    // three being the standard ones.
    const int r = draw(3, 5);
    if (star.empty()) {
        // The format is chosen at run time, so the five strings must take the same arguments in
        // the same order: callsign, then runway.
        static const char* const kForms[] = {"%s, expect runway *%s*", "%s, landing runway *%s*",
                                             "%s, expect approach runway *%s*", "%s, plan runway *%s*",
                                             "%s, runway *%s* planned"};
        FormatMessageText(m, kForms[r], cs, rwy);
        // The expected readback is the same whichever wording was drawn, so the pilot's answer
        // does not depend on the random choice.
        std::snprintf(m.response, sizeof m.response, "expect runway *%s*, %s.", rwy, cs);
    } else {
        const char* s = star.c_str();
        switch (r) {
            case 0:
                FormatMessageText(m, "%s, expect #%s# arrival, runway *%s*", cs, s, rwy);
                break;
            case 1:
                FormatMessageText(m, "%s, landing runway *%s*, expect #%s# arrival", cs, rwy, s);
                break;
            case 2:
                FormatMessageText(m, "%s, expect #%s#, runway in use *%s*", cs, s, rwy);
                break;
            case 3:
                FormatMessageText(m, "%s, plan runway *%s*, expect #%s#", cs, rwy, s);
                break;
            default:
                FormatMessageText(m, "%s, runway *%s* planned, expect #%s#", cs, rwy, s);
                break;
        }
        std::snprintf(m.response, sizeof m.response, "expect #%s#, runway in use *%s*, %s.", s, rwy, cs);
    }
    sendInstruction(f, m, CenterDefaultReadbackSayAgain, "ComunicaInformazioniAtterraggio");
}

// Landing information for a flight in distress. Unlike the normal form it has no early return for
// a blank runway, so the acknowledgement is queued either way, and it repeats the squawk already
// held in the pilot record rather than assigning one.
void ComunicaInformazioniAtterraggioEmergenza(pilot* f) {
    if (!f) return;
    f->lastAltitudeCallTime = now();
    const char* cs = f->nomeVolo;
    const char* rwy = f->RunwayArrival.name;
    const char* airport = f->arrFullName.c_str();
    const int squawk = f->squawk;
    const std::string star = selectedStar(f);
    messaggio m = message(kLandingInfoId, false, landingInfoFacility(f));
    // Three wordings whatever the phraseology setting; the non-standard option plays no part here.
    const int r = Random_Draw() % 3;
    if (star.empty()) {
        if (r == 0)
            FormatMessageText(m, "%s, MAYDAY acknowledged, squawk #%i#, cleared to %s, runway *%s*", cs, squawk,
                              airport, rwy);
        else if (r == 1)
            FormatMessageText(m, "%s, roger emergency, squawk #%i#, proceed to %s, runway *%s*", cs, squawk, airport,
                              rwy);
        else
            FormatMessageText(m, "%s, copy distress, squawk #%i#, cleared direct %s, runway *%s*", cs, squawk, airport,
                              rwy);
        // The readback keeps squawk and runway but leaves out the airport, which the controller's
        // text names.
        std::snprintf(m.response, sizeof m.response, "Roger emergency, squawk #%i#, runway *%s*, %s.", squawk, rwy, cs);
    } else {
        const char* s = star.c_str();
        if (r == 0)
            FormatMessageText(m, "%s, MAYDAY acknowledged, squawk #%i#, cleared to %s via #%s# arrival, runway *%s*",
                              cs, squawk, airport, s, rwy);
        else if (r == 1)
            FormatMessageText(m, "%s, roger emergency, squawk #%i#, proceed to %s, expect #%s#, runway *%s*", cs,
                              squawk, airport, s, rwy);
        else
            FormatMessageText(m, "%s, copy distress, squawk #%i#, cleared to %s, expect #%s# arrival, runway *%s*", cs,
                              squawk, airport, s, rwy);
        std::snprintf(m.response, sizeof m.response, "Roger emergency, squawk #%i#, expect #%s#, runway *%s*, %s.",
                      squawk, s, rwy, cs);
    }
    sendInstruction(f, m, CenterDefaultReadbackSayAgain, "ComunicaInformazioniAtterraggioEmergenza");
}

// ---- hand-off to Approach -----------------------------------------------------------------

void HandOverApproach(pilot* f) {
    if (!f) return;
    // Checked before anything is changed: without an own Approach the queue, the hand-off name and
    // the target frequency stay untouched.
    if (!CenterCalls_ArrivalHasOwnApproach(f)) {
        LogInfo(kTag, "HandOverApproach ABORT: no dedicated arrival Approach frequency available");
        return;
    }
    // Drops what is still queued for the Center, so that old Center instructions do not follow the
    // hand-off.
    pipeline.purgeByFrequency(FrequencyFilterType::CENTER);
    // Falls back to the departure airport's name when the arrival has none. The explicit
    // std::string gives both branches of the conditional one type.
    const std::string name = f->arrFullName.empty() ? std::string(f->depFullName) : f->arrFullName;
    char handOff[300];
    // Builds the facility name, for instance "Example Field" becomes "Example Field approach". A
    // name too long for the 300 bytes is cut, and the text stays terminated.
    std::snprintf(handOff, sizeof handOff, "%s %s", name.c_str(), "approach");
    f->handOffTo = handOff;

    const double app = f->arrivalAirport.approachFrequency;
    // The altimeter, frequency, airport and STAR texts are kept in named strings because the char
    // pointers below point into them; a temporary would be gone before the message is formatted.
    const std::string altimeter = printAltimeter(true);
    const std::string freq = printFrequenciesDecimals(app);
    const char* cs = f->nomeVolo;
    const char* alt = altimeter.c_str();
    const char* apt = name.c_str();
    const char* word = "approach";
    const char* fq = freq.c_str();
    const char* rwy = f->RunwayArrival.name;
    const std::string star = selectedStar(f);
    const char* s = star.c_str();
    // Open to any frequency rather than tied to the Center, as is the readback that follows.
    messaggio m = message(kHandoffId, false, FrequencyFilterType::ALL);
    const int r = draw(3, 5);
    // The unknown runway is tested first, so the STAR is left out too in that case, even if one is
    // selected. Draws 0 and 2 share the "contact" wording here, 1 says "switch to", and 3 and 4
    // give the short form.
    if (!runwayKnown(f)) {
        if (r == 1)
            FormatMessageText(m, "%s, %s, switch to %s %s on #%s#", cs, alt, apt, word, fq);
        else if (r >= 3)
            FormatMessageText(m, "%s, %s, approach on #%s#", cs, alt, fq);
        else
            FormatMessageText(m, "%s, %s, contact %s %s on #%s#", cs, alt, apt, word, fq);
        // The altimeter setting comes first in the readback, as the part the pilot must repeat
        // along with facility and frequency; the callsign closes it.
        std::snprintf(m.response, sizeof m.response, "%s, contact %s %s on #%s#, %s.", alt, apt, word, fq, cs);
    } else if (star.empty()) {
        if (r == 0)
            FormatMessageText(m, "%s, %s, contact %s %s on #%s#, expect runway *%s*", cs, alt, apt, word, fq, rwy);
        else if (r == 1)
            FormatMessageText(m, "%s, %s, contact %s %s on #%s#, landing runway *%s*", cs, alt, apt, word, fq, rwy);
        else if (r == 2)
            FormatMessageText(m, "%s, %s, switch to %s %s on #%s#, expect runway *%s*", cs, alt, apt, word, fq, rwy);
        else
            FormatMessageText(m, "%s, %s, approach #%s#, runway *%s*", cs, alt, fq, rwy);
        std::snprintf(m.response, sizeof m.response, "%s, contact %s %s on #%s#, expect runway *%s*, %s.", alt, apt,
                      word, fq, rwy, cs);
    } else {
        if (r == 0)
            FormatMessageText(m, "%s, %s, contact %s %s on #%s#, expect #%s# arrival, runway *%s*", cs, alt, apt, word,
                              fq, s, rwy);
        else if (r == 1)
            FormatMessageText(m, "%s, %s, contact %s %s on #%s#, expect #%s#, landing runway *%s*", cs, alt, apt, word,
                              fq, s, rwy);
        else if (r == 2)
            FormatMessageText(m, "%s, %s, switch to %s %s on #%s#, expect #%s# arrival, runway *%s*", cs, alt, apt,
                              word, fq, s, rwy);
        else
            FormatMessageText(m, "%s, %s, approach #%s#, expect #%s#, runway *%s*", cs, alt, fq, s, rwy);
        std::snprintf(m.response, sizeof m.response, "%s, contact %s %s on #%s#, expect #%s#, runway in use *%s*, %s.",
                      alt, apt, word, fq, s, rwy, cs);
    }
    m.confirm = true;
    m.onProcessed = HandOverApproachReadback;
    m.onSayAgain = HandOverApproachReadbackSayAgain;
    // Records where the pilot is being sent before the message goes out. ApproachInitialCallGot
    // sets it back to 0 once the first exchange with Approach is complete.
    f->frequenzaObiettivoHandoffOnly = app;
    pipeline.dispatch(f, m, "HandOverApproach");
}

// The pilot's answer to the hand-off, run once the instruction has been processed. It speaks the
// shared response text and ends in HandOverApproachGot.
void HandOverApproachReadback(pilot* f) {
    if (!f) return;
    messaggio m = message(kHandoffReadbackId, true, FrequencyFilterType::ALL);
    // The response is passed as an argument, not as the format, so a percent sign in it is not
    // taken for a conversion.
    FormatMessageText(m, "%s", response);
    m.onProcessed = HandOverApproachGot;
    f->lastReadbackTime = now();
    pipeline.dispatch(f, m, "HandOverApproachReadback");
}

// Last step of the hand-off: frees the radio for the next message. The frequency goal stays set
// until the first contact with Approach is finished.
void HandOverApproachGot(pilot* f) {
    if (f) f->isRadioBusy = 0;
}

// The repeat runs HandOverApproach again in full, so the own-Approach check is made anew and the
// altimeter setting is read afresh.
void HandOverApproachReadbackSayAgain(pilot* f) {
    if (!f) return;
    sayAgain(f, kHandoffSayAgainId, FrequencyFilterType::ALL, HandOverApproach, "HandOverApproachReadbackSayAgain");
}

// ---- initial call -------------------------------------------------------------------------

void ApproachInitialCall(pilot* f) {
    if (!f) return;
    CambiaVoceRandom();
    f->ultimaVoltaInCourse = now();
    // Set when the call is queued, not when it is answered, so code testing the flag already sees
    // the call as made while the exchange is still running.
    f->targetAirportApproachInitialCallDone = 1;
    f->destroyMissedApproach = false;
    f->cicloMissed = 0;

    // Direction, passing level and target come from one call, so the text cannot mix values taken
    // at different moments. The references below point into this local, which must outlive them.
    const InitialCallLevels levels = InitialCall_Levels(f);
    const int direction = levels.direction;
    const std::string& cur = levels.passing;
    const std::string& tgt = levels.target;
    const char* apt = f->arrFullName.c_str();
    const char* cs = f->nomeVolo;
    // A negative direction is a climb. Only form 1 uses this word, and zero never gets that far
    // because the level forms take over.
    const char* moving = direction < 0 ? "climbing to" : "descending to";
    const std::string dayTime = Utils_GetDayTime(DataRefs_ReadFloat(oraSimulata, 0.0f));
    messaggio m = message(kInitialCallId, true, approachOrCenter(f));
    // Four standard and six wordings in total; both switches below leave the sixth to their
    // default branch.
    const int r = draw(4, 6);
    if (direction != 0) {
        switch (r) {
            case 0:
                FormatMessageText(m, "%s approach, %s, passing %s for %s", apt, cs, cur.c_str(), tgt.c_str());
                break;
            case 1:
                FormatMessageText(m, "%s approach, %s, passing %s, %s %s", apt, cs, cur.c_str(), moving, tgt.c_str());
                break;
            case 2:
                FormatMessageText(m, "%s approach, good %s, %s, leaving %s for %s", apt, dayTime.c_str(), cs,
                                  cur.c_str(), tgt.c_str());
                break;
            case 3:
                FormatMessageText(m, "%s approach, %s, out of %s for %s", apt, cs, cur.c_str(), tgt.c_str());
                break;
            case 4:
                FormatMessageText(m, "%s approach, %s, with you, out of %s for %s", apt, cs, cur.c_str(), tgt.c_str());
                break;
            default:
                FormatMessageText(m, "%s approach, %s, coming down through %s for %s", apt, cs, cur.c_str(),
                                  tgt.c_str());
                break;
        }
        // Cleared only when a new level was reported in the call; a level flight leaves the mark
        // as it is.
        f->nuovaAltitudineAnnunciata = false;
    } else {
        switch (r) {
            case 0:
                FormatMessageText(m, "%s approach, %s, maintaining %s", apt, cs, cur.c_str());
                break;
            case 1:
                FormatMessageText(m, "%s approach, %s, level %s", apt, cs, cur.c_str());
                break;
            case 2:
                FormatMessageText(m, "%s approach, good %s, %s, maintaining %s", apt, dayTime.c_str(), cs, cur.c_str());
                break;
            case 3:
                FormatMessageText(m, "%s approach, %s, %s, inbound", apt, cs, cur.c_str());
                break;
            case 4:
                FormatMessageText(m, "%s approach, %s, with you, %s", apt, cs, cur.c_str());
                break;
            default:
                FormatMessageText(m, "%s approach, %s, inbound, %s", apt, cs, cur.c_str());
                break;
        }
    }
    // With speech on, the busy value follows the text length by whole division: 63 characters give
    // 9. Without speech it is a random value from 3 to 12.
    m.busy = isSpeechActivated ? static_cast<int>(std::strlen(m.text)) / 7 : 3 + Random_Draw() % 10;
    // The controller answers only after this call has been processed, and the answer is worked out
    // from the levels valid at that time.
    m.onProcessed = ApproachInitialCallResponse;
    pipeline.dispatch(f, m, "ApproachInitialCall");
}

// Chooses Approach's answer. A target differing from the last announced one, or no target at all,
// leads to an altitude instruction; a target already announced gets "radar contact" alone. With
// clearedFL 110 the target is 11000 ft: if 11000 was the last level announced, the pilot just
// hears the contact call.
void ApproachInitialCallResponse(pilot* f) {
    if (!f) return;
    const int index = f->actualFlightPlanIndex;
    int target = 0;
    // Order of preference: the descent altitude once the descent point is reached, then the
    // cleared level, then the plan entry's level. The first is already in feet, while clearedFL
    // counts hundreds and needs the factor.
    if (f->todReached == 1 && f->altezzaDiscesaFeet > 0)
        target = f->altezzaDiscesaFeet;
    else if (f->clearedFL > 0)
        target = f->clearedFL * 100;
    else
        target = AltitudeInstruction_FixLevelFt(f, index);
    // A flight that cancelled IFR is given no level or heading: radar contact only.
    if (!f->ifrCancelled && (target == 0 || target != f->lastAnnouncedTargetAlt)) {
        // A heading part is asked for only while autopilotaAttivo is off. From here the altitude
        // instruction carries on the exchange, so the contact message must not be queued as well.
        ControlloAltitudine(f, f->autopilotaAttivo ? 0 : 1);
        return;
    }
    ApproachInitialCall_Step2(f, target);
}

// Queues the bare "radar contact". It asks for no confirmation and carries no readback, so the
// exchange ends in ApproachInitialCallGot as soon as it is processed. The target level is used for
// the log line only.
void ApproachInitialCall_Step2(pilot* f, int targetFeet) {
    if (!f) return;
    LogDebug(kTag, "radar contact at the level already announced (%d ft)", targetFeet);
    // This message goes through enqueue, which is given neither the flight nor a source name,
    // unlike dispatch elsewhere here. The busy mark, its start time and the source text are
    // therefore set by hand.
    f->isRadioBusy = 1;
    radioBusySince = now();
    messaggio m = message(kContactId, false, approachOrCenter(f));
    FormatMessageText(m, "%s, radar contact.", f->nomeVolo);
    // Zero in developer mode, else the text length divided by 7 with speech on, or a fixed 2
    // without it.
    m.busy = developerDEBUG ? 0 : isSpeechActivated ? static_cast<int>(std::strlen(m.text)) / 7 : 2;
    m.speak = 1;
    m.onProcessed = ApproachInitialCallGot;
    std::snprintf(m.src, sizeof m.src, "%s", "ApproachInitialCall_RadarContactOnly");
    // The phase is only ever moved forward: a flight already in Approach or later keeps its phase,
    // and the flow state is not switched again.
    if (static_cast<int>(f->flightPhase) < static_cast<int>(FlightPhase::Approach)) {
        f->flightPhase = FlightPhase::Approach;
        atcFlow.Transition(ATCPhase::APPROACH);
    }
    pipeline.enqueue(m);
}

// The readback of Approach's altitude instruction. An instruction Approach gives once the
// final fix is flown to (the phase already Landing, the approach clearance still to come)
// leaves the flight in that phase.
void ApproachInitialCallReadback(pilot* f) {
    if (!f) return;
    if (f->flightPhase < FlightPhase::Landing) {
        f->flightPhase = FlightPhase::Approach;
        atcFlow.Transition(ATCPhase::APPROACH);
    }
    // Both the pilot's readback and the radar contact route end in ApproachInitialCallGot, which
    // releases the radio.
    messaggio m = message(kContactId, true, approachOrCenter(f));
    FormatMessageText(m, "%s", response);
    m.onProcessed = ApproachInitialCallGot;
    pipeline.dispatch(f, m, "ApproachInitialCallReadback");
}

// The repeat goes to ApproachInitialCallResponse, not to a stored text, so the choice between
// altitude instruction and "radar contact" is made again from the current levels.
void ApproachInitialCallSayAgain(pilot* f) {
    if (!f) return;
    sayAgain(f, kInitialCallId, approachOrCenter(f), ApproachInitialCallResponse, "ApproachInitialCallSayAgain");
}

// Common end of the first exchange with Approach, and the place where its temporary state is
// undone: the radio is freed and the hand-off frequency cleared. If it did not run, both would
// stay set.
void ApproachInitialCallGot(pilot* f) {
    if (!f) return;
    // Only a flight still Enroute or earlier is moved on, so a late readback cannot pull a landing
    // flight back to Approach.
    if (static_cast<int>(f->flightPhase) <= static_cast<int>(FlightPhase::Enroute))
        f->flightPhase = FlightPhase::Approach;
    f->targetAirportApproachInitialCallDone = 1;
    f->isRadioBusy = 0;
    f->frequenzaObiettivoHandoffOnly = 0.0;
    // The flow state follows the same rule: once the phase is Landing or later it is left alone.
    if (f->flightPhase < FlightPhase::Landing) atcFlow.Transition(ATCPhase::APPROACH);
}

// ---- speed instructions -------------------------------------------------------------------

void ApproachAnnounceReduceSpeed(pilot* f, int knots) {
    if (!f) return;
    // Kept in the pilot record because the repeat callback receives no speed of its own.
    f->lastReduceSpeedKnots = knots;
    static const char* const kForms[] = {"%s, reduce speed to %i knots", "%s, maintain %i knots",
                                         "%s, do not exceed %i knots",   "%s, speed %i knots",
                                         "%s, slow to %i knots",         "%s, keep %i knots"};
    messaggio m = message(kReduceSpeedId, false, speedFacility(f));
    // Draws among the first four forms, or all six with non-standard phraseology; the array must
    // hold at least as many entries as the second number.
    FormatMessageText(m, kForms[draw(4, 6)], f->nomeVolo, knots);
    std::snprintf(m.response, sizeof m.response, "Speed %i knots, %s.", knots, f->nomeVolo);
    sendInstruction(f, m, ApproachAnnounceReduceSpeedSayAgain, "ApproachAnnounceReduceSpeed");
}

void ApproachAnnounceMaintainMinSpeed(pilot* f, int knots) {
    if (!f) return;
    // Held apart from the reduce speed value, so a repeat of one kind of instruction cannot pick
    // up the other's number.
    f->lastMinSpeedKnots = knots;
    static const char* const kForms[] = {"%s, maintain minimum speed %i knots", "%s, maintain %i knots or greater",
                                         "%s, keep speed at or above %i knots", "%s, keep %i knots or better",
                                         "%s, no slower than %i knots"};
    messaggio m = message(kMinSpeedId, false, speedFacility(f));
    FormatMessageText(m, kForms[draw(3, 5)], f->nomeVolo, knots);
    std::snprintf(m.response, sizeof m.response, "Maintain %i knots or greater, %s.", knots, f->nomeVolo);
    sendInstruction(f, m, ApproachAnnounceMaintainMinSpeedSayAgain, "ApproachAnnounceMaintainMinSpeed");
}

// First half of the repeat: the pilot asks again, and once that message is processed
// ApproachAnnounceReduceSpeedRepeat gives the instruction anew.
void ApproachAnnounceReduceSpeedSayAgain(pilot* f) {
    if (!f) return;
    sayAgain(f, kReduceSpeedSayAgainId, speedFacility(f), ApproachAnnounceReduceSpeedRepeat,
             "ApproachAnnounceReduceSpeedSayAgain");
}

// Adapter between the callback form, which takes only the flight, and the function that also needs
// a speed.
void ApproachAnnounceReduceSpeedRepeat(pilot* f) {
    if (!f) return;
    // A stored 220 is repeated as 220; zero or a negative value gives 250. The call then stores
    // the speed used, so a further repeat stays the same.
    ApproachAnnounceReduceSpeed(f, f->lastReduceSpeedKnots > 0 ? f->lastReduceSpeedKnots : kDefaultReduceKt);
}

void ApproachAnnounceMaintainMinSpeedSayAgain(pilot* f) {
    if (!f) return;
    sayAgain(f, kMinSpeedId, speedFacility(f), ApproachAnnounceMaintainMinSpeedRepeat,
             "ApproachAnnounceMaintainMinSpeedSayAgain");
}

void ApproachAnnounceMaintainMinSpeedRepeat(pilot* f) {
    if (!f) return;
    // Same rule as for reducing speed, with 210 knots standing in when no positive minimum is
    // stored.
    ApproachAnnounceMaintainMinSpeed(f, f->lastMinSpeedKnots > 0 ? f->lastMinSpeedKnots : kDefaultMinKt);
}
