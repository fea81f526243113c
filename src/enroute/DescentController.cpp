/*
 * Decides when a flight leaves cruise and steps its descent target down to the approach altitude.
 * DescentController_Update refreshes the category, the top of descent and the terrain figures,
 * then yields to the tower hand-off, the approach, a go-around or a cancelled IFR before it lets
 * decide act. decide picks a forced final descent or a progressive step; both end in
 * setDescentTarget, which fits the target to restrictions and obstacles and stores it in
 * altezzaDiscesaFeet, where 0 means none. The route terrain scan is one shared object worked off
 * in portions, and gReason keeps the latest decision as text.
 */
#include "enroute/DescentController.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "XPLMProcessing.h"
#include "airport/RouteGeometry.h"
#include "atc/ATCFlowState.h"
#include "atc/AltitudeInstruction.h"
#include "atc/CenterCalls.h"
#include "atc/TowerHandoff.h"
#include "base/CheckedNumbers.h"
#include "base/AircraftProfile.h"
#include "base/FixedText.h"
#include "base/GeoConstants.h"
#include "base/GeoUtils.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Random.h"
#include "base/Settings.h"
#include "base/TickState.h"
#include "enroute/AltitudeController.h"
#include "radio/ATCPipeline.h"
#include "radio/Frequencies.h"

