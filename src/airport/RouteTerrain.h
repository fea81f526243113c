// The terrain along the route and the terrain-safe level above it, which the IFR clearance
// gives and the climb controller climbs to. Main thread only (the simulator's terrain probe).
#pragma once

class pilot;

namespace RouteTerrain {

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

}  // namespace RouteTerrain
