/*
 * Works out the points that lead an arrival onto its final: one approximation point for an
 * instrument arrival, or the entry, downwind, base and final of a left-hand VFR pattern. Both
 * start from the threshold and the final course, with sizes from the aircraft category's profile,
 * and step by bearing and distance through placePoint. The pattern's geometry is computed apart
 * from the code that appends it to the plan lists, so it can be had without touching a plan. The
 * flight is only read here; results leave through reference parameters. The last function prints
 * the pattern state for developers.
 */
#include "flightplan/ArrivalPathPoints.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "airport/RouteGeometry.h"
#include "base/AircraftProfile.h"
#include "base/DeveloperMode.h"
#include "base/GeoUtils.h"
#include "base/Log.h"
#include "base/Pilot.h"

namespace {
constexpr const char* kTag = "BuildVfrTrafficPattern";
constexpr const char* kSection = "VFR PATTERN";

// Approximation point.
constexpr double kNearZeroDeg = 0.001;    // a point this close to 0/0 has no position
constexpr float kMinEntryDistNm = 0.05f;  // entry point on the final point
constexpr float kMinCutDeg = 25.0f;       // cut angle onto the final course
constexpr float kMaxCutDeg = 45.0f;
constexpr float kSwingOutDeg = 15.0f;  // extra cut when the point sits on the centre line
constexpr float kMaxSwungCutDeg = 60.0f;
constexpr float kOnCentreLineDeg = 5.0f;
constexpr double kMinRadiusNm = 3.0;
constexpr double kRadiusCap2MinNm = 6.0;
constexpr double kRadiusCap2MaxNm = 18.0;
constexpr double kRadiusShare = 0.7;  // of the entry distance
constexpr double kBeyondIlsMarginNm = 0.25;
constexpr double kPushOutStepNm = 1.5;
// Six steps of 1.5 nm let the radius grow by 9 nm at most before the point is given up.
constexpr int kMaxPushOuts = 6;

// Traffic pattern.
constexpr float kEntryLegNm = 1.5f;  // pattern entry ahead of the downwind point
constexpr float kEntryAngleDeg = 45.0f;

// Result lies in [0, 360): -90 gives 270 and 360 gives 0. The second loop must follow the first,
// because a tiny negative angle plus 360 rounds to exactly 360 in float.
float wrap360(float deg) {
    while (deg < 0.0f) deg += 360.0f;
    while (deg >= 360.0f) deg -= 360.0f;
    return deg;
}

// Both coordinates must be near zero, so a real place on the equator or on the Greenwich meridian
// still counts as a position.
bool nearZero(double lat, double lon) { return std::fabs(lat) < kNearZeroDeg && std::fabs(lon) < kNearZeroDeg; }

// Distance and true bearing: the final course and the placed points' bearings are true.
distanceToCoord between(pilot*, double lat1, double lon1, double lat2, double lon2) {
    distanceToCoord d;
    CalcolaDistanzaCoordinataMini(lat1, lon1, lat2, lon2, &d, nullptr);
    return d;
}

void emptyPoint(flightPlanLoc& p) { p = flightPlanLoc(); }

// The start position is stored first and then overwritten by the projected one, so if the
// projection fails the point stays at its start. lat and lon come by value, which lets a point be
// moved from its own position, as the base is.
void placePoint(flightPlanLoc& p, const char* name, int order, double lat, double lon, float bearing, float distance) {
    emptyPoint(p);
    p.name = name;
    p.order = order;
    p.lat = lat;
    p.lon = lon;
    DisegnaTraiettoria(lat, lon, bearing, distance, &p, nullptr);
}
}  // namespace

// Leaves out untouched when the projection fails; only lat and lon are ever written, so name and
// order survive.
void DisegnaTraiettoria(double lat, double lon, float bearing, float distance, flightPlanLoc* out, pilot*) {
    if (!out) return;
    double newLat = 0.0;
    double newLon = 0.0;
    if (!FlatEarthDestination(lat, lon, bearing, distance, &newLat, &newLon)) return;
    out->lat = newLat;
    out->lon = newLon;
}

// Smallest angle between two bearings, 0 to 180: 350 and 10 differ by 340, which becomes 20. The
// inputs must lie within 360 degrees of each other, as one fold is all that is done.
float calcolaDifferenzaTraAngoli(float a, float b) {
    float d = std::fabs(a - b);
    if (d > 180.0f) d = 360.0f - d;
    return d;
}

