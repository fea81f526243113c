// What pressing one of the radio box's request buttons (tags 400 and up) does; which
// requests the pilot may make now, and the action entry that shows them, are the ATC's
// (atc/PilotRequests.h). Main thread only.
#pragma once

#include "atc/PilotRequests.h"
#include "base/Pilot.h"

// Performs the radio-box action of the tag; unknown tags change nothing.
void DialogControl_HandleTag(int tag);
// True when a departure request was consumed here (outside the departure context it is
// dropped, or after landing it becomes the ground initial call).
bool DialogControl_DepartureGuard(const char* logTag, const char* actionName);
// The first call to ground after landing, through the parking map or an automatic
// parking assignment when the parking is not chosen yet.
void DialogControl_GroundInitialCall(const char* logTag, const char* actionName);
