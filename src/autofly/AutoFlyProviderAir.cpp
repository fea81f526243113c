#include "autofly/AutoFlyProviderAir.h"

#include "airport/RouteGeometry.h"
#include "atc/TowerArrival.h"
#include "autofly/AutoFlyAngles.h"
#include "autofly/AutoFlyApproach.h"
#include "autofly/AutoFlyProvider.h"
#include "autofly/AutoFlyProviderOperational.h"
#include "base/CheckedNumbers.h"
#include "base/AircraftProfile.h"
#include "base/AutoFlyLog.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "flightplan/FlightPlanList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr double kFeetPerMetre = 3.28084;
constexpr float kKnotsPerMs = 1.94384f;
constexpr double kPi = 3.14159265358979323846;
constexpr const char* kAgent = "USER";

// The terrain seen ahead by the last scan, reused while the aircraft stays near where it was
// made, on the same leg and in the same phase, for a second.
struct TerrainScan {
    bool valid = false;
    float time = 0.0f;
    int fixIndex = -1;
    int phase = -1;
    double originLat = 0.0, originLon = 0.0;
    float maxTerrainFt = 0.0f;
    float safeFt = 0.0f;
    float marginFt = 0.0f;
    float lengthNm = 0.0f;
    int samples = 0;
    char label[40] = {};
};

struct AirState {
    bool monitorArmed = true;    // the final-approach monitor may go around
    bool awaitingRearm = false;  // gone around; the next landing clearance arms the monitor again
    float lastLoggedAltFt = 0.0f;
    TerrainScan scan;
    bool clampActive = false;
    int lastClampLevelFt = 0;
    float lastClampWarn = -1000.0f;
    bool turnCutLogged = false;
    bool turnCutArmed = false;
    int turnCutIndex = -1;
    // Established on the final of the runway named (kept until the approach ends), and
    // whether this frame holds the intercept's altitude because it is not yet.
    bool established = false;
    char establishedRunway[8] = {};
    bool holdingForIntercept = false;
    bool interceptHoldLogged = false;
    int joinLoggedIndex = -1;  // the plan entry whose join of the final was logged
};

AirState air;

// Forgets the establishment (a new approach, another runway, a go-around).
void forgetEstablished() {
    air.established = false;
    air.establishedRunway[0] = '\0';
    air.interceptHoldLogged = false;
}

const pilot::flightPlanLoc* activeFix() { return ActiveFixValid(&pilotObj) ? &ActiveFix(&pilotObj) : nullptr; }

// A runway slot is known by its name or its position; its elevation may be anything, sea
// level and below included.
bool runwayKnown(const pilot::runwayInfo& r) { return r.name[0] != '\0' || r.lat != 0.0f || r.lon != 0.0f; }

float groundSpeedKt() { return pilotObj.speed * kKnotsPerMs; }
float heightAboveGroundFt() { return static_cast<float>(pilotObj.agl * kFeetPerMetre); }

// ---- the final approach and the automatic missed approach -------------------------------

// The go-around: the runway elevation + 1500 ft when that is above the aircraft + 1500 ft,
// else the aircraft + 1500 ft; the descent target instead when it is higher.
float goAroundAltitudeFt(float presentFt) {
    const pilot& p = pilotObj;
    const float runwayFt = p.RunwayArrival.heightft;
    float alt = presentFt + 1500.0f;
    if (runwayFt > -1000.0f && runwayFt + 1500.0f > alt) alt = runwayFt + 1500.0f;
    if (p.altezzaDiscesaFeet > 0 && static_cast<float>(p.altezzaDiscesaFeet) > alt)
        alt = static_cast<float>(p.altezzaDiscesaFeet);
    return alt;
}

