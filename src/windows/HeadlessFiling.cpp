/*
 * Submits a flight plan through the File Flight Plan form by code, with a random destination or
 * with the plan held in pilotObj. Both entry points refuse when a plan is already filed, set the
 * plan-only mode, build the form hidden if none is open, write its fields and, once a route or
 * destination is there, arm the deferred insert. A failed random search leaves its departure and
 * due time in the retry globals, which AutoFly_FileRandomPlan_CheckRetry polls. A saved plan that
 * waits for an airport is started again by the resume handler instead.
 */
#include "windows/HeadlessFiling.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "base/AutoFlyLink.h"
#include "base/FilingState.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/TickState.h"
#include "flightplan/AirwayGraph.h"
#include "flightplan/FlightPlanWindows.h"
#include "ui/MuiWindow.h"
#include "windows/FileFlightPlanForm.h"
#include "windows/RouteGenerator.h"

char randomPlanRetryDep[8] = {};
float randomPlanRetryAt = 0.0f;
int randomPlanRetryCount = 0;
bool randomPlanRetryPlanOnly = false;

namespace {
constexpr const char* kTag = "AutoFly";
// The first try is not counted: failures one to eight each arm a retry, and the ninth in a row
// gives up and closes the form.
constexpr int kMaxRetries = 8;
constexpr float kRetrySeconds = 2.0f;

MUI_Window* form() { return &muiFileFlightPlanWin; }

// Ends a retry series. The plan-only flag is left alone because it is written again with each
// retry that is armed.
void clearRetry() {
    randomPlanRetryAt = 0.0f;
    randomPlanRetryCount = 0;
    randomPlanRetryDep[0] = '\0';
}

// Returns early when the mode is unchanged, so the log holds real switches only.
void setPlanOnly(bool planOnly, const char* offReason, const char* onReason) {
    if (planOnly == headlessRandomPlanOnly) return;
    headlessRandomPlanOnly = planOnly;
    LogInfo(kTag, "headlessRandomPlanOnly -> %s (%s)", planOnly ? "true" : "false", planOnly ? onReason : offReason);
}

// An open form is reused. The headless flag is up only during the creation call, so a form created
// later by other means does not inherit it.
void buildHiddenForm(const char* why) {
    if (fileFlightPlanWinIsOpen) return;
    LogInfo(kTag, "%s", why);
    fileFlightPlanHeadless = true;
    CreateFileFlightPlanModern();
    fileFlightPlanHeadless = false;
}

// planOnlyInsert is written for every insert, since it would otherwise keep the value of the
// previous one.
void armInsert(bool planOnly) {
    planOnlyInsert = planOnly;
    fileFlightPlanInsertFrames = 0;
    fileFlightPlanInsertPending = 1;
}

// Either flag is enough: the one in the flight object or the global one.
bool planFiled() { return pilotObj.isFPFiled == 1 || isFPFiled == 1; }

// Runs body with generateFlightPlanQuiet = quiet, putting the previous value back. An
// airport the generation places from its runways, read off the frame when oversized, has
// resume run on the frame it lands (none: the generation is only left waiting).
template <typename Body>
void quietly(bool quiet, Body body, std::function<void()> resume = {}) {
    // A filing without the user takes the route it generates at once: the airway graph is
    // read here when no worker has read it yet.
    LoadAirwayGraph();
    // The three globals are saved and restored so that calls can nest, as when a resumed filing
    // enters here again.
    const bool previous = generateFlightPlanQuiet;
    const bool previousAtOnce = generateFlightPlanAtOnce;
    std::function<void()> previousResume = std::move(generateFlightPlanResume);
    generateFlightPlanQuiet = quiet;
    generateFlightPlanAtOnce = true;
    generateFlightPlanResume = std::move(resume);
    body();
    generateFlightPlanQuiet = previous;
    generateFlightPlanAtOnce = previousAtOnce;
    generateFlightPlanResume = std::move(previousResume);
}
}  // namespace

