/*
 * Turns the flight's phase and a set of observed facts into the next radio action, the frame's
 * guidance target and the next phase. On the radio path, phase and facts are merged into a
 * snapshot, the snapshot is synced into the lasting state, and one step then picks at most one
 * action. On the guidance path, a snapshot is reduced to facts, one mode is chosen from them by
 * priority, and that mode selects a target builder. The phase advance works from its own facts
 * record and only returns the new phase, so the caller must store it and pass it to the next
 * calls. What lasts between frames (the procedure state, the started flag and the last time) is
 * the caller's and belongs together as one set.
 */
#include "autofly/AutoFlyLifecycle.h"

#include <cstdio>

using Phase = AutoFlyOperationalPhase;
using Mode = AutoFlyLifecycleGuidanceMode;
using Action = AutoFlyOpsAction;

// The names are string literals, so the pointer stays valid for the whole run and must not be
// freed. A value that matches no case leaves the switch and gives UNKNOWN.
const char* AutoFlyOperationalPhase_Name(AutoFlyOperationalPhase phase) {
    switch (phase) {
        case Phase::PREFLIGHT:
            return "PREFLIGHT";
        case Phase::CLEARANCE_RECEIVED:
            return "CLEARANCE_RECEIVED";
        case Phase::TAXI_OUT:
            return "TAXI_OUT";
        case Phase::HOLDING_POINT:
            return "HOLDING_POINT";
        case Phase::RUNWAY_CROSSING:
            return "RUNWAY_CROSSING";
        case Phase::LINEUP:
            return "LINEUP";
        case Phase::TAKEOFF_ROLL:
            return "TAKEOFF_ROLL";
        case Phase::CLIMB:
            return "CLIMB";
        case Phase::CRUISE:
            return "CRUISE";
        case Phase::DESCENT:
            return "DESCENT";
        case Phase::APPROACH:
            return "APPROACH";
        case Phase::LANDED:
            return "LANDED";
        case Phase::TAXI_IN:
            return "TAXI_IN";
        case Phase::PARKED:
            return "PARKED";
    }
    return "UNKNOWN";
}

// ---- snapshot ------------------------------------------------------------------------------

void AutoFlyOperationalSnapshot_Init(AutoFlyOperationalSnapshot* snapshot) {
    if (snapshot) *snapshot = AutoFlyOperationalSnapshot{};
}

namespace {

// Sets each request together with its approval, so that the radio step finds clearance and taxi
// already dealt with and does not call for them again.
void markDeparture(AutoFlyOperationalSnapshot* s) {
    s->flightPlan = s->departureKnown = true;
    s->ifrClearanceRequested = s->ifrClearanceReceived = true;
    s->taxiRequested = s->taxiApproved = true;
}
void markTakeoff(AutoFlyOperationalSnapshot* s) { s->takeoffRequested = s->clearedForTakeoff = true; }
void markArrival(AutoFlyOperationalSnapshot* s) { s->approachCallMade = s->clearedToLand = true; }

}  // namespace

// Fills in what must already have happened for the phase to be reached. It only sets flags and
// clears none, so the exact picture of a phase needs a fresh snapshot. LANDED, for example, sets
// the departure, takeoff and arrival flags but leaves runwayVacated alone, because the aircraft is
// still on the runway.
void AutoFlyOperationalSnapshot_MarkCompletedThroughPhase(AutoFlyOperationalSnapshot* s,
                                                          AutoFlyOperationalPhase phase) {
    if (!s) return;
    switch (phase) {
        case Phase::PREFLIGHT:
            s->onGround = s->parked = true;
            break;
        // Does not use markDeparture, because that would also mark taxi as approved and the taxi
        // request would never be made.
        case Phase::CLEARANCE_RECEIVED:
            s->onGround = s->flightPlan = true;
            s->ifrClearanceRequested = s->ifrClearanceReceived = true;
            break;
        case Phase::TAXI_OUT:
            s->onGround = true;
            markDeparture(s);
            break;
        case Phase::HOLDING_POINT:
            s->onGround = s->atHoldingPoint = true;
            markDeparture(s);
            break;
        case Phase::RUNWAY_CROSSING:
            s->onGround = s->holdingShortOfCrossing = true;
            markDeparture(s);
            break;
        // Only the takeoff request is implied here. Being lined up does not prove a takeoff
        // clearance, so clearedForTakeoff is left to the facts.
        case Phase::LINEUP:
            s->onGround = s->takeoffRequested = true;
            markDeparture(s);
            break;
        case Phase::TAKEOFF_ROLL:
            s->onGround = true;
            markDeparture(s);
            markTakeoff(s);
            break;
        case Phase::CLIMB:
        case Phase::CRUISE:
            s->airborne = true;
            markDeparture(s);
            markTakeoff(s);
            break;
        // approachCallMade stays unset, which lets the radio step make the initial approach call
        // during the descent. APPROACH below sets it together with landingPhase, so there the next
        // action is the landing clearance.
        case Phase::DESCENT:
            s->airborne = s->approachPhase = true;
            markDeparture(s);
            markTakeoff(s);
            break;
        case Phase::APPROACH:
            s->airborne = s->approachPhase = s->landingPhase = s->approachCallMade = true;
            markDeparture(s);
            markTakeoff(s);
            break;
        case Phase::LANDED:
            s->onGround = s->landed = true;
            markDeparture(s);
            markTakeoff(s);
            markArrival(s);
            break;
        // The ground call counts as made for both phases, but only PARKED implies the parking
        // clearance. In TAXI_IN that clearance is still open, so the step can issue
        // TAXI_TO_PARKING.
        case Phase::TAXI_IN:
        case Phase::PARKED:
            s->onGround = s->arrivalKnown = s->landed = s->runwayVacated = true;
            markDeparture(s);
            markTakeoff(s);
            markArrival(s);
            s->runwayVacatedReported = s->groundInitialCallMade = true;
            if (phase == Phase::PARKED) s->parked = s->taxiToParkingApproved = true;
            break;
    }
}