void goAround(AutoFlyTarget* t, const ApproachMissCheck& check) {
    pilot& p = pilotObj;
    Telemetry_Warn(kAgent, "MISSED_APPROACH_AUTO",
                   "[%s] rwy=%s alongRwy=%+.3fnm perp=%.1fm AGL=%.1fft hdgDiff=%+.0f clearedToLand=%d",
                   AutoFly_MissedApproachReasonName(check.reason), p.RunwayArrival.name, check.alongNm,
                   check.crossTrackM, heightAboveGroundFt(), check.headingError, p.clearedToLand);
    Tower_MissedApproach(&p);
    p.clearedToLand = 0;
    p.flightPhase = FlightPhase::Airborne;
    p.cicloMissed = 1;
    air.monitorArmed = false;
    air.awaitingRearm = true;
    forgetEstablished();
    t->flightPhase = static_cast<int32_t>(FlightPhase::Airborne);
    t->targetAltFt = goAroundAltitudeFt(t->presentAltFt);
    if (t->climbRateFpm < 1500.0f) t->climbRateFpm = 1500.0f;
}

bool approachFlown(const AutoFlyTarget& t, const pilot::runwayInfo& rw);

// The automatic missed-approach check on the present pose; true when it went around.
bool wentAround(AutoFlyTarget* t) {
    pilot& p = pilotObj;
    const pilot::runwayInfo& rw = p.RunwayArrival;
    if (!approachFlown(*t, rw)) return false;
    ApproachInputs a;
    a.valid = true;
    a.lat = t->presentLat;
    a.lon = t->presentLon;
    a.altitudeFt = t->presentAltFt;
    a.heightFt = heightAboveGroundFt();
    a.heading = t->presentHeading;  // true, as the final course
    a.groundSpeedKt = groundSpeedKt();
    a.thresholdLat = rw.lat;
    a.thresholdLon = rw.lon;
    a.finalCourse = rw.heading;
    a.thresholdElevationFt = rw.heightft;
    a.category = p.category;
    a.altitudeCapFt = p.altezzaDiscesaFeet;
    const ApproachMissCheck check = AutoFly_CheckMissedApproach(a);
    if (!check.missed || !air.monitorArmed || p.autoFlyLandingCaptured) return false;
    goAround(t, check);
    return true;
}

float targetAltitudeFt(const AutoFlyTarget& t, const AutoFlyProviderAirFrame& f, const char** source);

// Established on the final course: heading less than 90 degrees off it (not flying away from
// the runway), and short of the threshold within 45 degrees of the extended centre line as
// seen from the threshold and no more than 1 nm beside it, or over the runway's first 0.35 nm
// on its centre line (120 m). The glide path's distance is the distance to the threshold, so
// an aircraft beside the runway, past it, flying out to the intercept or miles to the side of
// a long final would be told to come down there.
constexpr float kEstablishedHeadingDeg = 90.0f;
constexpr double kEstablishedCrossNm = 1.0;
constexpr double kOverThresholdNm = 0.35;
constexpr double kCentreLineM = 120.0;

// Where the aircraft stands against the runway's final: nm along it from the threshold
// (negative short of it) and beside it. False without the runway's geometry.
bool alongCrossOfFinal(const AutoFlyTarget& t, const pilot::runwayInfo& rw, double* along, double* cross) {
    ApproachInputs a;
    a.lat = t.presentLat;
    a.lon = t.presentLon;
    a.thresholdLat = rw.lat;
    a.thresholdLon = rw.lon;
    a.finalCourse = rw.heading;
    return Approach_AlongCrossNm(a, along, cross);
}

bool establishedOnFinal(const AutoFlyTarget& t, const pilot::runwayInfo& rw) {
    double along = 0.0, cross = 0.0;
    if (!alongCrossOfFinal(t, rw, &along, &cross)) return true;  // no geometry: as before
    if (std::fabs(AutoFly_HeadingDiff(t.presentHeading - rw.heading)) >= kEstablishedHeadingDeg) return false;
    if (along < 0.0) return std::fabs(cross) <= std::min(-along, kEstablishedCrossNm);
    return along < kOverThresholdNm && std::fabs(cross) * 1852.0 < kCentreLineM;
}

