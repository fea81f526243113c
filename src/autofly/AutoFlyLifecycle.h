// The automated flight's lifecycle: the operational phases from the departure gate to the
// arrival parking, the facts of the flight at one moment (the snapshot), the simulated radio
// procedure that decides which call the automated pilot makes next and spaces the calls, the
// choice of the guidance mode with the target builder that serves it, and the rules that
// advance the phase. Pure functions on the main thread; no simulator state.
#pragma once

#include "autofly/AutoFlyGuidance.h"
#include "base/AutoFlyOperationalState.h"
#include "base/AutoFlyOpsAction.h"

#include <cstddef>
#include <cstdint>

enum class AutoFlyOperationalPhase : int32_t {
    PREFLIGHT = 0,
    CLEARANCE_RECEIVED = 1,
    TAXI_OUT = 2,
    HOLDING_POINT = 3,
    RUNWAY_CROSSING = 4,
    LINEUP = 5,
    TAKEOFF_ROLL = 6,
    CLIMB = 7,
    CRUISE = 8,
    DESCENT = 9,
    APPROACH = 10,
    LANDED = 11,
    TAXI_IN = 12,
    PARKED = 13,
};
// The names above; "UNKNOWN" for any other value.
const char* AutoFlyOperationalPhase_Name(AutoFlyOperationalPhase phase);

// The facts of the flight at one moment, filled by the provider.
struct AutoFlyOperationalSnapshot {
    bool flightPlan = false;
    bool departureKnown = false;
    bool arrivalKnown = false;
    bool onGround = false;
    float groundSpeedKt = 0.0f;
    bool airborne = false;
    bool atHoldingPoint = false;
    bool approachPhase = false;
    bool landingPhase = false;
    bool landed = false;
    bool runwayVacated = false;
    bool holdingShortOfCrossing = false;
    bool crossingVacated = false;
    bool parked = false;
    bool ifrClearanceRequested = false;
    bool ifrClearanceReceived = false;
    bool taxiRequested = false;
    bool taxiApproved = false;
    bool takeoffRequested = false;
    bool clearedForTakeoff = false;
    bool lineUpAndWait = false;
    bool approachCallMade = false;
    bool clearedToLand = false;
    bool runwayVacatedReported = false;
    bool groundInitialCallMade = false;
    bool taxiToParkingApproved = false;
    bool crossingRequested = false;
    bool crossingCleared = false;
    bool crossingVacatedReported = false;
};

void AutoFlyOperationalSnapshot_Init(AutoFlyOperationalSnapshot* snapshot);
// Sets (never clears) the facts that having reached the phase implies.
void AutoFlyOperationalSnapshot_MarkCompletedThroughPhase(AutoFlyOperationalSnapshot* snapshot,
                                                          AutoFlyOperationalPhase phase);
// out = the facts the phase implies ORed with the given ones; the ground speed is the given
// one; a given line-up-and-wait counts as a takeoff request, and without the takeoff
// clearance it withdraws a clearance the phase implies.
void AutoFlyOperationalSnapshot_FromPhaseAndFacts(AutoFlyOperationalSnapshot* out, AutoFlyOperationalPhase phase,
                                                  const AutoFlyOperationalSnapshot& given);
// Sets the done flags the snapshot shows; only a line-up-and-wait without the takeoff
// clearance clears one (the takeoff clearance).
void AutoFlyOperationalState_SyncFromSnapshot(AutoFlyOperationalState* state,
                                              const AutoFlyOperationalSnapshot& snapshot);

struct AutoFlyOperationalInputs {
    bool act = false;  // the caller's flag, carried
    bool flightPlan = false;
    bool departureKnown = false;
    bool arrivalKnown = false;
    bool onGround = false;
    float groundSpeedKt = 0.0f;
    bool airborne = false;
    bool atHoldingPoint = false;
    bool approachPhase = false;
    bool landingPhase = false;
    bool landed = false;
    bool runwayVacated = false;
    bool holdingShortOfCrossing = false;
    bool crossingVacated = false;
    bool parked = false;
    float dt = 0.0f;       // s
    float spacing = 0.0f;  // s; not positive: 0.8
};
void AutoFlyOperationalInputs_FromSnapshot(AutoFlyOperationalInputs* inputs, const AutoFlyOperationalSnapshot& snapshot,
                                           bool act, float dt, float spacing);

