// The climb controller: step climbs toward the planned level and the terrain-safe level.
#pragma once

class pilot;

namespace ClimbController {

// What one terrain scan found; zeroed at the start of every scan.
struct TerrainScanResult {
    bool valid;        // a terrain-safe level above 0 was found
    int safeFL;        // terrain-safe flight level, a multiple of 5
    int maxTerrainFt;  // highest terrain sampled
    int sampleCount;   // samples taken along the legs
    float scannedNm;   // route length scanned
    float marginFt;    // clearance added over the highest terrain
    bool mountainous;  // the highest terrain is above the category's mountain threshold
    char maxAt[80];    // "ownship" or "<leg label>@<distance along the leg>nm"
};

// Samples the terrain along the route (200 nm in 2 nm steps when alongRoute is true,
// otherwise 35 nm ahead in 0.5 nm steps) from the departure runway threshold on the ground
// or the aircraft in the air, through the departure, SID and (ahead only up to the SID,
// along the route up to the enroute) fixes; an empty plan scans straight to the arrival
// runway threshold. The ground under the aircraft counts too. Writes the terrain members of
// the flight object and returns result->valid. False, nothing scanned, with the
// checkGroundElevation setting off.
bool ScanTerrainRoute(pilot* flight, bool alongRoute, TerrainScanResult* result);

// The terrain-safe flight level in hundreds of feet (highest terrain plus the category's
// margin, rounded up to a multiple of 5), sampled along the route when alongRoute is true
// (the IFR clearance) or ahead of the aircraft otherwise; 0 when the scan is not valid.
// The IFR clearance scan (alongRoute) first classifies the aircraft by its mass when the
// mass is known, so the clearance's margin is the aircraft's own category's.
int TerrainSafeFL(pilot* flight, bool alongRoute);

// Plans the step-climb profile from plannedFL (number of steps, logs only) and waits for
// take-off: plannedSteps 0 for no planned level, otherwise 1 to 4; the profile is not armed.
void OnIFRClearanceIssued(pilot* flight);
// Arms a planned profile once airborne.
void OnAirborne(pilot* flight);
// The four profile members back to 0.
void Reset(pilot* flight);
// One controller step on a navigation run, after the descent and altitude controllers:
// disarms at the top of descent, on a STAR or later fix, from the approach phase on or
// with the landing clearance; otherwise climbs at once to the terrain-safe level ahead when
// cleared below it, and steps the cleared level toward plannedFL (the active SID fix's
// level, the next fix floor, or +50 FL rounded to 5) as the aircraft nears its level,
// never above an at-or-below restriction ahead.
void Tick(pilot* flight);
// The controller's own timers and pending terrain climb back to load (the tests).
void ResetTimers();
}  // namespace ClimbController
