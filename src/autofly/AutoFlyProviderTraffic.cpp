#include "autofly/AutoFlyProviderTraffic.h"

#include "autofly/AutoFlyProvider.h"
#include "autofly/AutoFlyProviderOperational.h"
#include "autofly/AutoFlyTraffic.h"
#include "autofly/AutoFlyTrafficHolds.h"
#include "base/AutoFlyLog.h"
#include "base/Pilot.h"
#include "taxi/TaxiRoute.h"
#include "traffic/LiveTraffic.h"

#include "XPLMProcessing.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kAgent = "USER";
constexpr float kKnotsPerMs = 1.94384f;
constexpr double kMetresPerNm = 1852.0;

// The synthetic context, evaluated at most once a second and applied every frame.
struct SyntheticContext {
    bool stop = false;
    float speedCapKt = 0.0f;
    int reason = kTrafficReasonNone;
    char leader[9] = {};
    char runway[8] = {};
    double distanceNm = 0.0;
    float lastEvaluation = 0.0f;
    bool evaluated = false;  // lastEvaluation holds a time
    // What the last TFC_CONTEXT line said.
    int reportedReason = kTrafficReasonNone;
    char reportedLeader[9] = {};
    char reportedRunway[8] = {};
    // The open airborne alert's leader, empty when none is open.
    char alertLeader[9] = {};
};

struct TrafficLogs {
    int lastHoldReason = -1;
    int lastCapReason = -1;
    bool runwayStartLogged = false;
    bool lineUpWaitLogged = false;
    bool advisoryLogged = false;
    bool syntheticRunwayStartLogged = false;
};

struct TrafficState {
    SyntheticContext context;
    TrafficLogs logs;
    std::vector<LiveFlight> flights;       // the frame's traffic list, kept for its storage
    std::vector<PilotSnapshot> snapshots;  // the same, as the traffic context sees it
    std::vector<AutoFlyTrafficGuidePoint> guide;
};

TrafficState state;

void copyText(char* dst, std::size_t size, const char* src) { std::snprintf(dst, size, "%s", src ? src : ""); }

const char* orDash(const char* s) { return s[0] != '\0' ? s : "-"; }

bool runwayHasCoordinates(const pilot::runwayInfo& r) {
    return !(std::fabs(r.lat) < 1e-6f && std::fabs(r.lon) < 1e-6f);
}

// A runway counts as known when it has a name or a position.
bool runwayKnown(const pilot::runwayInfo& r) { return r.name[0] != '\0' || r.lat != 0.0f || r.lon != 0.0f; }

AutoFlyTrafficRunway runwayOf(const pilot::runwayInfo& r) {
    AutoFlyTrafficRunway w;
    w.lat = r.lat;
    w.lon = r.lon;
    w.heading = r.heading;
    return w;
}

AutoFlyTrafficOwn ownOf(const AutoFlyTarget& t) {
    const pilot& p = pilotObj;
    AutoFlyTrafficOwn o;
    o.lat = t.presentLat;
    o.lon = t.presentLon;
    o.altitudeFt = t.presentAltFt;
    o.heading = AutoFlyProvider_TrueHeading();  // the flight object keeps the magnetic one
    o.groundSpeedKt = p.speed * kKnotsPerMs;
    return o;
}

// The hold point of a crossing for the traffic check: the guide point at its index when
// that is valid, else its own hold-short position.
bool crossingHoldPoint(const pilot::runwayCrossing& c, double* lat, double* lon) {
    if (c.guideIndex >= 0 && c.guideIndex < static_cast<int>(taxiGuide.size())) {
        *lat = taxiGuide[static_cast<std::size_t>(c.guideIndex)].lat;
        *lon = taxiGuide[static_cast<std::size_t>(c.guideIndex)].lon;
    } else {
        *lat = c.holdShortLat;
        *lon = c.holdShortLon;
    }
    return !(*lat == 0.0 && *lon == 0.0);
}

const pilot::runwayCrossing* currentCrossing() {
    const pilot& p = pilotObj;
    const int i = p.currentCrossingIndex;
    if (i < 0 || i >= static_cast<int>(p.runwayCrossings.size())) return nullptr;
    return &p.runwayCrossings[static_cast<std::size_t>(i)];
}