namespace {

constexpr const char* kTag = "DescentController";
constexpr const char* kSetTag = "NaviCheck_impostafaseDiscesa";
constexpr double kTodIntervalS = 2.0;
// decide leaves the run alone above this altitude reading.
constexpr double kMaxPlausibleAltFt = 60000.0;
constexpr int kDecideLogStepNm = 5;

double gLastTodTime = -1.0;
bool gStoppedLogged = false;
// INT_MIN marks "nothing logged yet". decide tests for it before subtracting, since a difference
// with INT_MIN would overflow.
int gLastLoggedDist = INT_MIN;
// A longer reason is cut to fit, as vsnprintf stays within the buffer and ends it with a zero.
char gReason[200] = "";

void setReason(const char* format, ...) VORLANE_PRINTF_FORMAT(1, 2);
void setReason(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(gReason, sizeof gReason, format, args);
    va_end(args);
}

bool planIndexValid(const pilot* f, int index) { return index >= 0 && index < static_cast<int>(f->FlightPlan.size()); }

double nmBetween(double lat1, double lon1, double lat2, double lon2) {
    distanceToCoord d;
    CalcolaDistanzaCoordinata(lat1, lon1, lat2, lon2, &d, 0, nullptr);
    return d.distance;
}

// Arrival elevation: the arrival runway's when it is known (1 ft or more), else the airport's.
int arrivalElevationFt(const pilot* f) {
    return f->RunwayArrival.heightft >= 1.0f ? static_cast<int>(f->RunwayArrival.heightft)
                                             : static_cast<int>(f->arrAirportHeightFt);
}

// Height above the arrival of the approach: the pattern height for a low VFR flight.
int approachHeightFt(const pilot* f, const AircraftCategoryProfile* p) {
    // Such a flight has to be VFR, at or below 10,000 ft and planned below FL100; otherwise 3000
    // ft holds for any category.
    if (f->vfrFlight && f->alt <= 10000.0f && f->plannedFL < 100) return static_cast<int>(p->patternHeightFt);
    return 3000;
}

// Both coordinates at exactly 0 stand for a threshold that is not set.
bool thresholdKnown(const pilot* f) { return f->RunwayArrival.lat != 0.0f || f->RunwayArrival.lon != 0.0f; }

int phaseNumber(const pilot* f) { return static_cast<int>(f->flightPhase); }

// Rounds toward the higher value for negatives too: with a step of 500, 1234 gives 1500 and -1234
// gives -1000. An exact multiple stays as it is. The step must be above 0.
int roundUpTo(int value, int step) {
    if (value >= 0) return (value + step - 1) / step * step;
    return -((-value) / step * step);
}

// The final instrument descent is armed for the approach: an ILS or localizer final, IFR,
// no tower hand-off yet, the landing information given and an approach or later fix.
bool finalDescentArmed(const pilot* f) {
    const int type = f->RunwayArrival.landingType;
    if (type != 4 && type != 5) return false;
    if (f->vfrFlight || f->HandoffTorreComunicato || f->ilsAltitudeReached) return false;
    if (f->informazioniDiAtterraggioComunicate != 1 || phaseNumber(f) <= 2) return false;
    const int idx = f->actualFlightPlanIndex;
    return planIndexValid(f, idx) && f->FlightPlan[static_cast<size_t>(idx)].order >= 4;
}

// The approach gives the final descent with its clearance only once the aircraft is low
// enough for the glide path; until then the descent is this controller's.
bool approachOwnsFinal(const pilot* f) { return finalDescentArmed(f) && Approach_WithinGlidePathReach(f); }

double groundSpeedKt(const pilot* f) { return f->speed * geo::kMetresPerSecondToKnots; }

// --- the route terrain scan, spread over navigation runs -----------------------------------

struct ScanSegment {
    double lat = 0, lon = 0;
    float bearing = 0;        // true bearing of the samples
    float step = 0;           // nm between samples after the first
    int samples = 0;          // along the segment
    bool probeStart = false;  // the segment's starting entry is a sample of its own
};

// The scan's place between navigation runs: segment and sample say where the next portion goes on.
// highest starts at 0, so ground below sea level does not show in the result.
struct RouteScan {
    std::vector<ScanSegment> segments;
    size_t segment = 0;
    int sample = -1;  // -1: the start probe (when the segment has one) is still due
    int highest = 0;
    bool running = false;
} gScan;

constexpr float kFirstSampleNm = 0.5f;
// Lower limit for the step, so that a zero or tiny step can't keep the sample count from
// advancing.
constexpr float kMinSampleStepNm = 0.01f;

// One segment sampled from 0.5 nm every step (widened so no segment takes more than
// kMaxTerrainSamplesPerLeg samples), as the one-pass route scan samples it.
ScanSegment makeSegment(pilot* f, double lat1, double lon1, double lat2, double lon2, float step, bool probeStart) {
    ScanSegment s;
    s.lat = lat1;
    s.lon = lon1;
    s.probeStart = probeStart;
    distanceToCoord d;
    CalcolaDistanzaCoordinata(lat1, lon1, lat2, lon2, &d, 0, f);
    // A segment this short gets no samples along it, just its start probe if it has one.
    if (d.distance <= kFirstSampleNm) return s;
    // The calculated bearing is magnetic; taking off the variation makes it true, and the two
    // lines below bring it back into 0 to 360.
    float trueBearing = d.bearing - f->magneticVariation;
    if (trueBearing < 0.0f) trueBearing += 360.0f;
    if (trueBearing > 360.0f) trueBearing -= 360.0f;
    float effective = step > kMinSampleStepNm ? step : kMinSampleStepNm;
    // Spreads the samples over the whole segment when the wanted step would need more than the
    // limit, instead of leaving its far end unscanned.
    const float bounded = (d.distance - kFirstSampleNm) / kMaxTerrainSamplesPerLeg;
    if (bounded > effective) effective = bounded;
    s.bearing = trueBearing;
    s.step = effective;
    // Counts the samples that lie before the segment's end: 2 nm at a 0.5 nm step gives 0.5, 1.0
    // and 1.5, so 3. The end point itself is left to the start probe of the following segment.
    int n = 0;
    while (n < kMaxTerrainSamplesPerLeg && kFirstSampleNm + static_cast<float>(n) * effective < d.distance) ++n;
    s.samples = n;
    return s;
}

void probeInto(double lat, double lon, int* highest) {
    float feet = 0.0f;
    // A point without a ground hit is passed over and leaves the highest value as it was.
    if (!CalcolaGroundElevationHit(static_cast<float>(lat), static_cast<float>(lon), &feet)) return;
    const int whole = static_cast<int>(feet);
    if (whole > *highest) *highest = whole;
}

// --- the descent decisions -------------------------------------------------------------------

// Descent target and distance after it for the top-of-descent model: the first fix level
// ahead more than 1,000 ft below the aircraft, else the approach altitude.
void descentTarget(pilot* f, int approachAltFt, double* targetFt, double* afterNm) {
    *targetFt = approachAltFt;
    *afterNm = 0.0;
    const int idx = f->actualFlightPlanIndex;
    // Without a valid active fix the target set above stands: the approach altitude, with no
    // distance after it.
    if (!planIndexValid(f, idx)) return;
    const auto& plan = f->FlightPlan;
    // Distance along the route from the aircraft: first to the active fix, then leg by leg for the
    // fixes behind it.
    double along = f->lastDistanceToActWP;
    for (size_t k = static_cast<size_t>(idx); k < plan.size(); ++k) {
        if (k > static_cast<size_t>(idx))
            along += nmBetween(plan[k - 1].lat, plan[k - 1].lon, plan[k].lat, plan[k].lon);
        const int fl = plan[k].fl;
        // At 24,500 ft a fix at FL240 does not count, as 24,000 is not below 23,500; at 25,500 ft
        // it does. The distance after it is what remains of the route: 120 nm in all with the fix
        // 40 nm ahead leaves 80 nm.
        if (fl > 0 && fl * 100.0 < f->alt - 1000.0) {
            *targetFt = fl * 100.0;
            *afterNm = std::max(0.0, f->distanzaDestinazioneTotale - along);
            return;
        }
    }
}

double scanIntervalS(const pilot* f, int elevationFt) {
    if (finalDescentArmed(f)) {
        // Height above the 3000 ft approach level over the field. On an armed final with 6000 ft
        // of it and 10 nm to go, that is 600 ft per nm, so the terrain is scanned again after 1 s.
        const double excess = f->alt - (elevationFt + 3000.0);
        double d = f->distanzaDestinazioneTotale;
        if (thresholdKnown(f)) {
            // The straight distance to the threshold replaces the route distance when it is known
            // and above 0.
            const double rd = nmBetween(f->lat, f->lon, f->RunwayArrival.lat, f->RunwayArrival.lon);
            if (rd > 0.0) d = rd;
        }
        // The lower limit of 0.1 nm keeps a distance of 0 out of the division.
        if (excess >= 2500.0 && excess / std::max(0.1, d) >= 500.0) return 1.0;
    }
    const int dist = f->distanzaDestinazioneTotale;
    // Close in, a faster aircraft covers more ground between scans, so above 200 kt the wait is
    // halved.
    if (dist < 30) return groundSpeedKt(f) > 200.0 ? 5.0 : 10.0;
    if (dist < 60) return 10.0;
    if (dist < 120) return 20.0;
    return 30.0;
}

// Samples lie closer together as the arrival nears; makeSegment may still widen the step on a long
// segment.
float scanStepNm(double distRemainingNm) {
    if (distRemainingNm < 30) return 0.1f;
    if (distRemainingNm < 60) return 0.15f;
    if (distRemainingNm < 120) return 0.25f;
    return 0.5f;
}

void terrainWatch(pilot* f, const AircraftCategoryProfile* p, int elevationFt, double now) {
    f->terrainScanIntervalS = scanIntervalS(f, elevationFt);
    // With the check switched off, the last known highest obstacle stays in place and the values
    // below are still derived from it.
    if (checkGroundElevation) {
        // A running scan is finished before another starts. The time is stamped when a scan
        // completes, so the interval counts from the end of one to the start of the next; a clock
        // that went back starts one at once.
        if (!gScan.running && (f->lastTerrainScanTime <= 0.0 || now < f->lastTerrainScanTime ||
                               now - f->lastTerrainScanTime > f->terrainScanIntervalS))
            DescentTerrainScan_Start(f, scanStepNm(f->distRemainingNm));
        int highest = 0;
        // The result is taken over only from a finished scan; until then the previous highest
        // obstacle goes on holding, so no half-scanned route lowers the safe altitude.
        if (gScan.running && DescentTerrainScan_Step(&highest, nullptr)) {
            f->ostacoloMassimoFt = highest;
            f->lastTerrainScanTime = now;
        }
    }
    f->terrainMaxAheadFt = f->ostacoloMassimoFt;
    // Terrain exactly at the category's threshold still gets the flat margin.
    f->terrainIsMountainous = f->ostacoloMassimoFt > p->mountainThresholdFt;
    f->terrainSafeAltitudeFt =
        f->ostacoloMassimoFt + (f->terrainIsMountainous ? p->terrainMarginMountainFt : p->terrainMarginFlatFt);
    // Judged only once a descent target exists, since 0 means none was set.
    f->belowTerrainSafe = f->altezzaDiscesaFeet > 0 && f->altezzaDiscesaFeet < f->terrainSafeAltitudeFt;
}

// Rule 10: near the runway on the approach and still high, or on the approach part of the
// plan already above the glide path's reach (a straight-in from high up, as an emergency
// flies): the final descent at once.
bool forcedFinalDescent(pilot* f, int approachHeight, double now) {
    const double dist = f->distanzaDestinazioneTotale;
    const double a = f->alt;
    const double aa = f->approachAltitudeFt;
    const int cl = f->altezzaDiscesaFeet;
    const int idx = f->actualFlightPlanIndex;
    // decide has already turned away an index past the end, so a negative one is the case left to
    // handle; it gives order -1.
    const int order = idx < 0 ? -1 : f->FlightPlan[static_cast<size_t>(idx)].order;
    const char* name = idx < 0 ? "?" : f->FlightPlan[static_cast<size_t>(idx)].name.c_str();
    // -1 for an unknown threshold keeps the runway distance out of the nearness test below.
    const double rd = thresholdKnown(f) ? nmBetween(f->lat, f->lon, f->RunwayArrival.lat, f->RunwayArrival.lon) : -1.0;
    const double n1 = f->vfrFlight ? 12.0 : 25.0;
    const double n2 = f->vfrFlight ? 10.0 : 18.0;
    // An IFR flight is near within 25 nm of route or 18 nm of the threshold, a VFR flight within
    // 12 or 10 nm. An approach fix with the glide path out of reach counts at any distance.
    const bool near = dist < n1 || (rd > 0.0 && rd < n2) || (order >= 4 && !Approach_WithinGlidePathReach(f));
    if (!near || !(order >= 4 || phaseNumber(f) > 2)) return false;
    // Both the aircraft and any target already given must be more than 500 ft above the approach
    // altitude. With 3400 ft as approach altitude, an aircraft at 6000 ft cleared to 5000 is
    // forced down, one cleared to 3800 is not.
    if (!(a > aa + 500.0 && (cl == 0 || cl > aa + 500.0))) return false;
    LogDebugThrottled("DescentForcedFinal", kTag,
                      "Final approach descent forced: fix=%s(o=%d) rwyDist=%.1fnm route=%.1fnm alt=%.0fft "
                      "target=%.0fft cleared=%d",
                      name, order, rd, dist, a, aa, cl);
    // The call returns nothing, and true below ends the run's decision either way. If the commit
    // was put off, altezzaDiscesaFeet is unchanged, so the same conditions lead back here on a
    // later run.
    NaviCheck_impostafaseDiscesa(f, approachHeight, true, true, true);
    f->lastDescentCallTime = now;
    setReason("Forced final approach descent");
    return true;
}

void setDescentTarget(pilot* f, int levelAboveAirportFt, bool announce, bool lastDescent, bool applyCeiling,
                      bool urgent);

// Rule 11: the next step down toward the next at-or-below restriction or the approach
// altitude, larger as the required slope grows.
void progressiveDescent(pilot* f, const AircraftCategoryProfile* p, int elevationFt, int approachHeight, double now) {
    const double a = f->alt;
    const int cl = f->altezzaDiscesaFeet;
    // Steps are counted from the target already given, or from the present altitude before the
    // first one.
    const int c0 = cl > 0 ? cl : static_cast<int>(a);
    const auto& plan = f->FlightPlan;
    const int idx = f->actualFlightPlanIndex;

    int rq = static_cast<int>(f->approachAltitudeFt);
    char rqName[32] = "approach";
    double dq = f->distanzaDestinazioneTotale;
    bool found = false;
    double along = 0.0;
    double fromLat = f->lat, fromLon = f->lon;
    // Begins behind the active fix; a negative index begins at the first fix. The distance is
    // measured straight from the aircraft to the first fix looked at, then from fix to fix.
    for (size_t k = static_cast<size_t>(std::max(idx, -1) + 1); k < plan.size(); ++k) {
        along += nmBetween(fromLat, fromLon, plan[k].lat, plan[k].lon);
        fromLat = plan[k].lat;
        fromLon = plan[k].lon;
        const pilot::flightPlanLoc& fix = plan[k];
        // The first fit ends the search. Restrictions at or above the present target ask for no
        // further descent and are passed over, as are at-or-above ones.
        if (fix.order > 2 && fix.rest > 0 && fix.restT != '+' && fix.rest * 100 < c0) {
            rq = fix.rest * 100;
            CopyText(rqName, sizeof rqName, fix.name.c_str());
            dq = along;
            found = true;
            break;
        }
    }

    const int toLose = c0 - rq;
    if (toLose < 1) {
        setReason("Clearance already at/below next ceiling — nothing to do");
        return;
    }
    int urgency = 0;
    double slope = 0.0;
    // No distance left means the highest urgency; the made-up slope avoids dividing by zero and
    // passes the hold-high test below.
    if (dq <= 0.0) {
        urgency = 3;
        slope = 9999.0;
    } else {
        // Feet to lose per nm: from 11,000 to 5000 ft in 15 nm is 400, urgency 1; in 10 nm it is
        // 600, urgency 2; in 8 nm it is 750, urgency 3.
        slope = toLose / dq;
        if (slope > 700.0) {
            urgency = 3;
        } else if (slope > 500.0) {
            // At 500 ft per nm or less, a new step waits until the aircraft is within 999 ft of
            // its present target. Steeper slopes are caught by the branches above and don't wait.
            urgency = 2;
        } else if (cl != 0 && std::fabs(a - cl) > 999.0) {
            setReason("Descending to %dft (currently %.0fft, diff %.0fft) — waiting for stable", cl, a,
                      std::fabs(a - cl));
            return;
        } else {
            urgency = slope > 350.0 ? 1 : 0;
        }
    }
    // A shallow requirement keeps the aircraft high: 6000 ft to lose over 40 nm is 150 ft per nm,
    // so no step is given yet.
    if (slope < 200.0) {
        setReason("Hold high: %s blw FL%d in %.1fnm (need %dft, slope %.0f ft/nm < %.0f) — staying at FL%d", rqName,
                  rq / 100, dq, toLose, slope, 200.0, c0 / 100);
        return;
    }

    // Above 10,000 ft steps run from 5000 to 12,000 ft in thousands, at or below it from 1000 to
    // 3000 ft in five hundreds. Urgency moves the window within that range: in the high band,
    // urgency 0 draws 5000 to 7000 ft and urgency 3 draws 11,000 or 12,000.
    const bool high = c0 > 10000;
    const int bottom = high ? 5000 : 1000;
    const int top = high ? 12000 : 3000;
    const int step = high ? 1000 : 500;
    const int range = top - bottom;
    int low = bottom, highEnd = bottom + range / 3;
    if (urgency == 1) {
        low = bottom + range / 4;
        highEnd = bottom + 2 * range / 3;
    } else if (urgency == 2) {
        low = bottom + range / 2;
        highEnd = top;
    } else if (urgency == 3) {
        low = bottom + 3 * range / 4;
        highEnd = top;
    }
    const int countLow = (low + step - 1) / step;
    // Not below countLow, so the range drawn from holds at least one value and the modulus is not
    // 0.
    const int countHigh = std::max(highEnd / step, countLow);
    const int stepDown = (countLow + Random_Draw() % (countHigh - countLow + 1)) * step;

    // A step that would use up all there is to lose goes straight to the required altitude.
    int target = rq;
    if (stepDown < toLose) {
        // Rounded down to the step's grid but not below the requirement: from 24,300 ft a 6000 ft
        // step gives 18,300 and then 18,000.
        const int candidate = std::max((c0 - stepDown) / step * step, rq);
        if (candidate < c0) target = candidate;
    }
    // setDescentTarget takes a height above the airport and adds the elevation back, so it is
    // taken off here; the approach height is the lowest value passed on.
    const int level = std::max(target - elevationFt, approachHeight);
    // The last descent has no further restriction in its way and ends within 500 ft of the
    // approach height.
    const bool last = !found && level <= approachHeight + 500;
    // An intermediate step still above the restriction found is passed on without the ceiling, so
    // that it isn't pulled down to the restriction early.
    const bool ceilingClamp = !found || target == rq;

    LogDebug(kTag,
             "StayHigh: required=%s FL%d in %.1fnm progressiveTarget=FL%d | altToLose=%dft reqSlope=%.0f ft/nm urg=%d "
             "targetAA=%dft (absFt=%d) isLast=%d ceilingClamp=%d cat=%s cleared=%d curAlt=%.0f dist=%.0fnm",
             rqName, rq / 100, dq, target / 100, toLose, slope, urgency, level, target, last ? 1 : 0,
             ceilingClamp ? 1 : 0, DescentController_CategoryName(f->category), cl, a,
             static_cast<double>(f->distanzaDestinazioneTotale));
    (void)p;
    if (urgency == 3) expedite = 10;
    setDescentTarget(f, level, true, last, ceilingClamp, urgency == 3);
    f->lastDescentCallTime = now;
    setReason("Descent called: targetFL%d requiredFL%d (to %s) reqSlope=%.0f ft/nm urg=%d isLast=%d", target / 100,
              rq / 100, rqName, slope, urgency, last ? 1 : 0);
}

// Works as a ladder: the first condition that holds writes its reason and ends the run, so the
// order of the tests decides which reason is reported.
void decide(pilot* f, const AircraftCategoryProfile* p, int elevationFt, int approachHeight, double now) {
    const int dist = f->distanzaDestinazioneTotale;
    const double a = f->alt;
    const double aa = f->approachAltitudeFt;
    const int cl = f->altezzaDiscesaFeet;
    if (gLastLoggedDist == INT_MIN || std::abs(dist - gLastLoggedDist) > kDecideLogStepNm) {
        gLastLoggedDist = dist;
        LogDebug(kTag, "DescentDecide: dist=%.0fnm alt=%.0fft approachAlt=%.0fft TOD=%d ilsReached=%d cleared=%d",
                 static_cast<double>(dist), a, aa, f->todReached, f->ilsAltitudeReached ? 1 : 0, cl);
    }
    if (f->ilsAltitudeReached) {
        setReason("ILS altitude reached, descent complete");
        return;
    }
    // The distance is in whole miles, so under 1 nm reads as 0, the same as a distance not yet
    // calculated.
    if (dist < 1) {
        setReason("Distance not yet calculated (waiting for calcolaDistanzaRimanente)");
        return;
    }
    if (a > kMaxPlausibleAltFt) {
        setReason("Altitude reading out of range (XP12 teleport?), skipping");
        return;
    }
    if (f->arrivalState != 2) {
        setReason("Waiting for arrival path (STAR + APX + ILS) to be built");
        return;
    }
    // Ends the descent when aircraft and target already fit the approach: with 3400 ft as approach
    // altitude, an aircraft between 2900 and 3900 ft and a target of at most 3900. The approach
    // altitude must also lie above the highest obstacle found ahead.
    if (dist <= 24 && a >= aa - 500.0 && a <= aa + 500.0 && cl > 0 && cl <= aa + 500.0 && phaseNumber(f) >= 2 &&
        aa > f->ostacoloMassimoFt) {
        f->ilsAltitudeReached = true;
        f->todReached = 1;
        setReason("Already at/below approach altitude — ilsAltitudeReached set");
        return;
    }
    // Once todReached is 1 the distance is no longer compared, so a later change in wind or speed
    // can't take the flight back to cruise.
    if (f->todReached != 1 && f->todDistanceNm < dist) {
        setReason("Before TOD: %.1f nm to go (need %.1f nm to start descent)", dist - f->todDistanceNm,
                  f->todDistanceNm);
        return;
    }
    if (f->todReached == 0) {
        f->todReached = 1;
        LogDebug(kTag, "TOD REACHED — beginning descent");
    }
    // Stored on the first run past the top of descent and kept from then on, as a nonzero value is
    // not overwritten.
    if (f->savedCruiseAlt == 0.0) {
        f->savedCruiseAlt = a;
        LogDebug(kTag, "Saved cruise altitude: %.0fft, TOD dist: %.1fnm", a, f->todDistanceNm);
    }
    // Tested after the top of descent has been recorded, so a busy frequency delays the call but
    // not the start of the descent.
    if (!IsFrequencyAvailable()) {
        setReason("Radio busy, waiting for frequency");
        return;
    }
    if (f->actualFlightPlanIndex >= static_cast<int>(f->FlightPlan.size())) {
        setReason("No fixes remaining in flight plan");
        return;
    }
    // The forced final descent has priority; a progressive step is worked out only when it does
    // not apply.
    if (forcedFinalDescent(f, approachHeight, now)) return;
    progressiveDescent(f, p, elevationFt, approachHeight, now);
}

// The descent target's commit, shared by the public entry and the controller; urgent
// keeps the controller's expedite for the instruction's wording.
void setDescentTarget(pilot* f, int levelAboveAirportFt, bool announce, bool lastDescent, bool applyCeiling,
                      bool urgent) {
    if (!f) return;
    // Set before the tests below, so asking for a target ends the cruise even if the commit is put
    // off or dropped.
    f->todReached = 1;
    if (atcFlow.phase == ATCPhase::ENROUTE) atcFlow.Transition(ATCPhase::DESCENT);

    const AircraftCategoryProfile* p = DescentController_GetProfile(f->category);
    const int elevation = arrivalElevationFt(f);
    const int approachHeight = approachHeightFt(f, p);
    // The target as an altitude above sea level; from here on the function works with that.
    const int original = levelAboveAirportFt + elevation;
    // Down to a full hundred, for negative values too: 5230 gives 5200 and -150 gives -200. A
    // target that isn't the last one then goes up to the next thousand, 6000.
    int b = original >= 0 ? original / 100 * 100 : -((-original + 99) / 100 * 100);
    if (!lastDescent) b = roundUpTo(b, 1000);

    // Marks a target that matches a restriction: it is exempt from the minimum step further down.
    bool restricted = false;
    char restrictedAt[64] = "";
    if (respectRestrictions) {
        // The first restriction ahead, the fix flown to included: a target below an
        // at-or-above restriction of that fix would be given before the aircraft reaches it.
        const auto& plan = f->FlightPlan;
        // To the nearest hundred feet: an aircraft level at a floor (a hair below it) is at it,
        // not under it.
        const int altFt = CheckedRound(f->alt / 100.0f) * 100;
        for (size_t k = static_cast<size_t>(std::max(f->actualFlightPlanIndex, 0)); k < plan.size(); ++k) {
            const pilot::flightPlanLoc& fix = plan[k];
            // Fixes before the arrival and fixes without a restriction are passed over; the first
            // other one decides, and the search ends there.
            if (fix.order < 3 || fix.rest < 1) continue;
            const int r = fix.rest * 100;
            // A restriction with no type given is treated as at-or-below.
            if (fix.restT == '-' || fix.restT == 0) {
                if (!applyCeiling) {
                    LogDebug(kSetTag,
                             "Restriction deferred (ceiling): %s requires AT-OR-BELOW %dft — progressive target %dft "
                             "kept for now (aircraft %.0fft)",
                             fix.name.c_str(), r, b, static_cast<double>(f->alt));
                } else if (b == r) {
                    // Exactly the restriction's level: the step down it asks for is never
                    // too small to be given.
                    restricted = true;
                    CopyText(restrictedAt, sizeof restrictedAt, fix.name.c_str());
                } else if (b > r) {
                    LogDebug(kSetTag,
                             "RESTRICTION CLAMP (ceiling): %s requires AT-OR-BELOW %dft — target %dft too high, "
                             "clamping down (aircraft %.0fft)",
                             fix.name.c_str(), r, b, static_cast<double>(f->alt));
                    b = r;
                    restricted = true;
                    CopyText(restrictedAt, sizeof restrictedAt, fix.name.c_str());
                }
            } else if (fix.restT == '+') {
                if (r <= b) {
                    // met
                } else if (altFt < r) {
                    // An aircraft already below the floor keeps its lower target, since lifting it
                    // would mean climbing during the descent.
                    LogDebug(kSetTag,
                             "Restriction skip (floor): %s %dft but aircraft already at %.0fft — not forcing climb",
                             fix.name.c_str(), r, static_cast<double>(f->alt));
                } else {
                    LogDebug(kSetTag,
                             "RESTRICTION CLAMP (floor): %s requires AT-OR-ABOVE %dft — target %dft too low, clamping "
                             "up (aircraft %.0fft)",
                             fix.name.c_str(), r, b, static_cast<double>(f->alt));
                    b = r;
                    restricted = true;
                    CopyText(restrictedAt, sizeof restrictedAt, fix.name.c_str());
                }
            }
            break;
        }
    }

    const int obstacles = f->ostacoloMassimoFt;
    // The last descent may go 500 ft closer to obstacles, though not under 1000 ft: a clearance of
    // 2000 ft becomes 1500, one of 1200 becomes 1000.
    const int offset = lastDescent ? std::max(1000, static_cast<int>(p->obstacleClearanceFt) - 500)
                                   : static_cast<int>(p->obstacleClearanceFt);
    // With an obstacle at 2130 ft and a clearance of 2000, the last descent gets 3630 rounded up
    // to 3700, any other 4130 rounded up to 4500.
    const int floorFt = roundUpTo(obstacles + offset, lastDescent ? 100 : 500);
    const int margin = lastDescent ? 200 : 500;
    if (lastDescent && floorFt <= elevation + approachHeight) {
        if (b >= floorFt && !restricted) {
            f->ilsAltitudeReached = true;
            LogDebug(kSetTag, "NaviCheck_impostafaseDiscesa - ilsAltitudeReached=true (livello %d >= obstacleSafe %d)",
                     b, floorFt);
        } else if (b < floorFt) {
            // Obstacles allow the approach altitude but not this lower target, so the descent
            // stops at the obstacle floor. ilsAltitudeReached is not set here, which leaves decide
            // free to give more descent later.
            LogDebug(kSetTag,
                     "NaviCheck_impostafaseDiscesa - temp descent to %d instead of %d (obstacles raw=%d offset=%d)",
                     floorFt, b, obstacles, offset);
            b = floorFt;
        }
    } else {
        // Applied after the restrictions, so obstacle clearance wins over an at-or-below
        // restriction.
        b = std::max(b, floorFt);
        // The terrain-safe altitude binds the steps before the last one; 6130 ft is rounded up to
        // 6500.
        if (!lastDescent && f->terrainSafeAltitudeFt > 0.0 && b < f->terrainSafeAltitudeFt) {
            const int safe = roundUpTo(static_cast<int>(std::ceil(f->terrainSafeAltitudeFt)), 500);
            LogDebug(kSetTag,
                     "NaviCheck_impostafaseDiscesa - terrain-safe clamp: %d → %d (terrainMax=%dft + cat-margin, "
                     "mountainous=%d, cat=%s)",
                     b, safe, static_cast<int>(f->terrainMaxAheadFt), f->terrainIsMountainous ? 1 : 0,
                     DescentController_CategoryName(f->category));
            b = safe;
        }
    }
    if (lastDescent) {
        char line[96];
        std::snprintf(line, sizeof line, "Last descent called to %d, airport elev %d", b, elevation);
        PrintUsrDebug(line);
    }

    const int g = f->altezzaDiscesaFeet;
    if (g != 0) {
        // Small steps are saved up: with 12,000 ft as target, a new one of 10,000 is dropped
        // because 2000 is less than 3000. Restrictions and the last descent are let through.
        const int minStep = g > 10000 ? 3000 : 1000;
        if (!restricted && !lastDescent && b < g && g - b < minStep) {
            LogDebug(kSetTag, "NaviCheck_impostafaseDiscesa - skip: step down too small (%dft < %dft)", g - b, minStep);
            return;
        }
        // Also turns away a target equal to or higher than the present one, so this function does
        // not raise a target already set. On the last descent, 3800 after 4000 is dropped and 3700
        // goes through.
        if (b + margin >= g) {
            LogDebug(kSetTag, "abort: already descending to %d", g);
            return;
        }
    }

    const int tolerance = p->altitudeToleranceFt;
    // Compared with the cleared level in feet: if that is already within the category's tolerance
    // of the target, the target is stored without an instruction.
    const int diff = std::abs(f->clearedFL * 100 - b);
    const bool announceNow = announce && diff > tolerance;
    if (announceNow) {
        // Both deferrals return before altezzaDiscesaFeet is written. The next run therefore sees
        // the same state and can work out the step again.
        if (CenterCalls_OnArrivalApproach(f) && phaseNumber(f) < 3) {
            LogDebug(
                kSetTag,
                "NaviCheck_impostafaseDiscesa - DEFERRED: approach initial call not done yet (state NOT committed)");
            return;
        }
        if (f->isRadioBusy || !pipeline.isEmpty() || pipeline.isWaitingForConfirm()) {
            LogDebug(
                kSetTag,
                "NaviCheck_impostafaseDiscesa - DEFERRED: radio busy (state NOT committed, will retry next cycle)");
            return;
        }
    }

    char line[160];
    if (restricted)
        std::snprintf(line, sizeof line, "DESCEND TO %dft (restriction at %s, original target was %dft)", b,
                      restrictedAt, original);
    else if (!lastDescent)
        std::snprintf(line, sizeof line, "DESCEND TO %dft (profile-based, ilsReached=%d)", b,
                      f->ilsAltitudeReached ? 1 : 0);
    else
        std::snprintf(line, sizeof line, "DESCEND TO %dft (FINAL approach, airport elev %dft)", b, elevation);
    PrintDebug(kSetTag, line);
    StampaDebug("Descent", line);

    // The commit point: nothing below returns early, so target, flags and expedite change
    // together.
    f->altezzaDiscesaFeet = b;
    f->lastAnnouncedTargetAlt = 0;
    f->nuovaAltitudineAnnunciata = true;
    // Written on each commit, so an expedite from an earlier descent does not carry over into this
    // one.
    expedite = urgent ? 10 : 0;
    if (announceNow) {
        ControlloAltitudine(f, 0);
        LogInfo(kSetTag, "NaviCheck_impostafaseDiscesa - descent to: %d", b);
    } else {
        LogDebug(kSetTag, "NaviCheck_impostafaseDiscesa - skip: diff %d < %d", diff, tolerance);
    }
}

}  // namespace

