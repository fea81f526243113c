#include "enroute/AltitudeController.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "XPLMProcessing.h"
#include "airport/RouteGeometry.h"
#include "atc/AltitudeInstruction.h"
#include "base/AircraftProfile.h"
#include "base/DeveloperMode.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "radio/ATCPipeline.h"
#include "radio/Frequencies.h"
#include "radio/RadioState.h"

namespace {
constexpr const char* kMonitorTag = "AltitudeController";

constexpr AutoFlyAltitudeMonitorProfile kPhaseProfiles[6] = {
    {600.0f, 120.0f, true},  // DEPARTURE
    {400.0f, 150.0f, true},  // ENROUTE
    {500.0f, 90.0f, true},   // ARRIVAL
    {400.0f, 70.0f, true},   // APPROACH
    {0.0f, 0.0f, false},     // FINAL
    {0.0f, 0.0f, false},     // HANDOFF
};

constexpr float kSampleSeconds = 5.0f;
constexpr float kLowVspeedCheckSeconds = 60.0f;
constexpr int kLowVspeedChecks = 3;
constexpr int kLargeDeviationChecks = 2;
constexpr float kImmediateCorrectionFt = 2000.0f;
constexpr float kMinMonitorAltFt = 1500.0f;
constexpr float kConvergingTrendShare = 1.0f / 3.0f;

int phaseNumber(const pilot* f) { return static_cast<int>(f->flightPhase); }

int activeLegOrder(const pilot* f) {
    if (!ActiveFixValid(f)) return 2;
    return f->FlightPlan[static_cast<size_t>(f->actualFlightPlanIndex)].order;
}

void setReason(pilot* f, const char* format, ...) VORLANE_PRINTF_FORMAT(2, 3);
void setReason(pilot* f, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    f->altMonitorReason = text;
}

void showOnDebugOverlay(const pilot* f, float delta, float cooldownLeft) {
    if (!developerDEBUG) return;
    char line[256];
    const float now = XPLMGetElapsedTime();
    std::snprintf(line, sizeof line, "[ALT CTRL] %s  clearedFL=%d", AltitudeController_PhaseName(f->altMonitorPhase),
                  f->clearedFL);
    StampaDebug("Altitude", line);
    std::snprintf(line, sizeof line, "Target: %.0fft  Current: %.0fft", f->clearedFL * 100.0, double(f->alt));
    StampaDebug("Altitude", line);
    std::snprintf(line, sizeof line, "Delta: %+.0fft  Trend: %.1fft/s", double(delta), double(f->deltaTrend));
    StampaDebug("Altitude", line);
    std::snprintf(line, sizeof line, "Converging: %s  vSpeed: %.0ffpm", f->convergingToLevel ? "yes" : "no",
                  double(f->vSpeed));
    StampaDebug("Altitude", line);
    std::snprintf(line, sizeof line, "Cooldown: %.0fs  Reason: %s", double(cooldownLeft), f->altMonitorReason.c_str());
    StampaDebug("Altitude", line);
    std::snprintf(line, sizeof line, "SIDtop: FL%d  CruiseIssued: %s  Cat: %s", f->sidTopFL,
                  f->cruiseClimbIssued ? "yes" : "no", DescentController_CategoryName(f->category));
    StampaDebug("Altitude", line);
    std::snprintf(line, sizeof line, "LowVspeedCount: %d/3  LastCheck: %.0fs ago", f->lowVspeedCount,
                  f->lowVspeedLastCheck > 0.0f ? double(now - f->lowVspeedLastCheck) : 0.0);
    StampaDebug("Altitude", line);
}

// The SID fix (leg order 1 or 2) with the lowest level above the cleared one; -1 for none.
int nextStepClimbFix(const pilot* f) {
    const int floor = f->clearedFL > 0 ? f->clearedFL : 0;
    int best = -1;
    for (size_t i = 0; i < f->FlightPlan.size(); ++i) {
        const pilot::flightPlanLoc& e = f->FlightPlan[i];
        if (e.order > 2 || e.fl <= floor) continue;
        if (best < 0 || e.fl < f->FlightPlan[static_cast<size_t>(best)].fl) best = static_cast<int>(i);
    }
    return best;
}
}  // namespace

AutoFlyAltitudeMonitorPhase AltitudeController_ClassifyPhase(int legOrder) {
    switch (legOrder) {
        case 0:
        case 1:
            return ALT_MON_DEPARTURE;
        case 2:
            return ALT_MON_ENROUTE;
        case 3:
            return ALT_MON_ARRIVAL;
        case 4:
            return ALT_MON_APPROACH;
        case 5:
            return ALT_MON_FINAL;
        default:
            return ALT_MON_HANDOFF;
    }
}