// Whether the latch holds the establishment on this runway's final.
bool establishedLatchedOn(const pilot::runwayInfo& rw) {
    return air.established && std::strncmp(air.establishedRunway, rw.name, sizeof air.establishedRunway) == 0;
}

// Whether the final is established, latched for the approach into this runway: once on the
// final the aircraft stays on it down to the runway, past the threshold included.
bool finalEstablished(const AutoFlyTarget& t, const pilot::runwayInfo& rw) {
    if (establishedLatchedOn(rw)) return true;
    if (air.established) forgetEstablished();
    if (!establishedOnFinal(t, rw)) return false;
    air.established = true;
    std::snprintf(air.establishedRunway, sizeof air.establishedRunway, "%s", rw.name);
    return true;
}

// Whether the approach into this runway is being flown, for the missed-approach check: once
// established on its final, or flying the landing direction (less than 90 degrees off it).
// An aircraft flying the other way and not yet established (outbound over the field or along
// the extended centre line to the final's intercept, on a downwind leg), though cleared to
// land, has no approach yet to give up, however high it passes over the runway.
bool approachFlown(const AutoFlyTarget& t, const pilot::runwayInfo& rw) {
    if (establishedLatchedOn(rw)) return true;
    return std::fabs(AutoFly_HeadingDiff(t.presentHeading - rw.heading)) < kEstablishedHeadingDeg;
}

