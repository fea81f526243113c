/*
 * Words a heading instruction and queues it for the Center or the arrival's Approach.
 * CallVectoring first checks phase, hand-off, ground contact and tuned frequency, and returns if
 * one of them rules a vector out; then it rounds the heading, derives the turn from the rounded
 * value and lets BuildHeadingInstruction choose the wording. That choice is left in
 * lastHeadingVariant, which CallVectoring reads straight afterwards and a later draw tries not to
 * repeat. The heading and the active fix are also published to the clearance channel when the
 * callsign has a traffic slot.
 */
#include "atc/HeadingInstruction.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "XPLMProcessing.h"
#include "airport/RouteGeometry.h"
#include "atc/CenterCalls.h"
#include "base/DeveloperMode.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Random.h"
#include "base/Settings.h"
#include "base/TickState.h"
#include "flightplan/FlightPlanList.h"
#include "radio/ATCPipeline.h"
#include "radio/PlayOut.h"
#include "radio/RadioState.h"
#include "traffic/ClearanceChannel.h"
#include "traffic/TrafficProviderReaders.h"

// -1 equals none of the wordings, so the first draw after loading stands.
int lastHeadingVariant = -1;

namespace {

constexpr int kTurnOnlyAboveDeg = 9;
constexpr int kRedraws = 8;
// BuildHeadingInstruction writes up to this many bytes to both buffers without being told their
// size, so a caller has to provide that much.
constexpr std::size_t kInstructionSize = 128;
constexpr int kFixNameMax = 95;
constexpr int kOrderSid = 1, kOrderFinal = 5;

bool enrouteOrApproach(const pilot* f) {
    return f->flightPhase == FlightPhase::Enroute || f->flightPhase == FlightPhase::Approach;
}

bool capitalsAndDigits(const char* s) {
    if (!s || !*s) return false;
    for (; *s; ++s)
        if (!((*s >= 'A' && *s <= 'Z') || (*s >= '0' && *s <= '9'))) return false;
    return true;
}

}  // namespace