// Joins what the phase implies with what was observed. A false fact does not undo a flag the phase
// sets, so the two can disagree: phase CLIMB with g.onGround true yields both airborne and
// onGround. The result is built in a local and written last, so out may be the same object as g.
void AutoFlyOperationalSnapshot_FromPhaseAndFacts(AutoFlyOperationalSnapshot* out, AutoFlyOperationalPhase phase,
                                                  const AutoFlyOperationalSnapshot& g) {
    if (!out) return;
    AutoFlyOperationalSnapshot s;
    AutoFlyOperationalSnapshot_MarkCompletedThroughPhase(&s, phase);
    s.flightPlan |= g.flightPlan;
    s.departureKnown |= g.departureKnown;
    s.arrivalKnown |= g.arrivalKnown;
    s.onGround |= g.onGround;
    // A phase implies no speed, so this value is taken from the facts as it is.
    s.groundSpeedKt = g.groundSpeedKt;
    s.airborne |= g.airborne;
    s.atHoldingPoint |= g.atHoldingPoint;
    s.approachPhase |= g.approachPhase;
    s.landingPhase |= g.landingPhase;
    s.landed |= g.landed;
    s.runwayVacated |= g.runwayVacated;
    s.holdingShortOfCrossing |= g.holdingShortOfCrossing;
    s.crossingVacated |= g.crossingVacated;
    s.parked |= g.parked;
    s.ifrClearanceRequested |= g.ifrClearanceRequested;
    s.ifrClearanceReceived |= g.ifrClearanceReceived;
    s.taxiRequested |= g.taxiRequested;
    s.taxiApproved |= g.taxiApproved;
    // An instruction to line up and wait answers the takeoff request, so it counts as one and
    // keeps the step from asking again.
    s.takeoffRequested |= g.takeoffRequested || g.lineUpAndWait;
    s.clearedForTakeoff |= g.clearedForTakeoff;
    // Must come after the merge above, because it takes back a clearance that only the phase
    // implied. With phase TAKEOFF_ROLL, lineUpAndWait true and no observed clearance, the line
    // above leaves clearedForTakeoff true and this one makes it false.
    if (g.lineUpAndWait && !g.clearedForTakeoff) s.clearedForTakeoff = false;
    s.lineUpAndWait |= g.lineUpAndWait;
    s.approachCallMade |= g.approachCallMade;
    s.clearedToLand |= g.clearedToLand;
    s.runwayVacatedReported |= g.runwayVacatedReported;
    s.groundInitialCallMade |= g.groundInitialCallMade;
    s.taxiToParkingApproved |= g.taxiToParkingApproved;
    s.crossingRequested |= g.crossingRequested;
    s.crossingCleared |= g.crossingCleared;
    s.crossingVacatedReported |= g.crossingVacatedReported;
    *out = s;
}

// Raises the lasting flags from the snapshot and, apart from the takeoff clearance, never lowers
// them. An approval also raises its request: taxiApproved alone sets both taxiRequested and
// taxiReceived, so the step does not ask for something already granted.
void AutoFlyOperationalState_SyncFromSnapshot(AutoFlyOperationalState* st, const AutoFlyOperationalSnapshot& s) {
    if (!st) return;
    st->clearanceRequested |= s.ifrClearanceRequested || s.ifrClearanceReceived;
    st->clearanceReceived |= s.ifrClearanceReceived;
    st->taxiRequested |= s.taxiRequested || s.taxiApproved;
    st->taxiReceived |= s.taxiApproved;
    st->takeoffRequested |= s.takeoffRequested || s.clearedForTakeoff || s.lineUpAndWait;
    st->takeoffClearanceReceived |= s.clearedForTakeoff;
    // Withdraws even a clearance the step granted itself on an earlier call. takeoffRequested
    // stays raised, so REQUEST_TAKEOFF is not repeated.
    if (s.lineUpAndWait && !s.clearedForTakeoff) st->takeoffClearanceReceived = false;
    st->approachCallMade |= s.approachCallMade;
    st->clearedToLandReceived |= s.clearedToLand;
    st->vacatedReported |= s.runwayVacatedReported;
    st->groundInitialCallMade |= s.groundInitialCallMade;
    st->taxiToParkingReceived |= s.taxiToParkingApproved;
    st->crossingRequested |= s.crossingRequested || s.crossingCleared;
    st->crossingCleared |= s.crossingCleared;
    st->crossingVacatedReported |= s.crossingVacatedReported;
}

// ---- the radio procedure --------------------------------------------------------------------

