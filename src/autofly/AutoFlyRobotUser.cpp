#include "autofly/AutoFlyRobotUser.h"

#include "atc/DialogReconciler.h"
#include "atc/PilotRequests.h"
#include "autofly/AutoFlyCommands.h"
#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyLifecycle.h"
#include "autofly/AutoFlyProvider.h"
#include "autofly/AutoFlyProviderOperational.h"
#include "autofly/AutoFlyTaxiRail.h"
#include "base/AutoFlyLink.h"
#include "base/AutoFlyLog.h"
#include "base/DataRefs.h"
#include "base/FlatEarth.h"
#include "base/FilingState.h"
#include "base/FirstFrameState.h"
#include "base/Log.h"
#include "base/Settings.h"
#include "base/TickState.h"
#include "display/Overlay.h"
#include "flightplan/FlightPlanWindows.h"
#include "radio/ATCPipeline.h"
#include "radio/RadioLog.h"
#include "radio/RadioState.h"
#include "taxi/TaxiRoute.h"
#include "ui/WarningWindow.h"
#include "windows/ActionResolver.h"
#include "windows/FrequencySelector.h"
#include "windows/InfoWindows.h"
#include "windows/OptionsWindow.h"
#include "windows/RadioBoxActions.h"
#include "windows/SimBriefImport.h"

#include "XPLMDataAccess.h"
#include "XPLMProcessing.h"
#include "XPLMUtilities.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kAgent = "USER";
constexpr double kFeetPerMetre = 3.28084;
constexpr float kKnotsPerMs = 1.94384f;
constexpr double kMetresPerDegree = 111120.0;
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
constexpr float kHoldPointM = 5.0f;
constexpr double kStoredHoldWithinGuideM = 37.0;
constexpr float kActionSpacingS = 1.2f;
constexpr float kReadbackDelayS = 1.5f;
constexpr float kWarningCloseS = 4.0f;
constexpr float kArrivalGraceS = 5.0f;
constexpr float kStuckS = 30.0f;
constexpr int kMissedApproachReportTag = 409;
constexpr int kRequestCrossTag = 415;
constexpr int kReportVacatedTag = 416;

// The values the state trace follows, in the trace's order.
enum Traced {
    kCto,
    kOnGround,
    kIfrCleared,
    kFpIndex,
    kClearedFl,
    kDescentFt,
    kTowerHandoff,
    kLanded,
    kPhase,
    kClearedToLand,
    kVacated,
    kServiceTerminated,
    kTaxiApproved,
    kTracedCount
};

struct RobotState {
    int traced[kTracedCount];
    float readbackPendingSince = 0.0f;
    float nextActionTime = 0.0f;
    float lastRadioPendingLine = -1000.0f;
    float warningOpenSince = -1.0f;
    float arrivalDialogSince = -1.0f;
    bool arrivalGraceLogged = false;
    float lastFileFpLine = -1000.0f;
    int missedSkipCauseSeen = -1;   // missedSkipCause() at the last check
    bool missedSkipLogged = false;  // the report left to the user, said for that cause
    int blockedCount = 0;
    bool takeoffHoldLogged = false;
    bool landingHoldLogged = false;
    int landingHoldIndex = -1;
    DialogIntent trackedIntent = DialogIntent::None;
    float trackedSince = 0.0f;
    float lastStuckLine = 0.0f;
    int actionsFired = 0;
    float nextSkipTime = -1.0f;
    float lastSkipTime = -1000.0f;
    float lastGroundAirborneLine = -1000.0f;
    float lastStatusTime = -1000.0f;
    uint32_t random = 0x2545F491u;
    XPLMCommandRef handoff = nullptr;

    RobotState() {
        for (int& v : traced) v = -1;
    }
};

RobotState robot;

// A small generator for the skip's spread: nothing else draws from it.
float randomSeconds(float span) {
    robot.random = robot.random * 1664525u + 1013904223u;
    return span * static_cast<float>(robot.random >> 8) / static_cast<float>(1u << 24);
}

double mhz(double khz) { return khz / 1000.0; }

const char* freqName() { return pilotObj.actualFrequencyName.c_str(); }

bool sameFrequency(double a, double b) { return std::fabs(a - b) < 0.5; }

// Metres (60 x 1852 a degree), the east offset scaled by the cosine of the mean latitude.
double distanceM(double lat1, double lon1, double lat2, double lon2) {
    return geo::FlatDistanceScaled(lat1, lon1, lat2, lon2, geo::CosMeanLat(lat1, lat2), kMetresPerDegree);
}

pilot::runwayCrossing* crossingAt(int index) {
    pilot& p = pilotObj;
    if (index < 0 || index >= static_cast<int>(p.runwayCrossings.size())) return nullptr;
    return &p.runwayCrossings[static_cast<size_t>(index)];
}

float presentAltitudeFt() {
    if (acfHightRef) {
        const double ft = XPLMGetDatad(acfHightRef) * kFeetPerMetre;
        if (std::isfinite(ft)) return static_cast<float>(ft);
    }
    return pilotObj.alt;
}

float groundSpeedKt() { return pilotObj.speed * kKnotsPerMs; }

// ---- the crossing facts -----------------------------------------------------------------

struct CrossingFacts {
    bool valid = false;
    bool open = false;
    bool readyToRequest = false;
    bool inProgress = false;
    bool vacateDue = false;
    bool landingHold = false;
    bool reportsReady = false;
    bool atHoldPoint = false;
    float holdDistanceM = FLT_MAX;
};

