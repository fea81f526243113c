/*
 * Works out flat-earth geometry for a flight: projected points, distance still to go, highest
 * terrain along the route, turn sides, and the text forms of altitudes and headings. The route
 * functions walk FlightPlan from actualFlightPlanIndex and return early when that index is out of
 * range. SetFlightPlanIndex moves the index and then notifies one observer, while
 * CalcolaHeadingError turns the active fix into the flight's steering fields. Terrain queries
 * share one probe made on first use, and altitude texts share two static buffers, so these calls
 * belong on the simulator's main thread.
 */
#include "airport/RouteGeometry.h"
#include "base/GeoConstants.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "XPLMGraphics.h"
#include "XPLMScenery.h"
#include "base/DeveloperMode.h"
#include "base/FlatEarth.h"
#include "base/GeoUtils.h"
#include "base/Log.h"
#include "base/Settings.h"

namespace {

// Samples start this far along a segment; a shorter segment is not sampled.
constexpr float kFirstSampleNm = 0.5f;
// Floor for the step, so that a zero or negative step cannot stack the samples on one spot.
constexpr float kMinSampleStepNm = 0.01f;
constexpr std::size_t kAltitudeTextSize = 64;

// Kept between calls; null means that the next query creates one.
XPLMProbeRef gTerrainProbe = nullptr;

// Two buffers used in turn, so one message can hold two altitudes; a third call overwrites the
// first text.
char gAltitudeText[2][kAltitudeTextSize];
int gAltitudeTextSelector = 0;

// The sign is tested before the cast, because a negative index would become a huge unsigned one.
// An empty plan fails for any index. The caller must have ruled out a null flight.
bool PlanIndexValid(const pilot* flight) {
    return flight->actualFlightPlanIndex >= 0 &&
           static_cast<std::size_t>(flight->actualFlightPlanIndex) < flight->FlightPlan.size();
}

// Raises highest with the terrain at a point (whole feet); misses are left out.
void ProbeInto(float lat, float lon, int* highest) {
    float feet = 0.0f;
    if (!CalcolaGroundElevationHit(lat, lon, &feet)) return;
    // The fraction is dropped, so 1234.9 ft counts as 1234.
    const int whole = static_cast<int>(feet);
    if (whole > *highest) *highest = whole;
}

// Samples the terrain along one segment from (lat, lon), at 0.5 nm and then every step
// while below the segment's length; the step widens on long segments so that no segment
// takes more than kMaxTerrainSamplesPerLeg probes. The segment's bearing carries the
// magnetic variation; the samples lie along the true bearing.
void SampleSegment(double lat, double lon, const distanceToCoord& segment, float variation, float step, int* highest) {
    if (segment.distance <= kFirstSampleNm) return;
    // Take the variation back out and wrap once: bearing 5 with variation 10 gives -5, which
    // becomes 355.
    float trueBearing = segment.bearing - variation;
    if (trueBearing < 0.0f) trueBearing += 360.0f;
    if (trueBearing > 360.0f) trueBearing -= 360.0f;
    float effectiveStep = step > kMinSampleStepNm ? step : kMinSampleStepNm;
    // The step that spreads the full number of probes over the segment. With it the last sample
    // falls one step short of the segment's end.
    const float bounded = (segment.distance - kFirstSampleNm) / kMaxTerrainSamplesPerLeg;
    if (bounded > effectiveStep) effectiveStep = bounded;
    for (int i = 0; i < kMaxTerrainSamplesPerLeg; ++i) {
        const float along = kFirstSampleNm + static_cast<float>(i) * effectiveStep;
        if (along >= segment.distance) break;
        pilot::flightPlanLoc sample;
        DisegnaTraiettoria(lat, lon, trueBearing, along, &sample, nullptr);
        ProbeInto(sample.lat, sample.lon, highest);
    }
}

}  // namespace