void CallVectoring(pilot* f, float heading, short) {
    if (!f) return;
    const bool onApproach = CenterCalls_OnArrivalApproach(f);
    // Center counts by name or by a frequency less than 0.5 away; the non-zero test keeps an unset
    // Center frequency from matching an actual frequency of 0.
    const bool onCenter = FreqFilterFromString(f->actualFrequencyName) == FrequencyFilterType::CENTER ||
                          (f->frequenzaCenter != 0.0 && std::fabs(f->frequenzaCenter - f->actualFrequency) < 0.5);
    const char* freqName = f->actualFrequencyName.c_str();
    const char* nextName = f->nextFrequencyName.c_str();
    if (!enrouteOrApproach(f)) {
        LogDebugThrottled("call_vectoring_phase_guard", "CallVectoring",
                          "CallVectoring SKIP: phase=%d freq=%s>%s actual=%.0f center=%.0f handoffOnly=%.0f",
                          static_cast<int>(f->flightPhase), freqName, nextName, f->actualFrequency, f->frequenzaCenter,
                          f->frequenzaObiettivoHandoffOnly);
        return;
    }
    if (f->frequenzaObiettivoHandoffOnly != 0.0) {
        LogDebugThrottled("call_vectoring_handoff_guard", "CallVectoring",
                          "CallVectoring SKIP: frequency handoff pending target=%.0f freq=%s>%s phase=%d",
                          f->frequenzaObiettivoHandoffOnly, freqName, nextName, static_cast<int>(f->flightPhase));
        return;
    }
    // No heading for an aircraft on the ground (a landing roll), nor for one that cancelled IFR.
    if (f->onGround != 0 || f->ifrCancelled) {
        LogDebugThrottled("call_vectoring_visual_guard", "CallVectoring",
                          "CallVectoring SKIP: onGround=%d ifrCancelled=%d", f->onGround, f->ifrCancelled ? 1 : 0);
        return;
    }
    if (!onCenter && !onApproach) {
        LogDebugThrottled(
            "call_vectoring_freq_guard", "CallVectoring",
            "CallVectoring SKIP: not on radar service freq=%s>%s actual=%.0f center=%.0f app=%.0f phase=%d", freqName,
            nextName, f->actualFrequency, f->frequenzaCenter, f->arrivalAirport.approachFrequency,
            static_cast<int>(f->flightPhase));
        return;
    }

    const bool valid = ActiveFixValid(f);
    const pilot::flightPlanLoc* e = valid ? &ActiveFix(f) : nullptr;
    // The offer goes with the message too: the navigation runs clear showSkipFix while the
    // vector waits in the queue (for the end of another transmission).
    const bool skipFix = e && e->order != kOrderFinal;
    if (skipFix) showSkipFix = 1;
    f->isRadioBusy = 1;
    radioBusySince = cachedElapsedTime;

    int h = static_cast<int>(heading);
    // Truncation comes first, then rounding to the nearest 5: 272.9 becomes 272 and then 274 / 5 *
    // 5 = 270, while 273 gives 275.
    if (!preciseHeading) h = (h + 2) / 5 * 5;
    h = HeadingAsSaid(h);
    // The turn is the one onto the heading said, not the one the navigation last worked out
    // (for the fix flown to now, when the heading repeated was given for an earlier one).
    f->turnDirectionText = GetLeftRightDirectionStringa(f->heading, static_cast<float>(h));
    // The fraction is dropped, so a difference of 9.8 degrees counts as 9 and still falls within
    // kTurnOnlyAboveDeg.
    const int deltaDeg = static_cast<int>(GetHeadingDifference(f->heading, static_cast<float>(h)));
    const std::string headingText = FormatHeading(h, 3);
    char instruction[kInstructionSize] = {}, readback[kInstructionSize] = {};
    // Only a fix of the navigation data is named (proceed direct); a point the arrival is
    // built of is flown to by heading.
    BuildHeadingInstruction(instruction, readback, f->turnDirectionText.c_str(), headingText.c_str(), deltaDeg,
                            e && FlightPlanLeg_NamesAFix(e->order) ? e->name.c_str() : nullptr);

    // The message is worded after BuildHeadingInstruction because the test below reads the variant
    // it has just stored; an older value could add "for" and the fix to a direct-to.
    messaggio msg = kEmptyMessage;
    // "for <fix>" names where a heading leads on a SID leg; a direct-to names its fix already.
    if (e && e->order <= kOrderSid && e->order >= 0 && lastHeadingVariant != HEADING_VARIANT_DIRECT)
        FormatMessageText(msg, "%s, %s for #%s#", f->nomeVolo, instruction, f->nameOfTarget.c_str());
    else
        FormatMessageText(msg, "%s, %s", f->nomeVolo, instruction);
    std::snprintf(msg.response, sizeof msg.response, "%s, %s", readback, f->nomeVolo);
    msg.busy = isSpeechActivated ? static_cast<int>(std::strlen(msg.text)) / 7 : 3;
    SetFrequencyFilter(msg.frequencyFilter, onApproach ? FrequencyFilterType::APPROACH : FrequencyFilterType::CENTER);
    msg.id = 550;
    msg.offersSkipFix = skipFix;
    msg.speak = 1;
    msg.confirm = true;
    msg.onProcessed = CenterDefaultReadback;
    msg.onSayAgain = CenterDefaultReadbackSayAgain;
    std::snprintf(msg.src, sizeof msg.src, "%s", "CallVectoring");
    // Without a slot the instruction is still queued, but nothing is published.
    const int slot = VFT_LookupSlotByCallsign(f->nomeVolo);
    if (slot >= 0) {
        const int turn = f->turnDirectionText == "left" ? 1 : f->turnDirectionText == "right" ? 2 : 0;
        Clearance_PublishHeading(slot, static_cast<float>(h), turn, 0);
        // The fix goes out whenever it has a name, even when FlightPlanLeg_NamesAFix kept it from
        // BuildHeadingInstruction.
        if (e && !e->name.empty())
            Clearance_PublishDiscrete(slot, nullptr, nullptr, -1, -1, -1, -1, e->name.c_str(), e->lat, e->lon);
    }
    pipeline.enqueue(msg);
    // Stamped when the message is queued, on Approach as well as on the Center, not when it is
    // read back.
    f->lastCenterExchangeTime = XPLMGetElapsedTime();
}

