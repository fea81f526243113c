// The pilot's requests: which requests the pilot may make now, shown as one action entry
// with request buttons (tags 400 and up) at the end of the radio log. What pressing one does
// is the radio box's (windows/RadioBoxActions.h). Main thread only.
#pragma once

#include <string>

#include "base/Pilot.h"

struct DialogueEntry;

// The action tags.
enum ActionTag : int {
    kTagFileFlightPlan = 400,
    kTagClearance = 401,
    kTagEngineStartup = 402,
    kTagStartupAndPushback = 403,
    kTagPushback = 404,
    kTagTaxi = 405,
    kTagGroundInitialCall = 406,
    kTagTakeoff = 407,
    kTagTowerInitialCall = 408,
    kTagMissedApproach = 409,
    kTagRunwayVacatedTower = 410,
    kTagCenterInitialCall = 411,
    kTagApproachInitialCall = 412,
    kTagCrossRunway = 415,
    kTagRunwayVacatedGround = 416,
    kTagWeatherRoger = 417,
    kTagWeatherDeviation = 418,
    kTagArrivalRunway = 420,
    kTagParkingMap = 430,
};

// Index of the first crossing from the current one on that was crossed but whose
// vacating is still to be reported; -1 when none.
int DialogControl_FirstVacatedReportDue(pilot& flight);
// Metres from the aircraft to the crossing's nearest stop point (guide point, route point,
// hold-short bar); negative when it has none.
double DialogControl_CrossingStopDistance(pilot& flight, const pilot::runwayCrossing& crossing);
// The crossing may be requested now: hold-short reached, not cleared nor held for
// traffic, a take-off runway entry only when it needs a clearance, and the aircraft within
// 30 m of its nearest stop point (or it has none). Developer mode logs the wait for the
// stop point as "<waitWhat> until stop point ...", throttled under waitKey.
bool DialogControl_CrossingRequestable(pilot& flight, const pilot::runwayCrossing& crossing, const char* waitKey,
                                       const char* waitWhat);
// Appends one button: the label cut to 63 characters; nothing once the entry holds 8.
void DialogueEntry_AddButton(DialogueEntry& entry, const char* label, int tag);
// Fills an empty action entry with the requests that fit the flight now.
void DialogControl_ChooseButtons(DialogueEntry& entry);
// Rebuilds the action entry: erases the old one and appends the new one when it has a
// button and no readback is pending. The label is not used.
void CreateDialogControlModern(const std::string& label);
// The same; the geometry is ignored.
void CreateDialogControl(int left, int top, int right, int bottom, const std::string& label);
// The flight is still in its departure context (before the tower hand-off, the departure
// phase, no runway vacated nor landing clearance), or on the arrival ground after vacating.
bool PilotRequests_DepartureContext(const pilot& flight);
bool PilotRequests_ArrivalGroundContext(const pilot& flight);
// Counts the action entries built; a ground initial call remembers the entry it was
// pressed on, so a second press of the same entry (a double click, the handoff key
// right after a click) makes no second call.
unsigned PilotRequests_EntryGeneration();
