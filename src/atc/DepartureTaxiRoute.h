// The departure route operations the ground and clearance exchanges share: clearing the
// route, whether the aircraft already stands at the departure runway, and withdrawing a
// taxi approval given before a new ground clearance.
#pragma once

class pilot;

// Empties the taxi points, the runway crossings and the guide line, sets no current
// crossing, removes the guide lights and resets the automated flight's taxi rail. The
// reason goes to the developer trace only. Nothing for a null flight.
void DepartureTaxi_ClearRoute(pilot* flight, const char* reason);

// Whether the aircraft is already at or on the departure runway: it started on a runway or
// stands on the departure runway (on any runway while none is chosen; on another one it
// still has to taxi), or (no runway chosen) it is at the holding point, or it is within
// 0.02 nm of the runway's position (0.1 nm while at the holding point). A holding-point
// flag set farther than 0.1 nm away is stale and is cleared here.
bool DepartureTaxi_AlreadyAtRunway(pilot* flight);

// Clears the route; then, on the ground before departure and away from the runway, the taxi,
// take-off and line-up approvals are withdrawn.
void DepartureTaxi_ResetBeforeGroundClearance(pilot* flight, const char* reason);