// False covers both a refusal and a failed try with a retry pending, so a caller cannot read it as
// the end of the request.
bool AutoFly_FileRandomPlan(const char* depICAO, bool planOnly) {
    if (!depICAO || std::strlen(depICAO) <= 2) {
        LogDebug(kTag, "depICAO invalid — aborting");
        return false;
    }
    if (planFiled()) {
        // A plan filed in the meantime also cancels a pending retry, which would otherwise keep
        // coming due.
        clearRetry();
        LogInfo(kTag, "AutoFly random FP request ignored: a flight plan is already filed");
        return false;
    }
    setPlanOnly(planOnly, "AutoFly random plan requested", "random plan-only requested");
    buildHiddenForm("Creating headless File Flight Plan form for AutoFly random plan");

    const FileFlightPlanFields& f = fileFlightPlanFields;
    MUI_SetTextFieldValue(form(), f.departure, depICAO);
    // Only a destination found now counts: an arrival left from before must not be filed.
    MUI_SetTextFieldValue(form(), f.arrival, "");
    quietly(planOnly, [] { RandomDestination_Execute(); });

    std::string arrival = MUI_GetTextFieldValue(form(), f.arrival);
    // A destination placed from its runways and too large to read in the frame is read off
    // it: the next try draws another destination.
    if (!arrival.empty() && RouteGen_PlacementWaiting()) {
        LogInfo(kTag, "random plan: %s waits for its airport read off the frame — another destination next try",
                arrival.c_str());
        MUI_SetTextFieldValue(form(), f.arrival, "");
        arrival.clear();
    }
    if (!arrival.empty()) {
        clearRetry();
        LogInfo(kTag, "random plan ready: %s → %s (vfr=%d) — triggering Insert", depICAO, arrival.c_str(),
                pilotObj.vfrFlight ? 1 : 0);
        armInsert(planOnly);
        return true;
    }
    if (randomPlanRetryCount < kMaxRetries) {
        ++randomPlanRetryCount;
        // A failure at 100.0 s is due again on the first check at or after 102.0 s.
        randomPlanRetryAt = cachedElapsedTime + kRetrySeconds;
        // The buffer holds seven characters and the terminator; a longer code is cut.
        std::snprintf(randomPlanRetryDep, sizeof randomPlanRetryDep, "%s", depICAO);
        randomPlanRetryPlanOnly = planOnly;
        LogDebug(kTag, "RandomDestination failed (try %d/%d) — retry in %.0f s", randomPlanRetryCount, kMaxRetries,
                 static_cast<double>(kRetrySeconds));
        return false;
    }
    LogDebug(kTag, "RandomDestination failed after max retries — closing dialog");
    clearRetry();
    // The plan-only mode ends with the request that asked for it; a request for a full flight has
    // already switched it off in setPlanOnly.
    if (planOnly && headlessRandomPlanOnly) {
        headlessRandomPlanOnly = false;
        LogInfo(kTag, "headlessRandomPlanOnly -> false (random plan-only retries exhausted)");
    }
    MUI_RequestClose(form());
    return false;
}

void AutoFly_FileRandomPlan_CheckRetry() {
    if (randomPlanRetryAt <= 0.0f || cachedElapsedTime < randomPlanRetryAt) return;
    // Disarmed before the try, so one due time fires once; a new failure sets the next time. The
    // count is kept, or the limit would never be reached.
    randomPlanRetryAt = 0.0f;
    if (!randomPlanRetryDep[0]) return;
    LogDebug(kTag, ">>> retry firing — re-attempting random plan");
    // A copy is needed because the call can empty or rewrite randomPlanRetryDep while still
    // reading its argument.
    char dep[sizeof randomPlanRetryDep];
    std::memcpy(dep, randomPlanRetryDep, sizeof dep);
    AutoFly_FileRandomPlan(dep, randomPlanRetryPlanOnly);
}

// Unlike the random plan this has no timed retry: it arms the insert, waits for an airport, or
// gives up.
bool AutoFly_FileSavedPlan(bool planOnly) {
    if (planFiled()) {
        LogInfo(kTag, "saved FP request ignored: a flight plan is already filed");
        return false;
    }
    pilot& flight = pilotObj;
    if (flight.depICAO.size() <= 2 || flight.arrICAO.size() <= 2) {
        LogDebug(kTag, "saved dep/arr invalid — aborting");
        return false;
    }
    setPlanOnly(planOnly, "saved flight plan requested", "saved plan-only requested");
    buildHiddenForm("Creating headless File Flight Plan form for saved plan");

    const FileFlightPlanFields& f = fileFlightPlanFields;
    MUI_SetTextFieldValue(form(), f.departure, flight.depICAO.c_str());
    MUI_SetTextFieldValue(form(), f.arrival, flight.arrICAO.c_str());
    // A level of 0 or less means none is stored, and the form's own value stays.
    if (flight.plannedFL > 0) {
        char level[16];
        std::snprintf(level, sizeof level, "%d", flight.plannedFL);
        MUI_SetTextFieldValue(form(), f.flightLevel, level);
    }
    MUI_SetTextFieldValue(form(), f.route, flight.pianoDiVolo.c_str());
    // The two boxes are written as opposites, so exactly one flight rule is set.
    MUI_SetCheckboxState(form(), f.ifr, flight.vfrFlight ? 0 : 1);
    MUI_SetCheckboxState(form(), f.vfr, flight.vfrFlight ? 1 : 0);

    // A stored route is used as it is; only an empty one is generated. The resume handler captures
    // planOnly by value because it runs after this call has returned, and it starts from the top,
    // so the check for a filed plan is made again.
    if (!MUI_GetTextFieldValue(form(), f.route)[0]) {
        // An airport of the plan placed from its runways and too large to read in the frame
        // is read off it: the filing runs again on the frame it lands.
        quietly(
            planOnly, [] { GenerateFlightPlan_Execute(); }, [planOnly] { AutoFly_FileSavedPlan(planOnly); });
        if (RouteGen_PlacementWaiting()) {
            LogInfo(kTag, "saved plan %s → %s waits for an airport read off the frame; filed when it lands",
                    flight.depICAO.c_str(), flight.arrICAO.c_str());
            return false;
        }
        // The field is read a second time because the generation delivers its result there.
        if (!MUI_GetTextFieldValue(form(), f.route)[0]) {
            LogDebug(kTag, "saved plan route empty and generation failed — aborting");
            return false;
        }
    }
    LogInfo(kTag, "saved plan ready: %s → %s FL%d route='%s' vfr=%d — triggering Insert", flight.depICAO.c_str(),
            flight.arrICAO.c_str(), flight.plannedFL, MUI_GetTextFieldValue(form(), f.route), flight.vfrFlight ? 1 : 0);
    armInsert(planOnly);
    return true;
}