CrossingFacts crossingFacts(pilot::runwayCrossing* c) {
    CrossingFacts f;
    if (!c) return f;
    f.valid = true;
    const bool entry = c->isTakeoffRunwayEntry;
    const bool needsClearance = TaxiPathfinding_TakeoffRunwayEntryNeedsClearance(&pilotObj, *c);
    f.reportsReady = TaxiPathfinding_TakeoffRunwayEntryReportsReady(&pilotObj, *c);
    f.atHoldPoint = AutoFlyProvider_CrossingHoldDistance(*c, &f.holdDistanceM);
    const bool requestable = !entry || needsClearance;
    f.open = !c->vacatedReported && requestable;
    f.readyToRequest = c->holdShortReached && !c->crossingCleared && !c->runwayVacated && !c->trafficHold &&
                       requestable && f.atHoldPoint;
    f.inProgress = c->crossingCleared && !c->runwayVacated && !c->vacatedReported && (requestable || c->trafficHold);
    f.vacateDue = c->crossingCleared && c->runwayVacated && !c->vacatedReported && !f.reportsReady;
    f.landingHold = c->holdShortReached && !c->crossingCleared && !c->runwayVacated && c->trafficHold;
    return f;
}

// ---- step 2: the simulated radio procedure -----------------------------------------------

void radioProcedure(float now, float altFt) {
    pilot& p = pilotObj;
    AutoFlyOperationalSnapshot snapshot;
    AutoFlyProvider_FillOperationalSnapshot(&snapshot);
    const AutoFlyOperationalPhase phase = AutoFlyProvider_DeriveOperationalPhase(snapshot, p.onGround == 1, altFt);
    AutoFlyOperationalState copy = p.autoFlyOps;
    bool pending = p.autoFlyOpsPending;
    float timer = p.autoFlyOpsTimer;
    AutoFlyOperationalProcedureResult result;
    const AutoFlyOpsAction action =
        AutoFlyOperationalProcedure_Tick(&copy, &pending, &timer, phase, snapshot, false, now, 1.0f, &result);
    bool commit = true;
    if (action != AutoFlyOpsAction::NONE) {
        if (p.isRadioBusy == 1 || !pipeline.isEmpty() || pipeline.isWaitingForConfirm()) {
            commit = false;
        } else if (action == AutoFlyOpsAction::REQUEST_IFR_CLEARANCE) {
            commit = !p.isIFRCleared && !p.isIFRRequested;
        } else if (action == AutoFlyOpsAction::REQUEST_TAKEOFF) {
            const double tower = p.departureAirport.towerFrequency;
            commit = p.isIFRCleared == 1 && p.isOnHoldingPoint == 1 && tower != 0.0 && p.clearedToTakeOff == 0 &&
                     sameFrequency(actualFrequency, tower);
        }
    }
    if (!commit) return;
    p.autoFlyOps = copy;
    p.autoFlyOpsPending = pending;
    p.autoFlyOpsTimer = timer;
    if (action != AutoFlyOpsAction::NONE) AutoFlyProvider_LogOpsEvent("OPS_PROCEDURE", action);
}

// ---- step 3: the state trace --------------------------------------------------------------

// Remembers the new value; true (with the old one) when it changed.
bool changed(Traced which, int now, int* was) {
    int& last = robot.traced[which];
    if (last == now) return false;
    *was = last;
    last = now;
    return true;
}