// True when the approach set the target altitude (source given), which the altitude sources
// and the terrain clamp then leave alone. Short of the final course it climbs to nothing and
// comes down no lower than the altitude sources give (the intercept's: ATC's descent target,
// else where the aircraft is); the glide path takes over where the aircraft is established.
bool finalApproach(AutoFlyTarget* t, const AutoFlyProviderAirFrame& f, const char** source) {
    pilot& p = pilotObj;
    const pilot::flightPlanLoc* fix = activeFix();
    const pilot::runwayInfo& rw = p.RunwayArrival;
    const bool landingOrArrival = p.flightPhase == FlightPhase::Landing || p.flightPhase == FlightPhase::Arrival;
    const bool landingInAir =
        p.flightPhase == FlightPhase::Landing && p.onGround != 1 && !p.landedNotified && p.targetRunwayVacated != 1;
    const bool towerTuned = p.actualFrequencyName == "TOWER";
    auto armUnlessMissed = [&]() {
        if (p.cicloMissed == 0 && !air.awaitingRearm) air.monitorArmed = true;
        return false;
    };
    // A new landing clearance after a go-around: the monitor watches this approach. The
    // tower's readback of the clearance may already have ended the missed-approach cycle.
    auto rearmOnNewClearance = [&](int order) {
        if (!landingInAir || p.clearedToLand != 1 || (p.cicloMissed == 0 && !air.awaitingRearm)) return;
        p.destroyMissedApproach = false;
        p.cicloMissed = 0;
        p.autoFlyLandingCaptured = false;
        air.monitorArmed = true;
        air.awaitingRearm = false;
        Telemetry_Event(kAgent, "MISSED_REARM", "cleared-to-land rearmed final monitor rwy=%s idx=%d order=%d phase=%d",
                        rw.name, p.actualFlightPlanIndex, order, static_cast<int>(FlightPhase::Landing));
    };
    air.holdingForIntercept = false;
    if (!landingOrArrival || !runwayKnown(rw)) forgetEstablished();
    if (!fix || fix->order <= 4 || !runwayKnown(rw) || !landingOrArrival) {
        // Cleared to land while the plan's active entry is still short of the final (the
        // aircraft was flown off the plan's approach, e.g. straight to the runway): the final
        // landing takes it down all the same, so the monitor watches that approach too.
        if (runwayKnown(rw) && landingInAir && towerTuned && p.clearedToLand == 1) {
            rearmOnNewClearance(fix ? fix->order : -1);
            if (wentAround(t)) {
                *source = "MISSED-goaround";
                return true;
            }
        }
        return armUnlessMissed();
    }

    rearmOnNewClearance(fix->order);
    if (p.cicloMissed != 0) return false;
    if (p.targetAirportTowerInitialCallDone != 1 && p.clearedToLand != 1) return armUnlessMissed();

    if (landingInAir && towerTuned && p.clearedToLand == 1 && wentAround(t)) {
        *source = "MISSED-goaround";
        return true;
    }

    if (!finalEstablished(*t, rw)) {
        air.holdingForIntercept = true;
        t->targetAltFt = std::min(targetAltitudeFt(*t, f, source), t->presentAltFt);
        if (!air.interceptHoldLogged) {
            air.interceptHoldLogged = true;
            Telemetry_Event(kAgent, "FINAL_INTERCEPT",
                            "not established rwy=%s idx=%d(%s,o=%d) hdg=%.0f→%.0f hold=%.0fft src=%s cur=%.0fft",
                            rw.name, p.actualFlightPlanIndex, fix->name.c_str(), fix->order, t->presentHeading,
                            rw.heading, t->targetAltFt, *source, t->presentAltFt);
        }
        *source = "FINAL-intercept";
        return true;
    }
    if (air.interceptHoldLogged) {
        air.interceptHoldLogged = false;
        Telemetry_Event(kAgent, "FINAL_ESTABLISHED", "rwy=%s idx=%d(%s,o=%d) hdg=%.0f→%.0f alt=%.0fft", rw.name,
                        p.actualFlightPlanIndex, fix->name.c_str(), fix->order, t->presentHeading, rw.heading,
                        t->presentAltFt);
    }

    AutoFlyLifecycleGuidanceChoice choice;
    choice.mode = AutoFlyLifecycleGuidanceMode::APPROACH;
    choice.targetPhase = 7;
    AutoFlyLifecycleTargetInputs in;
    AutoFlyLifecycleTargetInputs_Begin(&in, choice,
                                       AutoFlyOperationalPose_Make(t->presentLat, t->presentLon, t->presentAltFt,
                                                                   t->presentHeading, groundSpeedKt(), f.onGround));
    in.landingRunway = AutoFlyProvider_ArrivalRunway();
    in.category = p.category;
    in.approachValid = true;
    in.approachEstablished = p.flightPhase > FlightPhase::Approach;
    in.approachAltitudeCapFt = p.altezzaDiscesaFeet;
    const bool takeoffCleared = t->takeoffCleared;
    AutoFlyLifecycle_BuildGuidanceTarget(in, t, nullptr);
    t->takeoffCleared = takeoffCleared;
    *source = "FINAL-gs";
    return true;
}

// ---- the target altitude -----------------------------------------------------------------

float targetAltitudeFt(const AutoFlyTarget& t, const AutoFlyProviderAirFrame& f, const char** source) {
    const pilot& p = pilotObj;
    const FlightPhase fp = p.flightPhase;
    if (f.preClearanceLock) {
        *source = "ground-hold";
        return t.presentAltFt;
    }
    if (f.onGround && fp == FlightPhase::Departure && (p.clearedToTakeOff == 1 || p.lineUpAndWaitActive)) {
        *source = "takeoff-lineup";
        return t.presentAltFt;
    }
    if (p.altezzaDiscesaFeet >= 1) {
        *source = "ATC-descent";
        return static_cast<float>(p.altezzaDiscesaFeet);
    }
    if (p.clearedFL > 0) {
        *source = "clearedFL";
        return p.clearedFL * 100.0f;
    }
    // Past the top of descent the planned level is no longer one to climb to: a plan filed
    // close to the destination, with no level from ATC, holds the aircraft where it is.
    const bool climbPastDescent = p.todReached == 1 && p.plannedFL * 100.0f > t.presentAltFt;
    if (p.plannedFL > 0 && !climbPastDescent &&
        (fp == FlightPhase::Airborne || fp == FlightPhase::Enroute ||
         (fp == FlightPhase::Departure && p.clearedToTakeOff == 1))) {
        *source = "plannedFL";
        return p.plannedFL * 100.0f;
    }
    *source = "curAlt-fallback";
    return t.presentAltFt;
}