void DescentTerrainScan_Start(pilot* f, float stepNm) {
    // Drops a scan still under way, with its highest value. A null flight leaves it not running; a
    // plan with nothing to sample leaves it running without segments, so the next step reports
    // completion with 0.
    gScan = RouteScan();
    if (!f) return;
    gScan.running = true;
    const auto& plan = f->FlightPlan;
    const int idx = f->actualFlightPlanIndex;
    if (plan.size() < 2 || !planIndexValid(f, idx)) return;  // nothing to sample: the highest stays 0
    const size_t active = static_cast<size_t>(idx);
    // The aircraft's own position gets no start probe; the first sample lies 0.5 nm ahead of it.
    // The later segments do probe their starting fix.
    gScan.segments.push_back(makeSegment(f, f->lat, f->lon, plan[active].lat, plan[active].lon, stepNm, false));
    for (size_t k = active; k + 1 < plan.size(); ++k)
        gScan.segments.push_back(
            makeSegment(f, plan[k].lat, plan[k].lon, plan[k + 1].lat, plan[k + 1].lon, stepNm, true));
}

// Works off a limited number of probes and returns true once, on the call that finishes the scan.
// It returns false while samples remain and also when no scan is running, and then highestFt is
// left unwritten.
bool DescentTerrainScan_Step(int* highestFt, int* probesUsed) {
    int used = 0;
    // Only ground probes count toward the limit; moving on to the next segment costs nothing.
    while (gScan.running && gScan.segment < gScan.segments.size() && used < kDescentScanProbesPerRun) {
        const ScanSegment& s = gScan.segments[gScan.segment];
        if (gScan.sample < 0) {
            if (s.probeStart) {
                probeInto(s.lat, s.lon, &gScan.highest);
                ++used;
            }
            // The start probe is done or not needed; samples along the segment begin with the next
            // pass, which tests the limit again.
            gScan.sample = 0;
            continue;
        }
        if (gScan.sample >= s.samples) {
            ++gScan.segment;
            gScan.sample = -1;
            continue;
        }
        pilot::flightPlanLoc point;
        DisegnaTraiettoria(s.lat, s.lon, s.bearing, kFirstSampleNm + static_cast<float>(gScan.sample) * s.step, &point,
                           nullptr);
        probeInto(point.lat, point.lon, &gScan.highest);
        ++used;
        ++gScan.sample;
    }
    // Written on unfinished calls as well, unlike the highest elevation.
    if (probesUsed) *probesUsed = used;
    if (!gScan.running || gScan.segment < gScan.segments.size()) return false;
    gScan.running = false;
    if (highestFt) *highestFt = gScan.highest;
    return true;
}