void stateTrace(float altFt, float aglFt) {
    pilot& p = pilotObj;
    int was = 0;
    const double freq = mhz(actualFrequency);
    if (changed(kCto, p.clearedToTakeOff, &was)) {
        AutoFly_Log("STATE CTO: %d (was %d)", p.clearedToTakeOff, was);
        if (was != -1 && p.clearedToTakeOff == 1) {
            Telemetry_Event(kAgent, "TAKEOFF_CLEARANCE", "rwy=%s hdg=%.0f freq=%.3f(%s)", p.RunwayDeparture.name,
                            static_cast<double>(p.RunwayDeparture.heading), freq, freqName());
            AutoFlyProvider_LogOpsEvent("OPS_EVENT", AutoFlyOpsAction::REQUEST_TAKEOFF);
        } else if (was == 1 && p.clearedToTakeOff == 0) {
            Telemetry_Event(kAgent, "CTO_RESET", "phase=%d onGnd=%d landed=%d", static_cast<int>(p.flightPhase),
                            p.onGround, p.landedNotified ? 1 : 0);
            AutoFlyRail_ResetTaxiState(false);
        }
    }
    if (changed(kOnGround, p.onGround, &was)) {
        AutoFly_Log("STATE OnGround: %d (was %d)", p.onGround, was);
        if (was != -1)
            Telemetry_Event(kAgent, p.onGround ? "ON_GROUND" : "AIRBORNE", "alt=%.0fft AGL=%.0fft spd=%.0fkt",
                            static_cast<double>(altFt), static_cast<double>(aglFt),
                            static_cast<double>(groundSpeedKt()));
    }
    if (changed(kIfrCleared, p.isIFRCleared, &was)) {
        AutoFly_Log("STATE IFRClr: %d (was %d)", p.isIFRCleared, was);
        if (was != -1 && p.isIFRCleared == 1) {
            Telemetry_Event(kAgent, "IFR_CLEARED", "initFL=%d cruiseFL=%d dep=%s arr=%s", p.clearedFL, p.plannedFL,
                            p.depICAO.c_str(), p.arrICAO.c_str());
            AutoFlyProvider_LogOpsEvent("OPS_EVENT", AutoFlyOpsAction::REQUEST_IFR_CLEARANCE);
        }
    }
    if (changed(kFpIndex, p.actualFlightPlanIndex, &was)) {
        AutoFly_Log("STATE FPIdx: %d (was %d)", p.actualFlightPlanIndex, was);
        const int i = p.actualFlightPlanIndex;
        if (was != -1 && i >= 0 && i < static_cast<int>(p.FlightPlan.size())) {
            const pilot::flightPlanLoc& e = p.FlightPlan[static_cast<size_t>(i)];
            Telemetry_Event(kAgent, "FP_ADVANCE", "idx=%d name=%s order=%d fl=%d pos=(%.5f,%.5f)", i, e.name.c_str(),
                            e.order, e.fl, static_cast<double>(e.lat), static_cast<double>(e.lon));
        }
    }
    if (changed(kClearedFl, p.clearedFL, &was)) {
        AutoFly_Log("STATE ClearedFL: FL%d (was %d)", p.clearedFL, was);
        if (was >= 0)
            Telemetry_Event(kAgent, "CLEARED_FL", "%d→%d curAlt=%.0fft freq=%.3f(%s)", was, p.clearedFL,
                            static_cast<double>(altFt), freq, freqName());
    }
    if (changed(kDescentFt, p.altezzaDiscesaFeet, &was)) {
        AutoFly_Log("STATE Altezza: %dft (was %d)", p.altezzaDiscesaFeet, was);
        if (was >= 0)
            Telemetry_Event(kAgent, "ATC_DESCENT_CLEARANCE", "%dft→%dft curAlt=%.0fft freq=%.3f(%s)", was,
                            p.altezzaDiscesaFeet, static_cast<double>(altFt), freq, freqName());
    }
    const int towerHandoff = p.HandoffTorreComunicato ? 1 : 0;
    if (changed(kTowerHandoff, towerHandoff, &was)) {
        AutoFly_Log("STATE HandoffTwr: %d (was %d)", towerHandoff, was);
        if (was == 0 && towerHandoff == 1)
            Telemetry_Event(kAgent, "CENTER_HANDOFF", "freq=%.3f(%s) arrICAO=%s", freq, freqName(), p.arrICAO.c_str());
    }
    const int landed = p.landedNotified ? 1 : 0;
    if (changed(kLanded, landed, &was)) {
        AutoFly_Log("STATE Landed: %d (was %d)", landed, was);
        if (was == 0 && landed == 1)
            Telemetry_Event(kAgent, "LANDED", "rwy=%s alt=%.0fft spd=%.0fkt", p.RunwayArrival.name,
                            static_cast<double>(altFt), static_cast<double>(groundSpeedKt()));
    }
    const int phase = static_cast<int>(p.flightPhase);
    if (changed(kPhase, phase, &was)) {
        AutoFly_Log("STATE Phase: %d (was %d)", phase, was);
        if (was != -1) {
            char from[16], to[16];
            std::snprintf(from, sizeof from, "%d", was);
            std::snprintf(to, sizeof to, "%d", phase);
            Telemetry_Flow(kAgent, "PHASE", from, to, "");
        }
    }
    if (changed(kClearedToLand, p.clearedToLand, &was) && was == 0 && p.clearedToLand == 1) {
        Telemetry_Event(kAgent, "CLEARED_TO_LAND", "rwy=%s alt=%.0fft distLin=%.1fnm", p.RunwayArrival.name,
                        static_cast<double>(altFt), static_cast<double>(p.distanzaDestinazioneLinear));
        AutoFlyProvider_LogOpsEvent("OPS_EVENT", AutoFlyOpsAction::CLEARED_TO_LAND);
    }
    if (changed(kVacated, p.targetRunwayVacated, &was) && was == 0 && p.targetRunwayVacated == 1) {
        Telemetry_Event(kAgent, "RUNWAY_VACATED", "rwy=%s phase=%d spd=%.0fkt", p.RunwayArrival.name, phase,
                        static_cast<double>(groundSpeedKt()));
        AutoFlyProvider_LogOpsEvent("OPS_EVENT", AutoFlyOpsAction::REPORT_RUNWAY_VACATED);
    }
    const int terminated = p.serviceTerminated ? 1 : 0;
    if (changed(kServiceTerminated, terminated, &was) && was == 0 && terminated == 1 && p.targetRunwayVacated == 1)
        AutoFlyProvider_LogOpsEvent("OPS_EVENT", AutoFlyOpsAction::GROUND_INITIAL_CALL);
    if (changed(kTaxiApproved, p.isTaxiingApproved, &was) && was == 0 && p.isTaxiingApproved == 1) {
        const bool inbound = p.flightPhase >= FlightPhase::Landing;
        Telemetry_Event(kAgent, "TAXI_APPROVED", "phase=%d rwy=%s taxi=%d", phase,
                        inbound ? p.RunwayArrival.name : p.RunwayDeparture.name, static_cast<int>(taxiGuide.size()));
        AutoFlyProvider_LogOpsEvent("OPS_EVENT",
                                    inbound ? AutoFlyOpsAction::TAXI_TO_PARKING : AutoFlyOpsAction::REQUEST_TAXI);
    }
}

// ---- step 4: the status line ----------------------------------------------------------------

struct RunwayGeometry {
    const char* name = "-";
    double perpM = 0.0;
    double headingDiff = 0.0;
    double alongNm = 0.0;
};

RunwayGeometry runwayGeometry() {
    const pilot& p = pilotObj;
    RunwayGeometry g;
    const pilot::runwayInfo* r = nullptr;
    if (p.flightPhase < FlightPhase::Approach)
        r = &p.RunwayDeparture;
    else if (p.flightPhase >= FlightPhase::Landing)
        r = &p.RunwayArrival;
    if (!r || (r->lat == 0.0f && r->lon == 0.0f)) return g;
    g.name = r->name;
    const double north = (p.lat - r->lat) * kMetresPerDegree;
    const double east = (p.lon - r->lon) * kMetresPerDegree * std::cos(static_cast<double>(r->lat) * kDegToRad);
    const double h = static_cast<double>(r->heading) * kDegToRad;
    g.alongNm = (north * std::cos(h) + east * std::sin(h)) / 1852.0;
    g.perpM = east * std::cos(h) - north * std::sin(h);
    // Both true: the flight object's heading is magnetic.
    double diff = std::fmod(static_cast<double>(AutoFlyProvider_TrueHeading() - r->heading), 360.0);
    if (diff > 180.0) diff -= 360.0;
    if (diff < -180.0) diff += 360.0;
    g.headingDiff = diff;
    return g;
}