void logTargetAltitude(const AutoFlyTarget& t, const char* source) {
    if (std::fabs(t.targetAltFt - air.lastLoggedAltFt) <= 50.0f) return;
    const pilot& p = pilotObj;
    const pilot::flightPlanLoc* fix = activeFix();
    Telemetry_Event(kAgent, "TARGET_ALT", "%.0f→%.0fft src=%s phase=%d idx=%d(%s,o=%d) cur=%.0fft", air.lastLoggedAltFt,
                    t.targetAltFt, source, static_cast<int>(p.flightPhase), p.actualFlightPlanIndex,
                    fix ? fix->name.c_str() : "<none>", fix ? fix->order : -1, t.presentAltFt);
    air.lastLoggedAltFt = t.targetAltFt;
}

// ---- the terrain clamp -------------------------------------------------------------------

// The point distNm from (lat, lon) along a flat-earth direction (dNorth, dEast in degrees of
// arc, not both 0).
void alongLine(double lat, double lon, double dNorth, double dEast, double distNm, double* outLat, double* outLon) {
    const double len = std::sqrt(dNorth * dNorth + dEast * dEast);
    const double deg = distNm / 60.0;
    const double c = std::cos(lat * kPi / 180.0);
    *outLat = lat + dNorth / len * deg;
    *outLon = lon + (c > 1e-9 ? dEast / len * deg / c : 0.0);
}

void scanTerrain(const AutoFlyTarget& t, TerrainScan* s) {
    const pilot& p = pilotObj;
    *s = TerrainScan{};
    const double lat = t.presentLat, lon = t.presentLon;
    const double c = std::cos(lat * kPi / 180.0);
    const double h = t.presentHeading * kPi / 180.0;  // true: the flight object keeps the magnetic one
    const double aheadLat = lat + 8.0 / 60.0 * std::cos(h);
    const double aheadLon = lon + (c > 1e-9 ? 8.0 / 60.0 * std::sin(h) / c : 0.0);

    double targetLat = aheadLat, targetLon = aheadLon;
    const char* label = "<ahead>";
    const pilot::flightPlanLoc* fix = activeFix();
    if (fix) {
        targetLat = fix->lat;
        targetLon = fix->lon;
        label = fix->name.c_str();
    } else if (p.RunwayArrival.lat != 0.0f || p.RunwayArrival.lon != 0.0f) {
        targetLat = p.RunwayArrival.lat;
        targetLon = p.RunwayArrival.lon;
        label = "arrival-rwy";
    }
    float dist = AutoFlyProvider_DistanceNm(lat, lon, targetLat, targetLon);
    float length;
    if (dist < 0.5f) {
        targetLat = aheadLat;
        targetLon = aheadLon;
        label = "<heading>";
        length = 8.0f;
    } else {
        length = dist < 4.0f ? 4.0f : dist > 12.0f ? 12.0f : dist;
    }
    std::snprintf(s->label, sizeof s->label, "%s", label);

    const double dNorth = targetLat - lat;
    const double dEast = (targetLon - lon) * c;
    float highest = t.presentAltFt - heightAboveGroundFt();
    if (highest < 0.0f) highest = 0.0f;
    int samples = 0;
    for (int i = 1;; ++i) {
        const float d = 0.5f * static_cast<float>(i);
        if (d > length + 0.01f) break;
        double sLat, sLon;
        alongLine(lat, lon, dNorth, dEast, d, &sLat, &sLon);
        const float ground = CalcolaGroundElevation(static_cast<float>(sLat), static_cast<float>(sLon));
        if (ground > highest) highest = ground;
        ++samples;
    }

    const AircraftCategoryProfile* prof = DescentController_GetProfile(p.category);
    const bool mountainous = highest > prof->mountainThresholdFt;
    double margin = mountainous ? prof->terrainMarginMountainFt : prof->terrainMarginFlatFt;
    if (prof->obstacleClearanceFt > margin) margin = prof->obstacleClearanceFt;
    s->valid = true;
    s->originLat = lat;
    s->originLon = lon;
    s->fixIndex = p.actualFlightPlanIndex;
    s->phase = static_cast<int>(p.flightPhase);
    s->maxTerrainFt = highest;
    s->marginFt = static_cast<float>(margin);
    s->safeFt = highest + s->marginFt;
    s->lengthNm = length;
    s->samples = samples;
}