void AutoFlyOperationalInputs_FromSnapshot(AutoFlyOperationalInputs* in, const AutoFlyOperationalSnapshot& s, bool act,
                                           float dt, float spacing) {
    if (!in) return;
    *in = AutoFlyOperationalInputs{};
    // Only plans, positions and speed are copied. Clearances are not part of the inputs; they
    // reach the step through the state, which is why the snapshot has to be synced into the state
    // first.
    in->act = act;
    in->flightPlan = s.flightPlan;
    in->departureKnown = s.departureKnown;
    in->arrivalKnown = s.arrivalKnown;
    in->onGround = s.onGround;
    in->groundSpeedKt = s.groundSpeedKt;
    in->airborne = s.airborne;
    in->atHoldingPoint = s.atHoldingPoint;
    in->approachPhase = s.approachPhase;
    in->landingPhase = s.landingPhase;
    in->landed = s.landed;
    in->runwayVacated = s.runwayVacated;
    in->holdingShortOfCrossing = s.holdingShortOfCrossing;
    in->crossingVacated = s.crossingVacated;
    in->parked = s.parked;
    in->dt = dt;
    in->spacing = spacing;
}

// Picks at most one action per call. The conditions are tried in the order of a flight and the
// first match wins; the chosen action raises its own flag, so the next call moves on to the
// following one. Clearance, taxi and takeoff raise the request and the approval together, since a
// single action stands for both sides of that exchange.
AutoFlyOpsAction AutoFly_OperationalStep(AutoFlyOperationalState* st, const AutoFlyOperationalInputs& in) {
    if (!st) return Action::NONE;
    // The state keeps its own clock, summed from the steps. It moves on even when the spacing or a
    // parked aircraft ends the call below.
    if (in.dt > 0.0f) st->elapsedTime += in.dt;
    st->lastAction = Action::NONE;
    // Until the spacing has run out, and for as long as the aircraft is parked, no action is
    // picked and no procedure flag changes.
    if (st->elapsedTime < st->nextActionTime || in.parked) return Action::NONE;

    Action a = Action::NONE;
    if (in.flightPlan && !st->clearanceRequested) {
        a = Action::REQUEST_IFR_CLEARANCE;
        st->clearanceRequested = st->clearanceReceived = true;
    } else if (in.onGround && in.departureKnown && st->clearanceReceived && !st->taxiRequested) {
        a = Action::REQUEST_TAXI;
        st->taxiRequested = st->taxiReceived = true;
    } else if (in.holdingShortOfCrossing && st->taxiReceived && !st->crossingRequested) {
        // Unlike the taxi request, this leaves the approval open. The crossing clearance follows
        // as an action of its own once the spacing has passed, if the aircraft is still holding
        // short.
        a = Action::REQUEST_RUNWAY_CROSSING;
        st->crossingRequested = true;
    } else if (in.holdingShortOfCrossing && st->taxiReceived && !st->crossingCleared) {
        a = Action::CLEARED_RUNWAY_CROSSING;
        st->crossingCleared = true;
    } else if (in.crossingVacated && st->crossingCleared && !st->crossingVacatedReported) {
        a = Action::REPORT_RUNWAY_CROSSING_VACATED;
        st->crossingVacatedReported = true;
    } else if (in.atHoldingPoint && st->taxiReceived && !st->takeoffRequested && in.groundSpeedKt <= 1.5f) {
        // The call waits until the aircraft has all but stopped: 1.5 kt is accepted, 1.6 kt is
        // not.
        a = Action::REQUEST_TAKEOFF;
        st->takeoffRequested = st->takeoffClearanceReceived = true;
    } else {
        if ((in.airborne || in.approachPhase) && !st->takeoffClearanceReceived) {
            // Joined in the air: the departure is behind the aircraft, without a call.
            st->clearanceRequested = st->clearanceReceived = true;
            st->taxiRequested = st->taxiReceived = true;
            st->takeoffRequested = st->takeoffClearanceReceived = true;
        }
        // A separate if rather than an else of the block above, so an aircraft that joins in the
        // air on approach has its departure filled in and makes its initial call within the same
        // step.
        if (in.approachPhase && !st->approachCallMade) {
            a = Action::APPROACH_INITIAL_CALL;
            st->approachCallMade = true;
        } else if (in.landingPhase && st->approachCallMade && !st->clearedToLandReceived) {
            a = Action::CLEARED_TO_LAND;
            st->clearedToLandReceived = true;
        } else if (in.runwayVacated && st->clearedToLandReceived && !st->vacatedReported) {
            a = Action::REPORT_RUNWAY_VACATED;
            st->vacatedReported = true;
        } else if (st->vacatedReported && !st->groundInitialCallMade) {
            // This call and the next depend on the state alone, not on the inputs, so they follow
            // the vacated report by spacing only. With 0.8 s and a report at 10.0, the ground call
            // comes at 10.8 at the earliest and the parking clearance at 11.6.
            a = Action::GROUND_INITIAL_CALL;
            st->groundInitialCallMade = true;
        } else if (st->groundInitialCallMade && !st->taxiToParkingReceived) {
            a = Action::TAXI_TO_PARKING;
            st->taxiToParkingReceived = true;
        }
    }
    // Leaves nextActionTime as it was, so a condition that becomes true after a quiet spell is
    // answered on the very next call.
    if (a == Action::NONE) return a;
    st->lastAction = a;
    // A spacing of zero or below means 0.8 s: an action at 12.0 then blocks further ones until
    // 12.8.
    st->nextActionTime = st->elapsedTime + (in.spacing > 0.0f ? in.spacing : 0.8f);
    return a;
}