void statusLine(float now, float altFt, float aglFt, const AutoFlyTarget& last, bool lastValid) {
    pilot& p = pilotObj;
    const int rawGround = isOnGroundDataRef ? XPLMGetDatai(isOnGroundDataRef) : -1;
    int override0 = -1;
    if (overRidePlanePathRef) {
        int v = 0;
        if (XPLMGetDatavi(overRidePlanePathRef, &v, 0, 1) == 1) override0 = v;
    }
    const int i = p.actualFlightPlanIndex;
    const bool hasEntry = i >= 0 && i < static_cast<int>(p.FlightPlan.size());
    const pilot::flightPlanLoc* e = hasEntry ? &p.FlightPlan[static_cast<size_t>(i)] : nullptr;
    const double entryNm = e ? distanceM(p.lat, p.lon, e->lat, e->lon) / 1852.0 : -1.0;
    const RunwayGeometry g = runwayGeometry();
    double nextHs = -1.0;
    const char* crossingName = "-";
    const pilot::runwayCrossing* c = crossingAt(p.currentCrossingIndex);
    if (c && !c->runwayVacated) {
        double lat = c->holdShortLat, lon = c->holdShortLon;
        if (c->guideIndex >= 0 && c->guideIndex < static_cast<int>(taxiGuide.size())) {
            lat = taxiGuide[static_cast<size_t>(c->guideIndex)].lat;
            lon = taxiGuide[static_cast<size_t>(c->guideIndex)].lon;
        }
        nextHs = distanceM(p.lat, p.lon, lat, lon);
        crossingName = c->name.c_str();
    }
    Telemetry_Status(
        kAgent,
        "pos=(%.5f,%.5f)@%.0fft msl=%.0fft agl=%.0fft hdg=%.0f spd=%.0fkt | ph=%d gnd=%d(raw=%d,ovrd=%d) | "
        "fp=%d/%d '%s'(o=%d) d=%.2fnm | clr{CTO=%d TAX=%d HP=%d IFR=%d LND=%d HOC=%d LNDNOT=%d} FL=%d adFt=%d "
        "planFL=%d | freq=%.3f(%s) | tgt=(%.5f,%.5f) altFt=%.0f maxDesc=%.0f rail=%d | taxi=%d/%d | rwy=%s "
        "perp=%.1fm hdgDiff=%+.0f° alongRwy=%+.3fnm | nextHS=%.0fm(rwy=%s,ci=%d)",
        p.lat, p.lon, static_cast<double>(altFt), static_cast<double>(altFt), static_cast<double>(aglFt),
        static_cast<double>(p.heading), static_cast<double>(groundSpeedKt()), static_cast<int>(p.flightPhase),
        p.onGround, rawGround, override0, i, static_cast<int>(p.FlightPlan.size()), e ? e->name.c_str() : "",
        e ? e->order : -1, entryNm, p.clearedToTakeOff, p.isTaxiingApproved, p.isOnHoldingPoint, p.isIFRCleared,
        p.clearedToLand, p.HandoffTorreComunicato ? 1 : 0, p.landedNotified ? 1 : 0, p.clearedFL, p.altezzaDiscesaFeet,
        p.plannedFL, mhz(actualFrequency), freqName(), lastValid ? last.targetLat : 0.0,
        lastValid ? last.targetLon : 0.0, lastValid ? static_cast<double>(last.targetAltFt) : 0.0,
        lastValid ? static_cast<double>(last.descentRateFpm) : 0.0, lastValid ? last.railPointCount : 0,
        AutoFlyProvider_TaxiRailIndex(), static_cast<int>(taxiGuide.size()), g.name, g.perpM, g.headingDiff, g.alongNm,
        nextHs, crossingName, p.currentCrossingIndex);

    const bool countsOnGround = lastValid ? last.onGround : p.onGround == 1;
    const float speedKt = groundSpeedKt();
    if (countsOnGround && p.clearedToTakeOff == 0 && p.flightPhase < FlightPhase::Landing && aglFt > 8.0f &&
        speedKt > 0.5f && now - robot.lastGroundAirborneLine >= 5.0f) {
        robot.lastGroundAirborneLine = now;
        Telemetry_Warn(
            kAgent, "GROUND_TAXI_AIRBORNE", "agl=%.1fft msl=%.0fft speed=%.1fkt taxi=%d/%d rail=%d target=(%.5f,%.5f)",
            static_cast<double>(aglFt), static_cast<double>(altFt), static_cast<double>(speedKt),
            AutoFlyProvider_TaxiRailIndex(), static_cast<int>(taxiGuide.size()), lastValid ? last.railPointCount : 0,
            lastValid ? last.targetLat : 0.0, lastValid ? last.targetLon : 0.0);
    }
}

// ---- step 5: the automatic flight-plan skip -------------------------------------------------

bool radioIdle(float now) {
    return !readbackWinIsOpen && now >= frequencyBusyUntil && pipeline.isEmpty() && !pipeline.isWaitingForConfirm() &&
           DialogReconciler_CurrentIntent() == DialogIntent::None && pilotObj.frequenzaObiettivoHandoffOnly == 0.0;
}