// Traffic on a runway the aircraft holds short of: the crossing ahead when it is near or
// reached and not yet cleared, else the departure runway while at the holding point.
bool holdShortTraffic(const std::vector<LiveFlight>& flights, const AutoFlyTrafficOwn& own, AutoFlyTrafficOutcome* out,
                      std::string* runway) {
    const pilot& p = pilotObj;
    const pilot::runwayCrossing* c = currentCrossing();
    if (c && !c->runwayVacated && !c->crossingCleared && !(c->centerLat == 0.0f && c->centerLon == 0.0f)) {
        double lat = 0.0, lon = 0.0;
        const bool near =
            c->holdShortReached || (crossingHoldPoint(*c, &lat, &lon) &&
                                    AutoFlyProvider_DistanceNm(own.lat, own.lon, lat, lon) * kMetresPerNm <= 120.0);
        if (near) {
            AutoFlyTrafficRunway r;
            r.lat = c->centerLat;
            r.lon = c->centerLon;
            r.heading = c->runwayHeading;
            if (AutoFlyTraffic_RunwayScan(flights, own, r, false, kTrafficReasonHoldShortTraffic, out)) {
                *runway = c->name;
                return true;
            }
            return false;
        }
    }
    const pilot::runwayInfo& dep = p.RunwayDeparture;
    if (p.isOnHoldingPoint == 1 && dep.name[0] != '\0' && runwayHasCoordinates(dep) &&
        AutoFlyTraffic_RunwayScan(flights, own, runwayOf(dep), false, kTrafficReasonHoldShortTraffic, out)) {
        *runway = dep.name;
        return true;
    }
    return false;
}

void airborneAlert(const std::vector<LiveFlight>& flights, const AutoFlyTrafficOwn& own) {
    SyntheticContext& c = state.context;
    double range = 0.0, t = 0.0;
    const int i = AutoFlyTraffic_AirborneConflict(flights, own, &range, &t);
    if (i >= 0) {
        const LiveFlight& f = flights[static_cast<std::size_t>(i)];
        char leader[sizeof c.alertLeader];
        copyText(leader, sizeof leader, f.callsign.c_str());
        if (std::strcmp(leader, c.alertLeader) != 0) {
            Telemetry_Event(kAgent, "TFC_AIRBORNE_ALERT_OPEN",
                            "leader=%s minRangeNm=%.2f tCpaSec=%.0f leaderAltFt=%.0f ownAltFt=%.0f", orDash(leader),
                            range, t, f.altitudeFt, own.altitudeFt);
            copyText(c.alertLeader, sizeof c.alertLeader, leader);
        }
        return;
    }
    if (c.alertLeader[0] != '\0') {
        Telemetry_Event(kAgent, "TFC_AIRBORNE_ALERT_CLEAR", "leader=%s", c.alertLeader);
        c.alertLeader[0] = '\0';
    }
}