// Puts the point on the entry's side of the final course, so the aircraft meets the final at a
// moderate angle instead of turning sharply at the final point. Returns false, with out unchanged,
// when a position is missing, the entry is practically on the final point, or no radius gets the
// point beyond it.
bool FlightPlanning_BuildIfrApproximationPoint(pilot* flight, double entryLat, double entryLon, double thrLat,
                                               double thrLon, const flightPlanLoc& ilsPoint, float finalCourse,
                                               flightPlanLoc& out, bool log) {
    if (!flight || nearZero(ilsPoint.lat, ilsPoint.lon) || nearZero(thrLat, thrLon)) return false;
    const AircraftCategoryProfile* profile = DescentController_GetProfile(flight->category);

    const distanceToCoord toIls = between(flight, entryLat, entryLon, ilsPoint.lat, ilsPoint.lon);
    const double entryDist = toIls.distance;
    // At almost no distance the bearing to the final point means nothing, and the side and cut
    // below are derived from it.
    if (toIls.distance < kMinEntryDistNm) return false;

    const float crs = wrap360(finalCourse);
    // Signed angle between the direct track to the final point and the final course, brought into
    // -180 to 180 so that its sign gives the side. Track 010 against course 350 gives -340, which
    // becomes 20.
    float incomingDelta = toIls.bearing - crs;
    while (incomingDelta > 180.0f) incomingDelta -= 360.0f;
    while (incomingDelta < -180.0f) incomingDelta += 360.0f;
    const float side = incomingDelta >= 0.0f ? 1.0f : -1.0f;

    // Half the turn is made at the point and the rest at the final, within 25 to 45 degrees.
    // Course 090 with a direct track of 150 gives a delta of 60, a cut of 30 and an inbound track
    // of 120, so the point lies on bearing 300 from the final point. A straight-in entry has delta
    // 0, counts as the positive side and gets the 25-degree minimum.
    float cut = std::clamp(std::fabs(incomingDelta) * 0.5f, kMinCutDeg, kMaxCutDeg);
    float inbound = wrap360(crs + side * cut);

    const double cap1 = std::max({kMinRadiusNm, 0.5 * profile->ilsFrontNm, profile->apxMaxDistNm});
    const double cap2 = std::clamp(profile->ilsFrontNm, kRadiusCap2MinNm, kRadiusCap2MaxNm);
    // The share keeps the point short of a distant entry; an entry within 1 nm starts from cap2
    // instead. With ilsFrontNm 8, apxMaxDistNm 5 and an entry 10 nm out, cap1 is 5 and cap2 is 8,
    // so 7 nm is cut to 5. The 3 nm floor is applied last and wins: an entry at 2 nm gives 1.4,
    // raised to 3.
    double radius = entryDist > 1.0 ? std::min(kRadiusShare * entryDist, cap2) : cap2;
    radius = std::max(std::min(radius, cap1), kMinRadiusNm);

    flightPlanLoc point;
    // Captures by reference, so each call uses the current inbound and radius; change those first,
    // then call it again.
    auto place = [&]() {
        placePoint(point, "Approximation", 4, ilsPoint.lat, ilsPoint.lon, wrap360(inbound + 180.0f),
                   static_cast<float>(radius));
    };
    place();

    // A point on the extended centre line would give no turn onto the final: swing it out.
    const distanceToCoord fromThr = between(flight, thrLat, thrLon, point.lat, point.lon);
    // The angle is seen from the threshold, so it is smaller than the cut. With the final point 12
    // nm out, a radius of 3 and a cut of 25, the point is only about 4.9 degrees off the centre
    // line; a cut of 40 makes that about 7.7.
    if (calcolaDifferenzaTraAngoli(fromThr.bearing, wrap360(crs + 180.0f)) < kOnCentreLineDeg) {
        cut = std::min(cut + kSwingOutDeg, kMaxSwungCutDeg);
        inbound = wrap360(crs + side * cut);
        place();
    }

    // The point must lie beyond the final point, seen from the runway.
    const double ilsDist = between(flight, ilsPoint.lat, ilsPoint.lon, thrLat, thrLon).distance;
    double toRunway = between(flight, point.lat, point.lon, thrLat, thrLon).distance;
    // Moves the point outward along the same bearing, so the cut angle is kept while the radius
    // may now pass both caps.
    for (int i = 0; i < kMaxPushOuts && toRunway <= ilsDist + kBeyondIlsMarginNm; ++i) {
        radius += kPushOutStepNm;
        place();
        toRunway = between(flight, point.lat, point.lon, thrLat, thrLon).distance;
    }
    if (toRunway <= ilsDist + kBeyondIlsMarginNm) {
        if (log && developerDEBUG) LogRaw("Vorlane:BuildArrivalPath IFR APX rejected: would be inside ILS point\n");
        return false;
    }
    out = point;
    if (log && developerDEBUG)
        LogRaw(
            "Vorlane:BuildArrivalPath IFR APX emitted off-axis at (%.4f,%.4f) inboundToILS=%.1f\xC2\xB0 "
            "radiusFromILS=%.1fnm distToRwy=%.1fnm ilsDist=%.1fnm incomingDelta=%.1f\xC2\xB0\n",
            out.lat, out.lon, static_cast<double>(inbound), radius, toRunway, ilsDist,
            static_cast<double>(incomingDelta));
    return true;
}

