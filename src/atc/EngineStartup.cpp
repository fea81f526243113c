#include "atc/EngineStartup.h"

#include <string>

#include "atc/ATCFlowState.h"
#include "atc/GroundApprovals.h"
#include "atc/GroundExchange.h"
#include "base/Pilot.h"

namespace {

// One start-up exchange: its ids, phrases and steps.
struct StartupExchange {
    int requestId, approvalId, readbackId;
    GroundPhrase requests[3];  // variant 2 with non-standard phraseology only
    const char* approvals[5];  // variants 3 and 4 with non-standard phraseology only
    const char* readback;      // fixed, whatever approval was heard
    MessageCallback response, readbackStep, sayAgain, got;
    const char* names[4];  // request, response, readback, say-again senders
};

void SendRequest(pilot* f, const StartupExchange& x) {
    if (f == nullptr) return;
    atcFlow.Transition(ATCPhase::ENGINE_STARTUP);
    SendGroundRequest(f, x.requestId, x.requests[DrawPhraseVariant(2, 3)], x.response, x.names[0]);
}

void SendApproval(pilot* f, const StartupExchange& x) {
    CallsignPhraseMessage m;
    m.id = x.approvalId;
    m.text = x.approvals[DrawPhraseVariant(3, 5)];
    m.confirm = true;
    m.onProcessed = x.readbackStep;
    m.onSayAgain = x.sayAgain;
    SendCallsignPhrase(f, m, x.names[1]);
}

void SendReadback(pilot* f, const StartupExchange& x) {
    CallsignPhraseMessage m;
    m.id = x.readbackId;
    m.isPilot = true;
    m.text = x.readback;
    m.onProcessed = x.got;
    SendCallsignPhrase(f, m, x.names[2]);
}

const StartupExchange kStartup = {
    110,
    120,
    140,
    {{"%s Ground, good %s, %s, request startup", "adc"},
     {"%s Ground, %s, request startup", "ac"},
     {"%s Ground, %s, ready to start", "ac"}},
    {"%s, startup approved", "Startup is approved, %s", "%s, startup approved, report when ready for taxi",
     "%s, start approved", "Start approved, report ready to taxi, %s"},
    "Startup approved, %s",
    Ground_RequestEngineStartupResponse,
    Ground_RequestEngineStartupReadback,
    Ground_RequestEngineStartupSayAgain,
    Ground_RequestEngineStartupGot,
    {"Ground_RequestEngineStartup", "Ground_RequestEngineStartupResponse", "Ground_RequestEngineStartupReadback",
     "Ground_RequestEngineStartupSayAgain"},
};

const StartupExchange kStartupAndPushback = {
    111,
    121,
    141,
    {{"%s Ground, good %s, %s, request startup and pushback", "adc"},
     {"%s Ground, %s, request startup and pushback", "ac"},
     {"%s Ground, %s, ready for start and push", "ac"}},
    {"%s, startup and pushback approved", "Startup and push approved, %s",
     "%s, push and start approved. Report ready to taxi", "%s, start and push approved",
     "Start and push approved, %s, call ready to taxi"},
    "Startup and pushback approved, %s",
    Ground_RequestEngineStartupAndPushBackResponse,
    Ground_RequestEngineStartupAndPushBackReadback,
    Ground_RequestEngineStartupAndPushBackSayAgain,
    Ground_RequestEngineStartupAndPushBackGot,
    {"Ground_RequestEngineStartupAndPushback", "Ground_RequestEngineStartupAndPushBackResponse",
     "Ground_RequestEngineStartupAndPushBackReadback", "Ground_RequestEngineStartupAndPushBackSayAgain"},
};

}  // namespace

void Ground_RequestEngineStartup(pilot* f) { SendRequest(f, kStartup); }
void Ground_RequestEngineStartupResponse(pilot* f) { SendApproval(f, kStartup); }
void Ground_RequestEngineStartupReadback(pilot* f) { SendReadback(f, kStartup); }
void Ground_RequestEngineStartupSayAgain(pilot* f) {
    SendGroundSayAgain(f, kStartup.requestId, kStartup.response, kStartup.names[3]);
}
void Ground_RequestEngineStartupGot(pilot* f) {
    if (f == nullptr) return;
    f->isEngStartApproved = isEngStartApproved = 1;
    f->isRadioBusy = 0;
    atcFlow.Transition(ATCPhase::TAXI_READY);
}

void Ground_RequestEngineStartupAndPushback(pilot* f) { SendRequest(f, kStartupAndPushback); }
void Ground_RequestEngineStartupAndPushBackResponse(pilot* f) { SendApproval(f, kStartupAndPushback); }
void Ground_RequestEngineStartupAndPushBackReadback(pilot* f) { SendReadback(f, kStartupAndPushback); }
void Ground_RequestEngineStartupAndPushBackSayAgain(pilot* f) {
    SendGroundSayAgain(f, kStartupAndPushback.requestId, kStartupAndPushback.response, kStartupAndPushback.names[3]);
}
void Ground_RequestEngineStartupAndPushBackGot(pilot* f) {
    if (f == nullptr) return;
    f->isEngStartApproved = isEngStartApproved = 1;
    f->isPBApproved = isPBApproved = 1;
    f->isRadioBusy = 0;
    atcFlow.Transition(ATCPhase::TAXI_READY);
}