void evaluate(const AutoFlyTarget& t, bool onGround) {
    const pilot& p = pilotObj;
    SyntheticContext& c = state.context;
    c.stop = false;
    c.speedCapKt = 0.0f;
    c.reason = kTrafficReasonNone;
    c.leader[0] = c.runway[0] = '\0';
    c.distanceNm = 0.0;

    std::vector<LiveFlight>& flights = state.flights;
    TrafficReader_GetFlights(flights);
    if (flights.empty()) return;

    const AutoFlyTrafficOwn own = ownOf(t);
    const bool cleared = p.clearedToTakeOff == 1;
    AutoFlyTrafficOutcome out;
    bool found = false;
    std::string runway;
    if (onGround && cleared && p.RunwayDeparture.name[0] != '\0' && runwayHasCoordinates(p.RunwayDeparture)) {
        found = AutoFlyTraffic_RunwayScan(flights, own, runwayOf(p.RunwayDeparture), true, kTrafficReasonTakeoffQueue,
                                          &out);
        runway = p.RunwayDeparture.name;
    } else if (onGround && p.isTaxiingApproved == 1 && !cleared && !p.lineUpAndWaitActive) {
        std::vector<AutoFlyTrafficGuidePoint>& guide = state.guide;
        guide.resize(taxiGuide.size());
        for (std::size_t i = 0; i < taxiGuide.size(); ++i) guide[i] = {taxiGuide[i].lat, taxiGuide[i].lon};
        found = AutoFlyTraffic_TaxiLeader(flights, own, guide, &out);
        if (!found) found = holdShortTraffic(flights, own, &out, &runway);
    } else if (!onGround && p.flightPhase < FlightPhase::Approach) {
        airborneAlert(flights, own);
    } else if (!onGround && runwayKnown(p.RunwayArrival)) {
        found = AutoFlyTraffic_FinalSpacing(flights, own, runwayOf(p.RunwayArrival), &out);
        runway = p.RunwayArrival.name;
    }

    if (found) {
        c.stop = out.stop;
        c.speedCapKt = out.speedCapKt;
        c.reason = out.reason;
        copyText(c.leader, sizeof c.leader, out.leader.c_str());
        copyText(c.runway, sizeof c.runway, runway.c_str());
        c.distanceNm = out.distanceNm;
    }
    if (c.reason != c.reportedReason || std::strcmp(c.leader, c.reportedLeader) != 0 ||
        std::strcmp(c.runway, c.reportedRunway) != 0) {
        Telemetry_Event(kAgent, "TFC_CONTEXT", "reason=%s rwy=%s leader=%s distNm=%.2f speedCap=%.0fkt stop=%d",
                        AutoFlyTraffic_ReasonName(c.reason), orDash(c.runway), orDash(c.leader), c.distanceNm,
                        c.speedCapKt > 0.0f ? c.speedCapKt : 0.0f, c.stop ? 1 : 0);
        c.reportedReason = c.reason;
        copyText(c.reportedLeader, sizeof c.reportedLeader, c.leader);
        copyText(c.reportedRunway, sizeof c.reportedRunway, c.runway);
    }
}

// A hold where the aircraft is: at the present position and altitude, no rail; on the
// ground without the take-off permission and in a ground phase.
void holdHere(AutoFlyTarget* t) {
    t->targetLat = t->presentLat;
    t->targetLon = t->presentLon;
    t->targetAltFt = t->presentAltFt;
    t->railPoints = nullptr;
    t->railPointCount = 0;
    if (t->onGround) {
        t->takeoffCleared = false;
        if (t->flightPhase <= static_cast<int>(FlightPhase::Approach))
            t->flightPhase = static_cast<int>(FlightPhase::Departure);
    }
    AutoFlyProvider_CapTargetSpeed(t, 0.1f);
}

// Lowers the phase caps and the target speed to the given knots. The phase caps alone
// would leave a taxiing or landing aircraft at its ground or final speed.
void capSpeed(AutoFlyTarget* t, float knots) {
    if (t->climbCruiseSpeedCapKt <= 0.0f || t->climbCruiseSpeedCapKt > knots) t->climbCruiseSpeedCapKt = knots;
    if (t->approachSpeedCapKt <= 0.0f || t->approachSpeedCapKt > knots) t->approachSpeedCapKt = knots;
    AutoFlyProvider_CapTargetSpeed(t, knots);
}

PilotSnapshot ownSnapshot(const AutoFlyTarget& t, bool onGround) {
    const pilot& p = pilotObj;
    PilotSnapshot s;
    std::snprintf(s.callsign, sizeof s.callsign, "%s", "OWNSHIP");
    s.sequence = -1;
    s.lat = t.presentLat;
    s.lon = t.presentLon;
    s.altitudeFt = t.presentAltFt;
    s.heading = AutoFlyProvider_TrueHeading();
    s.speedKt = p.speed * kKnotsPerMs;
    s.onGround = onGround;
    if (onGround)
        s.state = p.clearedToTakeOff == 1 ? 1 : 0;
    else
        s.state = p.flightPhase >= FlightPhase::Approach ? 3 : 2;
    return s;
}

}  // namespace

