/*
 * Restates the flight object in the terms the lifecycle works with: runway records, a snapshot of
 * yes-or-no facts, and an operational phase. A caller fills the snapshot first and hands it to the
 * phase derivation, which seeds a phase from the flight phase and flags and lets
 * AutoFlyLifecycle_AdvancePhase move it on. With a take-off clearance it also builds a trial
 * line-up target to see whether the roll may start. The flight object is only read here, and no
 * state is kept between calls.
 */
#include "autofly/AutoFlyProviderOperational.h"

#include "autofly/AutoFlyTaxiRail.h"
#include "base/Pilot.h"

#include "XPLMProcessing.h"

#include <cmath>

namespace {

constexpr float kKnotsPerMs = 1.94384f;

// Null when the index is negative or past the end, so callers test the pointer before they use it.
// It points into the vector and must not be kept once the crossings change.
const pilot::runwayCrossing* currentCrossing() {
    const int i = pilotObj.currentCrossingIndex;
    if (i < 0 || i >= static_cast<int>(pilotObj.runwayCrossings.size())) return nullptr;
    return &pilotObj.runwayCrossings[static_cast<size_t>(i)];
}

bool slotKnown(const pilot::runwayInfo& r) { return r.name[0] != '\0' || r.lat != 0.0f || r.lon != 0.0f; }

// The order of the Departure tests decides when several flags are set: an aircraft with taxi
// approval that stands at the holding point is HOLDING_POINT, not TAXI_OUT, and without the IFR
// clearance it is PREFLIGHT whatever the rest say.
AutoFlyOperationalPhase seedPhase() {
    using P = AutoFlyOperationalPhase;
    switch (pilotObj.flightPhase) {
        case FlightPhase::Departure:
            if (pilotObj.isIFRCleared != 1) return P::PREFLIGHT;
            if (pilotObj.lineUpAndWaitActive) return P::LINEUP;
            if (pilotObj.isOnHoldingPoint == 1) return P::HOLDING_POINT;
            if (pilotObj.isTaxiingApproved == 1) return P::TAXI_OUT;
            return P::CLEARANCE_RECEIVED;
        case FlightPhase::Airborne:
            return P::CLIMB;
        case FlightPhase::Enroute:
            return P::CRUISE;
        case FlightPhase::Approach:
            return P::APPROACH;
        case FlightPhase::Landing:
            return pilotObj.landedNotified ? P::LANDED : P::APPROACH;
        case FlightPhase::Arrival:
            return pilotObj.serviceTerminated ? P::PARKED : P::TAXI_IN;
    }
    return P::PREFLIGHT;
}

}  // namespace

float AutoFlyProvider_TrueHeading() {
    // The sign of the input survives fmod, so heading 5 with variation 10 gives -5 and the next
    // step makes it 355. A value that is not finite ends as 0.
    float h = std::fmod(pilotObj.heading - pilotObj.magneticVariation, 360.0f);
    if (h < 0.0f) h += 360.0f;
    return std::isfinite(h) ? h : 0.0f;
}

AutoFlyOperationalRunway AutoFlyProvider_ArrivalRunway() {
    const pilot::runwayInfo& r = pilotObj.RunwayArrival;
    AutoFlyOperationalRunway runway = AutoFlyOperationalRunway_Make(r.name, r.lat, r.lon, r.heading, r.heightft);
    // 4 ILS, 5 localizer; a course of 0 or 180 is a record without one.
    const bool localizer = r.landingType == 4 || r.landingType == 5;
    // With runway heading 90 and ILS course 93 the approach course becomes 93; otherwise it stays
    // as AutoFlyOperationalRunway_Make set it.
    if (localizer && r.ilsCourse != 0.0f && r.ilsCourse != 180.0f) runway.approachCourse = r.ilsCourse;
    return runway;
}