bool DescentTerrainScan_Running() { return gScan.running; }

void DescentController_Reset() {
    // A negative time makes the next Update work out the top of descent at once. The pilot's own
    // descent members are not touched here.
    gLastTodTime = -1.0;
    gLastLoggedDist = INT_MIN;
    gReason[0] = '\0';
    gScan = RouteScan();
}

// Points into the shared buffer, so the text changes with the next decision; a caller that wants
// to keep it must copy it.
const char* DescentController_LastDecisionReason() { return gReason; }

const char* DescentController_PhaseName(int phase) {
    switch (phase) {
        case 0:
            return "CRUISE";
        case 1:
            return "INITIAL";
        case 2:
            return "INTERMEDIATE";
        case 3:
            return "APPROACH";
        case 4:
            return "ILS";
        default:
            return "UNKNOWN";
    }
}

// Distance from the destination at which the descent has to begin: the miles the descent itself
// takes plus those left after the fix it aims for.
double DescentController_TopOfDescentNm(pilot* f) {
    if (!f) return 0.0;
    const AircraftCategoryProfile* p = DescentController_GetProfile(f->category);
    const int elevation = arrivalElevationFt(f);
    const double rate = p->descentRateFpm;
    const double wind = f->windComponentKt;
    double target = 0.0, after = 0.0;
    descentTarget(f, elevation + approachHeightFt(f, p), &target, &after);
    const double alt = f->alt;
    // Already at or below the target: no distance is needed.
    if (alt - target <= 0.0) return 0.0;

    const double gs = groundSpeedKt(f);
    // Planning speed. A ground speed too low for the altitude is replaced, so a slow climb-out
    // does not give too short a descent: 250 kt at 24,000 ft counts as 300.
    double v;
    if (gs < 50.0)
        v = alt > 18000.0 ? 300.0 : alt > 10000.0 ? 200.0 : 50.0;
    else if (alt > 18000.0 && gs < 300.0)
        v = 300.0;
    else if (alt > 10000.0 && gs < 200.0)
        v = 200.0;
    else
        v = gs;
    // A positive wind component is a headwind and shortens the distance. The lower limit of 50 kt
    // keeps the result above 0 in a strong one.
    double ve = std::max(50.0, v - wind);
    const double below = p->speedBelow10000Kt;
    // Where the slower speed begins: 10,000 ft above the arrival for a target below 10,000 ft,
    // otherwise 10,000 ft flat.
    const double band = target < 10000.0 ? elevation + 10000.0 : 10000.0;
    double tod;
    if (alt > band && target < band) {
        // Two parts, each time multiplied by speed. From 30,000 to 3000 ft at sea level, 2000
        // ft/min, no wind, 400 kt above the band and 250 below: 7000 ft take 3.5 min or 14.6 nm,
        // 20,000 ft take 10 min or 66.7 nm, together 81.3. The miles for slowing by 150 kt come on
        // top.
        tod = (band - target) / rate * std::max(50.0, below - wind) / 60.0 + (alt - band) / rate * ve / 60.0;
        if (v > below) tod += (v - below) / 10.0 * p->decelNmPer10Kt;
    } else {
        if (alt < band) ve = std::min(ve, below);
        // One part, with a tenth added: 6000 ft at 1500 ft/min and 240 kt take 4 min, so 16 nm
        // become 17.6.
        tod = ve * (alt - target) / rate / 60.0 * 1.1;
    }
    return tod + after;
}

