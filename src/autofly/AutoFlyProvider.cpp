#include "autofly/AutoFlyProvider.h"

#include "airport/RouteGeometry.h"
#include "atc/TowerHandoff.h"
#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyLifecycle.h"
#include "autofly/AutoFlyProviderAir.h"
#include "autofly/AutoFlyProviderLanding.h"
#include "autofly/AutoFlyProviderOperational.h"
#include "autofly/AutoFlyProviderTraffic.h"
#include "autofly/AutoFlyTaxiRail.h"
#include "autofly/AutoFlyTaxiRailStep.h"
#include "autofly/AutoFlyVacate.h"
#include "base/AircraftProfile.h"
#include "base/AutoFlyLog.h"
#include "base/DataRefs.h"
#include "base/DeveloperMode.h"
#include "base/GeoUtils.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/TickState.h"
#include "radio/ATCPipeline.h"
#include "radio/RadioState.h"
#include "taxi/DepartureTaxi.h"
#include "taxi/TaxiRoute.h"

#include "XPLMDataAccess.h"
#include "XPLMProcessing.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double kFeetPerMetre = 3.28084;
constexpr float kKnotsPerMs = 1.94384f;
constexpr double kPi = 3.14159265358979323846;
constexpr double kMetresPerNm = 1852.0;
constexpr const char* kAgent = "USER";
// Below this ground speed a held aircraft stands still.
constexpr float kStandingStillKt = 0.5f;
constexpr float kAtTheBarM = 2.2f;  // this near a crossing's bar the aircraft holds there
// From this near an uncleared bar ahead the taxi slows down to stop at it; farther out it goes
// on at its own speed (with AutoFly's speed raised, faster than the approach profile's 12 kt).
constexpr float kSlowForTheBarFromM = 120.0f;
// 120 m along the runway, in degrees of arc.
constexpr double kGuardReleaseDeg = 0.0010799136;

struct GroundLatches {
    bool preClearanceLogged = false;
    bool arrivalLogged = false;
};

struct SpeedGuard {
    bool armed = false;
    bool released = false;
    double releaseAlong = 0.0;  // degrees of arc
};

struct TakeoffTrace {
    bool rollingLogged = false;  // the last logged line-up phase is B
    float lastTraceTime = -1000.0f;
};

struct ProviderState {
    GroundLatches latches;
    SpeedGuard guard;
    TakeoffTrace trace;
    float lastHeartbeat = -1000.0f;
    bool missingWarned = false;  // TAXI_SHARED_TARGET_MISSING written for the present hold
    double lineupBuffer[16] = {};
    AutoFlyTarget last;
    bool lastValid = false;
};

ProviderState state;

bool isFinite(double v) { return std::isfinite(v); }

bool slotKnown(const pilot::runwayInfo& r) { return r.name[0] != '\0' || r.lat != 0.0f || r.lon != 0.0f; }

// The present position and altitude: the simulator's when it publishes them, else the
// flight object's.
struct Present {
    double lat = 0.0, lon = 0.0;
    float altFt = 0.0f;
};

Present readPresent() {
    const pilot& p = pilotObj;
    Present r;
    if (AutoFly_PlacedPose(&r.lat, &r.lon, &r.altFt)) return r;
    r.lat = AircrafLatRef ? XPLMGetDatad(AircrafLatRef) : p.lat;
    r.lon = AircrafLonRef ? XPLMGetDatad(AircrafLonRef) : p.lon;
    if (!isFinite(r.lat) || !isFinite(r.lon)) {
        r.lat = p.lat;
        r.lon = p.lon;
    }
    double alt = acfHightRef ? XPLMGetDatad(acfHightRef) * kFeetPerMetre : p.alt;
    if (!isFinite(alt)) alt = p.alt;
    r.altFt = static_cast<float>(alt);
    return r;
}

bool readPaused() {
    if (simulatorPauseDataRef) simulatorPause = XPLMGetDatai(simulatorPauseDataRef);
    return simulatorPause != 0;
}

const pilot::flightPlanLoc* activeFix() { return ActiveFixValid(&pilotObj) ? &ActiveFix(&pilotObj) : nullptr; }

pilot::runwayCrossing* currentCrossing() {
    pilot& p = pilotObj;
    const int i = p.currentCrossingIndex;
    if (i < 0 || i >= static_cast<int>(p.runwayCrossings.size())) return nullptr;
    return &p.runwayCrossings[static_cast<size_t>(i)];
}

float groundSpeedKt() { return pilotObj.speed * kKnotsPerMs; }

AutoFlyOperationalAircraftPose poseOf(const AutoFlyTarget& t, float speedKt) {
    return AutoFlyOperationalPose_Make(t.presentLat, t.presentLon, t.presentAltFt, t.presentHeading, speedKt,
                                       t.onGround);
}

