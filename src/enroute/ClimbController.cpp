/*
 * Raises a climbing flight's cleared level one step at a time until it reaches the planned level.
 * An IFR clearance plans a profile, being airborne arms it, and Tick then tests its gates in order
 * on a run: end of climb, profile state, Center call, terrain, nearness to the level, radio. The
 * profile lives in the pilot: plannedSteps is above 0 when planned, 0 when none is planned yet and
 * -1 once ended. Terrain timing and the pending terrain climb are file-wide, not per flight. A new
 * level is stored in clearedFL before ControlloAltitudine is called.
 */
#include "enroute/ClimbController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "XPLMProcessing.h"
#include "airport/RouteTerrain.h"
#include "atc/AltitudeInstruction.h"
#include "atc/CenterCalls.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Random.h"
#include "enroute/AltitudeController.h"
#include "radio/Frequencies.h"

namespace ClimbController {
namespace {

constexpr const char* kTag = "ClimbController";
constexpr double kFeetPerMetre = 3.28084;

}  // namespace

namespace {

constexpr float kTerrainCheckS = 2.0f;
constexpr float kBusyLogS = 10.0f;

// A negative time means "not yet", which elapsed() takes as due at once.
float gLastTerrainCheck = -1.0f;
// Set while a terrain climb is needed but not yet given; it lets terrainClimb skip its 2 s wait
// and scan again on the next run.
bool gTerrainPending = false;
int gTerrainPendingFL = 0;
float gLastBusyLog = -1.0f;

// Also true when the clock has gone back (now before last), so that a restarted timer can't block
// a check for a long time. The interval itself must be exceeded, not just met.
bool elapsed(float last, float now, float interval) { return last < 0.0f || now < last || now - last > interval; }

// The -1 marks an ended profile, unlike the 0 that Reset leaves: Tick plans again from -1 only
// when plannedFL is above clearedFL, but from 0 as soon as IFR is cleared with a planned level.
void endProfile(pilot* f) {
    f->climbArmed = false;
    f->climbStepTarget = 0;
    f->plannedSteps = -1;
    f->climbStepsDone = 0;
}

// The fixes of the SID and enroute from the active one: [first, end).
void climbFixes(const pilot* f, std::size_t* first, std::size_t* end) {
    // A negative index starts at the first fix. An index past the end gives an empty range, since
    // the loop stops at once, and both callers then return 0.
    const auto& plan = f->FlightPlan;
    *first = static_cast<std::size_t>(std::max(0, f->actualFlightPlanIndex));
    *end = *first;
    while (*end < plan.size() && plan[*end].order <= 2) ++*end;
}

// The lowest at-or-below restriction above the cleared level ahead; 0 for none.
int ceilingAhead(const pilot* f) {
    std::size_t first = 0, end = 0;
    climbFixes(f, &first, &end);
    int ceiling = 0;
    for (std::size_t k = first; k < end; ++k) {
        const pilot::flightPlanLoc& fix = f->FlightPlan[k];
        // Levels at or below clearedFL are passed over. With FL100 cleared and '-' restrictions at
        // FL90, FL140 and FL120 ahead, the result is 120.
        if (fix.restT == '-' && fix.rest > 0 && fix.rest > f->clearedFL && (ceiling == 0 || fix.rest < ceiling))
            ceiling = fix.rest;
    }
    return ceiling;
}

// The lowest fix level above the cleared level ahead (not an at-or-below restriction); 0 for none.
int floorAhead(const pilot* f) {
    std::size_t first = 0, end = 0;
    climbFixes(f, &first, &end);
    int floorFL = 0;
    for (std::size_t k = first; k < end; ++k) {
        const pilot::flightPlanLoc& fix = f->FlightPlan[k];
        if (fix.fl > 0 && fix.restT != '-' && fix.fl > f->clearedFL && (floorFL == 0 || fix.fl < floorFL))
            floorFL = fix.fl;
    }
    return floorFL;
}

bool radioFree(const pilot* f) { return f->isRadioBusy != 1 && IsFrequencyAvailable(); }

// Step 8: an immediate climb to the terrain-safe level ahead; true when the tick ends here.
bool terrainClimb(pilot* f, float now) {
    // The scan runs once more than 2 s have passed, or on each run while a terrain climb is
    // pending.
    if (!elapsed(gLastTerrainCheck, now, kTerrainCheckS) && !gTerrainPending) return false;
    RouteTerrain::TerrainScanResult r;
    // The time is stamped only when the scan call returns true; otherwise the next run tries again
    // without waiting.
    if (RouteTerrain::ScanTerrainRoute(f, false, &r)) gLastTerrainCheck = now;
    const int ceiling = ceilingAhead(f);
    if (r.valid && f->clearedFL < r.safeFL) {
        gTerrainPending = true;
        gTerrainPendingFL = r.safeFL;
        if (!radioFree(f)) {
            if (elapsed(gLastBusyLog, now, kBusyLogS)) {
                gLastBusyLog = now;
                LogDebug(kTag, "terrain climb pending FL%d: radio/frequency busy (clearedFL=%d safeFL=%d ceiling=%d)",
                         r.safeFL, f->clearedFL, r.safeFL, ceiling);
            }
            // Returning true while the radio is busy holds back the ordinary step too, so no lower
            // level is given ahead of the terrain climb.
            return true;
        }
        const int fromFL = f->clearedFL, fromPlan = f->plannedFL;
        // The planned level is raised along with the cleared one, so that the clearance does not
        // end above the plan.
        f->plannedFL = std::max(f->plannedFL, r.safeFL);
        f->clearedFL = r.safeFL;
        f->nuovaAltitudineAnnunciata = true;
        // agl is in metres here. With a margin of 1000 ft, a height below 750 ft above ground sets
        // expedite to 5.
        expedite = f->agl * kFeetPerMetre < 0.75 * r.marginFt ? 5 : 0;
        ControlloAltitudine(f, 0);
        f->climbStepsDone += 1;
        f->climbStepTarget = r.safeFL;
        gTerrainPending = false;
        const int nextStepS = 60 + Random_Draw() % 241;
        // plannedFL was raised to at least safeFL above, so this holds when the two are equal: the
        // terrain level has used up the planned climb.
        if (r.safeFL >= f->plannedFL) endProfile(f);
        LogDebug(kTag,
                 "terrain climb clearance: FL%d→FL%d planFL %d→%d safeFL=%d maxTerrain=%dft margin=%.0fft ceiling=%d%s "
                 "max=%s",
                 fromFL, r.safeFL, fromPlan, f->plannedFL, r.safeFL, r.maxTerrainFt, static_cast<double>(r.marginFt),
                 ceiling, ceiling > 0 && ceiling < r.safeFL ? " CEILING-CONFLICT terrain override" : "", r.maxAt);
        LogDebug(kTag, "TERRAIN_CLIMB_CLEARANCE next step not before %d s", nextStepS);
        return true;
    }
    // The need has passed once the cleared level has caught up with the pending one, for example
    // through an ordinary step.
    if (gTerrainPending && gTerrainPendingFL <= f->clearedFL) gTerrainPending = false;
    return false;
}

}  // namespace

void OnIFRClearanceIssued(pilot* f) {
    if (!f) return;
    const int fl = f->plannedFL;
    int steps = 0;
    if (fl <= 0) {
        steps = 0;
    } else if (fl <= 40) {
        steps = 1;
    } else if (fl <= 100) {
        steps = Random_Draw() % 2 + 1;
    } else if (fl <= 200) {
        // Two draws each take off 0 or 1: two odd draws give 1 step, two even ones 3, a mixed pair
        // 2.
        const int oddFirst = Random_Draw() % 2 == 1 ? 1 : 0;
        steps = 3 - oddFirst - Random_Draw() % 2;
    } else if (fl <= 320) {
        steps = Random_Draw() % 3 + 2;
    } else {
        steps = 4;
    }
    f->plannedSteps = steps;
    f->climbStepsDone = 0;
    f->climbStepTarget = 0;
    f->climbArmed = false;
    LogDebug(kTag, "ClimbController: IFR clearance issued — plannedFL=%d → plannedSteps=%d", fl, steps);
}

void OnAirborne(pilot* f) {
    // Without a planned profile (0 or -1) nothing is armed, so the call does no harm for a flight
    // with no planned level.
    if (!f || f->plannedSteps <= 0) return;
    f->climbArmed = true;
    LogDebug(kTag, "ClimbController: airborne — first step in %.0f s", static_cast<double>(Random_Draw() % 301));
}

void Reset(pilot* f) {
    if (!f) return;
    // 0 rather than -1 lets the next Tick plan afresh from the clearance.
    f->plannedSteps = 0;
    f->climbStepsDone = 0;
    f->climbStepTarget = 0;
    f->climbArmed = false;
}

void ResetTimers() {
    gLastTerrainCheck = -1.0f;
    gTerrainPending = false;
    gTerrainPendingFL = 0;
    gLastBusyLog = -1.0f;
}

void Tick(pilot* f) {
    if (!f) return;
    const auto& plan = f->FlightPlan;
    const int active = f->actualFlightPlanIndex;
    const bool fixExists = active >= 0 && active < static_cast<int>(plan.size());
    // -1 stands for no active fix, so a missing fix does not count as being past the climb.
    const int order = fixExists ? plan[static_cast<std::size_t>(active)].order : -1;
    const int phase = static_cast<int>(f->flightPhase);

    // A flight that cancelled IFR climbs on its own: its profile ends.
    if (f->todReached == 1 || (fixExists && order >= 3) || phase >= 3 || f->clearedToLand == 1 || f->ifrCancelled) {
        // Logged once per profile: endProfile clears both conditions, so later runs pass silently.
        if (f->climbArmed || f->plannedSteps > 0)
            LogDebug(kTag,
                     "ClimbController: disarmed after climb profile — phase=%d order=%d tod=%d clearedToLand=%d "
                     "steps=%d/%d",
                     phase, order, f->todReached, f->clearedToLand, f->climbStepsDone, f->plannedSteps);
        endProfile(f);
        return;
    }
    if (f->plannedSteps == -1) {
        // An ended profile comes back only when the planned level is raised above the cleared one.
        // Without an IFR clearance it stays at 0, where the next branch waits for it.
        if (f->plannedFL > 0 && f->plannedFL > f->clearedFL) {
            f->plannedSteps = 0;
            if (f->isIFRCleared == 1) {
                OnIFRClearanceIssued(f);
                if (f->onGround != 1) OnAirborne(f);
            }
        }
        return;
    }
    if (f->plannedSteps == 0) {
        if (f->isIFRCleared == 1 && f->plannedFL > 0) {
            OnIFRClearanceIssued(f);
            if (f->onGround != 1) OnAirborne(f);
        }
        return;
    }
    if (f->plannedSteps < 0) return;
    // Arming takes a run of its own; the first step can come on the next one.
    if (!f->climbArmed) {
        if (f->onGround != 1) OnAirborne(f);
        return;
    }
    if (f->onGround == 1 || f->clearedFL < 1 || f->plannedFL < 1) return;

    // This wait stands before the terrain check, so it holds back a terrain climb as well.
    if (f->clearedToTakeOff == 1 && phase < 2 && !CenterCalls_OnArrivalApproach(f)) {
        LogDebugThrottled("ClimbControllerCenterWait", kTag,
                          "deferring climb clearance until Center initial call completes; leaving spoken clearedFL "
                          "unchanged");
        return;
    }

    const float now = XPLMGetElapsedTime();
    // Terrain comes before the planned-level test, as it may have to lift the flight above its
    // planned level.
    if (terrainClimb(f, now)) return;

    if (f->plannedFL <= f->clearedFL) {
        endProfile(f);
        return;
    }

    int activeFixFL = 0;
    if (fixExists) {
        const pilot::flightPlanLoc& fix = plan[static_cast<std::size_t>(active)];
        if (fix.order <= 2 && fix.fl >= 1 && fix.restT != '-' && fix.fl > f->clearedFL) activeFixFL = fix.fl;
    }
    // Feet still to climb; negative when the aircraft is above its cleared level, which counts as
    // near.
    const float gap = f->clearedFL * 100.0f - f->alt;
    // Near means within 1000 ft, or climbing faster than 300 ft/min with 45 s or less to go. With
    // 2000 ft left, 3000 ft/min takes 40 s and is near, 2000 ft/min takes 60 s and is not. Testing
    // the rate first keeps a zero rate out of the division.
    const bool near = !(gap > 1000.0f && (f->vSpeed <= 300.0f || gap / f->vSpeed * 60.0f > 45.0f));
    if (activeFixFL == 0 && !near) {
        LogDebugThrottled("ClimbControllerWaiting", kTag,
                          "waiting: next climb only near assigned level or when active fix imposes a higher FL");
        return;
    }
    // Nothing has been changed yet, so a busy radio just leaves the step to a later run.
    if (!radioFree(f)) return;

    const int floorFL = floorAhead(f);
    const int ceiling = ceilingAhead(f);
    int target = 0;
    if (activeFixFL > 0) {
        target = activeFixFL;
    } else if (floorFL > 0) {
        target = floorFL;
    } else if (f->clearedFL < f->plannedFL) {
        int x = std::min(f->plannedFL, f->clearedFL + 50);
        // Rounds to the nearest multiple of 5: cleared FL123 gives 173, plus 2 is 175, and the
        // step goes to FL175. The next line asks for at least 5 levels up but stops at plannedFL:
        // cleared FL120 with FL128 planned ends at 128.
        x = (x + 2) - (x + 2) % 5;
        target = std::min(std::max(x, f->clearedFL + 5), f->plannedFL);
    }
    if (ceiling > 0 && ceiling < target) target = ceiling;
    if (near && floorFL > 0 && target < floorFL) target = floorFL;
    if (target <= f->clearedFL) return;

    const int fromFL = f->clearedFL;
    f->clearedFL = target;
    f->climbStepTarget = target;
    f->nuovaAltitudineAnnunciata = true;
    // Clears the 5 that an earlier terrain climb may have left in this shared value.
    expedite = 0;
    ControlloAltitudine(f, 0);
    f->climbStepsDone += 1;
    LogDebug(kTag, "ClimbController: step %d/%d — clearedFL %d → %d (floor=%d, ceiling=%d, plannedFL=%d gate=%s)",
             f->climbStepsDone, f->plannedSteps, fromFL, target, floorFL, ceiling, f->plannedFL,
             activeFixFL > 0 ? "active-fix" : "approaching-level");
    // A fix level can lie above plannedFL, hence "at or above" rather than equal.
    if (target >= f->plannedFL) endProfile(f);
}

}  // namespace ClimbController
