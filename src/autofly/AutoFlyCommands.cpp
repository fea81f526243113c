#include "autofly/AutoFlyCommands.h"

#include "airport/RouteGeometry.h"
#include "autofly/AutoFlyApproach.h"
#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyProviderOperational.h"
#include "autofly/ChecklistDialog.h"
#include "autofly/AutoFlyTaxiRail.h"
#include "base/AircraftProfile.h"
#include "base/AutoFlyLink.h"
#include "base/AutoFlyLog.h"
#include "base/DataRefs.h"
#include "base/FlatEarth.h"
#include "base/GeoUtils.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "display/Overlay.h"

#include "XPLMProcessing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

void AutoFly_CommandToggle() {
    if (!AutoFly_IsActive() && headlessRandomPlanOnly) {
        headlessRandomPlanOnly = false;
        PrintInfo("AutoFly", "headlessRandomPlanOnly -> false (AutoFly activation)");
    }
    AutoFly_Toggle();
    const bool on = AutoFly_IsActive();
    char text[64];
    std::snprintf(text, sizeof text, "AUTOFLY %s \xE2\x80\x94 %.1fx", on ? "ON" : "OFF",
                  static_cast<double>(AutoFly_GetSpeed()));
    OSD_HUD_FlashColor(&hudOSD, text, 3.0f, on ? 0.4f : 1.0f, on ? 1.0f : 0.7f, 0.4f, false, true, 0);
    if (!on) return;
    const int category = pilotObj.category;
    const AircraftCategoryProfile* p = DescentController_GetProfile(category);
    AutoFly_Log(
        "AIRCRAFT_LOADED cat=%s Vr=%.0fkt cruise=%.0fkt approach=%.0fkt pattern=%.0fkt climb=%.0ffpm "
        "descent=%.0ffpm",
        DescentController_CategoryName(category), p->vrKt, p->cruiseSpeedKt, p->approachSpeedKt, p->patternSpeedKt,
        p->climbRateFpm, p->descentRateFpm);
    ChecklistDialog_Reset();
}

float AutoFly_NextSpeedMultiplier(float m) {
    if (m < 0.75f) return 1.0f;
    if (m < 1.25f) return 1.5f;
    if (m < 1.75f) return 2.0f;
    if (m < 3.0f) return 5.0f;
    return 0.5f;
}

void AutoFly_CommandSpeedCycle() {
    const float before = AutoFly_GetSpeed();
    AutoFly_SetSpeed(AutoFly_NextSpeedMultiplier(before));
    const float after = AutoFly_GetSpeed();
    char text[64];
    std::snprintf(text, sizeof text, "AUTOFLY SPEED %.1fx", static_cast<double>(after));
    OSD_HUD_FlashColor(&hudOSD, text, 2.0f, 0.4f, 1.0f, 0.4f, false, true, 0);
    AutoFly_Log("SPEED_MULT %.1fx\xE2\x86\x92%.1fx (user)", static_cast<double>(before), static_cast<double>(after));
}

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
constexpr double kFeetPerMetre = 3.28084;

// Skips and teleports measure the longitude difference the short way round: a fix across the
// date line lies a few miles east or west, not the rest of the world away.
float bearingShortWay(double lat1, double lon1, double lat2, double lon2) {
    return geo::FlatBearingF(lat1, lon1, lat2, lon1 + WrapLongitudeDelta(lon1, lon2));
}

// A longitude moved past the date line, brought back into -180..180.
double normalLongitude(double lon) { return WrapLongitudeDelta(0.0, lon); }

void flash(const char* text, float r, float g, float b) {
    OSD_HUD_FlashColor(&hudOSD, text, 3.0f, r, g, b, false, true, 0);
}

// A series of skip presses of one kind: a press within 2 s of the previous one and within 5 s
// of the series' first lengthens the skip by 1.1 + 0.05 n (n presses after the first).
struct SkipSeries {
    char kind[4] = {};
    float first = -1000.0f, last = -1000.0f;
    int presses = 0;
};
SkipSeries skipSeries;

double skipFactor(const char* kind) {
    const float now = XPLMGetElapsedTime();
    SkipSeries& s = skipSeries;
    // A clock that went back (a new session) starts a new series.
    if (std::strcmp(s.kind, kind) == 0 && now >= s.last && now - s.last <= 2.0f && now - s.first <= 5.0f) {
        ++s.presses;
        s.last = now;
        return 1.1 + 0.05 * s.presses;
    }
    std::snprintf(s.kind, sizeof s.kind, "%s", kind);
    s.first = s.last = now;
    s.presses = 0;
    return 1.0;
}

// The user's skip on a final or ILS leg: 1 nm (longer for quick repeated presses) further down
// the final toward the arrival runway, stopping 0.12 nm before the threshold, onto the glide
// path there (never higher than the aircraft is now). A refusal moves nothing.
constexpr double kIlsSkipNm = 1.0;
constexpr double kIlsSkipMinToThresholdNm = 0.12;

