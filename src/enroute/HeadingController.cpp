#include "enroute/HeadingController.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "XPLMProcessing.h"
#include "airport/RouteGeometry.h"
#include "atc/HeadingInstruction.h"
#include "base/AircraftProfile.h"
#include "base/DeveloperMode.h"
#include "base/GeoConstants.h"
#include "base/GeoUtils.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "enroute/WeatherDeviation.h"
#include "radio/ATCPipeline.h"
#include "radio/Frequencies.h"

namespace {
constexpr const char* kTag = "HeadingCtrl";

constexpr AutoFlyVectoringProfile kProfiles[6] = {
    {12.0f, 45.0f, 2.0f, true, 20.0f, "Post-takeoff, SID vectors"},
    {25.0f, 180.0f, 6.0f, false, 30.0f, "Cruise on airways, minimal ATC intervention"},
    {15.0f, 90.0f, 4.0f, false, 20.0f, "STAR, moderate guidance"},
    {8.0f, 60.0f, 6.0f, false, 25.0f, "Setting up approach, precision vectors"},
    {5.0f, 45.0f, 12.0f, false, 30.0f, "ILS/visual final, tight tolerance"},
    {999.0f, 9999.0f, 999.0f, false, 999.0f, "Tower handoff, no heading calls"},
};

// Route-error ring.
constexpr float kRingSeconds = 4.0f;
constexpr int kRingSize = 5;
constexpr float kTrendPerSecond = 0.0625f;  // four 4-second steps between oldest and newest
constexpr float kConvergingTrend = -0.5f;
// Reduced vector calls.
constexpr float kReducedThreshold = 1.5f, kReducedInterval = 2.0f;
// Bearing rate and cross-track.
constexpr float kBearingRateMinSeconds = 0.25f;
constexpr double kShortLegNm = 0.01;
constexpr double kNoCrossTrack = 999.0;
// Fly-by.
constexpr float kFlyByFixNm = 3.0f, kFlyByBearingRate = 3.0f, kFlyByCrossTrackNm = 0.5f;
// Observation window.
constexpr int kObservationSamples = 3;
constexpr float kObservationSampleSeconds = 10.0f;
constexpr float kObservationSeconds = 30.0f;
constexpr float kImprovingFirstToLast = 2.0f, kImprovingPreviousToLast = 1.0f;

bool enrouteOrApproach(const pilot* f) {
    return f->flightPhase == FlightPhase::Enroute || f->flightPhase == FlightPhase::Approach;
}

void setReason(HeadingControllerState& hc, const char* format, ...) VORLANE_PRINTF_FORMAT(2, 3);
void setReason(HeadingControllerState& hc, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(hc.decisionReasonText, sizeof hc.decisionReasonText, format, args);
    va_end(args);
    hc.decisionReason = hc.decisionReasonText;
}

void startObservation(pilot* f, HeadingControllerState& hc, float routeErr, float threshold, float now,
                      const char* prefix) {
    hc.observationFixIndex = f->actualFlightPlanIndex;
    hc.observationActive = true;
    hc.observationStart = now;
    hc.observationSamples[0] = routeErr;
    hc.observationSampleCount = 1;
    hc.lastObservationSample = now;
    setReason(hc, "%sOBSERVING: err=%.0f° > threshold=%.0f°", prefix, static_cast<double>(routeErr),
              static_cast<double>(threshold));
}

std::string sampleList(const HeadingControllerState& hc) {
    std::string out;
    char one[16];
    for (int i = 0; i < hc.observationSampleCount && i < kObservationSamples; ++i) {
        std::snprintf(one, sizeof one, "%s%.0f", i ? "," : "", static_cast<double>(hc.observationSamples[i]));
        out += one;
    }
    return out;
}

// Cross-track distance from the leg previous fix -> active fix, nm; 999 without a leg.
double crossTrackNm(const pilot* f) {
    if (f->actualFlightPlanIndex <= 0) return kNoCrossTrack;
    const pilot::flightPlanLoc& q = f->FlightPlan[static_cast<std::size_t>(f->actualFlightPlanIndex - 1)];
    const pilot::flightPlanLoc& e = ActiveFix(f);
    const double scale = geo::kNmPerDegree * std::cos(f->lat * geo::kDegToRad);
    const double qx = (q.lon - f->lon) * scale, qy = (q.lat - f->lat) * geo::kNmPerDegree;
    const double ex = (e.lon - f->lon) * scale, ey = (e.lat - f->lat) * geo::kNmPerDegree;
    const double leg = std::hypot(ex - qx, ey - qy);
    if (leg <= kShortLegNm) return kNoCrossTrack;
    return std::fabs(qx * (ey - qy) - qy * (ex - qx)) / leg;
}

void updateBearingRate(HeadingControllerState& hc, float rawBearing, float now) {
    if (hc.prevBearingTime > 0.0f) {
        const float elapsed = now - hc.prevBearingTime;
        if (elapsed > kBearingRateMinSeconds) {
            hc.bearingRate = GetHeadingDifference(hc.prevBearing, rawBearing) / elapsed;
            hc.prevBearing = rawBearing;
            hc.prevBearingTime = now;
        }
        return;
    }
    hc.prevBearing = rawBearing;
    hc.prevBearingTime = now;
    hc.bearingRate = 0.0f;
}

}  // namespace

