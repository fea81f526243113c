/*
 * Steers the last part of a flight by turning the arrival runway and the flight object's landing
 * flags into an AutoFlyTarget, from the final down to the turn off the runway. In the air the
 * final builds an approach target, then tests the aircraft's place against the runway; a touchdown
 * sets a lock in pilotObj that the due check reads on later frames. On the ground the rollout
 * targets and the exit guide take over. Log latches, timers and reused buffers sit in one
 * file-wide LandingState.
 */
#include "autofly/AutoFlyProviderLanding.h"

#include "airport/RouteGeometry.h"
#include "autofly/AutoFlyApproach.h"
#include "autofly/AutoFlyProvider.h"
#include "autofly/AutoFlyProviderAir.h"
#include "autofly/AutoFlyProviderOperational.h"
#include "autofly/AutoFlyServices.h"
#include "autofly/AutoFlyTaxiRail.h"
#include "base/AutoFlyLog.h"
#include "base/DeveloperMode.h"
#include "base/Pilot.h"
#include "taxi/DepartureTaxi.h"
#include "taxi/TaxiArrows.h"
#include "taxi/TaxiRoute.h"

#include "XPLMProcessing.h"

#include <vector>

namespace {

constexpr double kFeetPerMetre = 3.28084;
constexpr float kKnotsPerMs = 1.94384f;
constexpr const char* kAgent = "USER";

// Where the touchdown is taken, in degrees of arc along the runway from the threshold: from
// 4.8 nm before it.
constexpr double kFlareFromDeg = -0.08;
constexpr double kCaptureCrossM = 30.0;
// Before the threshold a landing counts as low (a near miss) only this far below the 3-degree
// path that ends at the threshold: on the path it is below 30 ft above the ground for its
// last 0.1 nm, as it should be.
constexpr double kPathDeg = 3.0;
constexpr float kBelowPathFt = 15.0f;
constexpr float kExitRetrySeconds = 2.0f;

// Kept between frames. The times start at -1000 so that the first test passes at once even when
// simulator time is near zero: 0 - (-1000) is 1000 s, longer than the waits used here.
struct LandingState {
    float lastExitAttempt = -1000.0f;
    bool touchdownLogged = false;
    bool runwayLockLogged = false;
    float lastMissWarn = -1000.0f;
    float lastGeomLine = -1000.0f;
    bool rolloutLogged = false;
    bool fallbackLogged = false;
    bool vacateLogged = false;
    double vacateLat = 0.0, vacateLon = 0.0;
    float vacateTime = -1000.0f;
    AutoFlyOperationalTargetResult result;
    std::vector<AutoFlyOperationalTaxiNode> nodes;
};

LandingState landing;

float groundSpeedKt() { return pilotObj.speed * kKnotsPerMs; }

// Builds a HOLD target at the aircraft's present position with zero speed and the ground flag set.
// It is the fallback when the rollout has no runway position or its build fails; no result is
// asked for, hence the null.
void holdHere(AutoFlyTarget* t) {
    AutoFlyLifecycleGuidanceChoice choice;
    choice.mode = AutoFlyLifecycleGuidanceMode::HOLD;
    AutoFlyLifecycleTargetInputs in;
    AutoFlyLifecycleTargetInputs_Begin(
        &in, choice,
        AutoFlyOperationalPose_Make(t->presentLat, t->presentLon, t->presentAltFt, t->presentHeading, 0.0f, true));
    AutoFlyLifecycle_BuildGuidanceTarget(in, t, nullptr);
    t->onGround = true;
}

// The arrival airport's taxi nodes as the vacate choice reads them; the list is kept between
// frames so that the rollout allocates nothing once it has run.
void listArrivalNodes() {
    const std::vector<Parser::linePoint>& points = pilotObj.arrivalAirport.puntiTaxi;
    landing.nodes.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const Parser::linePoint& src = points[i];
        AutoFlyOperationalTaxiNode& n = landing.nodes[i];
        n.lat = src.lat;
        n.lon = src.lon;
        n.onRunway = src.isRunway;
        n.connected = !src.neighbours.empty() || !src.incoming.empty();
        // The name comes from c_str(), which is good only while the taxi point's string is
        // unchanged, so the list is filled anew before each rollout build.
        n.name = src.name.c_str();
        n.sequence = -1;
    }
}

}  // namespace