void AutoFlyProvider_FillOperationalSnapshot(AutoFlyOperationalSnapshot* s) {
    if (!s) return;
    AutoFlyOperationalSnapshot_Init(s);
    const pilot& p = pilotObj;
    const FlightPhase fp = p.flightPhase;
    // These comparisons rest on the order in which FlightPhase declares its values; a value put in
    // between would change the flags below.
    const bool afterDeparture = fp > FlightPhase::Departure;
    const bool fromLanding = fp >= FlightPhase::Landing;
    const bool fromApproach = fp >= FlightPhase::Approach;
    const pilot::runwayCrossing* c = currentCrossing();

    s->flightPlan = !p.FlightPlan.empty() || !p.depICAO.empty() || !p.arrICAO.empty();
    s->departureKnown = slotKnown(p.RunwayDeparture);
    // Known here means a place to park, by name, position or the airport's list; the arrival
    // runway does not count.
    s->arrivalKnown = !p.finalParkingName.empty() || p.RunwayParking.lat != 0.0f || p.RunwayParking.lon != 0.0f ||
                      !p.arrivalAirport.parkings.empty();
    s->onGround = p.onGround == 1;
    s->groundSpeedKt = p.speed * kKnotsPerMs;
    s->airborne = p.onGround != 1 && fp >= FlightPhase::Airborne && fp <= FlightPhase::Landing;
    s->atHoldingPoint = !fromLanding && p.isOnHoldingPoint == 1;
    s->approachPhase = fp == FlightPhase::Approach || fp == FlightPhase::Landing;
    s->landingPhase = fp == FlightPhase::Landing;
    s->landed = fromLanding ? (p.landedNotified || fp == FlightPhase::Arrival) : p.landedNotified;
    s->runwayVacated = p.targetRunwayVacated == 1;
    // Cut off from the landing phase on, while the phase derivation tests the crossing in all
    // phases.
    s->holdingShortOfCrossing = !fromLanding && c && c->holdShortReached && !c->runwayVacated;
    s->crossingVacated = c && c->runwayVacated;
    s->parked = fromLanding && p.serviceTerminated && fp == FlightPhase::Arrival && p.RunwayParking.id == 1;
    s->ifrClearanceRequested = p.isIFRRequested != 0 || p.isIFRCleared != 0;
    s->ifrClearanceReceived = p.isIFRCleared != 0;
    // Later steps imply earlier ones: once past Departure, taxi and take-off count as requested
    // and approved whatever the single flags still say.
    s->taxiRequested = s->taxiApproved = (p.isIFRCleared != 0 && p.isTaxiingApproved == 1) || afterDeparture;
    s->takeoffRequested = p.lineUpAndWaitActive || p.clearedToTakeOff != 0 || afterDeparture;
    s->clearedForTakeoff = p.clearedToTakeOff != 0 || afterDeparture;
    s->lineUpAndWait = p.lineUpAndWaitActive;
    s->approachCallMade = fromApproach ? true : p.HandoffTorreComunicato;
    s->clearedToLand = fromApproach ? (p.clearedToLand != 0 || fp == FlightPhase::Arrival) : p.clearedToLand != 0;
    // A nonzero value of any kind counts as reported, but runwayVacated above needs exactly 1.
    s->runwayVacatedReported = p.targetRunwayVacated != 0;
    s->groundInitialCallMade = p.targetRunwayVacated != 0 && p.serviceTerminated;
    s->taxiToParkingApproved = fp > FlightPhase::Approach && p.serviceTerminated && p.isTaxiingApproved == 1;
    s->crossingRequested = c && (c->dialogShown || c->crossingCleared || c->vacatedReported);
    s->crossingCleared = c && c->crossingCleared;
    s->crossingVacatedReported = c && c->vacatedReported;
}