// A hold at the target's own present pose.
void holdTarget(AutoFlyTarget* t) {
    AutoFlyLifecycleGuidanceChoice choice;
    choice.mode = AutoFlyLifecycleGuidanceMode::HOLD;
    AutoFlyLifecycleTargetInputs in;
    AutoFlyLifecycleTargetInputs_Begin(&in, choice, poseOf(*t, 0.0f));
    AutoFlyLifecycle_BuildGuidanceTarget(in, t, nullptr);
}

// ---- step 2: the ground decision --------------------------------------------------------

struct GroundDecision {
    bool onGround = false;
    bool preClearanceLock = false;
    bool arrivalLock = false;
};

GroundDecision decideGround(float altFt) {
    pilot& p = pilotObj;
    const FlightPhase fp = p.flightPhase;
    const bool departure = fp == FlightPhase::Departure;
    const bool cleared = p.clearedToTakeOff == 1;
    const bool lineUpWait = p.lineUpAndWaitActive;
    const float aglFt = static_cast<float>(p.agl * kFeetPerMetre);
    const pilot::runwayInfo& slot = fp <= FlightPhase::Approach ? p.RunwayDeparture : p.RunwayArrival;
    const bool slotIsKnown = slotKnown(slot);
    const float rwyElev = slotIsKnown ? slot.heightft : 0.0f;

    bool reallyAirborne;
    if (departure && lineUpWait && !cleared)
        reallyAirborne = false;
    else if (aglFt > 5.0f)
        reallyAirborne = true;
    else if ((departure && cleared) || !slotIsKnown)
        reallyAirborne = false;
    else  // the gear's altitude: the present altitude is the reference point's, above it
        reallyAirborne = altFt - DataRefs_ReadGearRestHeight() * kFeetPerMetre > rwyElev + 8.0f;

    GroundDecision g;
    g.preClearanceLock = departure && !cleared && !lineUpWait;
    g.arrivalLock =
        fp == FlightPhase::Arrival || (fp == FlightPhase::Landing && p.landedNotified && p.targetRunwayVacated == 1);
    if (fp <= FlightPhase::Approach || p.targetRunwayVacated == 1 || p.cicloMissed == 1)
        p.autoFlyLandingCaptured = false;
    const bool touchdownLock =
        p.autoFlyLandingCaptured && p.clearedToLand == 1 && p.targetRunwayVacated == 0 && p.cicloMissed == 0;
    // Under AutoFly's own overrides the simulator's ground flag need not follow the aircraft:
    // the gear's height AutoFly itself measured decides.
    float ownGearM = 0.0f;
    const bool rawGround = AutoFly_OwnGearHeightM(&ownGearM)
                               ? ownGearM <= kAutoFlyGearContactM
                               : isOnGroundDataRef && XPLMGetDatai(isOnGroundDataRef) == 1;

    g.onGround = (p.onGround == 1 && (!reallyAirborne || g.preClearanceLock)) || (rawGround && g.preClearanceLock) ||
                 g.arrivalLock || touchdownLock;

    if (rawGround && g.preClearanceLock) {
        const int before = p.onGround;
        p.onGround = 1;
        if (!state.latches.preClearanceLogged) {
            Telemetry_Event(kAgent, "PRECLEARANCE_GROUND_LOCK",
                            "phase=%d rawGnd=%d pilotGnd=%d agl=%.0fft taxi=%d cto=%d lineup=%d", static_cast<int>(fp),
                            1, before, aglFt, p.isTaxiingApproved, p.clearedToTakeOff, lineUpWait ? 1 : 0);
            state.latches.preClearanceLogged = true;
        }
    } else {
        state.latches.preClearanceLogged = false;
    }
    if (g.arrivalLock) {
        p.onGround = 1;
        if (!state.latches.arrivalLogged) {
            Telemetry_Event(kAgent, "ARRIVAL_GROUND_LOCK",
                            "phase=%d vacated=%d taxi=%d rawGnd=%d reallyAirborne=%d alt=%.0fft rwyElev=%.0fft",
                            static_cast<int>(fp), p.targetRunwayVacated, p.isTaxiingApproved, rawGround ? 1 : 0,
                            reallyAirborne ? 1 : 0, altFt, rwyElev);
            state.latches.arrivalLogged = true;
        }
    } else {
        state.latches.arrivalLogged = false;
    }
    if (touchdownLock) p.onGround = 1;

    if (!g.onGround || (!cleared && !lineUpWait)) AutoFlyProvider_ResetLineupSpeedGuard();
    return g;
}

// ---- step 3: the category ----------------------------------------------------------------