// The order matters: the snapshot is merged, then synced into the state, and only then is the step
// taken, so clearances already held suppress their calls. The snapshot in the result dates from
// before the action; what the action itself changed is found in the state.
AutoFlyOpsAction AutoFlyOperationalProcedure_Step(AutoFlyOperationalState* state, AutoFlyOperationalPhase phase,
                                                  const AutoFlyOperationalSnapshot& snapshot, bool act, float dt,
                                                  float spacing, AutoFlyOperationalProcedureResult* result) {
    if (!state) return Action::NONE;
    AutoFlyOperationalSnapshot merged;
    AutoFlyOperationalSnapshot_FromPhaseAndFacts(&merged, phase, snapshot);
    AutoFlyOperationalState_SyncFromSnapshot(state, merged);
    // Keeps a backward time step out of both the inputs and the reported dt.
    const float usedDt = dt < 0.0f ? 0.0f : dt;
    AutoFlyOperationalInputs in;
    AutoFlyOperationalInputs_FromSnapshot(&in, merged, act, usedDt, spacing);
    const Action a = AutoFly_OperationalStep(state, in);
    if (result) {
        result->action = a;
        result->snapshot = merged;
        result->inputs = in;
        result->dt = usedDt;
    }
    return a;
}

// Drives the procedure from an absolute time. The first call initialises the state, takes over
// whatever phase and facts already imply, and returns no action; later calls measure the time
// since the last one and step. Setting started back to false makes the next call begin afresh.
AutoFlyOpsAction AutoFlyOperationalProcedure_Tick(AutoFlyOperationalState* state, bool* started, float* lastTime,
                                                  AutoFlyOperationalPhase phase,
                                                  const AutoFlyOperationalSnapshot& snapshot, bool act, float now,
                                                  float spacing, AutoFlyOperationalProcedureResult* result) {
    // Cleared before the null checks, so the caller finds no values left from an earlier frame
    // even when the call gives up.
    if (result) *result = AutoFlyOperationalProcedureResult{};
    if (!state || !started || !lastTime) return Action::NONE;
    if (!*started) {
        AutoFlyOperationalState_Init(*state);
        AutoFlyOperationalSnapshot merged;
        AutoFlyOperationalSnapshot_FromPhaseAndFacts(&merged, phase, snapshot);
        AutoFlyOperationalState_SyncFromSnapshot(state, merged);
        *lastTime = now;
        *started = true;
        if (result) {
            result->snapshot = merged;
            result->started = true;
        }
        // There is no earlier time to measure from yet, and the exchanges already behind the
        // aircraft have just been synced without being announced.
        return Action::NONE;
    }
    float dt = now - *lastTime;
    // Written as a negated range so that a NaN, which fails both comparisons, is replaced too. A
    // clock that jumped back, or a gap of 60 s after a pause, counts as 0.1 s and so does not use
    // up the radio spacing at once.
    if (!(dt >= 0.0f && dt <= 5.0f)) dt = 0.1f;
    *lastTime = now;
    return AutoFlyOperationalProcedure_Step(state, phase, snapshot, act, dt, spacing, result);
}

// ---- radio lines ------------------------------------------------------------------------------

const char* AutoFlyOpsAction_Name(AutoFlyOpsAction action) {
    switch (action) {
        case Action::NONE:
            return "NONE";
        case Action::REQUEST_IFR_CLEARANCE:
            return "REQUEST_IFR_CLEARANCE";
        case Action::REQUEST_TAXI:
            return "REQUEST_TAXI";
        case Action::REQUEST_TAKEOFF:
            return "REQUEST_TAKEOFF";
        case Action::APPROACH_INITIAL_CALL:
            return "APPROACH_INITIAL_CALL";
        case Action::CLEARED_TO_LAND:
            return "CLEARED_TO_LAND";
        case Action::REPORT_RUNWAY_VACATED:
            return "REPORT_RUNWAY_VACATED";
        case Action::GROUND_INITIAL_CALL:
            return "GROUND_INITIAL_CALL";
        case Action::TAXI_TO_PARKING:
            return "TAXI_TO_PARKING";
        case Action::REQUEST_RUNWAY_CROSSING:
            return "REQUEST_RUNWAY_CROSSING";
        case Action::CLEARED_RUNWAY_CROSSING:
            return "CLEARED_RUNWAY_CROSSING";
        case Action::REPORT_RUNWAY_CROSSING_VACATED:
            return "REPORT_RUNWAY_CROSSING_VACATED";
    }
    return "UNKNOWN";
}

// Gives the kind of controller an action is addressed to, not the station name from the context.
// The vacated report still goes to the tower, and the ground call after it marks the change of
// controller. NONE and unlisted values give ATC.
const char* AutoFlyOpsAction_ControllerName(AutoFlyOpsAction action) {
    switch (action) {
        case Action::REQUEST_IFR_CLEARANCE:
        case Action::REQUEST_TAXI:
        case Action::GROUND_INITIAL_CALL:
        case Action::TAXI_TO_PARKING:
        case Action::REQUEST_RUNWAY_CROSSING:
        case Action::CLEARED_RUNWAY_CROSSING:
        case Action::REPORT_RUNWAY_CROSSING_VACATED:
            return "GROUND";
        case Action::REQUEST_TAKEOFF:
        case Action::CLEARED_TO_LAND:
        case Action::REPORT_RUNWAY_VACATED:
            return "TOWER";
        case Action::APPROACH_INITIAL_CALL:
            return "APPROACH";
        default:
            return "ATC";
    }
}

