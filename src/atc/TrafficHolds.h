// Clearances held for traffic: a runway crossing waiting for landing traffic and a
// take-off waiting for the runway to clear. Both polls run every frame from the ground
// checks and ask again only while the radio and the queue are quiet.
#pragma once

class pilot;

// Re-asks a crossing clearance held for landing traffic (at most every 3 s per crossing).
void Ground_CheckLandingTrafficHoldResume(pilot* flight);
// Issues a take-off clearance held for runway traffic once the runway is clear (every 3 s
// while held short), or once the departure ahead has gone (every second while lined up).
void Takeoff_CheckTrafficHoldResume(pilot* flight);
// Forgets the polls' timing (a new flight polls at once).
void TrafficHolds_Reset();