int deriveCategory() {
    pilot& p = pilotObj;
    float mass = p.aircraftMassKg;
    if (!(mass > 0.0f) && aircraftWeight) {
        const float read = XPLMGetDataf(aircraftWeight);
        if (read > 0.0f) p.aircraftMassKg = mass = read;
    }
    if (!(mass > 0.0f)) return static_cast<int>(AircraftCategory::MEDIUM);
    return static_cast<int>(DescentController_ClassifyAircraft(mass));
}

// ---- step 4: a start on the runway -------------------------------------------------------

bool standsOnDepartureRunway() {
    const pilot& p = pilotObj;
    const pilot::runwayInfo& r = p.RunwayDeparture;
    if (r.lat == 0.0f && r.lon == 0.0f) return false;
    const double h = r.heading * kPi / 180.0;
    const double dLat = p.lat - r.lat;
    const double dLon = (p.lon - r.lon) * std::cos(r.lat * kPi / 180.0);
    const double alongNm = (dLat * std::cos(h) + dLon * std::sin(h)) * 60.0;
    const double crossM = std::fabs(dLon * std::cos(h) - dLat * std::sin(h)) * 60.0 * kMetresPerNm;
    double lengthNm = 2.0;
    if (r.thresholdMeters > 250.0f && r.thresholdMeters / kMetresPerNm >= 0.6)
        lengthNm = r.thresholdMeters / kMetresPerNm;
    if (crossM > 80.0 || alongNm < -0.2 || alongNm > lengthNm + 0.35) return false;
    auto within55 = [&](double course) {
        double d = std::fmod(std::fabs(AutoFlyProvider_TrueHeading() - course), 360.0);
        if (d > 180.0) d = 360.0 - d;
        return d <= 55.0;
    };
    return within55(r.heading) || within55(std::fmod(r.heading + 180.0, 360.0)) || p.speed < 2.0f;
}

void startOnRunway(bool onGround) {
    pilot& p = pilotObj;
    if (!onGround || p.flightPhase != FlightPhase::Departure || p.clearedToTakeOff == 1 || !p.isFPFiled ||
        p.FlightPlan.empty() || p.RunwayDeparture.name[0] == '\0' || !taxiGuide.empty())
        return;
    bool start;
    if (p.startedOnRunway)
        start = p.isEngStartApproved != 1 || p.isPBApproved != 1 || p.isTaxiingApproved != 1 || p.isOnHoldingPoint != 1;
    else
        start = p.isTaxiingApproved == 0 && standsOnDepartureRunway();
    if (!start) return;
    p.startedOnRunway = true;
    p.isPBApproved = p.isEngStartApproved = p.isTaxiingApproved = p.isOnHoldingPoint = 1;
    Telemetry_Event(kAgent, "RUNWAY_START_HOLD",
                    "AutoFly engaged from runway %s: taxi skipped, waiting for tower takeoff clearance",
                    p.RunwayDeparture.name);
}

// ---- step 5: the heartbeat ---------------------------------------------------------------

void heartbeat(float now) {
    if (!developerDEBUG || now - state.lastHeartbeat < 2.0f) return;
    state.lastHeartbeat = now;
    const pilot& p = pilotObj;
    const pilot::flightPlanLoc* fix = activeFix();
    const float dNm = fix ? AutoFlyProvider_DistanceNm(p.lat, p.lon, fix->lat, fix->lon) : -1.0f;
    char line[256];
    std::snprintf(line, sizeof line,
                  "HB: ph=%d og=%d alt=%.0f tgt=%.0f hdg=%.0f fix=%d/%d(%s o=%d) dNm=%.2f clrFL=%d ad=%d",
                  static_cast<int>(p.flightPhase), p.onGround, p.alt, 0.0, p.heading, p.actualFlightPlanIndex,
                  static_cast<int>(p.FlightPlan.size()), fix ? fix->name.c_str() : "<none>", fix ? fix->order : -1, dNm,
                  p.clearedFL, p.altezzaDiscesaFeet);
    PrintDebug("AutoFlyHB", line);
}

// ---- step 9: holding at a crossing or at the take-off runway entry ----------------------

bool holdPointOf(const pilot::runwayCrossing& c, double* lat, double* lon) {
    const pilot& p = pilotObj;
    if (c.guideIndex >= 0 && c.guideIndex < static_cast<int>(taxiGuide.size())) {
        *lat = taxiGuide[static_cast<size_t>(c.guideIndex)].lat;
        *lon = taxiGuide[static_cast<size_t>(c.guideIndex)].lon;
    } else if (c.routeIndex >= 0 && c.routeIndex < static_cast<int>(p.taxiPoints.size())) {
        *lat = p.taxiPoints[static_cast<size_t>(c.routeIndex)].lat;
        *lon = p.taxiPoints[static_cast<size_t>(c.routeIndex)].lon;
    } else {
        *lat = c.holdShortLat;
        *lon = c.holdShortLon;
    }
    return !(*lat == 0.0 && *lon == 0.0);
}