void AutoFlyProvider_ApplySyntheticTraffic(AutoFlyTarget* t, bool onGround) {
    if (!t) return;
    const pilot& p = pilotObj;
    SyntheticContext& c = state.context;
    if (onGround && p.startedOnRunway && p.clearedToTakeOff == 1) {
        c.stop = false;
        c.speedCapKt = 0.0f;
        c.reason = kTrafficReasonNone;
        c.leader[0] = c.runway[0] = '\0';
        c.distanceNm = 0.0;
        if (!state.logs.syntheticRunwayStartLogged) {
            state.logs.syntheticRunwayStartLogged = true;
            Telemetry_Event(kAgent, "TFC_CONTEXT", "runway-start takeoff: bypassing synthetic runway queue hold");
        }
        return;
    }
    const float now = XPLMGetElapsedTime();
    // A clock that went back (a new session) starts the once-a-second rhythm afresh.
    if (!c.evaluated || now - c.lastEvaluation >= 1.0f || now < c.lastEvaluation) {
        c.evaluated = true;
        c.lastEvaluation = now;
        evaluate(*t, onGround);
    }
    if (c.stop)
        holdHere(t);
    else if (c.speedCapKt > 0.0f)
        capSpeed(t, c.speedCapKt);
}

void AutoFlyProvider_ApplyTrafficContext(AutoFlyTarget* t, bool onGround) {
    if (!t) return;
    const pilot& p = pilotObj;
    std::vector<LiveFlight>& flights = state.flights;
    TrafficReader_GetFlights(flights);
    std::vector<PilotSnapshot>& others = state.snapshots;
    others.resize(flights.size());
    for (std::size_t i = 0; i < flights.size(); ++i) {
        const LiveFlight& f = flights[i];
        PilotSnapshot& s = others[i];
        s = PilotSnapshot{};
        std::snprintf(s.callsign, sizeof s.callsign, "%s", f.callsign.c_str());
        s.sequence = 1;
        s.lat = f.lat;
        s.lon = f.lon;
        s.altitudeFt = f.altitudeFt;
        s.heading = f.heading;
        s.speedKt = f.groundSpeedKt;
        s.verticalSpeedFpm = f.verticalSpeedFpm;
        s.onGround = f.onGround;
        s.stationary = f.onGround && f.groundSpeedKt < 1.5f;
        s.state = f.onGround ? 0 : 2;
    }
    const TrafficContext ctx =
        TrafficContext_Compute(ownSnapshot(*t, onGround), others.data(), static_cast<int>(others.size()));

    TrafficLogs& logs = state.logs;
    const bool lineUpWait = onGround && p.lineUpAndWaitActive && p.clearedToTakeOff != 1;
    const bool runwayStart = onGround && p.startedOnRunway && p.clearedToTakeOff == 1;
    if (ctx.mustHold) {
        if (ctx.reason == 4) {
            if (!logs.advisoryLogged) {
                logs.advisoryLogged = true;
                Telemetry_Event(kAgent, "TC2_CONTEXT",
                                "airborne conflict advisory only; not commanding in-flight hold");
            }
            return;
        }
        if (lineUpWait) {
            if (!logs.lineUpWaitLogged) {
                logs.lineUpWaitLogged = true;
                Telemetry_Event(kAgent, "TC2_CONTEXT", "line-up-and-wait: bypassing portable ground hold reason=%d",
                                ctx.reason);
            }
            return;
        }
        if (runwayStart) {
            if (!logs.runwayStartLogged) {
                logs.runwayStartLogged = true;
                Telemetry_Event(kAgent, "TC2_CONTEXT",
                                "runway-start takeoff: bypassing portable traffic hold reason=%d", ctx.reason);
            }
            return;
        }
        holdHere(t);
        if (ctx.reason != logs.lastHoldReason) {
            logs.lastHoldReason = ctx.reason;
            AutoFly_Log("[TC2] mustHold reason=%d", ctx.reason);
        }
        return;
    }
    if (std::isfinite(ctx.speedCapKt) && ctx.speedCapKt < FLT_MAX) {
        AutoFlyProvider_CapTargetSpeed(t, ctx.speedCapKt);
        if (ctx.reason != logs.lastCapReason) {
            logs.lastCapReason = ctx.reason;
            AutoFly_Log("[TC2] cap=%.1fkt reason=%d", ctx.speedCapKt, ctx.reason);
        }
    }
}

void AutoFlyProvider_ApplyTraffic(AutoFlyTarget* t, bool onGround) {
    if (!t || !TrafficReader_IsAvailable()) return;
    AutoFlyProvider_ApplySyntheticTraffic(t, onGround);
    AutoFlyProvider_ApplyTrafficContext(t, onGround);
}

void AutoFlyProvider_ResetTrafficForTest() {
    state.context = SyntheticContext{};
    state.logs = TrafficLogs{};
}
