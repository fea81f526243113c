#include "atc/ATCFlowState.h"

#include "base/Log.h"

#include "XPLMProcessing.h"
#include "XPLMUtilities.h"

#include <cstdio>

ATCFlowState atcFlow = {};

// Flow lines go to the simulator's log in every mode: LogRaw, not a level line.

const char* ATCFlowState::PhaseName(ATCPhase phase) {
    static const char* const kNames[] = {"IDLE",           "PREFLIGHT",       "CLEARANCE_ISSUED", "GROUND_READY",
                                         "ENGINE_STARTUP", "PUSHBACK",        "TAXI_READY",       "TAXIING",
                                         "HOLDING_POINT",  "TAKEOFF_CLEARED", "DEPARTURE",        "ENROUTE",
                                         "DESCENT",        "APPROACH",        "ARRIVAL_TOWER",    "LANDED"};
    const int i = static_cast<int>(phase);
    return i >= 0 && i < 16 ? kNames[i] : "UNKNOWN";
}

const char* ATCFlowState::CrossingStateName(CrossingSubState state) {
    static const char* const kNames[] = {"NONE", "APPROACHING", "HOLDING", "CLEARED", "VACATING"};
    const int i = static_cast<int>(state);
    return i >= 0 && i < 5 ? kNames[i] : "UNKNOWN";
}

float ATCFlowState::phaseElapsed() const { return XPLMGetElapsedTime() - phaseStartTime; }

void ATCFlowState::Transition(ATCPhase next) {
    if (next == phase) return;
    LogRaw("Vorlane [ATCFlow] Transition: %s -> %s (was in %s for %.1fs)\n", PhaseName(phase), PhaseName(next),
           PhaseName(phase), static_cast<double>(phaseElapsed()));
    previousPhase = phase;
    if (readback) {
        LogRaw("Vorlane [ATCFlow] Clearing stale readback (msg %d) on phase transition\n", readbackMsg);
        ResetReadback();
    }
    if (phase == ATCPhase::TAXIING && next != ATCPhase::TAXIING) {
        crossingIndex = 0;
        crossing = CrossingSubState::NONE;
    }
    phase = next;
    phaseStartTime = XPLMGetElapsedTime();
}

void ATCFlowState::CleanupForNewFlight() {
    LogRaw("Vorlane [ATCFlow] Full reset from %s\n", PhaseName(phase));
    phase = previousPhase = ATCPhase::IDLE;
    phaseStartTime = XPLMGetElapsedTime();
    crossingIndex = 0;
    crossing = CrossingSubState::NONE;
    crossingVacatedAt = 0.0f;
    ResetReadback();
    freq = 0;
    flowFlag = false;
}

void ATCFlowState::StartReadback(int messageId) {
    readbackMsg = messageId;
    readback = true;
    readbackCount = 0;
    readbackStartTime = XPLMGetElapsedTime();
    LogRaw("Vorlane [ATCFlow] Readback started: msg=%d phase=%s\n", messageId, PhaseName(phase));
}

void ATCFlowState::ResetReadback() {
    readback = false;
    readbackMsg = 0;
    readbackStartTime = 0.0f;
    readbackCount = 0;
}

void ATCFlowState::SetCrossingState(CrossingSubState next) {
    if (next == crossing) return;
    LogRaw("Vorlane [ATCFlow] Crossing[%d]: %s -> %s\n", crossingIndex, CrossingStateName(crossing),
           CrossingStateName(next));
    if (next == CrossingSubState::NONE && crossing == CrossingSubState::VACATING)
        crossingVacatedAt = XPLMGetElapsedTime();
    crossing = next;
}

void ATCFlowState::DebugLog(const char* label) const {
    LogRaw("Vorlane [ATCFlow] %s: phase=%s crossing=%s[%d] readback=%s(msg=%d) freq=%d\n", label ? label : "",
           PhaseName(phase), CrossingStateName(crossing), crossingIndex, readback ? "ACTIVE" : "idle", readbackMsg,
           freq);
}
