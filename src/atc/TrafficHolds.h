// Clearances held for traffic: a runway crossing waiting for landing traffic and a
// take-off waiting for the runway to clear.
//
// The ground and tower exchanges are not built yet: until they are, no clearance is ever
// held, so there is nothing to resume.
#pragma once

class pilot;

// Re-asks a crossing clearance held for landing traffic (at most every 3 s per crossing).
void Ground_CheckLandingTrafficHoldResume(pilot* flight);
// Issues a take-off clearance held for runway traffic once the runway is clear.
void Takeoff_CheckTrafficHoldResume(pilot* flight);