// Worked example with heading 360, offset 1 and leg 2: downwind is 1 nm west and 2 north of the
// threshold, entry about 1.06 farther west and north, base 1 west and 3 south, final 2 south on
// the centre line. Base to final thus runs 1 nm east and 1 north, the 45-degree join. All four
// points are emptied first, so a null flight yields points without a position.
void ComputeVfrTrafficPattern(pilot* flight, float thrLat, float thrLon, float rwyHeading, flightPlanLoc& entry,
                              flightPlanLoc& downwind, flightPlanLoc& base, flightPlanLoc& final) {
    emptyPoint(entry);
    emptyPoint(downwind);
    emptyPoint(base);
    emptyPoint(final);
    if (!flight) return;
    const AircraftCategoryProfile* profile = DescentController_GetProfile(flight->category);
    const float heading = wrap360(rwyHeading);
    const float left = wrap360(heading - 90.0f);
    const float back = wrap360(heading + 180.0f);
    const float offset = static_cast<float>(profile->patternOffsetNm);
    const float leg = static_cast<float>(profile->patternLegNm);

    flightPlanLoc abeam;  // offset to the left of the threshold
    placePoint(abeam, "", 0, thrLat, thrLon, left, offset);
    placePoint(downwind, "Downwind", 4, abeam.lat, abeam.lon, heading, leg);
    placePoint(entry, "Pattern Entry", 4, downwind.lat, downwind.lon, wrap360(heading - kEntryAngleDeg), kEntryLegNm);
    // The final is as long as the downwind runs past the threshold, and the base leg joins it at
    // 45 degrees: the final approach begins at the base turn, and a final joined square on, a mile
    // out, is one no aircraft of the larger categories can turn onto at its approach speed.
    placePoint(final, "Final", 5, thrLat, thrLon, back, leg);
    placePoint(base, "Base", 4, thrLat, thrLon, back, leg + offset);
    // Second step of the base: from the spot on the centre line just computed, out to the downwind
    // side. It needs the line before it.
    placePoint(base, "Base", 4, base.lat, base.lon, left, offset);
}

// Appends without clearing, in the order flown; the final goes to its own list. RunwayArrival must
// already hold the chosen runway, since its threshold and heading are used as they stand.
void BuildVfrTrafficPattern(pilot* flight, std::vector<flightPlanLoc>& approachList,
                            std::vector<flightPlanLoc>& finalList) {
    if (!flight) return;
    const pilot::runwayInfo& rwy = flight->RunwayArrival;
    flightPlanLoc entry, downwind, base, final;
    ComputeVfrTrafficPattern(flight, rwy.lat, rwy.lon, rwy.heading, entry, downwind, base, final);
    approachList.push_back(entry);
    approachList.push_back(downwind);
    approachList.push_back(base);
    finalList.push_back(final);

    // The points are already in the lists here, so the debug switch affects logging alone.
    if (!developerDEBUG) return;
    const AircraftCategoryProfile* p = DescentController_GetProfile(flight->category);
    LogDebug(kTag,
             "VFR pattern (LH) cat=%s: entry(%.4f,%.4f) dw(%.4f,%.4f) base(%.4f,%.4f) final(%.4f,%.4f) offset=%.2fnm "
             "leg=%.2fnm leadoff=%.2fnm headOn=%.2fnm lateral=%.2fnm patternAlt=%dft",
             DescentController_CategoryName(flight->category), entry.lat, entry.lon, downwind.lat, downwind.lon,
             base.lat, base.lon, final.lat, final.lon, p->patternOffsetNm, p->patternLegNm, p->turnLeadOffNm,
             p->fixAdvanceHeadOnNm, p->fixAdvanceLateralNm,
             static_cast<int>(flight->arrAirportHeightFt + p->patternHeightFt));
    const struct {
        const flightPlanLoc* point;
        const char* words;
    } fixes[] = {
        {&entry, "45-degree join ahead of the downwind leg"},
        {&downwind, "downwind, left of the runway, past the threshold"},
        {&base, "base, left of the extended centre line"},
        {&final, "final, on the extended centre line short of the threshold"},
    };
    for (const auto& f : fixes)
        LogDebug(kTag, "VFR pattern fix: %s (%.5f,%.5f) order=%d %s", f.point->name.c_str(), f.point->lat, f.point->lon,
                 f.point->order, f.words);
}