AutoFlyVectoringPhase HeadingController_ClassifyPhase(int legOrder) {
    switch (legOrder) {
        case 0:
        case 1:
            return AutoFlyVectoringPhase::DEPARTURE;
        case 2:
            return AutoFlyVectoringPhase::ENROUTE;
        case 3:
            return AutoFlyVectoringPhase::ARRIVAL;
        case 4:
            return AutoFlyVectoringPhase::APPROACH;
        case 5:
            return AutoFlyVectoringPhase::FINAL;
        default:
            return AutoFlyVectoringPhase::HANDOFF;
    }
}

const char* HeadingController_PhaseName(AutoFlyVectoringPhase phase) {
    static const char* const kNames[6] = {"DEPARTURE", "ENROUTE", "ARRIVAL", "APPROACH", "FINAL", "HANDOFF"};
    const unsigned i = static_cast<unsigned>(phase);
    return i < 6 ? kNames[i] : "UNKNOWN";
}

const AutoFlyVectoringProfile* HeadingController_GetProfile(AutoFlyVectoringPhase phase) {
    const unsigned i = static_cast<unsigned>(phase);
    return &kProfiles[i < 6 ? i : 5];
}

void HeadingController_Update(pilot* f) {
    if (!f || f->onGround == 1) return;
    if (f->flightPhase == FlightPhase::Departure || f->flightPhase == FlightPhase::Airborne) return;
    if (!ActiveFixValid(f)) return;
    HeadingControllerState& hc = f->headingController;
    hc.vectoringPhase = HeadingController_ClassifyPhase(ActiveFix(f).order);
    const float now = XPLMGetElapsedTime();
    if (now - hc.lastRingSampleTime < kRingSeconds) return;
    const int written = hc.errorRingIndex;
    hc.errorRing[written] = f->headingError;
    hc.lastRingSampleTime = now;
    hc.errorRingIndex = (hc.errorRingIndex + 1) % kRingSize;
    const float oldest = hc.errorRing[hc.errorRingIndex];
    const float newest = hc.errorRing[written];
    if (oldest > 0.01f) {
        hc.errorTrend = (newest - oldest) * kTrendPerSecond;
        hc.converging = hc.errorTrend < kConvergingTrend;
    } else {
        hc.errorTrend = 0.0f;
        hc.converging = false;
    }
}