void BuildHeadingInstruction(char* text, char* readback, const char* direction, const char* headingText, int deltaDeg,
                             const char* fixName) {
    if (!text || !readback) return;
    const char* dir = direction ? direction : "";
    const char* hdg = headingText ? headingText : "";
    const bool hasFix = fixName && fixName[0] != '\0';
    int candidates[4];
    int count = 0;
    int variant;
    // Without a fix, 10 degrees or more is worded as a turn with no draw, so such turns can follow
    // one another in the same wording.
    if (!hasFix && deltaDeg > kTurnOnlyAboveDeg) {
        variant = HEADING_VARIANT_TURN;
    } else {
        // A heading the aircraft flies already is no turn.
        if (static_cast<float>(deltaDeg) > kHeadingTurnAboveDeg) candidates[count++] = HEADING_VARIANT_TURN;
        // With a fix and a 20 degree difference, fly and continue are left out and direct remains
        // a candidate; with no fix the difference is at most 9 here, so both go in. Either way
        // there is at least one candidate, which the modulo below needs.
        if (!hasFix || deltaDeg <= kTurnOnlyAboveDeg) {
            candidates[count++] = HEADING_VARIANT_FLY;
            candidates[count++] = HEADING_VARIANT_CONTINUE;
        }
        if (hasFix) candidates[count++] = HEADING_VARIANT_DIRECT;
        variant = candidates[Random_Draw() % count];
        // The redraws are bounded, so a single candidate cannot loop forever and a repeat stays
        // possible: with two equally likely candidates it takes nine equal draws in a row, 1 in
        // 512.
        for (int i = 0; i < kRedraws && variant == lastHeadingVariant; ++i) variant = candidates[Random_Draw() % count];
    }
    lastHeadingVariant = variant;

    switch (variant) {
        case HEADING_VARIANT_FLY:
            std::snprintf(text, kInstructionSize, "fly heading #%s#", hdg);
            std::snprintf(readback, kInstructionSize, "%s", text);
            break;
        case HEADING_VARIANT_CONTINUE:
            std::snprintf(text, kInstructionSize, "continue heading #%s#", hdg);
            std::snprintf(readback, kInstructionSize, "%s", text);
            break;
        case HEADING_VARIANT_DIRECT: {
            char fix[kFixNameMax + 1];
            // The precision of 93 leaves room for both '#' marks within 95 characters, so a long
            // name loses its tail but keeps the closing mark. The longest text is then 18 + 95 =
            // 113 characters, which fits the 128 bytes.
            if (capitalsAndDigits(fixName))
                std::snprintf(fix, sizeof fix, "#%.*s#", kFixNameMax - 2, fixName);
            else
                std::snprintf(fix, sizeof fix, "%s", fixName);
            std::snprintf(text, kInstructionSize, "proceed direct to %s", fix);
            std::snprintf(readback, kInstructionSize, "direct %s", fix);
            break;
        }
        default:
            std::snprintf(text, kInstructionSize, "turn %s heading #%s#", dir, hdg);
            std::snprintf(readback, kInstructionSize, "%s", text);
            break;
    }
    // count is still 0 when the turn was forced, hence the fallback to 1 in the log.
    if (developerDEBUG)
        LogDebug(
            "BuildHeadingInstruction",
            "heading variant=%d (out of %d valid) dir=%s hdg=%s delta=%d fix=%s — gates: fly/continue=%s direct=%s",
            variant, count ? count : 1, dir, hdg, deltaDeg, hasFix ? fixName : "(none)",
            (!hasFix || deltaDeg <= kTurnOnlyAboveDeg) && count ? "yes" : "no", hasFix ? "yes" : "no");
}