void VfrPatternDebug_Render(pilot* flight) {
    // The check for an empty plan also protects the clamp below, whose upper bound would otherwise
    // be -1.
    if (!developerDEBUG || !flight || !flight->vfrFlight || flight->FlightPlan.empty()) return;
    const AircraftCategoryProfile* p = DescentController_GetProfile(flight->category);
    const pilot::runwayInfo& rwy = flight->RunwayArrival;
    const int count = static_cast<int>(flight->FlightPlan.size());
    // The active index may lie outside the plan; the nearest existing entry is shown then.
    const int index = std::clamp(flight->actualFlightPlanIndex, 0, count - 1);
    const pilot::flightPlanLoc& fix = flight->FlightPlan[static_cast<std::size_t>(index)];
    distanceToCoord d;
    CalcolaDistanzaCoordinataMini(flight->lat, flight->lon, fix.lat, fix.lon, &d, flight);
    const int patternAltFt = static_cast<int>(flight->arrAirportHeightFt + p->patternHeightFt);

    char line[256];
    std::snprintf(line, sizeof line,
                  "Flight: VFR into %s RWY %s (hdg %.0f\xC2\xB0) \xE2\x80\x94 standard left-hand pattern "
                  "(ICAO/FAA default).",
                  flight->arrICAO.empty() ? "????" : flight->arrICAO.c_str(), rwy.name[0] ? rwy.name : "????",
                  static_cast<double>(rwy.heading));
    StampaDebug(kSection, line);
    std::snprintf(line, sizeof line, "Category %s: downwind offset %.2fnm, downwind leg %.2fnm past the threshold",
                  DescentController_CategoryName(flight->category), p->patternOffsetNm, p->patternLegNm);
    StampaDebug(kSection, line);
    std::snprintf(line, sizeof line, "Pattern height %.0fft above the field (%dft)", p->patternHeightFt, patternAltFt);
    StampaDebug(kSection, line);
    std::snprintf(line, sizeof line, "Turn-cut lead-off %.2fnm, fix advance head-on %.2fnm lateral %.2fnm",
                  p->turnLeadOffNm, p->fixAdvanceHeadOnNm, p->fixAdvanceLateralNm);
    StampaDebug(kSection, line);
    std::snprintf(line, sizeof line, "Current fix [%d/%d] %s order=%d", index, count, fix.name.c_str(), fix.order);
    StampaDebug(kSection, line);
    std::snprintf(line, sizeof line, "Distance %.2fnm bearing %.0f\xC2\xB0 heading error %.1f\xC2\xB0",
                  static_cast<double>(d.distance), static_cast<double>(d.bearing),
                  static_cast<double>(flight->headingError));
    StampaDebug(kSection, line);
    const bool corner = fix.order == 4;
    // Judged here from the distance alone, for display. With a lead-off of 0.50 nm, 0.40 shows
    // ARMED and exactly 0.50 shows INACTIVE. Order 4 is also what an approximation point carries,
    // so the order does not tell the two apart.
    if (corner && d.distance < p->turnLeadOffNm)
        std::snprintf(line, sizeof line, "Turn cut: ARMED (%.2fnm < lead-off %.2fnm)", static_cast<double>(d.distance),
                      p->turnLeadOffNm);
    else
        std::snprintf(line, sizeof line, "Turn cut: INACTIVE (%s)",
                      corner ? "farther than the lead-off" : "active fix is no pattern corner");
    StampaDebug(kSection, line);
    std::snprintf(line, sizeof line, "Altitude: now %.0fft, pattern %dft, fix FL%d", static_cast<double>(flight->alt),
                  patternAltFt, fix.fl);
    StampaDebug(kSection, line);
    std::snprintf(line, sizeof line, "Cleared FL%d, field elevation %.0fft", flight->clearedFL,
                  static_cast<double>(flight->arrAirportHeightFt));
    StampaDebug(kSection, line);
}