// The speed (kt) at which the aircraft closes on a hold point dM metres ahead.
float approachSpeedKt(float dM) {
    return dM > 65.0f ? 12.0f : dM > 45.0f ? 9.0f : dM > 28.0f ? 6.0f : dM > 14.0f ? 4.0f : dM > 6.0f ? 2.5f : 1.2f;
}

// Slows toward the hold point and stops at it; always ends the frame's choice.
void approachAndHold(AutoFlyTarget* t, const pilot::runwayCrossing& c) {
    double lat = 0.0, lon = 0.0;
    if (holdPointOf(c, &lat, &lon)) {
        const float dNm = AutoFlyProvider_DistanceNm(t->presentLat, t->presentLon, lat, lon);
        AutoFlyProvider_CapTargetSpeed(t, approachSpeedKt(dNm * static_cast<float>(kMetresPerNm)));
        if (dNm > 0.0012f) {
            const float speed = t->targetSpeedKt;
            AutoFlyProvider_BuildPointTarget(t, lat, lon, t->presentAltFt);
            t->targetSpeedKt = speed;
            t->railPoints = nullptr;
            t->railPointCount = 0;
            return;
        }
    }
    holdTarget(t);
}

// True when the frame's target is settled here (the aircraft approaches or holds).
bool holdAtCrossing(AutoFlyTarget* t) {
    pilot& p = pilotObj;
    if (!t->onGround || p.clearedToTakeOff == 1 || p.isTaxiingApproved != 1) return false;
    pilot::runwayCrossing* c = currentCrossing();
    if (!c || !c->holdShortReached || c->crossingCleared) return false;
    if (!c->isTakeoffRunwayEntry || c->trafficHold) {
        approachAndHold(t, *c);
        return true;
    }
    const bool needsClearance = TaxiPathfinding_TakeoffRunwayEntryNeedsClearance(&p, *c);
    double lat = 0.0, lon = 0.0;
    const bool hasPoint = holdPointOf(*c, &lat, &lon);
    const bool atPoint = !hasPoint || AutoFlyProvider_DistanceNm(t->presentLat, t->presentLon, lat, lon) <= 0.0012f;
    if (!atPoint || needsClearance) {
        approachAndHold(t, *c);
        return true;
    }
    const bool reachedHere = p.isOnHoldingPoint == 0;
    if (reachedHere) {
        p.isOnHoldingPoint = p.isPBApproved = p.isTaxiingApproved = 1;
        Telemetry_Event(kAgent, "HOLDING_POINT_REACHED", "from takeoff-runway hold rwy=%s ci=%d", c->name.c_str(),
                        p.currentCrossingIndex);
    }
    // The hold-short monitor marks the holding point a few metres before the aircraft stops
    // at it, and the holding point's own check hands over only near the runway's threshold:
    // standing here, AutoFly asks for the tower once, whichever of them saw it first, unless a
    // hand-over or another call is already under way.
    const double ground = p.departureAirport.groundFrequency, tower = p.departureAirport.towerFrequency;
    const bool onGroundFreq = ground == 0.0 || std::fabs(p.actualFrequency - ground) < 0.001;
    const bool onTowerFreq = tower != 0.0 && std::fabs(p.actualFrequency - tower) < 0.001;
    const bool radioFree = reachedHere || (p.frequenzaObiettivoHandoffOnly == 0.0 && pipeline.isEmpty() &&
                                           !pipeline.isWaitingForConfirm() && readbackWinIsOpen == 0);
    if (!c->towerHandoffAsked && p.isIFRCleared && p.isRadioBusy == 0 && onGroundFreq && !onTowerFreq && radioFree) {
        c->towerHandoffAsked = true;
        HandOverTower(&p);
    }
    return false;
}

// ---- step 10: crossing facts, overrides and the choice -----------------------------------

struct Choice {
    AutoFlyLifecycleGuidanceChoice choice;
    AutoFlyLifecycleGuidanceFacts facts;
    AutoFlyOperationalPhase phase = AutoFlyOperationalPhase::PREFLIGHT;
    bool arrivalTaxi = false;
    bool crossingOpen = false;
};