void ilsSkip(pilot* f) {
    const pilot::runwayInfo& rwy = f->RunwayArrival;
    ApproachInputs in;
    in.valid = true;
    in.lat = f->lat;
    in.lon = f->lon;
    in.altitudeFt = f->alt;
    in.heading = AutoFlyProvider_TrueHeading();
    in.groundSpeedKt = f->speed * 1.94384f;
    in.thresholdLat = rwy.lat;
    in.thresholdLon = rwy.lon;
    in.thresholdElevationFt = rwy.heightft;
    in.finalCourse = rwy.heading;
    in.category = f->category;
    const double skipNm = kIlsSkipNm * skipFactor("ILS");
    const ApproachSkipPose pose = AutoFly_ComputeApproachSkipPose(in, skipNm, kIlsSkipMinToThresholdNm);
    if (!pose.ok) {
        const char* why = pose.insideMinimum  ? "ILS SKIP: close to threshold"
                          : pose.skipTooShort ? "ILS SKIP: no room before threshold"
                                              : "ILS SKIP: unavailable";
        flash(why, 1.0f, 0.7f, 0.4f);
        AutoFly_Log("ILS_SKIP refused (%s) rwy=%s along=%+.2fnm", why + 10, rwy.name, pose.presentAlongNm);
        return;
    }
    const float altitudeFt = std::min(pose.altitudeFt, f->alt);
    AutoFly_PlaceAircraft(pose.lat, pose.lon, altitudeFt, pose.heading, false);
    char text[96];
    std::snprintf(text, sizeof text, "ILS SKIP %.2fnm, %.2fnm to runway", pose.movedNm, pose.remainingNm);
    flash(text, 0.4f, 1.0f, 0.4f);
    AutoFly_Log("ILS_SKIP %.2fnm rwy=%s along=%+.2f->%+.2fnm perp=%.0f->%.0fm alt=%.0fft", pose.movedNm, rwy.name,
                pose.presentAlongNm, pose.newAlongNm, pose.presentCrossTrackM, pose.newCrossTrackM,
                static_cast<double>(altitudeFt));
}

}  // namespace

void AutoFly_PlaceAircraft(double lat, double lon, float altitudeFt, float heading, bool onGround) {
    pilot& p = pilotObj;
    if (onGround) {
        // On the ground: the terrain below plus the present height above it when that looks
        // like standing on the gear, else the height the aircraft rests at on its gear (1.2 m
        // when the simulator does not give it).
        float elevationFt = 0.0f;
        if (CalcolaGroundElevationHit(static_cast<float>(lat), static_cast<float>(lon), &elevationFt) &&
            std::isfinite(elevationFt)) {
            const float agl = DataRefs_ReadFloat(acfAGLRef, 0.0f);
            const float resting = DataRefs_ReadGearRestHeight();
            const double fallback = resting >= 0.25f && resting <= 12.0f ? resting : 1.2;
            const double height = agl >= 0.25f && agl <= 12.0f ? agl : fallback;
            altitudeFt = static_cast<float>(elevationFt + height * kFeetPerMetre);
        } else {
            LogInfo("AutoFly", "placement: no terrain below (%.5f,%.5f); keeping %.0f ft", lat, lon,
                    static_cast<double>(altitudeFt));
        }
    }
    // Latitude, longitude and elevation are read-only in the simulator: the pose is written
    // through the local coordinates and the heading.
    AutoFly_SetHeading(heading);
    AutoFly_ForcePose(lat, lon, altitudeFt, heading);
    p.heading = heading + p.magneticVariation;  // the flight object keeps the magnetic heading
    p.lat = lat;
    p.lon = lon;
    p.alt = altitudeFt;
}

bool AutoFlyCommands_UserSkipAheadOrFix(pilot* f) {
    if (!f) return false;
    if (f->onGround == 1) {
        double lat = 0.0, lon = 0.0, advanced = 0.0;
        float heading = AutoFlyProvider_TrueHeading();
        int newIndex = 0, count = 0;
        char text[96];
        if (!AutoFlyProvider_SkipTaxiAhead(0.1, "USER", &lat, &lon, &heading, nullptr, &newIndex, &count, &advanced)) {
            flash("TAXI SKIP: no active safe taxi segment", 1.0f, 0.7f, 0.4f);
            return true;
        }
        AutoFly_PlaceAircraft(lat, lon, f->alt, heading, true);
        std::snprintf(text, sizeof text, "TAXI SKIP %.2fnm idx %d/%d", advanced, newIndex, count > 0 ? count - 1 : 0);
        flash(text, 0.4f, 1.0f, 0.4f);
        return true;
    }
    const int n = static_cast<int>(f->FlightPlan.size());
    const int i = f->actualFlightPlanIndex;
    if (i < 0 || i >= n) return false;
    const int order = f->FlightPlan[static_cast<size_t>(i)].order;
    // On a final or ILS leg toward a known arrival runway: down the final.
    if ((order == 5 || order == 6) && (f->RunwayArrival.lat != 0.0f || f->RunwayArrival.lon != 0.0f)) {
        ilsSkip(f);
        return true;
    }
    // In the air on a leg up to the STAR: 10 nm toward the active fix, or onto it when nearer.
    if (order > 3) return false;
    const pilot::flightPlanLoc& fix = f->FlightPlan[static_cast<size_t>(i)];
    const double skipNm = 10.0 * skipFactor("FP");
    const double c = std::cos(f->lat * kDegToRad);
    const double eastDeg = WrapLongitudeDelta(f->lon, fix.lon);
    const double dLat = fix.lat - f->lat, dLon = eastDeg * c;
    const double toFixNm = std::sqrt(dLat * dLat + dLon * dLon) * 60.0;
    char text[128];
    if (toFixNm <= skipNm) {
        AutoFly_CommandFixTeleport(f);
        return true;
    }
    const double k = skipNm / toFixNm;
    const double lat = f->lat + dLat * k, lon = normalLongitude(f->lon + eastDeg * k);
    const float heading = bearingShortWay(lat, lon, fix.lat, fix.lon);
    AutoFly_PlaceAircraft(lat, lon, f->alt, heading, false);
    std::snprintf(text, sizeof text, "FIX SKIP %.1fnm to %.31s", skipNm, fix.name.c_str());
    flash(text, 0.4f, 1.0f, 0.4f);
    return true;
}

