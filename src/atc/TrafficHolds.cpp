#include "atc/TrafficHolds.h"

// No clearance is held yet, so there is nothing to resume.
void Ground_CheckLandingTrafficHoldResume(pilot*) {}
void Takeoff_CheckTrafficHoldResume(pilot*) {}
