// A scripted taxi exchange written the way the exchange handlers write theirs, for tests
// that play it under the host: the request, the controller's clearance held for the
// readback (with its say-again), the pilot's readback and its completion.
#pragma once

#include "atc/ATCFlowState.h"
#include "base/Pilot.h"
#include "radio/ATCPipeline.h"
#include "radio/PlayOut.h"

#include <cstdio>

// Completions of the exchange (the readback heard).
inline int taxiGotCalls = 0;

// A controller message on a facility with its busy seconds.
inline messaggio controllerMessage(const char* text, FrequencyFilterType facility, int busy) {
    messaggio m = kEmptyMessage;
    FormatMessageText(m, "%s", text);
    SetFrequencyFilter(m.frequencyFilter, facility);
    m.busy = busy;
    return m;
}

inline void RequestTaxiGot(pilot* p) {
    ++taxiGotCalls;
    p->isRadioBusy = 0;
    atcFlow.Transition(ATCPhase::TAXIING);
}
inline void RequestTaxiReadback(pilot* p) {
    messaggio m = kEmptyMessage;
    FormatMessageText(m, "%s", response);
    m.isPilot = true;
    SetFrequencyFilter(m.frequencyFilter, FrequencyFilterType::GROUND);
    m.busy = 2;
    m.onProcessed = RequestTaxiGot;
    pipeline.dispatch(p, m, "RequestTaxiReadback");
}
inline void RequestTaxiSayAgain(pilot* p);
inline void RequestTaxiResponse(pilot* p) {
    messaggio m = controllerMessage("N738VL, taxi to runway *16L* via alfa", FrequencyFilterType::GROUND, 3);
    m.id = 300;
    std::snprintf(m.response, sizeof m.response, "Taxi to *16L* via alfa, N738VL");
    m.confirm = true;
    m.onProcessed = RequestTaxiReadback;
    m.onSayAgain = RequestTaxiSayAgain;
    pipeline.dispatch(p, m, "RequestTaxiResponse");
}
inline void RequestTaxiSayAgain(pilot* p) {
    messaggio m = kEmptyMessage;
    FormatPilotSayAgain(m, p->nomeVolo);
    m.isPilot = true;
    SetFrequencyFilter(m.frequencyFilter, FrequencyFilterType::GROUND);
    m.busy = 2;
    m.onProcessed = RequestTaxiResponse;
    pipeline.dispatch(p, m, "RequestTaxiSayAgain");
}
inline void RequestTaxi(pilot* p) {
    messaggio m = kEmptyMessage;
    FormatMessageText(m, "Seattle Ground, %s, request taxi", p->nomeVolo);
    m.isPilot = true;
    SetFrequencyFilter(m.frequencyFilter, FrequencyFilterType::GROUND);
    m.busy = 2;
    m.onProcessed = RequestTaxiResponse;
    pipeline.dispatch(p, m, "RequestTaxi");
}