void AutoFly_CommandTeleportNextFix() {
    if (AutoFly_UserSkipAheadOrFix(&pilotObj)) return;
    AutoFly_CommandFixTeleport(&pilotObj);
}

void AutoFly_CommandFixTeleport(pilot* f) {
    pilot& p = *f;
    const int n = static_cast<int>(p.FlightPlan.size());
    const int i = p.actualFlightPlanIndex;
    if (i < 0 || i >= n) {
        flash("TELEPORT: no FP fix (idx out of range)", 1.0f, 0.7f, 0.4f);
        return;
    }
    const pilot::flightPlanLoc& fix = p.FlightPlan[static_cast<size_t>(i)];
    float heading = AutoFlyProvider_TrueHeading();
    const char* aim = "(none)";
    if (i + 1 < n) {
        const pilot::flightPlanLoc& next = p.FlightPlan[static_cast<size_t>(i + 1)];
        heading = bearingShortWay(fix.lat, fix.lon, next.lat, next.lon);
        aim = next.name.c_str();
    } else if (p.RunwayArrival.lat != 0.0f || p.RunwayArrival.lon != 0.0f) {
        heading = bearingShortWay(fix.lat, fix.lon, p.RunwayArrival.lat, p.RunwayArrival.lon);
        aim = p.RunwayArrival.name;
    }
    AutoFly_PlaceAircraft(fix.lat, fix.lon, p.alt, heading, false);
    char text[128];
    std::snprintf(text, sizeof text, "TELEPORT %.31s hdg %.0f -> %.31s", fix.name.c_str(), static_cast<double>(heading),
                  aim);
    flash(text, 0.4f, 1.0f, 0.4f);
}

bool AutoFly_AutoSkipAheadOrFix(pilot* f) {
    if (!f || f->onGround == 1 || f->flightPhase != FlightPhase::Enroute) return false;
    const int n = static_cast<int>(f->FlightPlan.size());
    const int i = f->actualFlightPlanIndex;
    const pilot::flightPlanLoc* fix = i >= 0 && i < n ? &f->FlightPlan[static_cast<size_t>(i)] : nullptr;
    // The altitude the flight should be settled at: the descent target, else the cleared
    // level, else the active fix's level, else the planned one.
    double target = 0.0;
    if (f->altezzaDiscesaFeet > 0)
        target = f->altezzaDiscesaFeet;
    else if (f->clearedFL > 0)
        target = f->clearedFL * 100.0;
    else if (fix && fix->fl > 0)
        target = fix->fl * 100.0;
    else
        target = f->plannedFL * 100.0;
    if (std::fabs(f->alt - target) > 500.0) {
        AutoFly_Log("AUTO_FP_SKIP blocked altitude not settled cur=%.0fft target=%.0fft phase=%d idx=%d",
                    static_cast<double>(f->alt), target, static_cast<int>(f->flightPhase), i);
        return false;
    }
    if (!fix || fix->order > 3) return false;
    const double c = std::cos(f->lat * kDegToRad);
    const double dLat = fix->lat - f->lat, dLon = WrapLongitudeDelta(f->lon, fix->lon);
    const double toFixNm = std::sqrt(dLat * dLat + dLon * c * dLon * c) * 60.0;
    if (toFixNm < 15.0) return false;
    const double k = 5.0 / toFixNm;
    const double lat = f->lat + dLat * k, lon = normalLongitude(f->lon + dLon * k);
    const float heading = bearingShortWay(lat, lon, fix->lat, fix->lon);
    AutoFly_PlaceAircraft(lat, lon, f->alt, heading, false);
    AutoFly_Log("AUTO_FP_SKIP 5.0nm to %s (%.1fnm left) hdg=%.0f", fix->name.c_str(), toFixNm - 5.0,
                static_cast<double>(heading));
    return true;
}