Choice choose(const GroundDecision& g, float altFt, float now) {
    pilot& p = pilotObj;
    Choice r;
    const pilot::runwayCrossing* c = currentCrossing();
    r.crossingOpen = AutoFlyProvider_TaxiOnAtHoldingPoint(&p, c);
    const bool exitGuide = AutoFlyProvider_RunwayExitGuide(g.onGround, now);
    const bool landingWithoutGuide =
        g.onGround && (p.flightPhase == FlightPhase::Landing || p.flightPhase == FlightPhase::Arrival) &&
        p.clearedToLand == 1 && p.landedNotified && p.targetRunwayVacated == 0 && !exitGuide;
    r.arrivalTaxi = g.arrivalLock || exitGuide;

    AutoFlyOperationalSnapshot snapshot;
    AutoFlyProvider_FillOperationalSnapshot(&snapshot);
    r.phase = AutoFlyProvider_DeriveOperationalPhase(snapshot, g.onGround, altFt);

    AutoFlyProviderOverrideInputs oi;
    oi.onGround = g.onGround;
    oi.arrivalTaxi = r.arrivalTaxi;
    oi.exitGuide = exitGuide;
    oi.landingWithoutGuide = landingWithoutGuide;
    oi.parkingReached = AutoFlyProvider_TaxiParkingReached();
    oi.crossingOpen = r.crossingOpen;
    oi.phase = r.phase;
    const AutoFlyLifecycleGuidanceOverrides o = AutoFlyProvider_GuidanceOverrides(oi);
    r.facts = AutoFlyLifecycle_BuildGuidanceFacts(r.phase, snapshot, &o);
    r.choice = AutoFlyLifecycle_ChooseGuidance(r.facts);
    return r;
}

// ---- step 11: the target by guidance mode ------------------------------------------------

// Whether the way in, approved off the runway landed on, has no stand to lead to: the arrival
// has no parking position (none but start locations at its runways' hold-short lines, which
// are no parking) or no taxi network, so ground left the parking to the pilot and
// laid no guide; or the route to the stand, searched from where the aircraft stands, found
// none (no part of the network near it leads there), so no guide was laid. There is no user
// to find a way: the aircraft stops where it is, clear of the runway, and the taxi in ends
// there once it stands still.
const char* noStandToTaxiTo(const Choice& c) {
    const pilot& p = pilotObj;
    const Parser& arrival = p.arrivalAirport;
    if (!(c.choice.taxiIn && c.arrivalTaxi && taxiGuide.empty() && p.flightPhase == FlightPhase::Arrival &&
          p.serviceTerminated && p.isTaxiingApproved == 1 && p.targetRunwayVacated == 1))
        return nullptr;
    if (!ArrivalHasParkingToOffer(arrival)) return "no parking position";
    if (arrival.puntiTaxi.empty()) return "no taxi network";
    if (!ArrivalTaxi_AnswerHeld() && ArrivalTaxi_RouteMissedFrom(&p)) return "no route to the parking";
    return nullptr;
}

// The lights end at the bar of the crossing ahead until it is cleared, and AutoFly slows to
// stop there as a pilot following them does, whatever the radio. The hold-short monitor marks
// the bar only within a few metres of it, and only with the radio free (after landing,
// ground's taxi instruction comes as the aircraft rolls off the runway towards the bar): left
// to the monitor, the aircraft came to the bar at taxi speed and stopped dead on it. Over the
// last stretch the rail is followed at a speed that stops the aircraft at the bar, where the
// monitor finds it, at once or once the radio is free. On the way in, a bar at the lights'
// first point is where the aircraft stood as ground's route began, its way going across a
// runway from there: no light leads on, and the aircraft stays at that bar (or comes back to
// it, a few metres rolled on while ground spoke) until the monitor finds it there.
void stopAtTheLightsEnd(AutoFlyTarget* t, bool arrivalTaxi) {
    const pilot::runwayCrossing* c = currentCrossing();
    if (!c || !c->approachConf || c->holdShortReached || c->crossingCleared || c->isTakeoffRunwayEntry ||
        c->guideIndex < 0 || c->guideIndex >= static_cast<int>(taxiGuide.size()))
        return;
    if (c->guideIndex == 0) {
        if (arrivalTaxi) approachAndHold(t, *c);
        return;
    }
    const pilot::linePoint& bar = taxiGuide[static_cast<std::size_t>(c->guideIndex)];
    const float dM =
        AutoFlyProvider_DistanceNm(t->presentLat, t->presentLon, bar.lat, bar.lon) * static_cast<float>(kMetresPerNm);
    // Far from the bar nothing slows, and the frame's walk over the lights is spared.
    if (dM > kSlowForTheBarFromM) return;
    AutoFlyGuideProjection proj;
    if (!AutoFlyProvider_ProjectOnTaxiGuide(&proj, t->presentLat, t->presentLon) || !(proj.distanceM < 8.0)) return;
    if (proj.segmentIndex >= c->guideIndex && dM > kAtTheBarM) return;  // already past it
    if (dM <= kAtTheBarM) {
        holdTarget(t);
        return;
    }
    AutoFlyProvider_CapTargetSpeed(t, approachSpeedKt(dM));
}