// The level that clears the safe altitude: up to whole hundreds, then up to 500 ft.
int clampLevelFt(float safeFt) {
    const int hundreds = (CheckedInt(std::ceil(std::min(safeFt, 1.0e6f))) + 99) / 100 * 100;
    return (hundreds + 499) / 500 * 500;
}

// The climb and speed of an aircraft below the safe altitude: at least the category's climb
// rate, 2,500 fpm when close to the ground, the climb speed held down. Returns the height
// above ground in feet.
float climbOverTerrain(AutoFlyTarget* t, const TerrainScan& s) {
    const pilot& p = pilotObj;
    const AircraftCategoryProfile* prof = DescentController_GetProfile(p.category);
    if (t->climbRateFpm < prof->maxClimbRateFpm) t->climbRateFpm = static_cast<float>(prof->maxClimbRateFpm);
    const float aglFt = heightAboveGroundFt();
    if (0.75f * s.marginFt > aglFt && t->climbRateFpm < 2500.0f) t->climbRateFpm = 2500.0f;
    float cap = p.category == LIGHT ? 130.0f : 180.0f;
    const float multiplier = AutoFly_GetSpeed();
    if (multiplier >= 0.1f) cap /= multiplier;
    if (cap < 35.0f) cap = 35.0f;
    if (t->climbCruiseSpeedCapKt <= 0.0f || t->climbCruiseSpeedCapKt > cap) t->climbCruiseSpeedCapKt = cap;
    return aglFt;
}

// True when the clamp raised the target.
bool terrainClamp(AutoFlyTarget* t, float now) {
    pilot& p = pilotObj;
    TerrainScan& s = air.scan;
    const bool reuse = s.valid && now - s.time <= 1.0f && now >= s.time && s.fixIndex == p.actualFlightPlanIndex &&
                       s.phase == static_cast<int>(p.flightPhase) &&
                       AutoFlyProvider_DistanceNm(t->presentLat, t->presentLon, s.originLat, s.originLon) <= 0.5f;
    if (!reuse) {
        scanTerrain(*t, &s);
        s.time = now;
    }

    const float target = t->targetAltFt;
    const bool clamp = s.safeFt > target + 50.0f;
    p.terrainMaxAheadFt = s.maxTerrainFt;
    p.terrainSafeAltitudeFt = s.safeFt;
    p.terrainIsMountainous = s.maxTerrainFt > DescentController_GetProfile(p.category)->mountainThresholdFt;
    p.terrainClampActive = clamp;

    if (!clamp) {
        if (air.clampActive)
            Telemetry_Event(kAgent, "TERRAIN_CLEAR", "target=%.0fft safe=%.0fft maxTerrain=%.0fft fix=%s", target,
                            s.safeFt, s.maxTerrainFt, s.label);
        air.clampActive = false;
        // A level at or above the safe one (ATC may clear to it) ends the clamp, not the
        // climb over the terrain: while the aircraft is still below the safe altitude it
        // climbs as steeply as under the clamp.
        if (t->presentAltFt < s.safeFt && t->targetAltFt > t->presentAltFt) climbOverTerrain(t, s);
        return false;
    }

    const int level = clampLevelFt(s.safeFt);
    t->targetAltFt = static_cast<float>(level);
    const float aglFt = climbOverTerrain(t, s);

    if (!air.clampActive || level != air.lastClampLevelFt || now - air.lastClampWarn >= 10.0f ||
        now < air.lastClampWarn) {
        Telemetry_Warn(kAgent, "TERRAIN_CLAMP",
                       "target %.0f→%.0fft safe=%.0fft maxTerrain=%.0fft margin=%.0fft agl=%.0fft scan=%.1fnm "
                       "samples=%d fix=%s atcFL=%d planFL=%d",
                       target, t->targetAltFt, s.safeFt, s.maxTerrainFt, s.marginFt, aglFt, s.lengthNm, s.samples,
                       s.label, p.clearedFL, p.plannedFL);
        air.lastClampWarn = now;
    }
    air.clampActive = true;
    air.lastClampLevelFt = level;
    return true;
}

}  // namespace