void NaviCheck_impostafaseDiscesa(pilot* flight, int levelAboveAirportFt, bool announce, bool lastDescent,
                                  bool applyCeiling) {
    // Not urgent, so a commit made through here sets expedite to 0.
    setDescentTarget(flight, levelAboveAirportFt, announce, lastDescent, applyCeiling, false);
}

void DescentController_Update(pilot* f) {
    if (!f || f->isFPFiled == 0 || phaseNumber(f) < 1) return;
    // After the tower hand-off nothing below runs, the terrain watch included.
    if (f->HandoffTorreComunicato) {
        if (!f->ilsAltitudeReached && !gStoppedLogged) {
            gStoppedLogged = true;
            LogDebug(kTag, "DescentController STOPPED: HandoffTorreComunicato=true but ilsAltitudeReached=false!");
        }
        return;
    }
    // Derived from the mass again on each run, before the profile is looked up, so both fit the
    // aircraft as it is now.
    f->category = DescentController_ClassifyAircraft(f->aircraftMassKg);
    const AircraftCategoryProfile* p = DescentController_GetProfile(f->category);
    const int elevation = arrivalElevationFt(f);
    const int approachHeight = approachHeightFt(f, p);
    f->distRemainingNm = f->distanzaDestinazioneTotale;
    f->targetAltitudeFt = f->altezzaDiscesaFeet;
    // decide and its helpers read this value, so it has to be set before them.
    f->approachAltitudeFt = elevation + approachHeight;

    const double now = XPLMGetElapsedTime();
    // Due on the first run, after more than 2 s, or when the clock has gone back.
    if (gLastTodTime < 0.0 || now < gLastTodTime || now - gLastTodTime > kTodIntervalS) {
        gLastTodTime = now;
        f->effectiveDescentRate = p->descentRateFpm;
        // The wind's direction is true and the flight's heading magnetic: compare like with like.
        f->windComponentKt = cachedWindSpeed * std::cos((cachedWindHeading - TrueHeadingOf(f)) * geo::kDegToRad);
        // Comes after the wind component, which the calculation reads from the flight.
        f->todDistanceNm = DescentController_TopOfDescentNm(f);
    }

    // Runs ahead of the exits below, so the terrain figures stay current while the approach or a
    // go-around holds the descent.
    terrainWatch(f, p, elevation, now);

    if (approachOwnsFinal(f)) {
        setReason("Tower handoff armed: Approach owns final instrument descent retry");
        return;
    }
    // Gone around, the aircraft climbs out to the missed-approach altitude on the tower's
    // frequency: no descent from here until the approach is given again, which brings the
    // descent with it once the aircraft is back on a final it can fly.
    if (f->cicloMissed != 0) {
        setReason("Go-around: the descent comes with the approach clearance");
        return;
    }
    if (f->ifrCancelled) {
        setReason("IFR cancelled: the pilot descends on his own");
        return;
    }
    decide(f, p, elevation, approachHeight, now);
}