namespace {

// Treats null and empty text alike as missing, which also keeps a null pointer from reaching a %s.
// It returns one of its two arguments without copying.
const char* orText(const char* s, const char* fallback) { return s && *s ? s : fallback; }

}  // namespace

// Writes the exchange for one action as a single line. Without a context, or with blank fields,
// each name falls back to a generic word or a dash. snprintf cuts a line that is too long to fit
// the buffer and still terminates it.
void AutoFlyOpsAction_FormatRadioLine(AutoFlyOpsAction action, const AutoFlyOperationalEventContext* context,
                                      char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    // Makes the buffer a valid empty string for an action that matches no case below.
    buffer[0] = '\0';
    const AutoFlyOperationalEventContext c = context ? *context : AutoFlyOperationalEventContext{};
    const char* cs = orText(c.callsign, "TRAFFIC");
    // The clearance limit is preferred, then the arrival airport, then a dash.
    const char* dest = orText(c.clearanceLimit, orText(c.arrivalAirport, "-"));
    const char* ground = orText(c.groundName, "GROUND");
    // ground already has its own fallback, so with neither name given a crossing is addressed to
    // GROUND.
    const char* crossCtl = orText(c.crossingControllerName, ground);
    const char* depRwy = orText(c.departureRunway, "-");
    const char* arrRwy = orText(c.arrivalRunway, "-");
    const char* crossRwy = orText(c.crossingRunway, "-");
    switch (action) {
        case Action::NONE:
            std::snprintf(buffer, size, "%s", "NONE");
            break;
        case Action::REQUEST_IFR_CLEARANCE:
            // Holds both the request and the clearance, matching the step, which raises both flags
            // for this one action. With no context it reads: PILOT TRAFFIC: DELIVERY, request IFR
            // clearance to - as filed; TRAFFIC, cleared to - as filed.
            std::snprintf(buffer, size,
                          "PILOT %s: %s, request IFR clearance to %s as filed; %s, cleared to %s as filed", cs,
                          orText(c.deliveryName, "DELIVERY"), dest, cs, dest);
            break;
        case Action::REQUEST_TAXI:
            std::snprintf(buffer, size, "PILOT %s: %s, request taxi runway %s; %s, taxi runway %s via %s", cs, ground,
                          depRwy, cs, depRwy, orText(c.departureTaxiRoute, "assigned taxi route"));
            break;
        case Action::REQUEST_TAKEOFF:
            std::snprintf(buffer, size,
                          "PILOT %s: %s, ready for departure runway %s; %s, cleared for takeoff runway %s", cs,
                          orText(c.towerName, "TOWER"), depRwy, cs, depRwy);
            break;
        case Action::APPROACH_INITIAL_CALL:
            std::snprintf(buffer, size, "PILOT %s: %s, inbound for runway %s; %s, continue approach runway %s", cs,
                          orText(c.approachName, "APPROACH"), arrRwy, cs, arrRwy);
            break;
        case Action::CLEARED_TO_LAND:
            std::snprintf(buffer, size, "%s, cleared to land runway %s", cs, arrRwy);
            break;
        case Action::REPORT_RUNWAY_VACATED:
            std::snprintf(buffer, size, "PILOT %s: %s, runway %s vacated", cs, orText(c.arrivalTowerName, "TOWER"),
                          arrRwy);
            break;
        case Action::GROUND_INITIAL_CALL:
            // Uses the arrival's ground name; groundName serves the taxi request at departure and
            // is only a fallback for crossings.
            std::snprintf(buffer, size, "PILOT %s: %s, runway vacated, request parking", cs,
                          orText(c.arrivalGroundName, "GROUND"));
            break;
        case Action::TAXI_TO_PARKING:
            std::snprintf(buffer, size, "%s, taxi to parking via %s", cs,
                          orText(c.arrivalTaxiRoute, "assigned taxi route"));
            break;
        case Action::REQUEST_RUNWAY_CROSSING:
            std::snprintf(buffer, size, "PILOT %s: %s, request cross runway %s", cs, crossCtl, crossRwy);
            break;
        case Action::CLEARED_RUNWAY_CROSSING:
            // The controller speaks first here and the pilot reads back, because the request was
            // already a line of its own.
            std::snprintf(buffer, size,
                          "%s, cross runway %s, report vacated; PILOT %s: crossing runway %s, will report vacated", cs,
                          crossRwy, cs, crossRwy);
            break;
        case Action::REPORT_RUNWAY_CROSSING_VACATED:
            std::snprintf(buffer, size, "PILOT %s: %s, runway %s vacated", cs, crossCtl, crossRwy);
            break;
    }
}

// ---- guidance facts and choice ---------------------------------------------------------------

void AutoFlyLifecycleGuidanceOverrides_Init(AutoFlyLifecycleGuidanceOverrides* overrides) {
    if (overrides) *overrides = AutoFlyLifecycleGuidanceOverrides{};
}

// An override of false still counts as set and forces the fact off. That differs from an untouched
// override, which leaves the derived fact alone.
AutoFlyLifecycleOverride AutoFlyLifecycle_Override(bool value) { return AutoFlyLifecycleOverride{true, value}; }