bool AutoFlyProvider_RunwayExitGuide(bool onGround, float now) {
    pilot& p = pilotObj;
    const bool landedOnRunway = onGround &&
                                (p.flightPhase == FlightPhase::Landing || p.flightPhase == FlightPhase::Arrival) &&
                                p.clearedToLand == 1 && p.landedNotified && p.targetRunwayVacated == 0;
    if (!landedOnRunway) return false;
    // A guide of this size is accepted as it is, which keeps a route already being followed from
    // being laid again on each frame.
    if (taxiGuide.size() >= 2) return true;
    if (p.arrivalAirport.puntiTaxi.empty() || now - landing.lastExitAttempt < kExitRetrySeconds) return false;
    // Stamped before the search, so a failure also waits: tried at 100.0 s without a path, the
    // next search is at 102.0 s or later.
    landing.lastExitAttempt = now;
    // The old path and guide go before the new search, so a search that fails leaves nothing of
    // the previous route to be followed.
    p.taxiPoints.clear();
    taxiGuide.clear();
    TaxiArrows_Cleanup();
    if (!TracciaTaxiPathToRunwayExit(&p)) return false;
    TracciaTaxiGuide(&p);
    if (taxiGuide.size() < 2) return false;
    AutoFlyServices_ResetTaxiState(false);
    const pilot::linePoint& first = taxiGuide.front();
    const pilot::linePoint& last = taxiGuide.back();
    Telemetry_Event(kAgent, "LANDING_VACATE_TAXI_GUIDE",
                    "temporary runway-exit guide size=%d taxiPoints=%d first=(%.5f,%.5f) last=(%.5f,%.5f)",
                    static_cast<int>(taxiGuide.size()), static_cast<int>(p.taxiPoints.size()), first.lat, first.lon,
                    last.lat, last.lon);
    return true;
}

void AutoFlyProvider_BuildLandingRolloutTarget(AutoFlyTarget* t, bool vacate) {
    if (!t) return;
    const pilot& p = pilotObj;
    const pilot::runwayInfo& rw = p.RunwayArrival;
    if (rw.lat == 0.0f && rw.lon == 0.0f) {
        holdHere(t);
        return;
    }
    listArrivalNodes();
    AutoFlyLifecycleGuidanceChoice choice;
    choice.mode = vacate ? AutoFlyLifecycleGuidanceMode::LANDING_VACATE : AutoFlyLifecycleGuidanceMode::LANDING_ROLLOUT;
    choice.targetPhase = 8;
    AutoFlyLifecycleTargetInputs in;
    AutoFlyLifecycleTargetInputs_Begin(&in, choice,
                                       AutoFlyOperationalPose_Make(t->presentLat, t->presentLon, t->presentAltFt,
                                                                   t->presentHeading, groundSpeedKt(), true));
    in.landingRunway = AutoFlyProvider_ArrivalRunway();
    in.landingNodes = landing.nodes.empty() ? nullptr : landing.nodes.data();
    in.landingNodeCount = static_cast<int32_t>(landing.nodes.size());
    in.vacate = vacate;
    AutoFlyOperationalTargetResult& result = landing.result;
    if (!AutoFlyLifecycle_BuildGuidanceTarget(in, t, &result)) {
        holdHere(t);
        return;
    }
    const AutoFlyLandingOpsResult& r = result.landing;
    // Applied after the build because the build writes the target; a cap of zero or less leaves
    // the target's speed alone.
    if (r.speedCapKt > 0.0f) AutoFlyProvider_CapTargetSpeed(t, r.speedCapKt);
    // The target is finished by now; the modes differ only in what they log.
    switch (r.mode) {
        case 1:
            if (!landing.rolloutLogged) {
                landing.rolloutLogged = true;
                Telemetry_Event(kAgent, "LANDING_ROLLOUT",
                                "continuing rollout on rwy=%s cap=%.0fkt until tower vacate flow arms", rw.name,
                                r.speedCapKt);
            }
            break;
        case 2: {
            const float now = XPLMGetElapsedTime();
            // A new line is due when the target has shifted by more than 0.05 nm, about 93 m, or
            // more than 3 s after the last line. A shift of 40 m after one second logs nothing.
            const bool moved =
                !landing.vacateLogged ||
                AutoFlyProvider_DistanceNm(t->targetLat, t->targetLon, landing.vacateLat, landing.vacateLon) > 0.05f;
            if (moved || now - landing.vacateTime > 3.0f) {
                landing.vacateLogged = true;
                landing.vacateLat = t->targetLat;
                landing.vacateLon = t->targetLon;
                landing.vacateTime = now;
                Telemetry_Event(kAgent, "LANDING_VACATE_TARGET", "rwy=%s target=%s fwd=%.0fm perp=%.0fm angle=%.0fdeg",
                                rw.name, r.targetName && r.targetName[0] ? r.targetName : "taxiway", r.aheadNm * 1852.0,
                                r.lateralOffsetM, r.angle);
            }
            break;
        }
        case 3:
            if (!landing.fallbackLogged) {
                landing.fallbackLogged = true;
                Telemetry_Warn(kAgent, "LANDING_VACATE_FALLBACK",
                               "no forward taxi node found; nudging off runway side=%+.0f rwy=%s", r.side, rw.name);
            }
            break;
        default:
            break;
    }
}

