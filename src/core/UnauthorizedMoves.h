// The controller's calls after a take-off or a runway crossing without clearance.
//
// The checks are not built yet: no call is ever made.
#pragma once

class pilot;

// airborne: seconds in the air this frame (0 on the ground).
void UnauthorizedTakeoff_Check(pilot* flight, float airborne);
void UnauthorizedCrossing_Check(pilot* flight);
