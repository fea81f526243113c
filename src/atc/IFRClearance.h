// The IFR (or VFR) clearance exchange at clearance delivery: the pilot's request (20),
// the controller's clearance with route, runway, levels, departure frequency and squawk
// (30), the pilot's readback (50), the controller's "readback correct" that sends the
// pilot on to the next frequency, or repeats the squawk when the transponder is not set to
// it (60), and the granted step. A pilot who asks in the air gets the short Center form and
// counts as departed. Also the departure runway change, which re-issues the clearance.
//
// Main thread only: every step runs from the radio play-out or a dialog.
#pragma once

#include <string>

class pilot;

// The values that live from one clearance to its readback.
struct IFRClearanceKept {
    int variant = 0;            // phrasing variant 0..3; -1 for a clearance in the air
    char expectText[384] = {};  // "<level> at #<fix>#", or empty
    char speedText[32] = {};    // "<knots> knots", or empty
    char expectFix[32] = {};    // fix that ends the SID speed limit
};
extern IFRClearanceKept ifrClearanceKept;

// The pilot asks for the clearance (radio box, Departure Runway dialog). A second request
// while one is pending sends nothing.
void FlightPlanning_RequestIFRClearance(pilot* flight);
// The controller issues (or issues again) the clearance.
void FlightPlanning_RequestIFRClearanceResponse(pilot* flight);
void FlightPlanning_RequestIFRClearanceReadback(pilot* flight);
void FlightPlanning_RequestIFRClearanceCheckSquawk(pilot* flight);
void FlightPlanning_RequestIFRClearanceReadbackCorrect(pilot* flight);
void FlightPlanning_RequestIFRClearanceReadbackCorrectSquawkIncorrect(pilot* flight);
void RequestIFRClearanceGot(pilot* flight);
void FlightPlanning_RequestIFRClearanceSayAgain(pilot* flight);

// Applies a new departure runway: the taxi route is dropped, the runway chosen again and
// the FMS reprogrammed; then the first clearance request, or the standing clearance
// re-issued with "runway change approved", and with taxi approval a new taxi route: laid
// (LayChangedRunwayRoute) on the frame its searches end, a few frames on.
void ChangeDepRunway(pilot* flight);
// The taxi route to the new departure runway into the flight's taxi points, with its guide
// lights and crossings.
void LayChangedRunwayRoute(pilot* flight);

// The pieces of the clearance, for its callers and tests.
// The flight's SID counts: one is looked for, filed and selected within the list.
bool IFRClearance_HasSid(const pilot* flight);
// The initial level (hundreds of feet) from the SID restrictions or the plan, with the
// expect and speed texts into ifrClearanceKept; before the FL30 floor and the terrain.
int IFRClearance_InitialLevel(pilot* flight, bool hasSid);
// The squawk a request assigns: a code 0 or 2902 becomes 2000..2777 with octal digits only,
// from draw (0..511); any other code is kept.
int IFRClearance_AssignSquawk(int current, int draw);
// The clearance text on the ground for a variant and greeting, from the kept values.
std::string IFRClearance_ClearanceText(const pilot* flight, bool hasSid, int variant, bool greeting);
// The pilot's readback on the ground, from the kept values.
std::string IFRClearance_ReadbackText(const pilot* flight, bool hasSid, int variant);