// The capture flag stands in for both the landing clearance and the intercept test, but not for
// the first five conditions: with the flag set and a missed-approach cycle running the answer is
// still false. The intercept test reads what the air provider found this frame, so ask after
// AutoFlyProviderAir_TargetAltitude has run.
bool AutoFlyProvider_FinalLandingDue(bool onGround) {
    const pilot& p = pilotObj;
    return !onGround && p.flightPhase == FlightPhase::Landing && !p.landedNotified && p.targetRunwayVacated != 1 &&
           p.cicloMissed == 0 && (p.clearedToLand == 1 || p.autoFlyLandingCaptured) &&
           (p.autoFlyLandingCaptured || !AutoFlyProviderAir_HoldingForIntercept());
}

void AutoFlyProvider_FinalLanding(AutoFlyTarget* t, const AutoFlyLifecycleGuidanceChoice& lifecycleChoice, float now) {
    if (!t) return;
    pilot& p = pilotObj;
    const pilot::runwayInfo& rw = p.RunwayArrival;

    // The final is always flown as the approach into the arrival runway.
    AutoFlyLifecycleGuidanceChoice choice = lifecycleChoice;
    if (choice.mode != AutoFlyLifecycleGuidanceMode::APPROACH) {
        choice.mode = AutoFlyLifecycleGuidanceMode::APPROACH;
        choice.targetPhase = 7;
    }
    AutoFlyLifecycleTargetInputs in;
    AutoFlyLifecycleTargetInputs_Begin(&in, choice,
                                       AutoFlyOperationalPose_Make(t->presentLat, t->presentLon, t->presentAltFt,
                                                                   t->presentHeading, groundSpeedKt(), false));
    in.landingRunway = AutoFlyProvider_ArrivalRunway();
    in.category = p.category;
    in.approachValid = true;
    in.approachEstablished = p.flightPhase > FlightPhase::Approach;
    in.approachAltitudeCapFt = p.altezzaDiscesaFeet;
    AutoFlyOperationalTargetResult result;
    const bool built = AutoFlyLifecycle_BuildGuidanceTarget(in, t, &result);
    const ApproachLateralTarget& lateral = result.approachLateral;
    // Here captured only says that the runway geometry was solved this frame; the touchdown lock
    // is autoFlyLandingCaptured. Without geometry the cross-track becomes 9999 m, which fails the
    // axis test, so no touchdown can be taken.
    const bool captured = built && lateral.ok;
    const double crossM = captured ? lateral.crossTrackM : 9999.0;
    const double alongNm = captured ? lateral.alongNm : 0.0;
    const double aheadNm = captured ? -lateral.alongNm : 0.0;

    const float aglFt = static_cast<float>(p.agl * kFeetPerMetre);
    const float aboveRunwayFt = t->presentAltFt - rw.heightft;
    // Both heights must agree: over a rise before the runway the aircraft can be 5 ft above the
    // ground yet 60 ft above the runway, and that is no touchdown. Past the threshold the slightly
    // wider limits of the next line apply.
    const bool low = aglFt <= 6.0f && aboveRunwayFt <= 30.0f;
    const bool lower = aglFt <= 8.0f && aboveRunwayFt <= 35.0f;
    const double alongDeg = alongNm / 60.0;
    const bool pastThreshold = alongDeg > 0.0;
    // No absolute value is taken, so this relies on crossTrackM being a magnitude; the signed
    // offset in the log is lateral.crossM.
    const bool onAxis = crossM < kCaptureCrossM;

    const char* source = nullptr;
    // At alongNm -0.6 the arc is -0.01 degrees, inside the flare window, and 5 ft above the ground
    // with 20 ft above the runway is a flare; at 7 ft it is not. The same 7 ft at alongNm +0.2 is
    // rwySurface.
    if (onAxis && !pastThreshold && alongDeg > kFlareFromDeg && low)
        source = "flare";
    else if (onAxis && pastThreshold && lower)
        source = "rwySurface";

    if (source) {
        // Runs on each frame that meets the touchdown test, not just the first. The lock lets the
        // final go on without a landing clearance, and the take-off clearance is dropped in both
        // the flight object and the target so that neither carries one into the rollout.
        p.autoFlyLandingCaptured = true;
        p.onGround = 1;
        p.clearedToTakeOff = 0;
        AutoFlyRail_ResetTaxiState(false);
        t->onGround = true;
        t->takeoffCleared = false;
        if (!landing.touchdownLogged) {
            landing.touchdownLogged = true;
            Telemetry_Event(kAgent, "TOUCHDOWN",
                            "rwy=%s alongRwy=%+.3fnm perp=%.1fm AGL=%.1fft altRwy=%.1fft alt=%.0fft rwyHt=%.0fft "
                            "captured=1 src=%s",
                            rw.name, alongNm, crossM, aglFt, aboveRunwayFt, t->presentAltFt, rw.heightft, source);
        }
    } else {
        // Re-arms the event, so a bounce out of the limits and back in is logged as a second
        // touchdown. The lock itself stays set.
        landing.touchdownLogged = false;
        const char* kind = nullptr;
        // Without geometry alongNm is 0 and pastThreshold false, so only BEFORE_THR can be
        // reported then. With it, 0.1 nm out the path is about 32 ft high and the limit about 17
        // ft: 20 ft above the runway is normal, 10 ft is reported.
        if (pastThreshold && aglFt < 30.0f && crossM >= 60.0)
            kind = "OFF_AXIS";
        else if (pastThreshold && crossM < 60.0 && aglFt >= 30.0f)
            kind = "TOO_HIGH";
        else if (!pastThreshold && aglFt < 30.0f &&
                 (!captured || aboveRunwayFt < AutoFly_GlidePathFtPerNm(kPathDeg) * aheadNm - kBelowPathFt))
            kind = "BEFORE_THR";
        if (kind && developerDEBUG && now - landing.lastMissWarn >= 1.0f) {
            landing.lastMissWarn = now;
            Telemetry_Warn(kAgent, "TOUCHDOWN_MISSED",
                           "[%s] alongRwy=%+.3fnm perp=%.1fm AGL=%.1fft altRwy=%.1fft hdg=%.0f→%.0f", kind, alongNm,
                           crossM, aglFt, aboveRunwayFt, t->presentHeading, rw.heading);
        }
    }

    if (!landing.runwayLockLogged) {
        landing.runwayLockLogged = true;
        const int order = ActiveFixValid(&p) ? ActiveFix(&p).order : -1;
        Telemetry_Event(kAgent, "RUNWAY_LOCK", "engaged order=%d ilsCaptured=%d aheadNm=%.1f rwy=%s hdg=%.0f°", order,
                        captured ? 1 : 0, aheadNm, rw.name, rw.heading);
    }
    if (now - landing.lastGeomLine >= 1.0f) {
        landing.lastGeomLine = now;
        Telemetry_Event(kAgent, "RWYLOCK_GEOM",
                        "ac=(%.6f,%.6f) rwyThr=(%.6f,%.6f) tgt=(%.6f,%.6f) alongThr=%+.3fnm perpSigned=%+.1fm "
                        "lookahead=%.2fnm tgtPerp=%+.1fm hdg=%.0f→%.0f alt=%.0f tgtAlt=%.0f AGL=%.0f altRwy=%.0f "
                        "captured=%d gates[along>0=%d perp<30=%d low=%d]",
                        t->presentLat, t->presentLon, static_cast<double>(rw.lat), static_cast<double>(rw.lon),
                        t->targetLat, t->targetLon, alongNm, captured ? lateral.crossM : 9999.0,
                        captured ? lateral.lookAheadNm : 0.0, captured ? lateral.aimCrossOffsetM : 0.0,
                        t->presentHeading, rw.heading, t->presentAltFt, t->targetAltFt, aglFt, aboveRunwayFt,
                        captured ? 1 : 0, pastThreshold ? 1 : 0, onAxis ? 1 : 0, low ? 1 : 0);
    }
}

// Assigning a fresh struct covers new fields through their default values, but the flags kept in
// pilotObj, such as the touchdown lock, are left as they are.
void AutoFlyProviderLanding_ResetForTest() { landing = LandingState{}; }