// Derives each fact on its own from phase and snapshot, so several can be true at once;
// AutoFlyLifecycle_ChooseGuidance settles which one counts. Overrides are applied last and replace
// the derived values.
AutoFlyLifecycleGuidanceFacts AutoFlyLifecycle_BuildGuidanceFacts(AutoFlyOperationalPhase phase,
                                                                  const AutoFlyOperationalSnapshot& s,
                                                                  const AutoFlyLifecycleGuidanceOverrides* o) {
    AutoFlyLifecycleGuidanceFacts f;
    f.phase = phase;
    f.forcedHold = false;
    f.parked = phase == Phase::PARKED || s.parked;
    // For a landed aircraft still on the runway, the vacated report switches from rollout to
    // vacate. In phase LANDED, rollout is true whatever the flags say, and the choice tests it
    // first, so vacating in that phase takes an override of rollout to false.
    f.rollout = phase == Phase::LANDED || (s.landed && !s.runwayVacated && !s.runwayVacatedReported);
    f.vacate = s.landed && !s.runwayVacated && s.runwayVacatedReported;
    f.taxiIn = phase == Phase::TAXI_IN || (s.onGround && !s.parked && s.taxiToParkingApproved);
    // Stays false even in phase TAXI_OUT; only an override raises it. Without one, an aircraft
    // taxiing out on the ground with no other fact set ends up with the closing HOLD of the
    // choice.
    f.taxiOut = false;
    // Covers the wait after landing. Since rollout, vacate and taxi-in are tested earlier, it
    // decides when the runway is vacated but no parking clearance has come yet.
    f.landedOnGround = phase != Phase::TAXI_IN && phase != Phase::PARKED && s.onGround && s.landed;
    f.lineUp = phase == Phase::LINEUP || s.lineUpAndWait;
    f.takeoffRoll = phase == Phase::TAKEOFF_ROLL;
    switch (phase) {
        case Phase::PREFLIGHT:
        case Phase::CLEARANCE_RECEIVED:
        case Phase::HOLDING_POINT:
        case Phase::RUNWAY_CROSSING:
            // These phases are waits by nature, so the snapshot is not consulted.
            f.stayOnGround = true;
            break;
        case Phase::TAXI_OUT:
        case Phase::TAXI_IN:
            // The taxi phases must be able to move, so a stray holding-point or parked flag does
            // not stop them here.
            f.stayOnGround = false;
            break;
        default:
            // In the other phases the aircraft stays put only when it is on the ground, has
            // neither takeoff clearance nor line-up instruction, and has a reason to wait. At a
            // holding point with taxi approved and no parking clearance this is true; with taxi
            // approved but neither at a holding point nor parked it is false.
            f.stayOnGround = s.onGround && !s.clearedForTakeoff && !s.lineUpAndWait &&
                             ((s.atHoldingPoint && !s.taxiToParkingApproved) || (s.parked && !s.taxiApproved) ||
                              (!s.taxiApproved && !s.taxiToParkingApproved) || (s.atHoldingPoint && s.parked));
            break;
    }
    // The second half recognises an approach from the facts when the phase lags behind.
    f.approach = phase == Phase::APPROACH || (!s.onGround && s.landingPhase && !s.landed);
    // Being neither on the ground nor landed is enough, even if the airborne flag is not set.
    f.airborne = phase == Phase::CLIMB || phase == Phase::CRUISE || phase == Phase::DESCENT || s.airborne ||
                 (!s.onGround && !s.landed);
    if (o) {
        auto apply = [](const AutoFlyLifecycleOverride& p, bool& fact) {
            if (p.set) fact = p.value;
        };
        apply(o->forcedHold, f.forcedHold);
        apply(o->parked, f.parked);
        apply(o->rollout, f.rollout);
        apply(o->vacate, f.vacate);
        apply(o->taxiIn, f.taxiIn);
        apply(o->taxiOut, f.taxiOut);
        apply(o->landedOnGround, f.landedOnGround);
        apply(o->lineUp, f.lineUp);
        apply(o->takeoffRoll, f.takeoffRoll);
        apply(o->stayOnGround, f.stayOnGround);
        apply(o->approach, f.approach);
        apply(o->airborne, f.airborne);
    }
    return f;
}

