// The exchanges with the en-route Center: the pilot's initial call on a new Center
// frequency and Center's altitude answer, the request for another cruise level, the
// generic readback and say-again of Center and Approach instructions, and the hand-off
// from the departure tower or one Center sector to the next. Main thread only.
#pragma once

#include <string>

#include "radio/ATCPipeline.h"

class pilot;

// The levels a pilot's initial call to Center or Approach reports: the level passed (to the
// nearest hundred feet; the target itself when level within the profile's tolerance of it),
// the target (the descent level past the top of descent, else the cleared level, else the
// active fix's; 0 when none) and the direction (-1 climbing, 1 descending, 0 level).
struct InitialCallLevels {
    std::string passing;
    std::string target;
    int direction = 0;
    int targetFt = 0;  // the target in feet (0: none)
};
InitialCallLevels InitialCall_Levels(const pilot* flight);

// The pilot's first call to the Center sector (the radio box's 411).
void CenterInitialCall(pilot* flight);
// The hand-off to the Center after departure or on a sector change (the navigation check).
void HandOverCenter(pilot* flight);

// Center's answer to the initial call: the altitude instruction (with a heading part
// unless the autopilot flies), then the contact is established at once.
void CenterInitialCallResponse(pilot* flight);
// The pilot reads Center's altitude instruction back (the text of response).
void CenterInitialCallReadback(pilot* flight);
// The pilot asks Center to say the altitude instruction again; it is built again.
void CenterInitialCallSayAgain(pilot* flight);
// Center contact established: flight phase Enroute, flow ENROUTE, the radio released
// unless blocking work is still queued.
void CenterInitialCallGot(pilot* flight);
// The pilot asks for the planned cruise level (ATC dialog).
void CenterInitialCallFlightLevelChange(pilot* flight);
// The pilot reads back a heading, descent, speed or landing instruction (no further step),
// on the arrival facility (CenterCalls_ArrivalFacility), or on the tower when the tower gave
// it.
void CenterDefaultReadback(pilot* flight);
// The pilot asks for such an instruction again (on the same facility as the readback);
// Center repeats that same instruction.
void CenterDefaultReadbackSayAgain(pilot* flight);
void CenterDefaultRepeat(pilot* flight);
// The hand-off's readback, the new sector taken, and the say-again of the hand-off.
void HandOverCenterReadback(pilot* flight);
void HandOverCenterGot(pilot* flight);
void HandOverCenterReadbackSayAgain(pilot* flight);

// The arrival airport has an approach frequency of its own (above 0, not its tower's).
bool CenterCalls_ArrivalHasOwnApproach(const pilot* flight);
// ...and the pilot is tuned to it or being handed to it.
bool CenterCalls_OnArrivalApproach(const pilot* flight);
// The facility a Center or Approach message near the arrival goes on: APPROACH when the
// arrival airport has its own approach frequency and the pilot is tuned or being handed to
// it, or from the Approach flight phase on; otherwise CENTER.
FrequencyFilterType CenterCalls_ArrivalFacility(const pilot* flight);