// One step of the radio procedure: the action taken now, or NONE.
AutoFlyOpsAction AutoFly_OperationalStep(AutoFlyOperationalState* state, const AutoFlyOperationalInputs& inputs);

struct AutoFlyOperationalProcedureResult {
    AutoFlyOpsAction action = AutoFlyOpsAction::NONE;
    AutoFlyOperationalSnapshot snapshot;  // merged with the phase
    AutoFlyOperationalInputs inputs;
    float dt = 0.0f;
    bool started = false;  // set by the first tick
};

// Merges, syncs and steps (a negative dt counts 0); result may be null.
AutoFlyOpsAction AutoFlyOperationalProcedure_Step(AutoFlyOperationalState* state, AutoFlyOperationalPhase phase,
                                                  const AutoFlyOperationalSnapshot& snapshot, bool act, float dt,
                                                  float spacing, AutoFlyOperationalProcedureResult* result);
// The first call (started false) clears the state, takes in the flight as it stands and acts
// on nothing; later calls step by now - lastTime (0.1 s when negative or above 5 s).
AutoFlyOpsAction AutoFlyOperationalProcedure_Tick(AutoFlyOperationalState* state, bool* started, float* lastTime,
                                                  AutoFlyOperationalPhase phase,
                                                  const AutoFlyOperationalSnapshot& snapshot, bool act, float now,
                                                  float spacing, AutoFlyOperationalProcedureResult* result);

// ---- radio lines --------------------------------------------------------------------------

// The strings of one radio line; a null or empty one takes its default.
struct AutoFlyOperationalEventContext {
    const char* callsign = nullptr;                // "TRAFFIC"
    const char* departureAirport = nullptr;        // carried, not used by the lines
    const char* arrivalAirport = nullptr;          // the destination, "-"
    const char* clearanceLimit = nullptr;          // replaces the destination when set
    const char* deliveryName = nullptr;            // "DELIVERY"
    const char* groundName = nullptr;              // "GROUND"
    const char* towerName = nullptr;               // "TOWER"
    const char* arrivalGroundName = nullptr;       // "GROUND"
    const char* arrivalTowerName = nullptr;        // "TOWER"
    const char* approachName = nullptr;            // "APPROACH"
    const char* crossingControllerName = nullptr;  // the ground name
    const char* departureRunway = nullptr;         // "-"
    const char* arrivalRunway = nullptr;           // "-"
    const char* crossingRunway = nullptr;          // "-"
    const char* departureTaxiRoute = nullptr;      // "assigned taxi route"
    const char* arrivalTaxiRoute = nullptr;        // "assigned taxi route"
};

const char* AutoFlyOpsAction_Name(AutoFlyOpsAction action);
const char* AutoFlyOpsAction_ControllerName(AutoFlyOpsAction action);
// Writes the action's radio line, cut to size; nothing for a null buffer or size 0 (an
// action without a line leaves the buffer empty). context may be null.
void AutoFlyOpsAction_FormatRadioLine(AutoFlyOpsAction action, const AutoFlyOperationalEventContext* context,
                                      char* buffer, size_t size);

// ---- guidance choice ---------------------------------------------------------------------

enum class AutoFlyLifecycleGuidanceMode : int32_t {
    HOLD = 0,
    TAXI_OUT = 1,
    TAXI_IN = 2,
    LINEUP = 3,
    TAKEOFF_ROLL = 4,
    APPROACH = 5,
    LANDING_ROLLOUT = 6,
    LANDING_VACATE = 7,
    AIRBORNE = 8,
    CRUISE = 9,
    DESCENT = 10,
};

struct AutoFlyLifecycleGuidanceFacts {
    AutoFlyOperationalPhase phase = AutoFlyOperationalPhase::PREFLIGHT;
    bool forcedHold = false;
    bool parked = false;
    bool rollout = false;
    bool vacate = false;
    bool taxiIn = false;
    bool taxiOut = false;
    bool landedOnGround = false;
    bool lineUp = false;
    bool takeoffRoll = false;
    bool stayOnGround = false;
    bool approach = false;
    bool airborne = false;
};

struct AutoFlyLifecycleOverride {
    bool set = false;
    bool value = false;
};

// One pair per fact, in the facts' order.
struct AutoFlyLifecycleGuidanceOverrides {
    AutoFlyLifecycleOverride forcedHold, parked, rollout, vacate, taxiIn, taxiOut, landedOnGround, lineUp, takeoffRoll,
        stayOnGround, approach, airborne;
};
void AutoFlyLifecycleGuidanceOverrides_Init(AutoFlyLifecycleGuidanceOverrides* overrides);
AutoFlyLifecycleOverride AutoFlyLifecycle_Override(bool value);