const char* AltitudeController_PhaseName(int phase) {
    static const char* const kNames[] = {"DEPARTURE", "ENROUTE", "ARRIVAL", "APPROACH", "FINAL", "HANDOFF"};
    return phase >= 0 && phase <= 5 ? kNames[phase] : "UNKNOWN";
}

const AutoFlyAltitudeMonitorProfile* AltitudeController_GetProfile(int phase) {
    const unsigned index = static_cast<unsigned>(phase);
    return &kPhaseProfiles[index > 5u ? 5u : index];
}

void AltitudeController_Update(pilot* f) {
    // A flight that cancelled IFR holds no cleared level to be kept to.
    if (!f || phaseNumber(f) < 1 || f->clearedToLand == 1 || f->onGround == 1 || f->ifrCancelled) return;
    const float now = XPLMGetElapsedTime();
    const int order = activeLegOrder(f);
    f->altMonitorPhase = AltitudeController_ClassifyPhase(order);
    const AutoFlyAltitudeMonitorProfile* row = AltitudeController_GetProfile(f->altMonitorPhase);
    if (f->sidTopFL == 0 && f->clearedFL > 0) {
        f->sidTopFL = f->clearedFL;
        f->lastFixOrder = order;
    }

    const float delta = f->alt - static_cast<float>(f->clearedFL * 100);
    const float minFpm = AircraftCategory_ConvergingFpm(f->category);

    if (now - f->lastDeltaSampleTime >= kSampleSeconds || now < f->lastDeltaSampleTime) {
        f->deltaRing[f->deltaRingIndex % 6] = std::fabs(delta);
        f->deltaRingIndex = (f->deltaRingIndex + 1) % 6;
        f->lastDeltaSampleTime = now;
        const float newest = f->deltaRing[(f->deltaRingIndex + 5) % 6];
        const float oldest = f->deltaRing[f->deltaRingIndex];
        f->deltaTrend = oldest > 1.0f ? (newest - oldest) / 25.0f : 0.0f;
    }
    // Converging: climbing or descending toward the level faster than the category's
    // minimum, or the deviation shrinking steadily over the last 25 s at a third of that rate
    // at least (an autopilot's path climb or descent is often gentler than the minimum, yet on
    // its way).
    const bool climbingOrDescending = (delta < 0.0f && f->vSpeed > minFpm) || (delta > 0.0f && f->vSpeed < -minFpm);
    f->convergingToLevel = climbingOrDescending || f->deltaTrend * 60.0f < -kConvergingTrendShare * minFpm;
    const float cooldownEnd = f->lastAltitudeCallTime + row->callIntervalS;
    showOnDebugOverlay(f, delta, cooldownEnd > now ? cooldownEnd - now : 0.0f);

    if (!row->monitorActive) {
        setReason(f, "[phase %s: inactive — no altitude monitoring in this phase]",
                  AltitudeController_PhaseName(f->altMonitorPhase));
        return;
    }
    if (!IsFrequencyAvailable()) {
        setReason(f, "[freq unavailable — waiting for frequency to free up before issuing altitude call]");
        return;
    }
    if (readbackWinIsOpen) {
        setReason(f, "[readback window open — pilot busy with readback, altitude call suppressed]");
        return;
    }
    if (f->frequenzaObiettivoHandoffOnly != 0.0) {
        setReason(f, "[freq change pending (target=%d) — waiting for tune before altitude call]",
                  static_cast<int>(f->frequenzaObiettivoHandoffOnly));
        return;
    }
    if (f->isRadioBusy || pipeline.isWaitingForConfirm()) {
        setReason(f, "[radio busy (isRadioBusy=%d waitConfirm=%d) — altitude call suppressed]", f->isRadioBusy,
                  pipeline.isWaitingForConfirm() ? 1 : 0);
        return;
    }
    const int phase = phaseNumber(f);
    if (phase < 1 || phase > 3) {
        setReason(f, "[flight phase %d not in {AIRBORNE, ENROUTE, APPROACH} — altitude call suppressed]", phase);
        return;
    }
    if (f->alt < kMinMonitorAltFt) {
        setReason(f, "[alt %.0fft < 1500ft AGL — too low, altitude monitoring suppressed]", double(f->alt));
        return;
    }

    if (f->lastFixOrder == 1 && order == 2 && !f->cruiseClimbIssued) {
        f->cruiseClimbIssued = true;
        f->lastFixOrder = 2;
        if (f->clearedFL >= f->plannedFL || f->alt >= static_cast<float>(f->plannedFL * 100) - row->toleranceFt) {
            setReason(f, "[order 1→2: SID complete, clearedFL=%d plannedFL=%d alt=%.0f — already at cruise, no call]",
                      f->clearedFL, f->plannedFL, double(f->alt));
            return;
        }
        setReason(f, "[order 1→2: SID complete, clearedFL=%d < cruiseFL=%d — climb to cruise issued]", f->clearedFL,
                  f->plannedFL);
        f->nuovaAltitudineAnnunciata = true;
        f->clearedFL = f->plannedFL;
        expedite = 0;
        ControlloAltitudine(f, 0);
        return;
    }
    f->lastFixOrder = order;

    const float absDelta = std::fabs(delta);
    const bool inCooldown = now < cooldownEnd;
    auto cooldownReason = [&]() {
        setReason(f, "[cooldown: %.0fs elapsed of %.0fs interval — waiting before next call]",
                  double(now - f->lastAltitudeCallTime), double(row->callIntervalS));
    };
    if ((f->altMonitorPhase == ALT_MON_DEPARTURE || f->altMonitorPhase == ALT_MON_ENROUTE) && f->todReached == 0 &&
        !f->FlightPlan.empty() && absDelta < row->toleranceFt) {
        const int step = nextStepClimbFix(f);
        if (step >= 0) {
            if (inCooldown) {
                cooldownReason();
                return;
            }
            // The step's fix is handed to the instruction builder as its fix: the active
            // fix itself never changes, so the route seen by the other controllers and the
            // weather monitor stays as it is.
            f->nuovaAltitudineAnnunciata = true;
            LogDebug(kMonitorTag, "SID step-climb to FL%d at %s", f->FlightPlan[static_cast<size_t>(step)].fl,
                     f->FlightPlan[static_cast<size_t>(step)].name.c_str());
            ControlloAltitudineAt(f, 0, step, false);
            return;
        }
    }
    if (absDelta < row->toleranceFt) {
        expedite = 0;
        setReason(f, "[delta %.0fft < tol %.0fft — at level FL%d, no correction needed]", double(absDelta),
                  double(row->toleranceFt), f->clearedFL);
        return;
    }
    const char* side = delta < 0.0f ? "below" : "above";
    // On its way by the shrinking deviation alone, the aircraft is left alone unless another
    // level is due (the instruction's target rules give one): that one is given.
    if (f->convergingToLevel &&
        (climbingOrDescending || f->clearedFL <= 0 || AltitudeInstruction_TargetFt(f) == f->clearedFL * 100)) {
        setReason(f, "[%.0fft %s FL%d, vSpeed %.0ffpm %s > min %.0ffpm — converging, call suppressed]",
                  double(absDelta), side, f->clearedFL, double(f->vSpeed), delta < 0.0f ? "climbing" : "descending",
                  double(minFpm));
        f->lowVspeedCount = 0;
        f->lowVspeedLastCheck = 0.0f;
        return;
    }
    // The larger the deviation, the sooner the correction: a small one after three checks a
    // minute apart that find the aircraft off level and not converging, a large one after two
    // (a minute off level: not while the pilot only levels off for a call). A large one not
    // yet announced is not held by the cooldown; once said, it waits for the interval like
    // any other call.
    const bool large = absDelta > kImmediateCorrectionFt;
    if (inCooldown && (!large || f->lastAnnouncedTargetAlt == f->clearedFL * 100)) {
        cooldownReason();
        return;
    }
    if (f->lowVspeedLastCheck == 0.0f || now - f->lowVspeedLastCheck >= kLowVspeedCheckSeconds) {
        f->lowVspeedCount += 1;
        f->lowVspeedLastCheck = now;
    }
    const int checks = large ? kLargeDeviationChecks : kLowVspeedChecks;
    if (f->lowVspeedCount < checks) {
        setReason(f,
                  "[not converging but lowVspeedCount=%d/%d — waiting for %d consecutive 60s checks before "
                  "correction]",
                  f->lowVspeedCount, checks, checks);
        return;
    }
    f->lowVspeedCount = 0;
    f->lowVspeedLastCheck = 0.0f;
    setReason(f, "[delta %+.0fft %s FL%d > tol %.0fft, vSpeed %.0ffpm < min %.0ffpm — correction issued]",
              double(delta), side, f->clearedFL, double(row->toleranceFt), double(f->vSpeed), double(minFpm));
    ControlloAltitudineAt(f, 0, f->actualFlightPlanIndex, true);
}