// The order of the tests is the priority, with ground states ahead of flight. In phase APPROACH
// with the aircraft landed and not yet vacated, rollout and approach are both true, and the result
// is LANDING_ROLLOUT with target phase 8 rather than APPROACH with 7.
AutoFlyLifecycleGuidanceChoice AutoFlyLifecycle_ChooseGuidance(const AutoFlyLifecycleGuidanceFacts& f) {
    // tp is numbered as in AutoFlyOperationalTargetPhase, which is a different scale from
    // AutoFlyOperationalPhase.
    auto make = [](Mode m, AutoFlyOperationalTargetPhase tp, bool taxiIn, bool roll, bool hold) {
        AutoFlyLifecycleGuidanceChoice c;
        c.mode = m;
        c.targetPhase = tp;
        c.taxiIn = taxiIn;
        c.takeoffRoll = roll;
        c.hold = hold;
        return c;
    };
    const auto p = static_cast<int32_t>(f.phase);
    if (f.forcedHold || f.parked) return make(Mode::HOLD, 0, false, false, true);
    if (f.rollout) return make(Mode::LANDING_ROLLOUT, 8, false, false, false);
    if (f.vacate) return make(Mode::LANDING_VACATE, 8, false, false, false);
    if (f.taxiIn) return make(Mode::TAXI_IN, 9, true, false, false);
    if (f.taxiOut) return make(Mode::TAXI_OUT, 1, false, false, false);
    if (f.landedOnGround) return make(Mode::HOLD, 0, false, false, true);
    // Tested before lineUp, because a line-up instruction that is still set makes both facts true
    // during the roll.
    if (f.takeoffRoll) return make(Mode::TAKEOFF_ROLL, 3, false, true, false);
    if (f.lineUp) return make(Mode::LINEUP, 2, false, false, false);
    if (f.stayOnGround) return make(Mode::HOLD, 0, false, false, true);
    if (f.approach) return make(Mode::APPROACH, 7, false, false, false);
    if (f.airborne) {
        // The phase is compared by its numeric value, so these limits depend on the order in which
        // the enum declares its phases. Adding or moving a phase there can change the mode picked
        // here.
        if (p <= static_cast<int32_t>(Phase::CLIMB)) return make(Mode::AIRBORNE, 4, false, false, false);
        if (p <= static_cast<int32_t>(Phase::DESCENT)) return make(Mode::CRUISE, 5, false, false, false);
        return make(Mode::DESCENT, 6, false, false, false);
    }
    // With no fact true, holding is the fallback.
    return make(Mode::HOLD, 0, false, false, true);
}

// ---- target by mode ----------------------------------------------------------------------------

void AutoFlyLifecycleTargetInputs_Begin(AutoFlyLifecycleTargetInputs* in, const AutoFlyLifecycleGuidanceChoice& choice,
                                        const AutoFlyOperationalAircraftPose& pose) {
    if (!in) return;
    *in = AutoFlyLifecycleTargetInputs{};
    in->choice = choice;
    in->pose = pose;
    // A starting value, like the fields below; the caller sets runway, rail, point and altitudes
    // after this call, since the reset above wipes anything set before it.
    in->category = 1;
    in->approachValid = choice.mode == Mode::APPROACH;
    in->vacate = choice.mode == Mode::LANDING_VACATE;
    // Until the caller supplies a point, it is the aircraft's own position at its present
    // altitude, so an unfilled record does not send the aircraft towards (0, 0).
    in->pointLat = pose.lat;
    in->pointLon = pose.lon;
    in->holdAltitudeFt = in->railAndPointAltitudeFt = in->takeoffTargetAltitudeFt = in->genericAltitudeFt =
        pose.altitudeFt;
}

// Hands the chosen mode to its builder. Cases that break end in the hold target at the bottom;
// cases that return pass on the builder's own answer, so a false from the takeoff, approach,
// landing or generic builder reaches the caller without a hold in its place.
bool AutoFlyLifecycle_BuildGuidanceTarget(const AutoFlyLifecycleTargetInputs& in, AutoFlyTarget* target,
                                          AutoFlyOperationalTargetResult* result) {
    if (!target) return false;
    const AutoFlyLifecycleGuidanceChoice& c = in.choice;
    // A position of exactly (0, 0) means no runway; a runway with only one coordinate at zero
    // still counts.
    const bool hasLanding = !(in.landingRunway.lat == 0.0 && in.landingRunway.lon == 0.0);
    switch (c.mode) {
        case Mode::TAXI_OUT:
        case Mode::TAXI_IN:
            // The rail is preferred. If it is absent, empty or refused by its builder, the single
            // point is tried, and after that the aircraft holds.
            if (in.hasTaxiRail && in.rail.points && in.rail.count > 0 &&
                AutoFly_BuildTaxiRailGuidanceTarget(in.pose, c.targetPhase, in.rail, target, result)) {
                target->targetAltFt = in.railAndPointAltitudeFt;
                return true;
            }
            // A taxi target stays at the present altitude in the builder; the point's
            // altitude is the one asked for.
            if (in.hasPoint && AutoFly_BuildPointGuidanceTarget(in.pose, c.targetPhase, in.pointLat, in.pointLon,
                                                                in.railAndPointAltitudeFt, target)) {
                target->targetAltFt = in.railAndPointAltitudeFt;
                return true;
            }
            break;
        case Mode::LINEUP:
        case Mode::TAKEOFF_ROLL:
            // Line-up and roll share one call and differ only in the roll flag from the choice.
            // The line-up buffer must have room for at least 16 doubles and outlive the frame's
            // integration.
            return AutoFly_BuildTakeoffGuidanceTarget(in.pose, in.takeoffRunway, in.category, in.lineupBuffer,
                                                      in.entryRail, in.entryRailCount, c.takeoffRoll,
                                                      in.takeoffTargetAltitudeFt, target, result);
        case Mode::APPROACH:
            if (hasLanding)
                return AutoFly_BuildApproachGuidanceTarget(in.pose, in.landingRunway, in.category,
                                                           in.approachAltitudeCapFt, in.approachValid,
                                                           in.approachEstablished, target, result);
            // Without a landing runway there is no approach to fly, so the aircraft heads for the
            // point instead and the builder gets no runway.
            return AutoFly_BuildGenericGuidanceTarget(in.pose, c.targetPhase, in.pointLat, in.pointLon,
                                                      in.genericAltitudeFt, nullptr, target, result);
        case Mode::LANDING_ROLLOUT:
        case Mode::LANDING_VACATE:
            // Vacating can be asked for by the mode or by the flag alone, so in.vacate turns a
            // rollout into a vacate. Without a runway the case falls through to the hold.
            if (hasLanding)
                return AutoFly_BuildLandingGuidanceTarget(in.pose, in.landingRunway, in.landingNodes,
                                                          in.landingNodeCount,
                                                          c.mode == Mode::LANDING_VACATE || in.vacate, target, result);
            break;
        case Mode::AIRBORNE:
        case Mode::CRUISE:
        case Mode::DESCENT:
            // The runway is optional in flight and is passed as null when there is none.
            return AutoFly_BuildGenericGuidanceTarget(in.pose, c.targetPhase, in.pointLat, in.pointLon,
                                                      in.genericAltitudeFt, hasLanding ? &in.landingRunway : nullptr,
                                                      target, result);
        default:
            break;
    }
    return AutoFly_BuildHoldGuidanceTarget(in.pose, in.holdAltitudeFt, target);
}