void AutoFlyProviderAir_TargetAltitude(AutoFlyTarget* t, const AutoFlyProviderAirFrame& f) {
    if (!t) return;
    const pilot& p = pilotObj;
    const char* source = "";
    if (!finalApproach(t, f, &source)) {
        t->targetAltFt = targetAltitudeFt(*t, f, &source);
        const bool airborneLeg = p.flightPhase == FlightPhase::Airborne || p.flightPhase == FlightPhase::Enroute;
        if (checkGroundElevation && !t->onGround && p.clearedToLand != 1 && airborneLeg && terrainClamp(t, f.now))
            source = "terrain-safe";
    }
    logTargetAltitude(*t, source);
}

namespace {

// Where the plan leads from its last fix straight to the runway, a line to the threshold
// meets the final only at the runway: short of the threshold the aircraft is steered onto the
// extended centre line instead, as a pilot joins a final. The point lies kJoinAheadNm ahead
// on a track cut toward the centre line by 45 degrees for each nm the aircraft is beside it:
// at most 45 degrees where that cut meets the centre line no closer to the threshold than
// half the category's intercept distance, else at most 90 (inside that distance the final is
// joined square on rather than close in). On the centre line the track is the final course.
// False, lat and lon untouched, at or past the threshold or without the runway's geometry.
constexpr double kJoinAheadNm = 2.0;
constexpr double kJoinCutDegPerNm = 45.0;

bool finalJoinPoint(const AutoFlyTarget& t, const pilot::runwayInfo& rw, double* lat, double* lon) {
    double along = 0.0, cross = 0.0;
    if (!alongCrossOfFinal(t, rw, &along, &cross) || !(along < 0.0)) return false;
    const double joinNm = 0.5 * DescentController_GetProfile(pilotObj.category)->ilsFrontNm;
    const double beside = std::fabs(cross);
    const double maxCutDeg = along + beside <= -joinNm ? 45.0 : 90.0;
    const double cut = std::min(maxCutDeg, kJoinCutDegPerNm * beside) * kPi / 180.0;
    const double aimAlong = along + kJoinAheadNm * std::cos(cut);
    const double aimCross = cross - std::copysign(kJoinAheadNm * std::sin(cut), cross);
    const double c = rw.heading * kPi / 180.0;
    *lat = rw.lat + (std::cos(c) * aimAlong - std::sin(c) * aimCross) / 60.0;
    *lon = rw.lon + (std::sin(c) * aimAlong + std::cos(c) * aimCross) / 60.0 / std::cos(rw.lat * kPi / 180.0);
    return std::isfinite(*lat) && std::isfinite(*lon);
}

}  // namespace

