// The take-off clearance at the departure runway's holding point: the pilot calls the
// tower ready (410); the tower clears the take-off with the wind (420), or holds the
// aircraft short for runway traffic (891), or lines it up to wait behind a departure
// rolling on the runway; the pilot reads the clearance back (440) and is cleared
// (clearedToTakeOff, flow TAKEOFF_CLEARED). The resume poll (TrafficHolds.h) issues a
// held clearance once the runway is clear.
//
// Main thread only.
#pragma once

class pilot;

// The ready call of an aircraft that taxied to the holding point (radio-box action 407).
void Takeoff_RequestTakeOff(pilot* flight);
// The ready call after a take-off runway entry completed at its ready point.
void Takeoff_ReportReadyForTakeoff(pilot* flight);
// The tower's reply to the ready call: clearance, line up and wait, or hold short.
void Takeoff_RequestTakeOffResponse(pilot* flight);
void Takeoff_IssueTakeoffClearance(pilot* flight);
// Line up and wait behind the departure `precedingCallsign` (may be null or empty).
void Takeoff_IssueLineUpAndWait(pilot* flight, const char* precedingCallsign, float precedingSpeedKt);
void Takeoff_RequestTakeOffReadback(pilot* flight);
void Takeoff_RequestTakeOffGot(pilot* flight);
void Takeoff_RequestTakeOffSayAgain(pilot* flight);
void Takeoff_LineUpAndWaitReadback(pilot* flight);
void Takeoff_LineUpAndWaitSayAgain(pilot* flight);
void Takeoff_HoldForTrafficReadback(pilot* flight);
