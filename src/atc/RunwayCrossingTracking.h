// Runway-crossing tracking, a step of the main tick that follows what the aircraft
// physically does on the runways its taxi route crosses, whatever the user reports: for
// every crossing of the route whose hold-short bar was reached, whether the aircraft
// entered the runway and left it on the far side (or, on a cleared take-off runway entry,
// turned off it again).
//
// Distances are flat-earth nautical miles around the aircraft: north = dLat x 60,
// east = dLon x 60 x cos(aircraft latitude). Main thread only.
#pragma once

class pilot;

// How far (nm) off a runway's centre line the aircraft that crossed it is clear of it: the
// crossing is vacated there.
inline constexpr double kRunwayCrossingVacatedNm = 0.02;

// Runway-crossing tracking with the hold-short monitor (every 0.2 s); runs on the ground,
// not paused, below 100 m/s, before the take-off clearance (or after the tower hand-off),
// with crossings and a taxi route.
void RunwayCrossing_Track(pilot* flight);
