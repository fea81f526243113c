// The landing-runway watch, a step of the main tick that follows what the aircraft
// physically does after a landing clearance, whatever the user reports: the runway it
// really landed on (it may differ from the cleared one), the tower's welcome call, and when
// it has left that runway.
//
// Distances are flat-earth nautical miles around the aircraft: north = dLat x 60,
// east = dLon x 60 x cos(aircraft latitude). Main thread only.
#pragma once

class pilot;

// While cleared to land: a landing-runway sample every 5 s, the detection of the landing
// runway once on the ground, the tower's welcome call and the runway-vacated detection.
void LandingRunway_Watch(pilot* flight);

// The score of arrival runway end `end` for an aircraft at lat/lon with heading (lower is
// better): 6 x distance off the extended centre line + 0.045 x heading difference +
// 0.08 x distance from the threshold, less 0.25 for the cleared arrival runway. Writes the
// measures (nm and degrees); any output may be null. A huge score for an end that does
// not exist.
double ScoreLandingRunwaySample(pilot* flight, int end, double* dist, double* perp, double* along, double* hdgDiff,
                                double lat, double lon, float heading);