// True when a skip moved the aircraft (the call then ends).
bool automaticSkip(float now, float altFt, const AutoFlyTarget& last, bool lastValid) {
    pilot& p = pilotObj;
    bool wanted = false;
    const int i = p.actualFlightPlanIndex;
    if (p.onGround == 0 && p.flightPhase == FlightPhase::Enroute && lastValid && i >= 0 &&
        i < static_cast<int>(p.FlightPlan.size())) {
        const pilot::flightPlanLoc& e = p.FlightPlan[static_cast<size_t>(i)];
        wanted = e.order < 4 && distanceM(p.lat, p.lon, e.lat, e.lon) / 1852.0 >= 15.0 &&
                 std::fabs(altFt - last.targetAltFt) <= 500.0f;
    }
    const bool paused = simulatorPauseDataRef ? XPLMGetDatai(simulatorPauseDataRef) != 0 : simulatorPause != 0;
    if (autoFlyAutoSkipEnabled && AutoFly_IsActive() && !paused && wanted && radioIdle(now)) {
        if (robot.nextSkipTime < 0.0f) {
            robot.nextSkipTime = now + 45.0f + randomSeconds(30.0f);
        } else if (now >= robot.nextSkipTime) {
            if (now - robot.lastSkipTime >= 45.0f) {
                robot.nextSkipTime = now + 45.0f + randomSeconds(30.0f);
                if (AutoFly_AutoSkipAheadOrFix(&p)) {
                    robot.lastSkipTime = now;
                    return true;
                }
            } else {
                robot.nextSkipTime = robot.lastSkipTime + 45.0f + randomSeconds(30.0f);
            }
        }
        return false;
    }
    if (robot.nextSkipTime >= 0.0f && now - robot.nextSkipTime > 10.0f) robot.nextSkipTime = -1.0f;
    return false;
}

// ---- step 6: readbacks and a busy radio -------------------------------------------------------

void clearTracker() {
    robot.trackedIntent = DialogIntent::None;
    robot.trackedSince = 0.0f;
    robot.lastStuckLine = 0.0f;
}

// True when the call ends here.
bool readbacksAndBusyRadio(float now) {
    const bool win = readbackWinIsOpen != 0;
    const bool wait = pipeline.isWaitingForConfirm();
    if (win || wait) {
        if (win && !wait) {
            Telemetry_Warn(kAgent, "READBACK_STALE_UI", "closing stale readback UI (win=1 pipe=0)");
            RadioLog_ClearReadbackButtons(true);
            robot.readbackPendingSince = 0.0f;
        }
        if (wait && now >= frequencyBusyUntil) {
            if (robot.readbackPendingSince <= 0.0f) {
                robot.readbackPendingSince = now;
                Telemetry_Event(kAgent, "READBACK_PENDING", "will auto-confirm in 1.5s (win=%d pipe=%d)",
                                readbackWinIsOpen, 1);
            } else if (now - robot.readbackPendingSince >= kReadbackDelayS) {
                Telemetry_Event(kAgent, "READBACK_CONFIRM", "after 1.5s (win=%d pipe=%d)", readbackWinIsOpen, 1);
                RadioLog_ClearReadbackButtons(true);
                pipeline.onUserConfirm();
                robot.readbackPendingSince = 0.0f;
            }
        } else if (wait) {
            robot.readbackPendingSince = 0.0f;
        }
    } else {
        robot.readbackPendingSince = 0.0f;
        if (!(now < frequencyBusyUntil || pipeline.hasBlockingNonAmbientPending())) return false;
    }
    if (now - robot.lastRadioPendingLine > 10.0f) {
        robot.lastRadioPendingLine = now;
        const bool waitNow = pipeline.isWaitingForConfirm();
        Telemetry_Event(kAgent, "HANDOFF_HOLD", "radio pending (readback=%d win=%d pipeWait=%d busy=%.1fs q=%zu)",
                        (readbackWinIsOpen || waitNow) ? 1 : 0, readbackWinIsOpen, waitNow ? 1 : 0,
                        now < frequencyBusyUntil ? static_cast<double>(frequencyBusyUntil - now) : 0.0,
                        static_cast<size_t>(pipeline.size()));
    }
    clearTracker();
    return true;
}

// ---- step 7: the windows that are not part of the ATC exchange ----------------------------------

struct Blockers {
    int options, liveTraffic, about, warning, azure, update, update2, simbrief;
    bool any() const { return options || liveTraffic || about || warning || azure || update || update2 || simbrief; }
};

Blockers watchWindows(float now) {
    if (muiWarningWin.isOpen) {
        if (robot.warningOpenSince < 0.0f) robot.warningOpenSince = now;
        if (now - robot.warningOpenSince >= kWarningCloseS) {
            MUI_RequestClose(&muiWarningWin);
            warningIsOpen = 0;
            robot.warningOpenSince = -1.0f;
            Telemetry_Warn(kAgent, "WARNING_AUTODISMISS", "MUI Warning auto-closed after 4s (AutoFly active)");
        }
    } else {
        robot.warningOpenSince = -1.0f;
    }
    Blockers b;
    b.options = muiOptionsWin.isOpen ? 1 : 0;
    b.liveTraffic = muiLiveTrafficWin.isOpen ? 1 : 0;
    b.about = muiAboutWin.isOpen ? 1 : 0;
    b.warning = muiWarningWin.isOpen ? 1 : 0;
    b.azure = muiAzureWarningWin.isOpen ? 1 : 0;
    b.update = muiUpdateWin.isOpen ? 1 : 0;
    b.update2 = muiUpdateFase2Win.isOpen ? 1 : 0;
    b.simbrief = muiSimbriefIDWin.isOpen ? 1 : 0;
    return b;
}

// ---- step 10: the direct crossing actions ------------------------------------------------------

// True when a crossing action was fired.
bool directCrossingAction(float now) {
    pilot& p = pilotObj;
    if (p.onGround != 1 || !(p.clearedToTakeOff == 0 || p.HandoffTorreComunicato) || readbackWinIsOpen ||
        now < frequencyBusyUntil)
        return false;
    pilot::runwayCrossing* c = crossingAt(p.currentCrossingIndex);
    if (!c) return false;
    const CrossingFacts f = crossingFacts(c);
    if (f.readyToRequest) {
        Telemetry_Event(kAgent, "HANDOFF_FIRED", "directAction=%s rwy=%s ci=%d holdDist=%.1fm",
                        f.reportsReady ? "RequestRunwayEntry" : "RequestCross", c->name.c_str(), p.currentCrossingIndex,
                        static_cast<double>(f.holdDistanceM));
        DialogControl_HandleTag(kRequestCrossTag);
        return true;
    }
    // The report the radio box offers: a runway crossed from a bar it shares with another is
    // reported once the aircraft is clear of both.
    const int i = DialogControl_FirstVacatedReportDue(p);
    if (i < 0) return false;
    Telemetry_Event(kAgent, "HANDOFF_FIRED", "directAction=ReportVacated rwy=%s ci=%d",
                    p.runwayCrossings[static_cast<size_t>(i)].name.c_str(), i);
    DialogControl_HandleTag(kReportVacatedTag);
    return true;
}

