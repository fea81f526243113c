// The climb controller: step climbs toward the planned level and the terrain-safe level.
#pragma once

class pilot;

namespace ClimbController {
// The terrain-safe flight level in hundreds of feet (highest terrain plus the category's
// margin, rounded up to a multiple of 5), sampled along the route when alongRoute is true
// (the IFR clearance) or ahead of the aircraft otherwise; 0 when the scan is not valid.
int TerrainSafeFL(pilot* flight, bool alongRoute);
}  // namespace ClimbController