bool HeadingController_ShouldAnnounce(pilot* f) {
    if (!ActiveFixValid(f)) return false;
    HeadingControllerState& hc = f->headingController;
    const AutoFlyVectoringProfile* p = HeadingController_GetProfile(hc.vectoringPhase);
    const float now = XPLMGetElapsedTime();
    const float threshold = reduceVectorCalls ? p->thresholdDeg * kReducedThreshold : p->thresholdDeg;
    const float interval = reduceVectorCalls ? p->intervalS * kReducedInterval : p->intervalS;

    const ActiveFixBearing m = MeasureActiveFix(f);
    f->headingToTarget = m.target;
    const float routeErr = GetHeadingDifference(f->groundTrack, m.raw);
    f->headingError = routeErr;
    const float cmdErr = GetHeadingDifference(f->heading, m.target);
    hc.callNow = false;

    if (hc.vectoringPhase == AutoFlyVectoringPhase::HANDOFF) {
        setReason(hc, "SUPPRESSED: HANDOFF phase, no heading calls ever");
        return false;
    }
    // Past the weather waypoint the plan moves on once the aircraft is out of the cell: no
    // vector back to it meanwhile.
    if (WeatherDeviation_WaypointBehind(f)) {
        hc.observationActive = false;
        setReason(hc, "SUPPRESSED: weather waypoint %s behind", f->weatherDeviation.wxFixName);
        return false;
    }
    if (routeErr < threshold) {
        if (f->primoHeadingAnnunciato || !enrouteOrApproach(f)) {
            if (hc.vectorIssued && !hc.halfThresholdReached && routeErr < threshold / 2.0f)
                hc.halfThresholdReached = true;
            const bool cancelled = hc.observationActive;
            hc.observationActive = false;
            // Before the contact is established (Departure, Airborne) the first heading
            // waits: it could not be given yet.
            setReason(hc, "BELOW THRESHOLD: routeErr=%.0f° < threshold=%.0f° cmdErr=%.0f° %s",
                      static_cast<double>(routeErr), static_cast<double>(threshold), static_cast<double>(cmdErr),
                      cancelled                   ? "observation CANCELLED (error resolved)"
                      : f->primoHeadingAnnunciato ? "on course"
                                                  : "on course, first heading waits for the contact");
            return false;
        }
        hc.callNow = true;
        f->primoHeadingAnnunciato = true;
        setReason(hc, "ANNOUNCE: First heading (initial contact) routeErr=%.0f° cmdErr=%.0f°",
                  static_cast<double>(routeErr), static_cast<double>(cmdErr));
        return true;
    }

    // From here on the route error is at or above the threshold. A last vector at time 0
    // means none.
    if (hc.lastVectorTime > 0.0f && now - hc.lastVectorTime < interval) {
        setReason(hc, "COOLDOWN: %.0fs since last call < %.0fs interval", static_cast<double>(now - hc.lastVectorTime),
                  static_cast<double>(interval));
        return false;
    }
    if (!IsFrequencyAvailable()) {
        setReason(hc, "BLOCKED: Radio busy");
        if (developerDEBUG) LogDebugThrottled("hdg_blocked_radio", kTag, "%s", hc.decisionReasonText);
        return false;
    }
    if (f->frequenzaObiettivoHandoffOnly != 0.0) {
        setReason(hc, "BLOCKED: Frequency change pending");
        if (developerDEBUG) LogDebugThrottled("hdg_blocked_freqchg", kTag, "%s", hc.decisionReasonText);
        return false;
    }
    if (f->isRadioBusy != 0) {
        setReason(hc, "BLOCKED: Pilot is copying");
        if (developerDEBUG) LogDebugThrottled("hdg_blocked_copying", kTag, "%s", hc.decisionReasonText);
        return false;
    }
    if (!enrouteOrApproach(f)) {
        setReason(hc, "BLOCKED: Flight phase %d not in {ENROUTE, APPROACH}", static_cast<int>(f->flightPhase));
        if (developerDEBUG) LogDebugThrottled("hdg_blocked_phase", kTag, "%s", hc.decisionReasonText);
        return false;
    }
    const double turnLimit = DescentController_GetProfile(f->category)->turnThresholdDegPerSample;
    if (f->angoloDiVirata > turnLimit) {
        setReason(hc, "TURNING: aircraft turning at %.1f°/sample > %.1f° threshold",
                  static_cast<double>(f->angoloDiVirata), turnLimit);
        if (developerDEBUG) LogDebugThrottled("hdg_no_vector_gate1", kTag, "%s", hc.decisionReasonText);
        return false;
    }
    updateBearingRate(hc, m.raw, now);
    const double crossTrack = crossTrackNm(f);

    const bool flyByPhase = hc.vectoringPhase == AutoFlyVectoringPhase::DEPARTURE ||
                            hc.vectoringPhase == AutoFlyVectoringPhase::ARRIVAL ||
                            hc.vectoringPhase == AutoFlyVectoringPhase::APPROACH;
    if (flyByPhase && f->autopilotaAttivo) {
        std::snprintf(hc.flyByCheckText, sizeof hc.flyByCheckText,
                      "fly-by check %s: dist=%.1fnm (<%.0f) bearingRate=%.1f°/s (>%.0f) xtk=%.2fnm (<%.1f)",
                      ActiveFix(f).name.c_str(), static_cast<double>(m.distance), static_cast<double>(kFlyByFixNm),
                      static_cast<double>(hc.bearingRate), static_cast<double>(kFlyByBearingRate), crossTrack,
                      static_cast<double>(kFlyByCrossTrackNm));
        if (developerDEBUG) LogDebugThrottled("hdg_flyby_check", kTag, "%s", hc.flyByCheckText);
        if (m.distance < kFlyByFixNm && hc.bearingRate > kFlyByBearingRate && crossTrack < kFlyByCrossTrackNm) {
            hc.flyBySuppressed = true;
            hc.observationActive = false;
            setReason(hc, "FLY-BY: FMS cutting fix %s", ActiveFix(f).name.c_str());
            if (developerDEBUG) LogDebugThrottled("hdg_flyby", kTag, "%s", hc.decisionReasonText);
            return false;
        }
    }
    hc.flyBySuppressed = false;

    if (!hc.observationActive) {
        startObservation(f, hc, routeErr, threshold, now, "");
        return false;
    }
    if (hc.observationFixIndex != f->actualFlightPlanIndex) {
        char prefix[128];
        std::snprintf(prefix, sizeof prefix, "OBSERVATION RESET: fix changed from idx %d to %d during observation; ",
                      hc.observationFixIndex, f->actualFlightPlanIndex);
        startObservation(f, hc, routeErr, threshold, now, prefix);
        return false;
    }
    if (hc.observationSampleCount < kObservationSamples &&
        now - hc.lastObservationSample >= kObservationSampleSeconds) {
        hc.observationSamples[hc.observationSampleCount++] = routeErr;
        hc.lastObservationSample = now;
    }
    const float elapsed = now - hc.observationStart;
    if (elapsed < kObservationSeconds) {
        const std::string samples = sampleList(hc);
        setReason(hc, "OBSERVING: %.0fs/%.0fs elapsed, %d/%d samples [%s]", static_cast<double>(elapsed),
                  static_cast<double>(kObservationSeconds), hc.observationSampleCount, kObservationSamples,
                  samples.c_str());
        return false;
    }
    hc.observationActive = false;
    if (hc.observationSampleCount < kObservationSamples) hc.observationSamples[hc.observationSampleCount++] = routeErr;
    const int n = hc.observationSampleCount;
    const float first = hc.observationSamples[0];
    const float last = hc.observationSamples[n - 1];
    const float previous = hc.observationSamples[n - 2];
    const std::string samples = sampleList(hc);
    if (first - last > kImprovingFirstToLast || previous - last > kImprovingPreviousToLast) {
        setReason(hc, "OBSERVATION COMPLETE — NO CALL: error IMPROVING [%s]", samples.c_str());
        return false;
    }
    hc.callNow = true;
    // This vector is the flight's first heading when none was given yet: back on course
    // afterwards, the aircraft is left alone.
    f->primoHeadingAnnunciato = true;
    setReason(hc, "OBSERVATION COMPLETE — CALLING VECTORING: no improvement after %.0fs [%s]",
              static_cast<double>(elapsed), samples.c_str());
    LogDebug("HeadingController", "%s", hc.decisionReasonText);
    return true;
}