// ---- step 15: the taxiing rules -----------------------------------------------------------------

// False when the default action waits while taxiing.
bool taxiingAllows(DialogIntent intent) {
    pilot& p = pilotObj;
    if (intent == DialogIntent::GroundCrossingVacated || p.onGround != 1 || p.isTaxiingApproved != 1 ||
        readbackWinIsOpen || p.clearedToTakeOff != 0)
        return true;
    const int ci = p.currentCrossingIndex;
    pilot::runwayCrossing* c = crossingAt(ci);
    const CrossingFacts f = crossingFacts(c);
    if (c && c->holdShortReached && !c->crossingCleared && !c->runwayVacated && !c->trafficHold &&
        !(c->isTakeoffRunwayEntry && !TaxiPathfinding_TakeoffRunwayEntryNeedsClearance(&p, *c)) &&
        f.holdDistanceM > kHoldPointM)
        LogDebugThrottled("autofly_cross_wait_stop", "AutoFly",
                          "hold AutoFly default until crossing stop rwy=%s ci=%d dist=%.1fm", c->name.c_str(), ci,
                          static_cast<double>(f.holdDistanceM));
    const double tower = p.departureAirport.towerFrequency;
    const bool towerHandoffPending = tower != 0.0 && sameFrequency(tower, p.frequenzaObiettivoHandoffOnly);
    const bool atHoldingPoint = p.isOnHoldingPoint == 1;
    bool goesOn = atHoldingPoint ? (!f.open || f.vacateDue || f.readyToRequest || towerHandoffPending)
                                 : (f.vacateDue || f.readyToRequest);
    const bool groundIntent = intent == DialogIntent::None || intent == DialogIntent::GroundDeparture ||
                              intent == DialogIntent::TowerDeparture;
    if (!groundIntent && !f.landingHold && !f.inProgress && !f.open && !towerHandoffPending) goesOn = true;
    if (goesOn) return true;
    if (p.frequenzaObiettivoHandoffOnly != 0.0 || atHoldingPoint)
        LogDebugThrottled("autofly_taxi_handoff_hold", "AutoFly",
                          "skip handoff while taxiing: dlg=%s freqTarget=%.0f holdPt=%d ci=%d",
                          DialogIntentName(intent), p.frequenzaObiettivoHandoffOnly, p.isOnHoldingPoint, ci);
    return false;
}

// ---- step 16: the default action ----------------------------------------------------------------

const DialogueEntry* firstActionEntry() {
    for (const DialogueEntry& e : outputDialogues)
        if (e.isActionEntry && e.buttonCount > 0) return &e;
    return nullptr;
}

bool somethingToPress(DialogIntent intent) {
    pilot& p = pilotObj;
    if (FinestraFrequenzeAperta == 1 && freqBoxButtonCount > 0) return true;
    if (dialogIsOpen == 1 || intent != DialogIntent::None || muiFileFlightPlanWin.isOpen) return true;
    if (p.frequenzaObiettivoHandoffOnly != 0.0) return true;
    const bool radioFree = p.isRadioBusy == 0 && pipeline.isEmpty() && !pipeline.isWaitingForConfirm();
    if (p.isIFRCleared || p.emergencyDeclared || !actualFrequencyRef || !radioFree) return false;
    if (p.onGround == 1) {
        const Parser& a = p.departureAirport;
        const double first = a.deliveryFrequency != 0.0 ? a.deliveryFrequency
                             : a.groundFrequency != 0.0 ? a.groundFrequency
                                                        : a.towerFrequency;
        return first != 0.0 && !sameFrequency(first, actualFrequency);
    }
    return p.frequenzaCenter != 0.0 && !sameFrequency(p.frequenzaCenter, actualFrequency);
}

// Gone around, and the tower has not answered the go-around yet: it still counts the
// aircraft as its arrival (its go-around instructions hand it back). The pilot reports the
// missed approach then; on any other approach the report would send the aircraft around.
bool missedApproachUnreported(const pilot& p) {
    return p.onGround != 1 && p.cicloMissed != 0 && p.HandoffTorreComunicato && p.clearedToLand == 0;
}

// Why the missed-approach report would be left to the user: on the ground, on an approach, or
// gone around with the tower's answer read back. The line saying so is written once each time
// one of them begins.
int missedSkipCause(const pilot& p) { return p.onGround == 1 ? 0 : p.cicloMissed != 0 ? 2 : 1; }