void taxiTarget(AutoFlyTarget* t, const Choice& c) {
    if (!taxiGuide.empty() && AutoFlyProvider_TaxiRailStep(t, c.choice, c.arrivalTaxi)) {
        stopAtTheLightsEnd(t, c.arrivalTaxi);
        state.missingWarned = false;
        return;
    }
    holdTarget(t);
    if (const char* why = noStandToTaxiTo(c)) {
        // A stand ground named that no route reaches stays named: the aircraft stopped short of it.
        if (groundSpeedKt() < kStandingStillKt)
            AutoFlyProvider_TaxiInEndsHere(
                why, ArrivalHasParkingToOffer(pilotObj.arrivalAirport) && !pilotObj.arrivalAirport.puntiTaxi.empty()
                         ? pilotObj.finalParkingName.c_str()
                         : nullptr);
        return;
    }
    // The way in is about to be laid: the answer that lays it waits for its searches, which
    // end within a few frames (without a ground frequency, from the frame the runway is
    // vacated). Should they find no route, the hold after them warns.
    if (ArrivalTaxi_AnswerHeld()) return;
    // Once for each hold: a taxi whose guide is missing holds where it stands.
    if (!state.missingWarned) {
        state.missingWarned = true;
        Telemetry_Warn(kAgent, "TAXI_SHARED_TARGET_MISSING",
                       "holding: shared builder unavailable taxiGuide=%d rail=%d idx=%d phase=%d arrival=%d "
                       "crossingPast=%d",
                       static_cast<int>(taxiGuide.size()), t->railPointCount, AutoFlyProvider_TaxiRailIndex(),
                       static_cast<int>(pilotObj.flightPhase), c.arrivalTaxi ? 1 : 0, c.crossingOpen ? 1 : 0);
    }
}

const char* lineupLabel(bool rolling) { return rolling ? "B(rolling)" : "A(line-up)"; }

void logLineupPhase(bool rolling, const LineupOutputs& lo, bool ready) {
    const pilot::runwayInfo& r = pilotObj.RunwayDeparture;
    Telemetry_Event(kAgent, "LINEUP_PHASE",
                    "%s→%s perp=%.1fm hdgDiff=%+.0f° alongRwy=%+.3fnm ready=%d rwy=%s hdg=%.0f°",
                    lineupLabel(state.trace.rollingLogged), lineupLabel(rolling), lo.crossTrackM, lo.headingError,
                    lo.along * 60.0, ready ? 1 : 0, r.name, r.heading);
    state.trace.rollingLogged = rolling;
}

void takeoffTarget(AutoFlyTarget* t, const Choice& c, float now) {
    pilot& p = pilotObj;
    bool permitted = c.choice.takeoffRoll;
    if (!permitted && p.clearedToTakeOff == 1) permitted = !p.lineUpAndWaitActive;

    AutoFlyLifecycleGuidanceChoice choice = c.choice;
    choice.taxiIn = c.arrivalTaxi;
    choice.takeoffRoll = permitted;
    AutoFlyLifecycleTargetInputs in;
    AutoFlyLifecycleTargetInputs_Begin(&in, choice, poseOf(*t, groundSpeedKt()));
    in.pose.onGround = true;
    const pilot::runwayInfo& rw = p.RunwayDeparture;
    in.takeoffRunway = AutoFlyOperationalRunway_Make(rw.name, rw.lat, rw.lon, rw.heading, t->presentAltFt);
    in.category = p.category;
    in.lineupBuffer = state.lineupBuffer;
    in.entryRailCount = AutoFlyProvider_LineupEntryRail(rw.name, now, &in.entryRail);
    in.takeoffTargetAltitudeFt = t->targetAltFt;
    const bool onGround = t->onGround;
    AutoFlyOperationalTargetResult result;
    if (!AutoFlyLifecycle_BuildGuidanceTarget(in, t, &result)) {
        holdTarget(t);
        return;
    }
    const LineupOutputs& lo = result.lineup;
    const bool rolling = lo.rolling, ready = lo.aligned;

    if (ready && permitted) {
        float level = 0.0f;
        if (p.clearedFL > 0)
            level = p.clearedFL * 100.0f;
        else if (p.plannedFL > 0 && p.clearedToTakeOff == 1)
            level = p.plannedFL * 100.0f;
        if (level > t->presentAltFt) t->targetAltFt = level;
    }

    SpeedGuard& g = state.guard;
    if (!g.armed && !g.released) {
        g.armed = true;
        g.releaseAlong = lo.along + kGuardReleaseDeg;
        Telemetry_Event(kAgent, "LINEUP_SPEED_GUARD", "armed releaseAlong=%+.3fnm curAlong=%+.3fnm cap=15kt",
                        g.releaseAlong * 60.0, lo.along * 60.0);
    }
    if (g.armed) {
        if (rolling && lo.along >= g.releaseAlong) {
            g.armed = false;
            g.released = true;
            Telemetry_Event(kAgent, "LINEUP_SPEED_GUARD", "released alongRwy=%+.3fnm perp=%.1fm hdgDiff=%+.0f°",
                            lo.along * 60.0, lo.crossTrackM, lo.headingError);
            if (!state.trace.rollingLogged) logLineupPhase(true, lo, ready);
        } else {
            AutoFlyProvider_CapTargetSpeed(t, 15.0f);
        }
    }
    if (rolling != state.trace.rollingLogged) logLineupPhase(rolling, lo, ready);

    if (now - state.trace.lastTraceTime >= 0.2f) {
        state.trace.lastTraceTime = now;
        const float aglFt = static_cast<float>(p.agl * kFeetPerMetre);
        Telemetry_Event(kAgent, "TAKEOFF_TRACE",
                        "phase=%s curAlt=%.1fft AGL=%.1fft tgtAlt=%.0fft maxClimb=%.0f perp=%.1fm hdgDiff=%+.0f° "
                        "alongRwy=%+.3fnm ready=%d rail=%d ovrd_onGround=%d",
                        rolling ? "B" : "A", t->presentAltFt, aglFt, t->targetAltFt, t->climbRateFpm, lo.crossTrackM,
                        lo.headingError, lo.along * 60.0, ready ? 1 : 0, lo.railCount, onGround ? 1 : 0);
    }
}