void HeadingController_Announce(pilot* f) {
    if (!ActiveFixValid(f)) return;
    const float now = XPLMGetElapsedTime();
    const ActiveFixBearing m = MeasureActiveFix(f);
    f->headingTarget = m.target;
    if (developerDEBUG)
        LogDebug("HeadingDebug", "vector: hdg=%.1f trk=%.1f brg=%.1f target=%.1f corrected=%d dist=%.1fnm fix=%s",
                 static_cast<double>(f->heading), static_cast<double>(f->groundTrack), static_cast<double>(m.raw),
                 static_cast<double>(m.target), m.corrected ? 1 : 0, static_cast<double>(m.distance),
                 ActiveFix(f).name.c_str());
    CallVectoring(f, f->headingTarget, 0);
    HeadingControllerState& hc = f->headingController;
    hc.lastVectorTime = f->lastInstructionTime = f->lastCenterExchangeTime = now;
    hc.vectorIssued = true;
    hc.halfThresholdReached = false;
    f->prossimoFixTrigged = false;
    f->annuncioVirata = false;
}

void HeadingController_DebugOSD(pilot* f) {
    if (!developerDEBUG || !ActiveFixValid(f)) return;
    const HeadingControllerState& hc = f->headingController;
    const AutoFlyVectoringProfile* p = HeadingController_GetProfile(hc.vectoringPhase);
    const float now = XPLMGetElapsedTime();
    const float threshold = reduceVectorCalls ? p->thresholdDeg * kReducedThreshold : p->thresholdDeg;
    const float interval = reduceVectorCalls ? p->intervalS * kReducedInterval : p->intervalS;
    const float err = f->headingError;
    const char* rating = err < threshold * 0.25f  ? "EXCELLENT"
                         : err < threshold * 0.5f ? "GOOD"
                         : err < threshold        ? "ACCEPTABLE"
                         : err < threshold * 2.0f ? "OVER THRESHOLD"
                                                  : "SEVERE DEVIATION";
    distanceToCoord d;
    const pilot::flightPlanLoc& e = ActiveFix(f);
    CalcolaDistanzaCoordinataMini(f->lat, f->lon, e.lat, e.lon, &d, f);
    char line[256];
    std::snprintf(line, sizeof line, "Phase %s: %s", HeadingController_PhaseName(hc.vectoringPhase), p->description);
    StampaDebug("Heading", line);
    std::snprintf(line, sizeof line, "Target %.0f  Heading %.0f  Track %.0f  Crab %.1f  Wind %d/%d",
                  static_cast<double>(f->headingToTarget), static_cast<double>(f->heading),
                  static_cast<double>(f->groundTrack),
                  static_cast<double>(GetHeadingDifference(f->heading, f->groundTrack)), f->windHeading, f->windSpeed);
    StampaDebug("Heading", line);
    std::snprintf(line, sizeof line, "Route error %.1f / %.0f: %s", static_cast<double>(err),
                  static_cast<double>(threshold), rating);
    StampaDebug("Heading", line);
    std::snprintf(line, sizeof line, "Profile: thr=%.0f int=%.0fs suppress<%.1fnm AP=%s%s",
                  static_cast<double>(threshold), static_cast<double>(interval),
                  static_cast<double>(p->suppressNearFixNm), p->callWithAutopilot ? "call" : "suppress",
                  err > p->autopilotOverrideDeg ? " (OVERRIDE!)" : "");
    StampaDebug("Heading", line);
    const float sinceVector = hc.lastVectorTime > 0.0f ? now - hc.lastVectorTime : -1.0f;
    std::snprintf(line, sizeof line, "Trend %.2f°/s %s  Cooldown %.0fs  Vector issued %d  AP %d  Turning %d",
                  static_cast<double>(hc.errorTrend), hc.converging ? "CONVERGING" : "DIVERGING",
                  static_cast<double>(sinceVector < 0.0f || sinceVector >= interval ? 0.0f : interval - sinceVector),
                  hc.vectorIssued ? 1 : 0, f->autopilotaAttivo ? 1 : 0,
                  f->angoloDiVirata > DescentController_GetProfile(f->category)->turnThresholdDegPerSample ? 1 : 0);
    StampaDebug("Heading", line);
    std::snprintf(line, sizeof line, "First heading %d  Fix triggered %d  Fix %s %.1fnm%s",
                  f->primoHeadingAnnunciato ? 1 : 0, f->prossimoFixTrigged ? 1 : 0, e.name.c_str(),
                  static_cast<double>(d.distance), d.distance < p->suppressNearFixNm ? " (NEAR - suppressing)" : "");
    StampaDebug("Heading", line);
    if (hc.observationActive) {
        std::snprintf(line, sizeof line, "Observation %.0fs, %d samples [%s]",
                      static_cast<double>(now - hc.observationStart), hc.observationSampleCount,
                      sampleList(hc).c_str());
        StampaDebug("Heading", line);
    }
    if (hc.decisionReason) StampaDebug("Heading", hc.decisionReason);
    LogDebugThrottled("hdg_state_3min", kTag, "phase=%s err=%.1f thr=%.0f first=%d issued=%d reason=%s",
                      HeadingController_PhaseName(hc.vectoringPhase), static_cast<double>(err),
                      static_cast<double>(threshold), f->primoHeadingAnnunciato ? 1 : 0, hc.vectorIssued ? 1 : 0,
                      hc.decisionReason ? hc.decisionReason : "-");
}