// False when the call ends without the level-off banner.
bool defaultAction(float now) {
    pilot& p = pilotObj;
    if (!robot.handoff) robot.handoff = XPLMFindCommand("Vorlane/handoff");
    if (!robot.handoff) {
        Telemetry_Warn(kAgent, "HANDOFF_SKIP", "customCommandDefaultAction is NULL");
        return false;
    }
    const DialogIntent before = DialogReconciler_CurrentIntent();
    NextAction next;
    if (ActionResolver_Execute(&p, ActionActor::AutoFly, &next)) {
        Telemetry_Event(kAgent, "ACTION_FIRED", "type=%s label='%s' reason='%s' dlgBefore=%s dlgAfter=%s",
                        ActionResolver_TypeName(next.type), next.label, next.reason, DialogIntentName(before),
                        DialogIntentName(DialogReconciler_CurrentIntent()));
        ++robot.actionsFired;
        return false;
    }
    if (muiFileFlightPlanWin.isOpen) {
        if (isFPFiled == 1 || p.isFPFiled == 1) {
            clearTracker();
            return false;
        }
        if (now - robot.lastFileFpLine >= 10.0f) {
            robot.lastFileFpLine = now;
            Telemetry_Event(kAgent, "HANDOFF_FILE_FP",
                            "File Flight Plan dialog is open; AutoFly will press the shared default action");
        }
    }
    const bool handoffPending =
        p.frequenzaObiettivoHandoffOnly != 0.0 && !sameFrequency(p.frequenzaObiettivoHandoffOnly, actualFrequency);
    if (dialogIsOpen == 1 && !handoffPending) {
        if (const DialogueEntry* e = firstActionEntry()) {
            const int idx =
                radioBoxDefaultIndex >= 0 && radioBoxDefaultIndex < e->buttonCount ? radioBoxDefaultIndex : 0;
            if (e->buttons[idx].tag == kMissedApproachReportTag && !missedApproachUnreported(p)) {
                if (!robot.missedSkipLogged) {
                    robot.missedSkipLogged = true;
                    Telemetry_Warn(kAgent, "HANDOFF_SKIP",
                                   "default action is Report missed approach; AutoFly leaves it for the user");
                }
                return false;
            }
        }
    }
    if (!somethingToPress(before)) {
        clearTracker();
        return false;
    }
    XPLMCommandOnce(robot.handoff);
    const DialogIntent after = DialogReconciler_CurrentIntent();
    const bool moved = after != before;
    Telemetry_Event(kAgent, "HANDOFF_FIRED", "dlg=%s%s%s freq=%.3f(%s) idx=%d rbkOpen=%d", DialogIntentName(before),
                    moved ? "→" : "", moved ? DialogIntentName(after) : "", mhz(actualFrequency), freqName(),
                    p.actualFlightPlanIndex, readbackWinIsOpen);
    ++robot.actionsFired;
    if (after != DialogIntent::None && after == robot.trackedIntent) {
        if (robot.trackedSince <= 0.0f) robot.trackedSince = now;
        const float persisted = now - robot.trackedSince;
        if (persisted >= kStuckS && now - robot.lastStuckLine >= kStuckS) {
            robot.lastStuckLine = now;
            Telemetry_Warn(kAgent, "HANDOFF_STUCK", "dlg=%s persisted=%.1fs freq=%.3f(%s) idx=%d",
                           DialogIntentName(after), static_cast<double>(persisted), mhz(actualFrequency), freqName(),
                           p.actualFlightPlanIndex);
        }
    } else {
        robot.trackedIntent = after;
        robot.trackedSince = after == DialogIntent::None ? 0.0f : now;
        robot.lastStuckLine = 0.0f;
    }
    return true;
}

// ---- step 17: the level-off banner ----------------------------------------------------------------

void levelOffBanner(float altFt, const AutoFlyTarget& last, bool lastValid) {
    const pilot& p = pilotObj;
    if (p.flightPhase <= FlightPhase::Departure || p.ilsAltitudeReached || p.onGround != 0 || p.clearedToLand != 0 ||
        readbackWinIsOpen || p.frequenzaObiettivoHandoffOnly != 0.0 ||
        DialogReconciler_CurrentIntent() != DialogIntent::None)
        return;
    const float target = lastValid ? last.targetAltFt : altFt;
    if (std::fabs(altFt - target) > 100.0f) return;
    char text[64];
    std::snprintf(text, sizeof text, "AUTOFLY WAIT FL%d (at level)", p.clearedFL);
    OSD_HUD_FlashColor(&hudOSD, text, 1.2f, 0.3f, 0.8f, 1.0f, false, true, 100);
}

// Steps 7 to 16; false when the call returns without the level-off banner.
bool actionChecks(float now) {
    pilot& p = pilotObj;
    const Blockers blockers = watchWindows(now);
    if (missedSkipCause(p) != robot.missedSkipCauseSeen) {
        robot.missedSkipCauseSeen = missedSkipCause(p);
        robot.missedSkipLogged = false;
    }

    // Step 8: the arrival runway dialog.
    if (!muiArrRunwayWin.isOpen) {
        robot.arrivalDialogSince = -1.0f;
        robot.arrivalGraceLogged = false;
    } else if (robot.arrivalDialogSince < 0.0f) {
        robot.arrivalDialogSince = now;
        Telemetry_Event(kAgent, "HANDOFF_DELAY",
                        "arrival runway dialog open; waiting 5.0s before AutoFly default action");
    }

    // Step 9: one check every 1.2 s.
    if (now < robot.nextActionTime) return true;
    robot.nextActionTime = now + kActionSpacingS;

    if (directCrossingAction(now)) return false;

    // Step 11.
    if (blockers.any()) {
        if (++robot.blockedCount == 3)
            Telemetry_Warn(kAgent, "HANDOFF_SKIP",
                           "non-ATC MUI dialog open (opt=%d lt=%d ab=%d warn=%d azure=%d upd=%d upd2=%d sb=%d)",
                           blockers.options, blockers.liveTraffic, blockers.about, blockers.warning, blockers.azure,
                           blockers.update, blockers.update2, blockers.simbrief);
        return true;
    }

    // Step 12: the take-off traffic hold.
    if (p.takeoffTrafficHold) {
        if (!robot.takeoffHoldLogged) {
            robot.takeoffHoldLogged = true;
            Telemetry_Event(kAgent, "HANDOFF_HOLD", "takeoff traffic hold active rwy=%s; waiting for ATC resume",
                            p.departureRunway);
        } else {
            LogDebugThrottled("autofly_handoff_takeoff_hold", "AutoFly",
                              "skip default action: takeoff traffic hold rwy=%s; ATC resume watcher owns retry",
                              p.departureRunway);
        }
        return true;
    }
    robot.takeoffHoldLogged = false;

    // Step 13: the landing traffic hold at the take-off runway entry.
    const int ci = p.currentCrossingIndex;
    const pilot::runwayCrossing* c = crossingAt(ci);
    if (c && c->isTakeoffRunwayEntry && c->holdShortReached && !c->crossingCleared && c->trafficHold) {
        if (!robot.landingHoldLogged || robot.landingHoldIndex != ci) {
            robot.landingHoldLogged = true;
            robot.landingHoldIndex = ci;
            Telemetry_Event(kAgent, "HANDOFF_HOLD", "landing traffic hold active rwy=%s ci=%d; waiting for ATC resume",
                            c->name.c_str(), ci);
        } else {
            LogDebugThrottled("autofly_handoff_landing_hold", "AutoFly",
                              "skip default action: landing traffic hold rwy=%s ci=%d; ATC resume watcher owns retry",
                              c->name.c_str(), ci);
        }
        return true;
    }
    robot.landingHoldLogged = false;
    robot.landingHoldIndex = -1;

    // Step 14: the arrival dialog's grace.
    if (robot.arrivalDialogSince >= 0.0f && now - robot.arrivalDialogSince < kArrivalGraceS) {
        if (!robot.arrivalGraceLogged) {
            robot.arrivalGraceLogged = true;
            Telemetry_Event(kAgent, "HANDOFF_HOLD", "arrival runway dialog grace period active (%.1fs remaining)",
                            static_cast<double>(kArrivalGraceS - (now - robot.arrivalDialogSince)));
        }
        return false;
    }

    if (!taxiingAllows(DialogReconciler_CurrentIntent())) return false;
    return defaultAction(now);
}

}  // namespace