// Narrows the result to float for a plan entry. When the bearing is rejected, out keeps its former
// values, so callers that need to know should use FlatEarthDestination.
void DisegnaTraiettoria(double lat, double lon, float bearing, float distance, pilot::flightPlanLoc* out,
                        pilot* /*flight*/) {
    if (!out) return;
    double newLat = 0.0;
    double newLon = 0.0;
    if (!FlatEarthDestination(lat, lon, bearing, distance, &newLat, &newLon)) return;
    out->lat = static_cast<float>(newLat);
    out->lon = static_cast<float>(newLon);
}

// Splits the distance (nm) into a north and an east part, then turns these into degrees. Bearing
// 120 and distance 10: q is 30, north is 5, east is 8.66; the point lies south because 120 is
// above 90, and east because it is not above 180.
bool FlatEarthDestination(double lat, double lon, float bearing, float distance, double* outLat, double* outLon) {
    if (bearing < 0.0f) bearing += 360.0f;
    if (bearing > 360.0f) bearing -= 360.0f;
    // A single wrap was made above, so bearings from -360 to 720 are accepted. Beyond that the
    // outputs stay untouched.
    if (bearing < 0.0f || bearing > 360.0f) return false;

    const double d = distance;
    double north;
    if (bearing == 0.0f) {
        north = d;
    } else {
        // Angle between the course and the east-west line, 0 to 90 in every quadrant, so its sine
        // gives the north-south share.
        float q;
        if (bearing <= 90.0f) {
            q = 90.0f - bearing;
        } else if (bearing <= 180.0f) {
            q = bearing - 90.0f;
        } else if (bearing <= 270.0f) {
            q = 90.0f - (bearing - 180.0f);
        } else {
            q = bearing - 270.0f;
        }
        north = d * std::sin(q / geo::kRadToDeg);
    }
    // Rounding can make north slightly larger than d; the test below keeps a negative value out of
    // the square root.
    const double eastSquared = d * d - north * north;
    const double east = eastSquared > 0.0 ? std::sqrt(eastSquared) : 0.0;

    const bool goesNorth = bearing <= 90.0f || bearing > 270.0f;
    const double newLat = goesNorth ? lat + north / 60.0 : lat - north / 60.0;
    // A degree of longitude shrinks towards the poles, so the latitude halfway along stands for
    // the whole move.
    const double meanLat = 0.5 * (lat + newLat);
    const double lonShift = geo::FlatLongitudeDegOfEastNm(east, meanLat);
    double newLon = bearing <= 180.0f ? lon + lonShift : lon - lonShift;
    // Past the date line the longitude continues on the other side.
    if (newLon > 180.0) newLon -= 360.0;
    if (newLon < -180.0) newLon += 360.0;

    *outLat = newLat;
    *outLon = newLon;
    return true;
}

// Returns false on a miss or a failed probe and leaves feet unwritten, so a caller can tell no
// answer from terrain at sea level.
bool CalcolaGroundElevationHit(float lat, float lon, float* feet) {
    if (!gTerrainProbe) gTerrainProbe = XPLMCreateProbe(xplm_ProbeY);
    double x = 0.0, y = 0.0, z = 0.0;
    XPLMWorldToLocal(lat, lon, 0.0, &x, &y, &z);
    XPLMProbeInfo_t info{};
    // The SDK requires the structure's size to be set before the call, hence again after the reset
    // for the retry.
    info.structSize = sizeof(info);
    XPLMProbeResult result =
        XPLMProbeTerrainXYZ(gTerrainProbe, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), &info);
    if (result == xplm_ProbeError) {
        // The probe failed (the simulator may no longer know it): give it back and try once
        // with a new one. One that fails too is given back as well, so failures never
        // pile up probes; the next call makes a fresh one.
        XPLMDestroyProbe(gTerrainProbe);
        gTerrainProbe = XPLMCreateProbe(xplm_ProbeY);
        info = XPLMProbeInfo_t{};
        info.structSize = sizeof(info);
        result = XPLMProbeTerrainXYZ(gTerrainProbe, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                                     &info);
        if (result == xplm_ProbeError) {
            XPLMDestroyProbe(gTerrainProbe);
            gTerrainProbe = nullptr;
        }
    }
    if (result != xplm_ProbeHitTerrain) return false;
    double outLat = 0.0, outLon = 0.0, outAlt = 0.0;
    // Local coordinates lie on a flat plane, so the hit's y is not a height above sea level; it
    // has to be converted back first.
    XPLMLocalToWorld(info.locationX, info.locationY, info.locationZ, &outLat, &outLon, &outAlt);
    if (feet) *feet = static_cast<float>(outAlt * geo::kMetresToFeet);
    return true;
}