// ---- phase advance --------------------------------------------------------------------------------

AutoFlyLifecycleAdvance AutoFlyLifecycle_AdvancePhase(const AutoFlyLifecycleAdvanceFacts& f) {
    // Makes at most one transition per call. When the condition of the present phase is not met,
    // the phase comes back as it was with changed left alone.
    AutoFlyLifecycleAdvance r;
    r.phase = f.phase;
    auto to = [&](Phase p) {
        r.phase = p;
        r.changed = true;
    };
    const bool noCrossingCleared = !f.crossingClearedNotVacated && !f.crossingClearedNotVacated2;
    switch (f.phase) {
        case Phase::PREFLIGHT:
            if (f.departureKnown && f.ifrClearanceReceived) to(Phase::CLEARANCE_RECEIVED);
            break;
        case Phase::CLEARANCE_RECEIVED:
            // Losing the departure sends the flight back to PREFLIGHT; a known departure without
            // taxi approval simply waits.
            if (f.departureKnown && f.taxiApproved)
                to(Phase::TAXI_OUT);
            else if (!f.departureKnown)
                to(Phase::PREFLIGHT);
            break;
        case Phase::TAXI_OUT:
            // Both kinds of stop count as a holding point, and holdingShortOfCrossing tells them
            // apart. While a cleared crossing is not yet vacated the phase stays TAXI_OUT, so the
            // stop just left does not start the crossing again.
            if (f.atHoldingPoint && noCrossingCleared)
                to(f.holdingShortOfCrossing ? Phase::RUNWAY_CROSSING : Phase::HOLDING_POINT);
            break;
        case Phase::HOLDING_POINT:
            if (f.clearedForTakeoff) to(Phase::LINEUP);
            break;
        case Phase::RUNWAY_CROSSING:
            // There are two ways out: a clearance received while holding short, or no crossing
            // present while the procedure is enabled. Only the first reports crossingCleared to
            // the caller.
            if (f.crossingClearedWhileHoldingShort || (!f.crossingPresent && f.procedureEnabled)) {
                if (f.crossingClearedWhileHoldingShort) r.crossingCleared = true;
                // If the phase to resume is the crossing itself, there is nowhere to go and
                // changed stays unset, although crossingCleared may have been reported.
                if (f.resumePhase != Phase::RUNWAY_CROSSING) to(f.resumePhase);
            }
            break;
        case Phase::LINEUP:
            if (f.clearedForTakeoff && f.takeoffRollReady && f.procedureEnabled) to(Phase::TAKEOFF_ROLL);
            break;
        case Phase::TAKEOFF_ROLL:
            if (f.airborne) to(Phase::CLIMB);
            break;
        case Phase::CLIMB:
            if (f.pastClimb) to(Phase::CRUISE);
            break;
        case Phase::CRUISE:
            if (f.approachFlightPhaseReached) to(Phase::DESCENT);
            break;
        case Phase::DESCENT:
            // Ties the phase to the radio: the descent lasts until the initial approach call has
            // been made, even when the flight has already reached the approach.
            if (f.approachFlightPhaseReached2 && f.approachCallMade) to(Phase::APPROACH);
            break;
        case Phase::APPROACH:
            // Touching down is not enough; without a landing clearance the phase remains APPROACH.
            if (f.landedOnGround && f.clearedToLand) to(Phase::LANDED);
            break;
        case Phase::LANDED:
            if (f.runwayVacated) to(Phase::TAXI_IN);
            break;
        case Phase::TAXI_IN:
            // Stopping short of a runway also shows up as parked, so the crossing is ruled out
            // before the flight ends. While a cleared crossing is not yet vacated, parked leads to
            // neither phase. An aircraft not parked still ends as PARKED when its arrival is
            // unknown and the procedure is enabled.
            if (f.parked && noCrossingCleared && f.holdingShortOfCrossing)
                to(Phase::RUNWAY_CROSSING);
            else if ((f.parked && noCrossingCleared && !f.holdingShortOfCrossing) ||
                     (!f.parked && !f.arrivalKnown && f.procedureEnabled))
                to(Phase::PARKED);
            break;
        // The end of the sequence; a new flight begins only when the caller passes in another
        // phase.
        case Phase::PARKED:
            break;
    }
    return r;
}