// Runs the real line-up build on a scratch target, so the frame's own target is untouched, and
// returns only its alignment verdict. The same altitude goes to aircraft and runway, which leaves
// no height difference between them.
bool AutoFlyProvider_LineupTargetReady(float altitudeFt) {
    const pilot& p = pilotObj;
    if (!slotKnown(p.RunwayDeparture)) return false;
    AutoFlyLifecycleGuidanceChoice choice;
    choice.mode = AutoFlyLifecycleGuidanceMode::LINEUP;
    choice.targetPhase = 2;
    const AutoFlyOperationalAircraftPose pose = AutoFlyOperationalPose_Make(
        p.lat, p.lon, altitudeFt, AutoFlyProvider_TrueHeading(), p.speed * kKnotsPerMs, true);
    AutoFlyLifecycleTargetInputs in;
    AutoFlyLifecycleTargetInputs_Begin(&in, choice, pose);
    in.takeoffRunway = AutoFlyOperationalRunway_Make(p.RunwayDeparture.name, p.RunwayDeparture.lat,
                                                     p.RunwayDeparture.lon, p.RunwayDeparture.heading, altitudeFt);
    in.category = p.category;
    const double* entry = nullptr;
    in.entryRailCount = AutoFlyProvider_LineupEntryRail(p.RunwayDeparture.name, XPLMGetElapsedTime(), &entry);
    in.entryRail = entry;
    double buffer[16] = {};
    in.lineupBuffer = buffer;
    AutoFlyTarget scratch;
    AutoFlyOperationalTargetResult result;
    if (!AutoFlyLifecycle_BuildGuidanceTarget(in, &scratch, &result)) return false;
    return result.lineup.aligned;
}

AutoFlyOperationalPhase AutoFlyProvider_DeriveOperationalPhase(const AutoFlyOperationalSnapshot& s, bool onGround,
                                                               float altitudeFt) {
    const pilot& p = pilotObj;
    const FlightPhase fp = p.flightPhase;
    const pilot::runwayCrossing* c = currentCrossing();
    const bool holdingShort = c && c->holdShortReached && !c->runwayVacated;
    const bool clearedNotVacated = c && c->crossingCleared && !c->runwayVacated;
    // Asked once: the answer depends on the flight object alone, not on the phase. A cleared
    // aircraft lines up from wherever it holds (it cannot be lined up before it moves onto the
    // runway); the line-up target's readiness gates the roll.
    const bool rollReady = s.clearedForTakeoff && AutoFlyProvider_LineupTargetReady(altitudeFt);

    // Seeded afresh on each call, so nothing carries over from the last frame. Up to three
    // advances are chained, each fed the phase the one before gave, and the loop ends early when a
    // pass changes nothing.
    AutoFlyOperationalPhase phase = seedPhase();
    for (int pass = 0; pass < 3; ++pass) {
        AutoFlyLifecycleAdvanceFacts f;
        f.phase = phase;
        // Picks the taxi leg by flight phase: outbound before Landing, inbound from Landing on.
        f.resumePhase =
            fp < FlightPhase::Landing ? AutoFlyOperationalPhase::TAXI_OUT : AutoFlyOperationalPhase::TAXI_IN;
        f.departureKnown = s.departureKnown;
        f.arrivalKnown = s.arrivalKnown;
        f.ifrClearanceReceived = s.ifrClearanceReceived;
        f.taxiApproved = s.taxiApproved;
        f.atHoldingPoint = s.atHoldingPoint;
        f.parked = s.parked;
        f.crossingClearedNotVacated = f.crossingClearedNotVacated2 = clearedNotVacated;
        f.holdingShortOfCrossing = holdingShort;
        f.crossingClearedWhileHoldingShort = holdingShort && clearedNotVacated;
        f.crossingPresent = c != nullptr;
        f.procedureEnabled = true;
        f.clearedForTakeoff = s.clearedForTakeoff;
        f.takeoffRollReady = rollReady;
        // Takes the caller's ground decision, not s.onGround; past Departure it is true even with
        // the wheels down.
        f.airborne = !onGround || fp > FlightPhase::Departure;
        f.pastClimb = fp > FlightPhase::Airborne;
        f.approachFlightPhaseReached = f.approachFlightPhaseReached2 = fp != FlightPhase::Enroute;
        f.approachCallMade = s.approachCallMade;
        f.landedOnGround = onGround && fp != FlightPhase::Approach;
        f.clearedToLand = s.clearedToLand;
        f.runwayVacated = s.runwayVacated;
        f.taxiToParkingApproved = s.taxiToParkingApproved;
        const AutoFlyLifecycleAdvance a = AutoFlyLifecycle_AdvancePhase(f);
        if (!a.changed) break;
        phase = a.phase;
    }
    return phase;
}