void finish(AutoFlyTarget* t) {
    state.last = *t;
    state.lastValid = true;
}

}  // namespace

bool AutoFlyProvider_TaxiOnAtHoldingPoint(pilot* flight, const pilot::runwayCrossing* c) {
    if (!flight || !c) return false;
    const bool askedAtBar = c->isTakeoffRunwayEntry && TaxiPathfinding_TakeoffRunwayEntryNeedsClearance(flight, *c);
    if (c->crossingCleared)
        return !c->runwayVacated && !c->vacatedReported && (!c->isTakeoffRunwayEntry || c->trafficHold || askedAtBar);
    // Not cleared yet: on to the entry's own bar, where the rail stops and the entry is asked for.
    return askedAtBar && !c->holdShortReached && !c->trafficHold;
}

AutoFlyLifecycleGuidanceOverrides AutoFlyProvider_GuidanceOverrides(const AutoFlyProviderOverrideInputs& in) {
    const pilot& p = pilotObj;
    const FlightPhase fp = p.flightPhase;
    const bool ground = in.onGround;
    const int op = static_cast<int>(in.phase);
    AutoFlyLifecycleGuidanceOverrides o;
    AutoFlyLifecycleGuidanceOverrides_Init(&o);
    o.parked = AutoFlyLifecycle_Override(in.parkingReached && in.arrivalTaxi);
    o.rollout =
        AutoFlyLifecycle_Override(ground && fp > FlightPhase::Approach && p.clearedToLand == 1 && !p.landedNotified);
    o.vacate = AutoFlyLifecycle_Override(in.landingWithoutGuide);
    o.taxiIn = AutoFlyLifecycle_Override(in.exitGuide || (in.arrivalTaxi && p.isTaxiingApproved == 1));
    bool taxiOut = false;
    if (ground && p.clearedToTakeOff != 1 && !p.lineUpAndWaitActive && p.isTaxiingApproved == 1)
        taxiOut = p.isOnHoldingPoint ? in.crossingOpen : true;
    o.taxiOut = AutoFlyLifecycle_Override(taxiOut);
    o.landedOnGround = AutoFlyLifecycle_Override(ground && fp > FlightPhase::Approach);
    o.lineUp = AutoFlyLifecycle_Override(ground && (op == 5 || p.lineUpAndWaitActive));
    o.takeoffRoll = AutoFlyLifecycle_Override(ground && op == 6);
    o.stayOnGround = AutoFlyLifecycle_Override(ground && op < 5);
    o.approach = AutoFlyLifecycle_Override(!ground && (fp == FlightPhase::Landing || fp == FlightPhase::Arrival) &&
                                           !p.landedNotified && p.targetRunwayVacated != 1 && p.cicloMissed == 0);
    o.airborne = AutoFlyLifecycle_Override(!ground);
    return o;
}

float AutoFlyProvider_DistanceNm(double lat1, double lon1, double lat2, double lon2) {
    const double meanLat = (lat1 + lat2) * 0.5 * kPi / 180.0;
    const double dLat = lat2 - lat1;
    const double dLon = WrapLongitudeDelta(lon1, lon2) * std::cos(meanLat);  // the short way round
    return static_cast<float>(std::sqrt(dLat * dLat + dLon * dLon) * 60.0);
}

void AutoFlyProvider_CapTargetSpeed(AutoFlyTarget* t, float knots) {
    if (!t) return;
    const float multiplier = AutoFly_GetSpeed();
    float cap = multiplier >= 0.1f ? knots / multiplier : knots;
    if (cap < 0.1f) cap = 0.1f;
    if (t->targetSpeedKt <= 0.0f || t->targetSpeedKt > cap) t->targetSpeedKt = cap;
}

