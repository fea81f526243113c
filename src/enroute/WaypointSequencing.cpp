#include "enroute/WaypointSequencing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "XPLMNavigation.h"
#include "XPLMProcessing.h"
#include "airport/FmsProgramming.h"
#include "airport/RouteGeometry.h"
#include "atc/ATCFlowState.h"
#include "atc/ApproachCalls.h"
#include "atc/EnrouteRequests.h"
#include "atc/TowerArrival.h"
#include "atc/TowerHandoff.h"
#include "base/AircraftProfile.h"
#include "base/DataRefs.h"
#include "base/FlatEarth.h"
#include "base/GeoUtils.h"
#include "base/Log.h"
#include "base/NavAidLookup.h"
#include "base/Pilot.h"
#include "base/Random.h"
#include "base/Settings.h"
#include "base/TextUtils.h"
#include "enroute/HeadingController.h"
#include "enroute/NavDisplayNotices.h"
#include "enroute/NavigationCheck.h"
#include "enroute/WeatherDeviation.h"
#include "flightplan/ArrivalPath.h"
#include "flightplan/FlightPlanWindows.h"
#include "radio/ATCPipeline.h"
#include "radio/Frequencies.h"
#include "radio/RadioState.h"
#include "ui/MuiWindow.h"

namespace {

constexpr const char* kTag = "NaviCheck";

// Vectoring gate.
constexpr float kGateMinSpeed = 25.0f;  // m/s
constexpr float kGateAboveRunwayFt = 500.0f;
constexpr float kGateInstructionQuiet = 30.0f;
// The heading section waits this long after an exchange on the Center or Approach.
constexpr float kHeadingHoldAfterExchange = 30.0f;
// Landing clearance.
constexpr float kClearToLandNm = 3.0f;
constexpr float kAlignedDeg = 30.0f;
// The threshold lies ahead of the aircraft, not abeam: an aircraft passing it, flying out
// beside the runway, sees it swing through 90 degrees off the nose, where a fraction of a
// degree of heading would count it heading for the runway.
constexpr float kTowardRunwayDeg = 80.0f;
// On final means on the extended centre line: within 20 degrees of it as seen from the
// threshold (0.7 nm wide 2 nm out), never narrower than 0.2 nm close in. A downwind, a base
// leg or an orbit abeam the field lies outside, however the nose points.
constexpr double kFinalConeDeg = 20.0;
constexpr double kFinalCorridorMinNm = 0.2;
// Flying to the final fix or the runway, the widest cut onto the centre line that counts as
// turning final (a pattern's base leg joins its final at 45 degrees).
constexpr float kJoiningFinalDeg = 45.0f;
// Arrival path as a last resort.
constexpr int kArrivalWantedNm = 70;
constexpr float kFinalForcedNm = 20.0f;
constexpr float kAfterTakeoffSeconds = 120.0f;
// Passing fixes.
constexpr double kDefaultReachNm = 1.0;
constexpr double kDefaultLateralNm = 2.5;
constexpr float kLateralBearingDeg = 45.0f;
constexpr float kDirectToCooldown = 12.0f;
constexpr float kJumpAheadQuiet = 60.0f;
constexpr float kJumpAheadBehindDeg = 90.0f;
constexpr float kJumpAheadNm = 10.0f;
constexpr float kMovingAwayAfterAdvance = 40.0f;
constexpr float kClosePassNm = 5.0f;
constexpr float kSmartSkipDeg = 25.0f;
constexpr float kSmartSkipSeconds = 60.0f;
constexpr float kLostFixDeg = 45.0f;
constexpr float kLostFixSeconds = 45.0f;
constexpr float kLostFixAfterSwitch = 90.0f;
constexpr int kCountdownBannerSeconds = 300;
constexpr float kDistanceAfterAdvance = 100.0f;
// Direct-to offer.
constexpr int kDirectToChance = 15;
constexpr float kDirectToMinNm = 20.0f;
constexpr float kDirectToMaxDeg = 45.0f;
// Tower hand-off for landing.
constexpr float kTowerHandoffIFR = 25.0f, kTowerHandoffVFR = 7.5f;
constexpr float kFinalDescentAboveFt = 3000.0f;
constexpr float kFastRetryMinFt = 2500.0f;
constexpr float kFastRetryFtPerNm = 500.0f;
constexpr float kMinRemainingNm = 0.1f;
constexpr float kFastRetry = 1.0f, kSlowRetry = 5.0f;
// Speed calls.
constexpr float kSpeedNearDestinationNm = 25.0f;
constexpr int kSpeedLimitKt = 250;
constexpr float kSpeedLimitAltitudeFt = 10500.0f;
constexpr float kSpeedFixNm = 15.0f;
constexpr float kSpeedMarginKt = 10.0f;
constexpr float kSpeedCallInterval = 180.0f;

constexpr int kOrderEnroute = 2, kOrderStar = 3, kOrderApproach = 4, kOrderFinal = 5, kOrderRunway = 6;
constexpr int kArrivalBuilt = 2;  // pilot::arrivalState

int defaultRandom(int n) { return n > 0 ? Random_Draw() % n : 0; }

WaypointSequencingCalls defaults() {
    WaypointSequencingCalls c;
    c.clearedToLand = ComunicaClearedToLand;
    c.handOverTowerForLanding = HandOverTowerForLanding;
    c.tryFinalDescentTowerHandoff = Approach_TryFinalDescentTowerHandoff;
    c.buildArrivalPath = BuildArrivalPath;
    c.landingInformation = ComunicaInformazioniAtterraggio;
    c.maintainMinSpeed = ApproachAnnounceMaintainMinSpeed;
    c.reduceSpeed = ApproachAnnounceReduceSpeed;
    c.announceDirectTo = Radio_AnnounceDirectTo;
    c.headingUpdate = HeadingController_Update;
    c.headingShouldAnnounce = HeadingController_ShouldAnnounce;
    c.headingAnnounce = HeadingController_Announce;
    c.headingDebugOSD = HeadingController_DebugOSD;
    c.postStatus = NavDisplay_PostStatus;
    c.notifyFixPassed = NavDisplay_NotifyFixPassed;
    c.setCountdown = NavDisplay_SetCountdown;
    c.clearCountdown = NavDisplay_ClearCountdown;
    c.random = defaultRandom;
    return c;
}

WaypointSequencingCalls calls = defaults();

// The destination airport found near the last plan fix, looked up once per arrival
// airport and reference point.
struct DestinationLookup {
    std::string icao;
    float refLat = 0.0f, refLon = 0.0f;
    bool done = false;
    bool found = false;
    float lat = 0.0f, lon = 0.0f;
};

// Where a flight stands after a missed approach, for its next landing clearance: flying
// the missed approach until it is past the threshold or beyond the clearance distance,
// then back on an approach until it is cleared to land.
enum class GoAround { None, FlyingOut, Returning };

struct SequencingState {
    bool announcingActive = false;
    bool announcingLogged = false;
    float lastFinalDescentTry = -1.0f;
    float lastLoggedRouteDistance = -1000.0f;
    DestinationLookup destination;
    char switchCause[64] = {};
    GoAround goAround = GoAround::None;
};

SequencingState state;

bool airborne(const pilot* f) { return f->onGround == 0; }
bool handoffPending(const pilot* f) { return f->frequenzaObiettivoHandoffOnly != 0.0; }
bool tunedTo(double tuned, double frequency) { return frequency > 0.0 && std::fabs(tuned - frequency) < 0.5; }
// A plan fix has a position unless it lies exactly at 0/0 (the equator and the prime
// meridian are real places).
bool hasPosition(const pilot::flightPlanLoc& p) { return !(p.lat == 0.0f && p.lon == 0.0f); }
bool runwayKnown(const pilot::runwayInfo& r) { return !(r.lat == 0.0f && r.lon == 0.0f); }

distanceToCoord distanceTo(pilot* f, double lat, double lon) {
    distanceToCoord d;
    CalcolaDistanzaCoordinata(f->lat, f->lon, lat, lon, &d, calculateWCA ? 1 : 0, f);
    return d;
}

// Heading differences folded into 0..180 degrees.
float headingDiff(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

void moveTo(pilot* f, FlightPhase phase, ATCPhase flow) {
    f->flightPhase = phase;
    atcFlow.Transition(flow);
}

bool vectoringGate(pilot* f, float now) {
    const double arrTower = f->arrivalAirport.towerFrequency;
    const bool speedOk = f->speed > kGateMinSpeed;
    const bool aboveRunway = f->alt > f->RunwayDeparture.heightft + kGateAboveRunwayFt;
    const bool quiet = f->lastInstructionTime == 0.0f || now - f->lastInstructionTime > kGateInstructionQuiet;
    const bool handoffOk = !handoffPending(f) || tunedTo(f->frequenzaObiettivoHandoffOnly, arrTower);
    const bool facility = f->actualFrequencyName == "CENTER" || f->actualFrequencyName == "APPROACH";
    const bool open = speedOk && f->clearedToTakeOff == 1 && aboveRunway && quiet && handoffOk &&
                      readbackWinIsOpen != 1 && f->flightPhase > FlightPhase::Airborne && facility;
    if (open != state.announcingActive || !state.announcingLogged) {
        if (open)
            LogDebug(kTag, "announcingActive=TRUE — heading/vectoring instructions enabled");
        else
            LogDebug(
                kTag,
                "announcingActive=FALSE: speed=%d clrTkOff=%d alt>rwy500=%d readback=%d flightPhase=%d freqName=%s",
                static_cast<int>(f->speed), f->clearedToTakeOff, aboveRunway ? 1 : 0, readbackWinIsOpen,
                static_cast<int>(f->flightPhase), f->actualFrequencyName.c_str());
        state.announcingLogged = true;
    }
    state.announcingActive = open;
    return open;
}

// How far the aircraft is past the arrival threshold along the runway's course (nm):
// negative short of it, on the approach side.
double pastThresholdNm(const pilot* f) {
    const pilot::runwayInfo& r = f->RunwayArrival;
    const geo::FlatOffset o = geo::FlatOffsetWrapped(r.lat, r.lon, f->lat, f->lon, geo::kNmPerDegree);
    const double h = r.heading * geo::kDegToRad;
    return std::cos(h) * o.north + std::sin(h) * o.east;
}

// How far the aircraft is beside the arrival runway's extended centre line (nm, either side).
double offCentreLineNm(const pilot* f) {
    const pilot::runwayInfo& r = f->RunwayArrival;
    const geo::FlatOffset o = geo::FlatOffsetWrapped(r.lat, r.lon, f->lat, f->lon, geo::kNmPerDegree);
    return std::fabs(geo::FlatSignedPerp(o, r.heading));
}

// True when the landing clearance was started (the run ends).
bool landingClearance(pilot* f, bool indexValid) {
    // A missed approach holds any landing clearance until the controller has given the
    // approach again (its readback clears cicloMissed), the aircraft has flown out and is
    // established again: short of the threshold, lined up. A go-around close in would
    // otherwise meet the distance and heading rules at once, climbing out over the runway.
    if (f->cicloMissed != 0) {
        state.goAround = GoAround::FlyingOut;
        return false;
    }
    if (f->targetAirportTowerInitialCallDone != 1 || f->clearedToLand != 0) return false;
    if (!runwayKnown(f->RunwayArrival)) return false;
    const float d = distanceTo(f, f->RunwayArrival.lat, f->RunwayArrival.lon).distance;
    const double past = pastThresholdNm(f);
    if (state.goAround == GoAround::FlyingOut && (past > 0.0 || d >= kClearToLandNm)) {
        state.goAround = GoAround::Returning;
        LogDebug(kTag, "ClearToLand: flown out after the go-around (past=%.2fnm dist=%.2fnm)", past,
                 static_cast<double>(d));
    }
    const int order = indexValid ? f->FlightPlan[static_cast<std::size_t>(f->actualFlightPlanIndex)].order : 0;
    // Headings and bearings true, as the runway's heading is. Short of the threshold, on its
    // extended centre line and heading for it: an aircraft over the field, beyond it, beside
    // it or turned away from the runway is on no final, whatever fix it flies to and however
    // its nose points. Lined up, or flying the final fix or the runway and turning onto the
    // centre line.
    const float trueHeading = TrueHeadingOf(f);
    const float diff = headingDiff(trueHeading, f->RunwayArrival.heading);
    const bool aligned = diff <= kAlignedDeg;
    const float toThreshold = TrueBearing(f->lat, f->lon, f->RunwayArrival.lat, f->RunwayArrival.lon);
    const bool towardRunway = past <= 0.0 && headingDiff(trueHeading, toThreshold) < kTowardRunwayDeg;
    const double across = offCentreLineNm(f);
    const bool inCorridor =
        past <= 0.0 && across <= std::max(kFinalCorridorMinNm, -past * std::tan(kFinalConeDeg * geo::kDegToRad));
    const bool onFinalLeg = order > kOrderApproach && diff <= kJoiningFinalDeg;
    const bool onFinal = inCorridor && towardRunway && (onFinalLeg || aligned);
    bool established = onFinal;
    if (state.goAround == GoAround::FlyingOut)
        established = false;
    else if (state.goAround == GoAround::Returning)
        established = f->HandoffTorreComunicato && aligned && towardRunway && inCorridor;
    if (d > 0.0f && d < kClearToLandNm && established && !muiChooseRunwayWin.isOpen && readbackWinIsOpen != 1 &&
        !handoffPending(f) && f->isRadioBusy == 0) {
        LogDebug(kTag, "ComunicaClearedToLand");
        LogDebug(kTag, "Returning ILS approach is in progress");
        state.goAround = GoAround::None;
        calls.clearedToLand(f);
        return true;
    }
    if (d < kClearToLandNm)
        LogDebugThrottled("clearToLandHeld", kTag,
                          "ClearToLand HELD: dist=%.2fnm<%0.1f OK, onFinal=%d (order=%d onFinalLeg=%d, hdgDiff=%.0f° "
                          "aligned=%d, rwyHdg=%.0f acHdg=%.0f toward=%d) past=%.2fnm across=%.2fnm corridor=%d "
                          "goAround=%d",
                          static_cast<double>(d), static_cast<double>(kClearToLandNm), onFinal ? 1 : 0, order,
                          onFinalLeg ? 1 : 0, static_cast<double>(diff), aligned ? 1 : 0,
                          static_cast<double>(f->RunwayArrival.heading), static_cast<double>(trueHeading),
                          towardRunway ? 1 : 0, past, across, inCorridor ? 1 : 0, static_cast<int>(state.goAround));
    return false;
}

bool approachFrequencyWithUs(const pilot* f) {
    const double app = f->arrivalAirport.approachFrequency;
    if (app <= 0.0 || app == f->arrivalAirport.towerFrequency) return false;
    return tunedTo(f->actualFrequency, app) || tunedTo(f->frequenzaObiettivoHandoffOnly, app);
}

// True when the arrival path was forced (the run ends, built or not).
bool lastFixSafety(pilot* f, bool indexValid, float now) {
    const int size = static_cast<int>(f->FlightPlan.size());
    const bool lastActive = indexValid && f->actualFlightPlanIndex == size - 1;
    const bool noArrivalRunway = f->RunwayArrival.id == 0;
    bool wanted = static_cast<int>(f->distanzaDestinazioneLinear) < kArrivalWantedNm && f->arrivalState == 0;
    if (!indexValid) {
        wanted = true;
        if (noArrivalRunway) LogInfo(kTag, "Active waypoint does not exist in vector: Generate arrival path now!");
    }
    if ((lastActive || f->arrivalState == 2) && f->flightPhase > FlightPhase::Airborne && !f->emergencyDeclared &&
        (tunedTo(f->actualFrequency, f->frequenzaCenter) || approachFrequencyWithUs(f))) {
        wanted = true;
        if (noArrivalRunway)
            LogDebugThrottled("lastFixArrival", kTag,
                              "Last waypoint is active, no arrival path generated yet, do it now!");
    }
    if (f->arrivalState != 0 || !IsFrequencyAvailable()) return false;
    const bool finalNear = indexValid &&
                           f->FlightPlan[static_cast<std::size_t>(f->actualFlightPlanIndex)].order > kOrderApproach &&
                           f->distanzaDestinazioneLinear < kFinalForcedNm;
    const bool late = f->orarioDiDecollo > 0.0f && now - f->orarioDiDecollo > kAfterTakeoffSeconds && wanted;
    if (!finalNear && !late) return false;
    LogInfo(kTag, "Last-fix safety: forcing BuildArrivalPath (no more fixes ahead)");
    calls.buildArrivalPath(f);
    if (f->arrivalState == 2 && f->informazioniDiAtterraggioComunicate == 0) {
        f->informazioniDiAtterraggioComunicate = 1;
        calls.landingInformation(f);
        LogInfo(kTag, "Last-fix safety: informazioniDiAtterraggioComunicate set, ATC landing info sent");
    }
    return true;
}

void lookUpDestination(pilot* f) {
    if (f->arrICAO.empty()) return;
    float refLat = static_cast<float>(f->lat), refLon = static_cast<float>(f->lon);
    if (!f->FlightPlan.empty()) {
        refLat = f->FlightPlan.back().lat;
        refLon = f->FlightPlan.back().lon;
    }
    DestinationLookup& d = state.destination;
    if (!d.done || d.icao != f->arrICAO || d.refLat != refLat || d.refLon != refLon) {
        d = DestinationLookup{f->arrICAO, refLat, refLon, true, false, 0.0f, 0.0f};
        float lat = refLat, lon = refLon;
        const XPLMNavRef ref = FindNavAidByIdent(f->arrICAO.c_str(), &lat, &lon, xplm_Nav_Airport);
        if (ref != XPLM_NAV_NOT_FOUND) {
            XPLMGetNavAidInfo(ref, nullptr, &d.lat, &d.lon, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
            d.found = true;
        }
    }
    if (!d.found) return;  // the destination keeps its last position
    f->LatDestino = d.lat;
    f->LonDestino = d.lon;
    f->distanzaDestinazioneLinear = distanceTo(f, d.lat, d.lon).distance;
}

// Marks the active fix passed: the index advances on this run.
void passFix(pilot* f, const char* cause) {
    f->switchToNextPoint = 1;
    f->distanzaMinimaWaypoint = 0.0f;
    f->ultimaVoltaInDirContraria = 0.0f;
    NaviCheck_SetSwitchCause(state.switchCause, sizeof state.switchCause, cause);
}

struct FixView {
    int index = 0;
    float dist = 0.0f;
    float bearing = 0.0f;
    bool hasNext = false;
    float nextDist = 0.0f;
    float nextHeadingError = 180.0f;
};

FixView viewFix(pilot* f) {
    FixView v;
    v.index = f->actualFlightPlanIndex;
    const auto& plan = f->FlightPlan;
    const pilot::flightPlanLoc& act = plan[static_cast<std::size_t>(v.index)];
    const distanceToCoord d = distanceTo(f, act.lat, act.lon);
    v.dist = d.distance;
    v.bearing = d.bearing;
    if (v.index + 1 < static_cast<int>(plan.size()) && hasPosition(plan[static_cast<std::size_t>(v.index) + 1])) {
        const pilot::flightPlanLoc& next = plan[static_cast<std::size_t>(v.index) + 1];
        const distanceToCoord n = distanceTo(f, next.lat, next.lon);
        v.hasNext = true;
        v.nextDist = n.distance;
        v.nextHeadingError = headingDiff(f->heading, n.bearing);
    }
    return v;
}

// Whether the aircraft lies beyond the active fix along the leg that leads to it: from the
// fix before it, or for the first fix from the departure runway. Without a known leg start
// the aircraft counts as past it.
bool pastActiveFix(const pilot* f, int index) {
    const auto& plan = f->FlightPlan;
    const pilot::flightPlanLoc& act = plan[static_cast<std::size_t>(index)];
    double fromLat = 0.0, fromLon = 0.0;
    if (index > 0 && hasPosition(plan[static_cast<std::size_t>(index) - 1])) {
        fromLat = plan[static_cast<std::size_t>(index) - 1].lat;
        fromLon = plan[static_cast<std::size_t>(index) - 1].lon;
    } else if (index == 0 && !(f->RunwayDeparture.lat == 0.0f && f->RunwayDeparture.lon == 0.0f)) {
        fromLat = f->RunwayDeparture.lat;
        fromLon = f->RunwayDeparture.lon;
    } else {
        return true;
    }
    const double cosLat = std::cos(static_cast<double>(act.lat) * geo::kDegToRad);
    const double legNorth = act.lat - fromLat, legEast = (act.lon - fromLon) * cosLat;
    const double ownNorth = f->lat - act.lat, ownEast = (f->lon - act.lon) * cosLat;
    return legNorth * ownNorth + legEast * ownEast > 0.0;
}

void jumpAhead(pilot* f, FixView& v, float now) {
    const auto& plan = f->FlightPlan;
    const int size = static_cast<int>(plan.size());
    const pilot::flightPlanLoc& act = plan[static_cast<std::size_t>(v.index)];
    if (f->switchToNextPoint != 0 || !airborne(f) || v.index >= size - 1 || f->HandoffTorreComunicato || act.forced)
        return;
    if (f->lastFixSwitchTime != 0.0f && now - f->lastFixSwitchTime <= kJumpAheadQuiet) return;
    const float behind = headingDiff(v.bearing, f->heading);
    if (behind <= kJumpAheadBehindDeg || v.dist <= kJumpAheadNm) return;
    int nearest = -1;
    float nearestDist = 0.0f;
    for (int k = v.index + 1; k < size; ++k) {
        const pilot::flightPlanLoc& p = plan[static_cast<std::size_t>(k)];
        if (!hasPosition(p)) continue;
        const float d = distanceTo(f, p.lat, p.lon).distance;
        if (nearest < 0 || d < nearestDist) nearest = k, nearestDist = d;
    }
    // Moved past the active fix, the aircraft is nearer to a later fix than to it; a later
    // fix farther away than the active one behind means the aircraft turned away from the
    // route (a take-off from a runway pointing away from the first fix), not that it was
    // moved ahead.
    if (nearest <= v.index || !(nearestDist < v.dist)) return;
    // Nor when the aircraft has not gone past the active fix on the leg that leads to it
    // (from the fix before it, or for the first fix from the departure runway): a round trip
    // climbing out toward its first fix is near the plan's last fix, its own runway.
    if (!pastActiveFix(f, v.index)) return;
    LogInfo(kTag,
            "Jump-ahead: current WP %s is %.0fnm behind (hdg diff %.0f°), closest future WP %s is %.0fnm ahead — "
            "skipping %d fix(es)",
            act.name.c_str(), static_cast<double>(v.dist), static_cast<double>(behind),
            plan[static_cast<std::size_t>(nearest)].name.c_str(), static_cast<double>(nearestDist), nearest - v.index);
    SetFlightPlanIndex(f, nearest - 1, "jump-ahead (aircraft teleport/slew ahead of current fix)");
    passFix(f, "jump-ahead (teleport/slew)");
    f->lastFixSwitchTime = now;
    v = viewFix(f);
    f->lastDistanceToActWP = v.dist;
}

void passingTheFix(pilot* f, const FixView& v, bool cooldown, float now) {
    const auto& plan = f->FlightPlan;
    const pilot::flightPlanLoc& act = plan[static_cast<std::size_t>(v.index)];
    const bool lastFix = v.index >= static_cast<int>(plan.size()) - 1;
    const bool automatic =
        !lastFix && airborne(f) && !cooldown && (!f->HandoffTorreComunicato || act.order > kOrderStar);
    if (!automatic) {
        f->lastDistanceToActWP = v.dist;
        if (cooldown && f->switchToNextPoint == 1 && !f->switchToNextPointFromUser) {
            f->switchToNextPoint = 0;
            f->distanzaMinimaWaypoint = 0.0f;
            f->ultimaVoltaInDirContraria = 0.0f;
            f->siAllontanaDalFix = false;
            calls.clearCountdown();
            LogDebug(kTag, "Manual direct-to cooldown: suppressed pending auto advance for %s (age %.1fs < %.1fs)",
                     act.name.c_str(), static_cast<double>(now - f->lastFixSwitchTime),
                     static_cast<double>(kDirectToCooldown));
        }
        return;
    }
    if (f->distanzaMinimaWaypoint == 0.0f || v.dist < f->distanzaMinimaWaypoint) f->distanzaMinimaWaypoint = v.dist;

    const double reach = WaypointSequencing_ReachNm(f->category);
    const double lateral = WaypointSequencing_LateralNm(f->category);
    char status[160];
    // A weather waypoint is passed once the aircraft is done with it, however it flew: an
    // aircraft beside the cell need not come near the waypoint itself.
    if (f->switchToNextPoint == 0 && WeatherDeviation_WaypointCleared(f)) {
        std::snprintf(status, sizeof status, "Passing %s (clear of weather, %.1fnm)", act.name.c_str(),
                      static_cast<double>(v.dist));
        passFix(f, "weather waypoint behind");
        f->lastFixSwitchTime = 0.0f;
        calls.postStatus(status, 0);
    }
    if (f->switchToNextPoint == 0) {
        const bool reached = v.dist < reach;
        const bool abeam = !reached && v.dist < lateral && act.order != kOrderFinal &&
                           headingDiff(v.bearing, f->heading) > kLateralBearingDeg;
        if (reached || abeam) {
            if (reached)
                std::snprintf(status, sizeof status, "Passing %s (%.1fnm)", act.name.c_str(),
                              static_cast<double>(v.dist));
            else
                std::snprintf(status, sizeof status, "Passing %s (lateral, %.1fnm)", act.name.c_str(),
                              static_cast<double>(v.dist));
            passFix(f, "fix reached");
            f->lastFixSwitchTime = 0.0f;
            calls.postStatus(status, 0);
        }
    }

    f->siAllontanaDalFix = false;
    if (v.dist > f->lastDistanceToActWP && now - f->ultimaAnnuncioNuovoFix > kMovingAwayAfterAdvance) {
        if (f->distanzaMinimaWaypoint <= kClosePassNm) {
            if (f->switchToNextPoint == 0) {
                std::snprintf(status, sizeof status, "Passing %s (%.1fnm close pass)", act.name.c_str(),
                              static_cast<double>(v.dist));
                calls.postStatus(status, 0);
                passFix(f, "fix reached");
            }
        } else {
            f->siAllontanaDalFix = true;
            if (f->ultimaVoltaInDirContraria == 0.0f) f->ultimaVoltaInDirContraria = now;
            if (f->switchToNextPoint == 0 && v.hasNext && v.nextHeadingError < kSmartSkipDeg &&
                now - f->ultimaVoltaInDirContraria >= kSmartSkipSeconds) {
                const std::string& next = plan[static_cast<std::size_t>(v.index) + 1].name;
                LogInfo(kTag,
                        "SMART SKIP: loosing %s but heading toward next fix (hdgErrNext=%.0f° < 25°), skipping "
                        "immediately",
                        act.name.c_str(), static_cast<double>(v.nextHeadingError));
                std::snprintf(status, sizeof status, "Skipped %s, already heading to %s", act.name.c_str(),
                              next.c_str());
                calls.postStatus(status, 0);
                passFix(f, "smart skip (heading toward next fix)");
            }
        }
    } else {
        f->ultimaVoltaInDirContraria = 0.0f;
        calls.clearCountdown();
    }

    if (f->switchToNextPoint == 0 && f->siAllontanaDalFix && !f->prossimoFixTrigged) {
        const std::string next = v.index + 1 < static_cast<int>(plan.size())
                                     ? plan[static_cast<std::size_t>(v.index) + 1].name
                                     : std::string("end");
        const float away = now - f->ultimaVoltaInDirContraria;
        if (away <= kLostFixSeconds) {
            if (v.nextHeadingError <= kLostFixDeg) {
                const int left = static_cast<int>(kLostFixSeconds) - static_cast<int>(away);
                if (left > 0) {
                    char label[160];
                    std::snprintf(label, sizeof label, "Skipping %s in %ds, already heading for %s", act.name.c_str(),
                                  left, next.c_str());
                    calls.setCountdown(label, kCountdownBannerSeconds);
                }
            } else {
                f->ultimaVoltaInDirContraria = now;
                calls.clearCountdown();
            }
        } else if (f->lastFixSwitchTime == 0.0f || now - f->lastFixSwitchTime > kLostFixAfterSwitch) {
            LogDebug(kTag, "Fix Perso! %s lost after %.0fs moving away, heading to %s", act.name.c_str(),
                     static_cast<double>(away), next.c_str());
            f->lastFixSwitchTime = now;
            std::snprintf(status, sizeof status, "Skipped %s, heading to %s", act.name.c_str(), next.c_str());
            calls.postStatus(status, 0);
            calls.clearCountdown();
            passFix(f, "lost fix");
        }
    }
    f->lastDistanceToActWP = v.dist;
}

void offerDirectTo(pilot* f, int active) {
    const auto& plan = f->FlightPlan;
    if (f->flightPhase != FlightPhase::Enroute || plan[static_cast<std::size_t>(active)].order != kOrderEnroute) return;
    // No shortcut for a flight that cancelled IFR: it navigates on its own.
    if (f->ifrCancelled) return;
    if (!pipeline.isEmpty() || pipeline.isWaitingForConfirm()) return;
    // No shortcut during a weather deviation: it would lead past the weather waypoint, back
    // through the cell.
    if (WeatherDeviation_Deviating(f)) return;
    if (calls.random(100) >= kDirectToChance) return;
    LogDebug(kTag, "Direct To: Evaluated chance 15%% - SUCCESS. Checking for targets...");
    const int target = active + 1 + calls.random(2);
    if (target >= static_cast<int>(plan.size()) || plan[static_cast<std::size_t>(target)].order != kOrderEnroute ||
        !hasPosition(plan[static_cast<std::size_t>(target)])) {
        LogDebug(kTag, "Direct To: No suitable target (STAR start or end of FP reached).");
        return;
    }
    const pilot::flightPlanLoc& t = plan[static_cast<std::size_t>(target)];
    const distanceToCoord d = distanceTo(f, t.lat, t.lon);
    const float diff = headingDiff(d.bearing, f->heading);
    LogDebug(kTag, "Direct To Target: %s (idx %d), dist=%.1f nm, hdgDiff=%.1f deg", t.name.c_str(), target,
             static_cast<double>(d.distance), static_cast<double>(diff));
    if (d.distance > kDirectToMinNm && diff < kDirectToMaxDeg) {
        char status[128];
        std::snprintf(status, sizeof status, "Direct to %s, skipping %d fix(es)", t.name.c_str(), target - active);
        calls.postStatus(status, 0);
        LogDebug(kTag, "Direct To: Criteria MET. Issuing shortcut clearance.");
        calls.announceDirectTo(f, target);
    } else {
        LogDebug(kTag, "Direct To: Criteria NOT met (dist too short or angle too wide).");
    }
}

// True when the index advanced (the run ends).
bool advance(pilot* f, const FixView& v, float now) {
    if (f->switchToNextPointFromUser) {
        // The user's skip keeps the tower hand-off for landing as given, so it is never
        // given again.
        passFix(f, "user request");
        f->switchToNextPointFromUser = false;
        f->waypointTerminati = false;
    }
    auto& plan = f->FlightPlan;
    if (f->switchToNextPoint != 1 || v.index + 1 >= static_cast<int>(plan.size())) return false;
    pilot::flightPlanLoc& old = plan[static_cast<std::size_t>(v.index)];
    f->distanzaMinimaWaypoint = 0.0f;
    f->ultimaVoltaInDirContraria = 0.0f;
    f->prossimoFixTrigged = true;
    f->ultimaAnnuncioNuovoFix = now;
    LogInfo(kTag,
            "Waypoint switch cause: %s. Old navigation point %i %s. Fix reached at speed: %.0f, next heading "
            "diff: %.2f",
            state.switchCause, v.index, old.name.c_str(), static_cast<double>(f->speed),
            static_cast<double>(v.nextHeadingError));
    calls.notifyFixPassed(old.name.c_str());
    f->switchToNextPoint = 0;
    f->switchToNextPointFromUser = false;
    f->lastDistanceToActWP = kDistanceAfterAdvance;
    f->lastFixSwitchTime = now;
    old.forced = false;
    const int active = v.index + 1;
    SetFlightPlanIndex(f, active, "normal proximity advance (+1 at switchToNextPoint)");

    const pilot::flightPlanLoc& fix = plan[static_cast<std::size_t>(active)];
    // Until the arrival is built the plan goes from the last route fix straight to the
    // destination: passing that fix far out is no approach yet. Nor is entering the approach
    // part while the arrival airport's own Approach has not taken the flight: the Center's
    // hand-off to it (which needs the Enroute phase) is still to come.
    const bool arrivalBuilt = f->arrivalState == kArrivalBuilt;
    const double app = f->arrivalAirport.approachFrequency;
    const bool approachStillToCome =
        app > 0.0 && app != f->arrivalAirport.towerFrequency && !approachFrequencyWithUs(f);
    if (arrivalBuilt && fix.order > kOrderStar && f->flightPhase < FlightPhase::Approach && !approachStillToCome) {
        moveTo(f, FlightPhase::Approach, ATCPhase::APPROACH);
        LogInfo(kTag, "Phase auto-advance → PHASE_APPROACH (fix order>=4)");
    }
    if (arrivalBuilt && (fix.order == kOrderFinal || fix.order == kOrderRunway) &&
        f->flightPhase < FlightPhase::Landing) {
        moveTo(f, FlightPhase::Landing, ATCPhase::ARRIVAL_TOWER);
        LogInfo(kTag, "Phase auto-advance → PHASE_LANDING (clearedToLand left to ATC)");
    }
    LogInfo(kTag, "Next navigation point: %i %s ... Lat: %f Lon: %f", active, fix.name.c_str(),
            static_cast<double>(fix.lat), static_cast<double>(fix.lon));
    offerDirectTo(f, active);
    calcolaDistanzaRimanente(f);
    if (enableFmcProgramming) {
        const int entry = FmsEntryForPlanIndex(f, active);
        LogDebug(kTag, "Set current waypoint in FMS %s (%i in FMS)", fix.name.c_str(), entry);
        XPLMSetDestinationFMSEntry(entry);
        XPLMSetDisplayedFMSEntry(entry);
    }
    return true;
}

// True when the hand-off was started (the run ends).
bool towerHandoffForLanding(pilot* f, bool indexValid, float now) {
    const auto& plan = f->FlightPlan;
    const float maxNm = f->vfrFlight ? kTowerHandoffVFR : kTowerHandoffIFR;
    // A flight that cancelled IFR finds its own way: the tower takes it by its distance to the
    // runway, whichever fix of the plan it has left behind or cut.
    const bool last = plan.empty() || !indexValid || f->actualFlightPlanIndex == static_cast<int>(plan.size()) - 1 ||
                      plan[static_cast<std::size_t>(f->actualFlightPlanIndex)].order > kOrderStar || f->ifrCancelled;
    const float threshold =
        runwayKnown(f->RunwayArrival) ? distanceTo(f, f->RunwayArrival.lat, f->RunwayArrival.lon).distance : -1.0f;
    const float route = static_cast<float>(f->distanzaDestinazioneTotale);
    const bool near = route < maxNm || (last && threshold > 0.0f && threshold < maxNm);
    const double arrTower = f->arrivalAirport.towerFrequency;
    const bool available =
        IsFrequencyAvailable() || (arrTower > 0.0 && tunedTo(f->actualFrequency, arrTower) &&
                                   tunedTo(f->frequenzaObiettivoHandoffOnly, arrTower) && !NaviCheck_AnyDialogOpen() &&
                                   readbackWinIsOpen == 0 && f->isRadioBusy == 0);
    const bool instrument = (f->RunwayArrival.landingType == 4 || f->RunwayArrival.landingType == 5) && !f->vfrFlight;
    // Logged at each 3 nm of the route, and close in (where the check runs on every frame,
    // on through the landing and the taxi-in) at the throttled rate.
    const bool logMove = std::fabs(route - state.lastLoggedRouteDistance) > 3.0f;
    if (Log_DeveloperMode() && (logMove || route < maxNm + 5.0f)) {
        char checkText[256];
        std::snprintf(checkText, sizeof checkText,
                      "TowerHandoff check: distRoute=%.1f distThr=%.1f max=%.1f last=%d near=%d avail=%d instrument=%d "
                      "handoff=%d landingInfo=%d",
                      static_cast<double>(route), static_cast<double>(threshold), static_cast<double>(maxNm),
                      last ? 1 : 0, near ? 1 : 0, available ? 1 : 0, instrument ? 1 : 0,
                      f->HandoffTorreComunicato ? 1 : 0, f->informazioniDiAtterraggioComunicate);
        if (logMove) {
            state.lastLoggedRouteDistance = route;
            LogDebug(kTag, "%s", checkText);
        } else {
            LogDebugThrottled("towerHandoffCheck", kTag, "%s", checkText);
        }
    }
    if (!available || !last || !near || f->HandoffTorreComunicato || f->informazioniDiAtterraggioComunicate != 1)
        return false;
    // Gone around, the aircraft is cleared for the approach again only once it is back on a
    // final it can fly, never while it climbs out over the runway.
    if (Approach_HeldAfterGoAround(f)) {
        LogDebugThrottled("towerHandoffGoAround", kTag, "Tower handoff held: gone around, not back on a final yet");
        return false;
    }
    // Cleared for the approach only where a normal descent still makes the glide path: higher
    // up, the descent controller brings the aircraft down first. After a go-around the
    // clearance brings the descent itself (the descent controller waits for it).
    if (f->cicloMissed == 0 && !Approach_WithinGlidePathReach(f)) {
        LogDebugThrottled("towerHandoffHigh", kTag,
                          "Tower handoff held: %.0fft too high for the glide path %.1fnm from the threshold",
                          static_cast<double>(f->alt), static_cast<double>(threshold > 0.0f ? threshold : route));
        return false;
    }
    if (!instrument || f->ilsAltitudeReached) {
        calls.handOverTowerForLanding(f);
        return true;
    }
    const float elevation = f->RunwayArrival.heightft >= 1.0f ? f->RunwayArrival.heightft : f->arrAirportHeightFt;
    const float above = f->alt - (elevation + kFinalDescentAboveFt);
    float remaining = threshold > 0.0f ? threshold : route;
    if (remaining < kMinRemainingNm) remaining = kMinRemainingNm;
    const float interval = above >= kFastRetryMinFt && above / remaining >= kFastRetryFtPerNm ? kFastRetry : kSlowRetry;
    if (state.lastFinalDescentTry >= 0.0f && now >= state.lastFinalDescentTry &&
        now - state.lastFinalDescentTry < interval)
        return false;
    state.lastFinalDescentTry = now;
    LogDebugThrottled("finalDescentRetry", kTag,
                      "Tower handoff blocked: final instrument descent not cleared yet, Approach retrying final "
                      "descent handoff (interval=%.1fs)",
                      static_cast<double>(interval));
    return calls.tryFinalDescentTowerHandoff(f);
}

// True when the heading controller spoke (the run ends).
// The heading controller is asked only on the Center or Approach, with no hand-off pending,
// and not within 30 s of the last exchange there; the stamp is cleared once older.
bool headingSectionOpen(pilot* f, float now) {
    if (f->actualFrequencyName != "CENTER" && f->actualFrequencyName != "APPROACH") return false;
    if (handoffPending(f)) return false;
    const float last = f->lastCenterExchangeTime;
    if (last != 0.0f) {
        if (now >= last && now - last <= kHeadingHoldAfterExchange) return false;
        f->lastCenterExchangeTime = 0.0f;
    }
    return true;
}

bool autopilotAndVectors(pilot* f, bool indexValid, float now) {
    const int servos = DataRefs_ReadInt(servosOnRef, 0);
    f->autopilotaAttivo = servos > 0 || isAutopilotActive(f->autopilot_state) || f->lnavSwitchValue > 0.0f;
    LogDebugThrottled("apDetect", kTag, "AP DETECT: servos_on=%d autopilot_state=%d lnav=%.0f -> %d", servos,
                      f->autopilot_state, static_cast<double>(f->lnavSwitchValue), f->autopilotaAttivo ? 1 : 0);
    if (headingSectionOpen(f, now)) {
        calls.headingUpdate(f);
        if (calls.headingShouldAnnounce(f)) {
            calls.headingAnnounce(f);
            return true;
        }
    }
    if ((f->autopilotaAttivo || reduceVectorCalls) && indexValid) {
        const int order = f->FlightPlan[static_cast<std::size_t>(f->actualFlightPlanIndex)].order;
        if (order >= 1 && order <= kOrderStar) f->prossimoFixTrigged = false;
    }
    calls.headingDebugOSD(f);
    StampaLineaSchermo("Navigation", f->autopilotaAttivo ? "Autopilot: Engaged" : "Autopilot: Not engaged");
    return false;
}

// A speed restriction is given when the frequency is free. The hand-off to the arrival
// tower "when established" leaves the pilot on the radar frequency until then: held, it
// keeps no call back (the vectoring gate lets it through too); any other pending hand-off
// does.
bool freeForSpeedCall(const pilot* f) {
    const bool heldTowerHandoff = handoffPending(f) &&
                                  tunedTo(f->frequenzaObiettivoHandoffOnly, f->arrivalAirport.towerFrequency) &&
                                  !tunedTo(f->actualFrequency, f->arrivalAirport.towerFrequency);
    return heldTowerHandoff ? IsFrequencyQuiet() : IsFrequencyAvailable();
}

void speedCalls(pilot* f, bool gate, bool indexValid, float now) {
    if (!indexValid || !gate || !freeForSpeedCall(f) || f->isRadioBusy != 0 || pipeline.isWaitingForConfirm()) return;
    const pilot::flightPlanLoc& fix = f->FlightPlan[static_cast<std::size_t>(f->actualFlightPlanIndex)];
    const int limit = fix.spd;
    if (limit <= 0) return;
    const bool nearDestination = f->distanzaDestinazioneLinear < kSpeedNearDestinationNm;
    if (!nearDestination && fix.order <= kOrderEnroute) return;
    const bool onlyAtOrAbove = limit == kSpeedLimitKt && f->alt >= kSpeedLimitAltitudeFt;
    const float distFix = distanceTo(f, fix.lat, fix.lon).distance;
    const bool callDue = f->lastSpeedCallTime == 0.0f || now - f->lastSpeedCallTime >= kSpeedCallInterval;
    const char type = fix.spdT;
    if (type == '+' && distFix < kSpeedFixNm && f->kias < static_cast<float>(limit) - kSpeedMarginKt) {
        if (!callDue) return;
        LogDebug(kTag, "CIFP speed: fix=%s spdRestr=%dkt type='+' KIAS=%.0f distFix=%.1f → maintain minimum speed",
                 fix.name.c_str(), limit, static_cast<double>(f->kias), static_cast<double>(distFix));
        f->lastSpeedCallTime = now;
        calls.maintainMinSpeed(f, limit);
    } else if (!onlyAtOrAbove && (type == 0 || type == ' ' || type == '-') && distFix < kSpeedFixNm &&
               f->kias > static_cast<float>(limit) + kSpeedMarginKt) {
        if (!callDue) return;
        LogDebug(kTag, "CIFP speed: fix=%s spdRestr=%dkt type='%c' KIAS=%.0f distFix=%.1f distArr=%.1f → reduce speed",
                 fix.name.c_str(), limit, type ? type : ' ', static_cast<double>(f->kias), static_cast<double>(distFix),
                 static_cast<double>(f->distanzaDestinazioneLinear));
        f->lastSpeedCallTime = now;
        calls.reduceSpeed(f, limit);
    }
}

}  // namespace

WaypointSequencingCalls& WaypointSequencing_Calls() { return calls; }
void WaypointSequencing_DefaultCalls() { calls = defaults(); }

double WaypointSequencing_ReachNm(int category) {
    const double v = DescentController_GetProfile(category)->fixAdvanceHeadOnNm;
    return v > 0.0 ? v : kDefaultReachNm;
}

double WaypointSequencing_LateralNm(int category) {
    const double v = DescentController_GetProfile(category)->fixAdvanceLateralNm;
    return v > 0.0 ? v : kDefaultLateralNm;
}

bool WaypointSequencing_AnnouncingActive() { return state.announcingActive; }

void WaypointSequencing_Reset() { state = SequencingState(); }

void NaviCheck_SequenceWaypoints(pilot* f) {
    if (!f || f->FlightPlan.empty()) return;
    const float now = XPLMGetElapsedTime();
    const int size = static_cast<int>(f->FlightPlan.size());
    bool indexValid = f->actualFlightPlanIndex >= 0 && f->actualFlightPlanIndex < size;

    const bool gate = vectoringGate(f, now);
    if (landingClearance(f, indexValid)) return;
    if (f->flightPhase == FlightPhase::Departure) return;
    if (lastFixSafety(f, indexValid, now)) return;

    lookUpDestination(f);
    calcolaDistanzaRimanente(f);
    if (indexValid) {
        FixView v = viewFix(f);
        CalcolaHeadingError(f);
        if (f->lastDistanceToActWP == 0.0f) f->lastDistanceToActWP = v.dist;
        const pilot::flightPlanLoc& act = f->FlightPlan[static_cast<std::size_t>(v.index)];
        const bool cooldown =
            act.forced && f->lastFixSwitchTime != 0.0f && now - f->lastFixSwitchTime < kDirectToCooldown;
        jumpAhead(f, v, now);
        passingTheFix(f, v, cooldown, now);
        if (advance(f, v, now)) return;
        indexValid = f->actualFlightPlanIndex >= 0 && f->actualFlightPlanIndex < size;
    }

    if (towerHandoffForLanding(f, indexValid, now)) return;
    if (!f->HandoffTorreComunicato && autopilotAndVectors(f, indexValid, now)) return;
    speedCalls(f, gate, indexValid, now);
}