struct AutoFlyLifecycleGuidanceChoice {
    AutoFlyLifecycleGuidanceMode mode = AutoFlyLifecycleGuidanceMode::HOLD;
    AutoFlyOperationalTargetPhase targetPhase = 0;
    bool taxiIn = false;
    bool takeoffRoll = false;
    bool hold = false;
};

AutoFlyLifecycleGuidanceFacts AutoFlyLifecycle_BuildGuidanceFacts(AutoFlyOperationalPhase phase,
                                                                  const AutoFlyOperationalSnapshot& snapshot,
                                                                  const AutoFlyLifecycleGuidanceOverrides* overrides);
AutoFlyLifecycleGuidanceChoice AutoFlyLifecycle_ChooseGuidance(const AutoFlyLifecycleGuidanceFacts& facts);

struct AutoFlyLifecycleTargetInputs {
    AutoFlyLifecycleGuidanceChoice choice;
    AutoFlyOperationalAircraftPose pose;
    float holdAltitudeFt = 0.0f;
    bool hasTaxiRail = false;
    AutoFlyTaxiRailInputs rail;
    bool hasPoint = false;
    float railAndPointAltitudeFt = 0.0f;
    AutoFlyOperationalRunway takeoffRunway;
    AutoFlyOperationalRunway landingRunway;
    int32_t category = 0;
    double* lineupBuffer = nullptr;
    const double* entryRail = nullptr;
    int32_t entryRailCount = 0;
    float takeoffTargetAltitudeFt = 0.0f;
    double pointLat = 0.0, pointLon = 0.0;
    float genericAltitudeFt = 0.0f;
    int32_t approachAltitudeCapFt = 0;
    bool approachValid = false;
    bool approachEstablished = false;
    const AutoFlyOperationalTaxiNode* landingNodes = nullptr;
    int32_t landingNodeCount = 0;
    bool vacate = false;
};
// Clears the record; sets the choice and pose, category 1 (MEDIUM), approach valid for
// APPROACH, vacate for LANDING_VACATE, the point at the pose and every altitude to the pose's.
void AutoFlyLifecycleTargetInputs_Begin(AutoFlyLifecycleTargetInputs* inputs,
                                        const AutoFlyLifecycleGuidanceChoice& choice,
                                        const AutoFlyOperationalAircraftPose& pose);
bool AutoFlyLifecycle_BuildGuidanceTarget(const AutoFlyLifecycleTargetInputs& inputs, AutoFlyTarget* target,
                                          AutoFlyOperationalTargetResult* result);

// ---- phase advance -----------------------------------------------------------------------

struct AutoFlyLifecycleAdvanceFacts {
    AutoFlyOperationalPhase phase = AutoFlyOperationalPhase::PREFLIGHT;
    AutoFlyOperationalPhase resumePhase = AutoFlyOperationalPhase::TAXI_OUT;  // where a crossing returns to
    bool departureKnown = false;
    bool arrivalKnown = false;
    bool ifrClearanceReceived = false;
    bool taxiApproved = false;
    bool atHoldingPoint = false;
    bool parked = false;
    bool crossingClearedNotVacated = false;
    bool holdingShortOfCrossing = false;
    bool crossingClearedNotVacated2 = false;
    bool crossingClearedWhileHoldingShort = false;
    bool crossingPresent = false;
    bool procedureEnabled = false;
    bool clearedForTakeoff = false;
    bool takeoffRollReady = false;
    bool airborne = false;
    bool pastClimb = false;
    bool approachFlightPhaseReached = false;
    bool approachFlightPhaseReached2 = false;
    bool approachCallMade = false;
    bool landedOnGround = false;
    bool clearedToLand = false;
    bool runwayVacated = false;
    bool taxiToParkingApproved = false;  // carried, not read by the advance
};

struct AutoFlyLifecycleAdvance {
    AutoFlyOperationalPhase phase = AutoFlyOperationalPhase::PREFLIGHT;
    bool changed = false;
    bool crossingCleared = false;  // a runway crossing was just cleared
};
AutoFlyLifecycleAdvance AutoFlyLifecycle_AdvancePhase(const AutoFlyLifecycleAdvanceFacts& facts);