// A miss reads as 0 here, the same as sea level.
float CalcolaGroundElevation(float lat, float lon) {
    float feet = 0.0f;
    return CalcolaGroundElevationHit(lat, lon, &feet) ? feet : 0.0f;
}

// Adds up the legs from the aircraft through the plan entries, stopping before the first whose
// order is above 2. With orders 1, 2, 3 it sums aircraft to first and first to second. The result
// is 0 if the active entry is already above 2.
float GetDistanceToTarget(pilot* flight) {
    if (!flight || flight->vNavActivated == 1 || !PlanIndexValid(flight)) return 0.0f;
    double fromLat = flight->lat;
    double fromLon = flight->lon;
    float total = 0.0f;
    for (std::size_t k = static_cast<std::size_t>(flight->actualFlightPlanIndex); k < flight->FlightPlan.size(); ++k) {
        const pilot::flightPlanLoc& entry = flight->FlightPlan[k];
        if (entry.order > 2) break;
        distanceToCoord leg;
        CalcolaDistanzaCoordinata(fromLat, fromLon, entry.lat, entry.lon, &leg, calculateWCA ? 1 : 0, flight);
        total += leg.distance;
        fromLat = entry.lat;
        fromLon = entry.lon;
    }
    return total;
}

// Sums aircraft to active entry, the legs between the remaining entries, and last entry to
// destination. With one entry left the loop adds nothing and only the two outer legs count.
void calcolaDistanzaRimanente(pilot* flight) {
    if (!flight) return;
    // Cleared first, so an unusable plan leaves 0 and not an older total.
    flight->distanzaDestinazioneTotale = 0;
    if (flight->FlightPlan.empty() || !PlanIndexValid(flight)) return;

    const int wind = calculateWCA ? 1 : 0;
    double total = 0.0;
    distanceToCoord leg;
    const auto& plan = flight->FlightPlan;
    const std::size_t active = static_cast<std::size_t>(flight->actualFlightPlanIndex);
    CalcolaDistanzaCoordinata(flight->lat, flight->lon, plan[active].lat, plan[active].lon, &leg, wind, flight);
    total += leg.distance;
    for (std::size_t k = active; k + 1 < plan.size(); ++k) {
        CalcolaDistanzaCoordinata(plan[k].lat, plan[k].lon, plan[k + 1].lat, plan[k + 1].lon, &leg, wind, flight);
        total += leg.distance;
    }
    CalcolaDistanzaCoordinata(plan.back().lat, plan.back().lon, flight->LatDestino, flight->LonDestino, &leg, wind,
                              flight);
    total += leg.distance;
    // Whole units only, cut and not rounded: 12.9 is stored as 12.
    flight->distanzaDestinazioneTotale = static_cast<int>(total);
}

