// Where the flight stands in the ATC conversation: one of sixteen phases, the phase
// before it and when the phase began. The phrase handlers and the navigation check move
// it as exchanges complete; every move is written to the simulator log in every mode, so
// the log tells the story of a flight. It is a record apart from the flight object's
// FlightPhase; neither is derived from the other.
//
// The runway-crossing sub-state and the readback tracking are kept for the ATC comm
// panel; nothing else sets them. Main thread only.
#pragma once

#include <cstdint>

enum class ATCPhase : int32_t {
    IDLE = 0,
    PREFLIGHT = 1,
    CLEARANCE_ISSUED = 2,
    GROUND_READY = 3,
    ENGINE_STARTUP = 4,
    PUSHBACK = 5,
    TAXI_READY = 6,
    TAXIING = 7,
    HOLDING_POINT = 8,
    TAKEOFF_CLEARED = 9,
    DEPARTURE = 10,
    ENROUTE = 11,
    DESCENT = 12,
    APPROACH = 13,
    ARRIVAL_TOWER = 14,
    LANDED = 15,
};

enum class CrossingSubState : int32_t { NONE = 0, APPROACHING = 1, HOLDING = 2, CLEARED = 3, VACATING = 4 };

// All zero at load: IDLE. Times are the simulator's elapsed seconds read at the moment of
// the change, not the frame's cached time.
class ATCFlowState {
public:
    static constexpr float CROSSING_DEBOUNCE_SEC = 3.0f;

    // Moves to a new phase and logs "Vorlane [ATCFlow] Transition: ..."; a move to the
    // current phase does nothing. Leaving TAXIING clears the crossing sub-state.
    void Transition(ATCPhase next);
    // Seconds since the current phase began.
    float phaseElapsed() const;
    // Back to IDLE with everything cleared, logged as a full reset: at plugin stop, at the
    // flight reset (not during a snapshot restore) and when AutoFly starts a new flight.
    void CleanupForNewFlight();
    void StartReadback(int messageId);
    void ResetReadback();
    void SetCrossingState(CrossingSubState next);
    void DebugLog(const char* label) const;

    // The phase's name; "UNKNOWN" for any other value.
    static const char* PhaseName(ATCPhase phase);
    static const char* CrossingStateName(CrossingSubState state);

    ATCPhase phase;
    ATCPhase previousPhase;
    float phaseStartTime;
    int32_t crossingIndex;
    CrossingSubState crossing;
    float crossingVacatedAt;
    bool readback;
    int32_t readbackMsg;
    float readbackStartTime;
    int32_t readbackCount;
    int32_t freq;
    bool flowFlag;
};

// The one flow record, from load to unload.
extern ATCFlowState atcFlow;