void AutoFlyProviderAir_EnRouteTarget(AutoFlyTarget* t, const AutoFlyLifecycleGuidanceChoice& lifecycleChoice) {
    if (!t) return;
    const pilot& p = pilotObj;
    const pilot::flightPlanLoc* fix = activeFix();
    const pilot::runwayInfo& rw = p.RunwayArrival;
    double lat = t->presentLat, lon = t->presentLon;
    if (fix) {
        lat = fix->lat;
        lon = fix->lon;
    } else if (rw.lat != 0.0f || rw.lon != 0.0f) {
        lat = rw.lat;
        lon = rw.lon;
    } else if (p.LatDestino != 0.0f || p.LonDestino != 0.0f) {
        lat = p.LatDestino;
        lon = p.LonDestino;
    }

    const int idx = p.actualFlightPlanIndex;
    const bool joining =
        fix && fix->order == kLegRunway && p.cicloMissed == 0 && runwayKnown(rw) && finalJoinPoint(*t, rw, &lat, &lon);
    if (joining && air.joinLoggedIndex != idx) {
        air.joinLoggedIndex = idx;
        Telemetry_Event(kAgent, "FINAL_JOIN", "rwy=%s idx=%d(%s) hdg=%.0f→%.0f toward %.5f,%.5f", rw.name, idx,
                        fix->name.c_str(), t->presentHeading, rw.heading, lat, lon);
    }

    // The turn cut: near a fly-by corner the next entry is steered for already.
    const AircraftCategoryProfile* prof = DescentController_GetProfile(p.category);
    const float leadOff = static_cast<float>(prof->turnLeadOffNm);
    const bool hasNext = fix && idx + 1 < static_cast<int>(p.FlightPlan.size());
    const pilot::flightPlanLoc* next = hasNext ? &p.FlightPlan[static_cast<size_t>(idx + 1)] : nullptr;
    const float dist = fix ? AutoFlyProvider_DistanceNm(t->presentLat, t->presentLon, fix->lat, fix->lon) : -1.0f;
    bool armed = false;
    if (leadOff > 0.0f && next && fix->order == 4 && dist < leadOff) {
        lat = next->lat;
        lon = next->lon;
        armed = true;
    }
    if (!air.turnCutLogged || armed != air.turnCutArmed || idx != air.turnCutIndex) {
        Telemetry_Event(kAgent, "TURN_CUT", "%s idx=%d cur=%s next=%s dist=%.2fnm leadoff=%.2fnm cat=%s",
                        armed ? "ARMED" : "off", idx, fix ? fix->name.c_str() : "<none>",
                        next ? next->name.c_str() : "<end>", dist, leadOff, DescentController_CategoryName(p.category));
        air.turnCutLogged = true;
        air.turnCutArmed = armed;
        air.turnCutIndex = idx;
    }

    AutoFlyLifecycleGuidanceChoice choice = lifecycleChoice;
    if (choice.mode == AutoFlyLifecycleGuidanceMode::APPROACH) {
        choice.mode = AutoFlyLifecycleGuidanceMode::DESCENT;
        choice.targetPhase = 6;
    }
    AutoFlyLifecycleTargetInputs in;
    AutoFlyLifecycleTargetInputs_Begin(&in, choice,
                                       AutoFlyOperationalPose_Make(t->presentLat, t->presentLon, t->presentAltFt,
                                                                   t->presentHeading, groundSpeedKt(), false));
    in.landingRunway = AutoFlyProvider_ArrivalRunway();
    in.category = p.category;
    in.genericAltitudeFt = t->targetAltFt;
    in.pointLat = lat;
    in.pointLon = lon;
    const bool takeoffCleared = t->takeoffCleared;
    AutoFlyLifecycle_BuildGuidanceTarget(in, t, nullptr);
    t->takeoffCleared = takeoffCleared;
}

bool AutoFlyProviderAir_FinalMonitorArmed() { return air.monitorArmed; }

bool AutoFlyProviderAir_HoldingForIntercept() {
    const pilot::flightPlanLoc* fix = activeFix();
    return air.holdingForIntercept && fix && fix->order == 5;
}

void AutoFlyProviderAir_ResetForTest() { air = AirState{}; }