bool AutoFlyProvider_CrossingHoldDistance(const pilot::runwayCrossing& c, float* distanceM) {
    const pilot& p = pilotObj;
    double best = DBL_MAX;
    bool haveGuide = false;
    double guideLat = 0.0, guideLon = 0.0;
    if (c.guideIndex >= 0 && c.guideIndex < static_cast<int>(taxiGuide.size())) {
        const pilot::linePoint& g = taxiGuide[static_cast<size_t>(c.guideIndex)];
        if (!(g.lat == 0.0 && g.lon == 0.0)) {
            haveGuide = true;
            guideLat = g.lat;
            guideLon = g.lon;
            best = std::fmin(best, ::distanceM(p.lat, p.lon, g.lat, g.lon));
        }
    }
    if (c.routeIndex >= 0 && c.routeIndex < static_cast<int>(p.taxiPoints.size())) {
        const pilot::linePoint& r = p.taxiPoints[static_cast<size_t>(c.routeIndex)];
        if (!(r.lat == 0.0 && r.lon == 0.0)) best = std::fmin(best, ::distanceM(p.lat, p.lon, r.lat, r.lon));
    }
    if (!(c.holdShortLat == 0.0 && c.holdShortLon == 0.0) &&
        (!haveGuide || ::distanceM(c.holdShortLat, c.holdShortLon, guideLat, guideLon) <= kStoredHoldWithinGuideM))
        best = std::fmin(best, ::distanceM(p.lat, p.lon, c.holdShortLat, c.holdShortLon));
    const float d = best == DBL_MAX ? FLT_MAX : static_cast<float>(best);
    if (distanceM) *distanceM = d;
    return d <= kHoldPointM;
}

void AutoFlyProvider_LogOpsEvent(const char* tag, AutoFlyOpsAction action) {
    const pilot& p = pilotObj;
    const char* parking = p.finalParkingName.empty() ? "assigned taxi route" : p.finalParkingName.c_str();
    AutoFlyOperationalEventContext ctx;
    ctx.callsign = p.nomeVolo;
    ctx.departureAirport = p.depICAO.c_str();
    ctx.arrivalAirport = p.arrICAO.c_str();
    ctx.departureRunway = p.RunwayDeparture.name;
    ctx.arrivalRunway = p.RunwayArrival.name;
    ctx.departureTaxiRoute = "assigned taxi route";
    ctx.arrivalTaxiRoute = parking;
    char line[512];
    AutoFlyOpsAction_FormatRadioLine(action, &ctx, line, sizeof line);
    Telemetry_Event(kAgent, tag, "ctrl=%s action=%s phase=%d freq=%.3f(%s) | %s",
                    AutoFlyOpsAction_ControllerName(action), AutoFlyOpsAction_Name(action),
                    static_cast<int>(p.flightPhase), mhz(actualFrequency), freqName(), line);
}

void AutoFlyProvider_Tick(void*) {
    const float now = XPLMGetElapsedTime();
    pilot& p = pilotObj;

    // Step 1: the speed banner.
    char banner[32];
    std::snprintf(banner, sizeof banner, "AUTOFLY %.1fx", static_cast<double>(AutoFly_GetSpeed()));
    OSD_HUD_FlashColor(&hudOSD, banner, 0.4f, 1.0f, 0.55f, 0.0f, true, true, 60);

    const float altFt = presentAltitudeFt();
    // The gear's height above the ground (0 standing on the wheels), not the reference point's.
    float aglM = DataRefs_ReadGearHeightAboveGround(p.agl);
    if (!std::isfinite(aglM)) aglM = p.agl;
    const float aglFt = aglM * static_cast<float>(kFeetPerMetre);
    AutoFlyTarget last;
    const bool lastValid = AutoFlyProvider_LastTarget(&last);

    radioProcedure(now, altFt);                // step 2
    stateTrace(altFt, aglFt);                  // step 3
    if (now - robot.lastStatusTime >= 1.0f) {  // step 4 (the line is dropped within 1 s anyway)
        robot.lastStatusTime = now;
        statusLine(now, altFt, aglFt, last, lastValid);
    }
    if (automaticSkip(now, altFt, last, lastValid)) return;  // step 5
    if (readbacksAndBusyRadio(now)) return;                  // step 6
    if (!actionChecks(now)) return;                          // steps 7 to 16
    levelOffBanner(altFt, last, lastValid);                  // step 17
}

void AutoFlyRobotUser_ResetForTest() { robot = RobotState{}; }