// Looks only ahead: from the aircraft to the active entry, then along the later legs. The wind
// flag is 0 because the samples must follow the ground line, not a wind-corrected heading.
int CalcolaAltezzaOstacoliPercorso(pilot* flight, float step) {
    if (!flight || flight->FlightPlan.size() < 2) return 0;
    PrintUsrDebug("Checking obstacles...");
    if (!PlanIndexValid(flight)) return 0;

    // Starting at 0 means terrain below sea level never shows, and a result of 0 can also mean
    // that no probe hit.
    int highest = 0;
    const auto& plan = flight->FlightPlan;
    const std::size_t active = static_cast<std::size_t>(flight->actualFlightPlanIndex);

    distanceToCoord segment;
    CalcolaDistanzaCoordinata(flight->lat, flight->lon, plan[active].lat, plan[active].lon, &segment, 0, flight);
    SampleSegment(flight->lat, flight->lon, segment, flight->magneticVariation, step, &highest);

    for (std::size_t k = active; k + 1 < plan.size(); ++k) {
        // Samples begin 0.5 nm along a segment, so the fix itself needs its own probe.
        ProbeInto(plan[k].lat, plan[k].lon, &highest);
        CalcolaDistanzaCoordinata(plan[k].lat, plan[k].lon, plan[k + 1].lat, plan[k + 1].lon, &segment, 0, flight);
        SampleSegment(plan[k].lat, plan[k].lon, segment, flight->magneticVariation, step, &highest);
    }
    return highest;
}

// Smallest angle between two headings in 0 to 360: 350 and 10 differ by 340, which becomes 20.
float GetHeadingDifference(float a, float b) {
    const float d = a > b ? a - b : b - a;
    return d > 180.0f ? 360.0f - d : d;
}

// A difference exactly at the threshold does not count as a turn.
bool Heading_IsTurn(float flown, float instructed) {
    return GetHeadingDifference(flown, instructed) > kHeadingTurnAboveDeg;
}

namespace {

// 1 left, 2 right, and which rule decided it.
int TurnSide(float heading, float target, const char** branch) {
    // The two halves exist so that neither range has to cross north. Heading 350, target 10: 10 is
    // not between 170 and 350, so right. Ties differ by half: a target equal to or exactly
    // opposite the heading gives left below 180 and right from 180 on.
    if (heading < 180.0f) {
        const bool right = heading < target && target < heading + 180.0f;
        *branch = right ? "heading<180, target in (heading, heading+180): right"
                        : "heading<180, target outside (heading, heading+180): left";
        return right ? 2 : 1;
    }
    const bool left = heading - 180.0f < target && target < heading;
    *branch = left ? "heading>=180, target in (heading-180, heading): left"
                   : "heading>=180, target outside (heading-180, heading): right";
    return left ? 1 : 2;
}

}  // namespace

int GetLeftRightDirection(float heading, float target) {
    const char* branch = nullptr;
    return TurnSide(heading, target, &branch);
}

std::string GetLeftRightDirectionStringa(float heading, float target) {
    const char* branch = nullptr;
    const int side = TurnSide(heading, target, &branch);
    if (developerDEBUG) {
        char line[160];
        std::snprintf(line, sizeof line, "heading %.1f target %.1f: %s", heading, target, branch);
        PrintDebugThrottled("lr_logic", "HeadingDebug", line);
    }
    return side == 1 ? "left" : "right";
}

// The returned text lives in a static buffer and stays intact through one further call only, so
// copy it to keep it longer.
char* Utils_FeetsOrFL(int altitude) {
    gAltitudeTextSelector = 1 - gAltitudeTextSelector;
    char* text = gAltitudeText[gAltitudeTextSelector];
    // The arrival's transition level from the top of descent, and wherever the flight is on
    // its arrival (a STAR fix or a point of the approach active, order 3 on): before the top
    // of descent too, or again after a missed approach.
    const bool arrival = pilotObj.todReached == 1 || (ActiveFixValid(&pilotObj) && ActiveFix(&pilotObj).order >= 3);
    const int transitionLevel = arrival ? transLevelFLArr : transLevelFLDep;
    // The transition level is in hundreds of feet and the division drops the rest. With level 60,
    // 5999 gives 59 and reads as feet, while 6000 reads as flight level 60.
    if (altitude / 100 < transitionLevel) {
        std::snprintf(text, kAltitudeTextSize, "%i feet", altitude);
    } else {
        std::snprintf(text, kAltitudeTextSize, "flight level #%i#", altitude / 100);
    }
    return text;
}

