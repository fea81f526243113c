/*
 * Plays the push-back exchange with ground as a chain of message callbacks. Each step sends one
 * message and names the step that follows it, from the pilot's request through ground's answer to
 * the readback. An approval ends by setting the flags that move the flight on to taxi, a refusal
 * by setting a retry time on the flight that the next request checks.
 */
#include "atc/Pushback.h"

#include <string>

#include "atc/ATCFlowState.h"
#include "atc/GroundApprovals.h"
#include "atc/GroundExchange.h"
#include "base/Pilot.h"
#include "radio/RadioState.h"

#include "XPLMProcessing.h"

namespace {

constexpr int kRequestId = 210;
constexpr int kApprovalId = 220;
constexpr int kRefusalId = 225;
constexpr int kReadbackId = 240;
constexpr float kRetryAfterRefusalSec = 20.0f;

// The second string has one letter for each %s, in order, so a new phrase must keep the two in
// step.
const GroundPhrase kRequests[] = {
    {"%s, request pushback", "c"},
    {"%s Ground, %s, request pushback", "ac"},
    {"%s, request push", "c"},
};
// The array's length is repeated as the second argument of DrawPhraseVariant (5 here, 3 for
// requests and refusals), so adding or removing a phrase means changing that call.
const char* const kApprovals[] = {
    "%s, pushback approved, report ready for taxi",
    "Pushback approved, %s. Report ready for taxi",
    "%s, pushback approved. Report when ready for taxi",
    "%s, push approved, call ready to taxi",
    "Push approved, %s",
};
const char* const kRefusals[] = {
    "%s, stand by. Traffic behind you. Call me again in one minute",
    "%s, hold position, traffic behind you. Call me again",
    "%s, hold there, traffic behind",
};

void SendPilotFixed(pilot* f, int id, const char* text, MessageCallback next, const char* source) {
    CallsignPhraseMessage m;
    m.id = id;
    m.isPilot = true;
    m.text = text;
    m.onProcessed = next;
    SendCallsignPhrase(f, m, source);
}

}  // namespace

int controllaHeadingLibero(pilot*, float) { return 0; }

void Ground_RequestPushback(pilot* f) {
    if (f == nullptr) return;
    const float now = XPLMGetElapsedTime();
    // A refusal read back at 100 s sets 120: a press at 110 is dropped without a message, one at
    // 120 goes through. Zero means no wait.
    if (f->pushbackRetryTime > 0.0f && now < f->pushbackRetryTime) return;
    f->pushbackRetryTime = 0.0f;
    atcFlow.Transition(ATCPhase::PUSHBACK);
    SendGroundRequest(f, kRequestId, kRequests[DrawPhraseVariant(2, 3)], Ground_RequestPushbackResponse,
                      "Ground_RequestPushback");
}

void Ground_RequestPushbackResponse(pilot* f) {
    if (f == nullptr) return;
    // Direction of the tail, kept from going negative: heading 90 gives -90, then 270; heading 270
    // gives 90.
    float behind = f->heading - 180.0f;
    if (behind < 0.0f) behind += 360.0f;
    CallsignPhraseMessage m;
    // Set before the branch because both answers need a readback, and a say-again leads back to
    // this function, which tests the way behind afresh.
    m.confirm = true;
    m.onSayAgain = Ground_RequestPushbackSayAgain;
    if (controllaHeadingLibero(f, behind) == 0) {
        m.id = kApprovalId;
        m.text = kApprovals[DrawPhraseVariant(3, 5)];
        m.onProcessed = Ground_RequestPushbackReadback;
    } else {
        m.id = kRefusalId;
        m.text = kRefusals[DrawPhraseVariant(2, 3)];
        m.onProcessed = Ground_RequestPushbackRejectedReadback;
    }
    SendCallsignPhrase(f, m, "Ground_RequestPushbackResponse");
}

void Ground_RequestPushbackReadback(pilot* f) {
    if (f == nullptr) return;
    SendPilotFixed(f, kReadbackId, "Pushback approved, %s", Ground_RequestPushbackGot,
                   "Ground_RequestPushbackReadback");
    frequencyBusyUntil = XPLMGetElapsedTime();
}

void Ground_RequestPushbackRejectedReadback(pilot* f) {
    if (f == nullptr) return;
    SendPilotFixed(f, 0, "Hold position and wait, %s", nullptr, "Ground_RequestPushbackRejectedReadback");
    f->pushbackRetryTime = XPLMGetElapsedTime() + kRetryAfterRefusalSec;
    // No callback follows the refusal's readback, so the radio is released here; after an approval
    // Ground_RequestPushbackGot does it.
    f->isRadioBusy = 0;
}

void Ground_RequestPushbackSayAgain(pilot* f) {
    SendGroundSayAgain(f, kRequestId, Ground_RequestPushbackResponse, "Ground_RequestPushbackSayAgain");
}

void Ground_RequestPushbackGot(pilot* f) {
    if (f == nullptr) return;
    // The flight's own flag is the one the request buttons read: once set, push-back is no longer
    // offered and taxi can be.
    f->isPBApproved = isPBApproved = 1;
    f->isRadioBusy = 0;
    atcFlow.Transition(ATCPhase::TAXI_READY);
}