void AutoFlyProvider_BuildPointTarget(AutoFlyTarget* t, double lat, double lon, float altitudeFt) {
    if (!t) return;
    AutoFlyLifecycleGuidanceChoice choice;
    choice.mode = AutoFlyLifecycleGuidanceMode::TAXI_OUT;
    choice.targetPhase = 1;
    AutoFlyLifecycleTargetInputs in;
    AutoFlyLifecycleTargetInputs_Begin(&in, choice, poseOf(*t, 0.0f));
    in.hasPoint = true;
    in.pointLat = lat;
    in.pointLon = lon;
    in.railAndPointAltitudeFt = altitudeFt;
    AutoFlyLifecycle_BuildGuidanceTarget(in, t, nullptr);
}

void AutoFlyProvider_ResetLineupSpeedGuard() { state.guard = SpeedGuard{}; }

int AutoFlyProvider_AircraftCategory() { return deriveCategory(); }

bool AutoFlyProvider_LastTarget(AutoFlyTarget* out) {
    if (out && state.lastValid) *out = state.last;
    return state.lastValid;
}

void AutoFlyProvider_ResetForTest() {
    state = ProviderState{};
    AutoFlyProviderAir_ResetForTest();
    AutoFlyProviderLanding_ResetForTest();
}

void AutoFlyProvider_Update(AutoFlyTarget* t, void*) {
    if (!t) return;
    pilot& p = pilotObj;
    const Present present = readPresent();
    t->presentLat = present.lat;
    t->presentLon = present.lon;
    t->presentAltFt = present.altFt;
    t->presentHeading = AutoFlyProvider_TrueHeading();
    t->targetHeading = p.RunwayDeparture.heading;
    t->takeoffCleared = p.clearedToTakeOff == 1;
    t->flightPhase = static_cast<int>(p.flightPhase);

    // Paused: mirror the present state and change nothing.
    if (readPaused()) {
        t->targetLat = present.lat;
        t->targetLon = present.lon;
        t->targetAltFt = present.altFt;
        t->onGround = p.onGround == 1;
        return;
    }

    const GroundDecision g = decideGround(present.altFt);
    if (p.flightPhase != FlightPhase::Departure) AutoFlyProvider_DiscardLineupEntryRail();

    // Target basics.
    t->onGround = g.onGround;
    t->targetLat = present.lat;
    t->targetLon = present.lon;
    t->targetAltFt = present.altFt;
    t->railPoints = nullptr;
    t->railPointCount = 0;
    p.category = deriveCategory();
    AutoFly_ApplyKinematicsForCategory(t, p.category);
    const pilot::flightPlanLoc* fix = activeFix();
    t->targetSpeedKt = fix && fix->spdT == '-' && fix->spd > 0 ? static_cast<float>(fix->spd) : 0.0f;

    startOnRunway(g.onGround);
    t->takeoffCleared = p.clearedToTakeOff == 1;

    const float now = XPLMGetElapsedTime();
    heartbeat(now);

    AutoFlyProviderAirFrame air;
    air.onGround = g.onGround;
    air.preClearanceLock = g.preClearanceLock;
    air.now = now;
    AutoFlyProviderAir_TargetAltitude(t, air);

    if (holdAtCrossing(t)) {
        finish(t);
        return;
    }

    const Choice c = choose(g, present.altFt, now);
    using Mode = AutoFlyLifecycleGuidanceMode;
    if (c.choice.mode != Mode::TAXI_OUT && c.choice.mode != Mode::TAXI_IN) state.missingWarned = false;
    switch (c.choice.mode) {
        case Mode::TAXI_OUT:
        case Mode::TAXI_IN:
            taxiTarget(t, c);
            break;
        case Mode::LINEUP:
        case Mode::TAKEOFF_ROLL:
            takeoffTarget(t, c, now);
            break;
        case Mode::LANDING_ROLLOUT:
        case Mode::LANDING_VACATE:
            AutoFlyProvider_BuildLandingRolloutTarget(t, c.choice.mode == Mode::LANDING_VACATE);
            break;
        case Mode::HOLD:
            if (c.facts.parked || c.facts.landedOnGround || c.facts.stayOnGround) {
                holdTarget(t);
                break;
            }
            [[fallthrough]];
        default:
            // The final landing ends the frame: no traffic step follows it.
            if (AutoFlyProvider_FinalLandingDue(t->onGround)) {
                AutoFlyProvider_FinalLanding(t, c.choice, now);
                finish(t);
                return;
            }
            AutoFlyProviderAir_EnRouteTarget(t, c.choice);
            break;
    }
    AutoFlyProvider_ApplyTraffic(t, g.onGround);
    finish(t);
}