// The width is a minimum: 5 at width 3 gives 005, but 1234 stays 1234.
std::string FormatHeading(int value, int width) {
    std::ostringstream out;
    out.width(width);
    out.fill('0');
    out << value;
    return out.str();
}

// North is said as 360, never 0. The remainder of a negative value is negative, so -10 becomes
// 350.
int HeadingAsSaid(int degrees) {
    const int h = degrees % 360;
    return h <= 0 ? h + 360 : h;
}

namespace {

// Single slot: setting a new observer replaces the former one, and null switches the notice off.
void (*indexObserver)(pilot*, int, int) = nullptr;

}  // namespace

void SetFlightPlanIndexObserver(void (*observer)(pilot* flight, int oldIndex, int newIndex)) {
    indexObserver = observer;
}

// Writing the same index again does nothing: no log line and no notice. The new index is not
// checked against the plan, so readers test ActiveFixValid first.
void SetFlightPlanIndex(pilot* flight, int index, const char* reason) {
    if (!flight || index == flight->actualFlightPlanIndex) return;
    const int oldIndex = flight->actualFlightPlanIndex;
    LogInfo("FPIdx", "FPIDX WRITE: %d \xE2\x86\x92 %d (%s)", oldIndex, index, reason ? reason : "<no-reason>");
    flight->actualFlightPlanIndex = index;
    // Called after the write, so the observer already finds the new index in the flight and gets
    // the old one as an argument.
    if (indexObserver) indexObserver(flight, oldIndex, index);
}

bool ActiveFixValid(const pilot* f) {
    return f && f->actualFlightPlanIndex >= 0 && f->actualFlightPlanIndex < static_cast<int>(f->FlightPlan.size());
}

// Call only after ActiveFixValid has returned true. The reference points into the plan, so do not
// hold it while entries are added or removed.
const pilot::flightPlanLoc& ActiveFix(const pilot* f) {
    return f->FlightPlan[static_cast<std::size_t>(f->actualFlightPlanIndex)];
}

// Needs a valid active fix. It keeps the uncorrected bearing next to the heading to steer, since
// callers compare them with different things.
ActiveFixBearing MeasureActiveFix(pilot* f) {
    const pilot::flightPlanLoc& e = ActiveFix(f);
    distanceToCoord d;
    CalcolaDistanzaCoordinata(f->lat, f->lon, e.lat, e.lon, &d, calculateWCA ? 1 : 0, f);
    ActiveFixBearing m;
    m.raw = d.bearing;
    m.distance = d.distance;
    // Coincident points leave the flight's wind state alone: no correction for them.
    m.corrected = calculateWCA && f->windCorrectionActive && d.distance >= 0.0001f;
    m.target = m.corrected ? d.correctedHeading : d.bearing;
    return m;
}

void CalcolaHeadingError(pilot* f) {
    if (!ActiveFixValid(f)) return;
    const ActiveFixBearing m = MeasureActiveFix(f);
    f->headingToTarget = m.target;
    // The ground track already contains the wind drift, so it is compared with the uncorrected
    // bearing. The turn side below compares the nose heading with the corrected target.
    f->headingError = GetHeadingDifference(f->groundTrack, m.raw);
    f->destraSinistra = GetLeftRightDirection(f->heading, f->headingToTarget);
    f->turnDirectionText = GetLeftRightDirectionStringa(f->heading, f->headingToTarget);
    f->nameOfTarget = ActiveFix(f).name;
    if (developerDEBUG)
        LogDebugThrottled("hdg_calc", "HeadingDebug",
                          "hdg=%.1f trk=%.1f crab=%.1f brg=%.1f target=%.1f err=%.1f wind=%d/%d pos=%.5f,%.5f",
                          static_cast<double>(f->heading), static_cast<double>(f->groundTrack),
                          static_cast<double>(GetHeadingDifference(f->heading, f->groundTrack)),
                          static_cast<double>(m.raw), static_cast<double>(m.target),
                          static_cast<double>(f->headingError), f->windHeading, f->windSpeed, f->lat, f->lon);
}
