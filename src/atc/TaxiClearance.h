// The departure taxi exchange with ground: the pilot's taxi request (310), ground's taxi
// clearance worded from the route computed for it (330), the pilot's readback (340) and
// the approval that shows the guide and moves the flow to taxiing.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/Pilot.h"

// Radio-box action "Request taxi": the flow moves to TAXI_READY and the request goes out.
void Ground_RequestTaxi(pilot* flight);
// Ground's clearance: the route and its crossings are computed anew, then worded.
void Ground_RequestTaxiResponse(pilot* flight);
// The pilot reads back the confirmed text.
void Ground_RequestTaxiReadback(pilot* flight);
// The pilot asks ground to say the clearance again.
void Ground_RequestTaxiSayAgain(pilot* flight);
// The readback heard: taxi approved, flow TAXIING, the route and guide rebuilt and lit: the
// clearance's route where it still stands, else one searched anew over the next frames and
// laid (Ground_LayReadBackRoute) on the frame its searches end.
void Ground_RequestTaxiGot(pilot* flight);
void Ground_LayReadBackRoute(pilot* flight);

// The reciprocal of a runway designator: "27L" gives "09R", "36" gives "18", "18" gives
// "36"; empty without a leading number or with 0.
std::string ReciprocalRunwayDesignator(const char* designator);

// The taxiway names of the route as the clearance says them, built one name at a time.
struct RouteNameList {
    std::string last;        // last name accepted
    std::string runway;      // the departure runway designator
    std::string reciprocal;  // and its reciprocal
    std::string text;        // "A, B3, C"
    // The designators of the airport's runway ends ("07", "25", "16L"): an edge named after
    // runways ("07 25", "07/25") is a runway the route crosses, said as the crossing.
    std::vector<std::string> runwayEnds;
    // The route runs on a network built from the airport's painted lines (no taxi route
    // rows): their names are free text, and only a taxiway designator ("B3") names a taxiway.
    bool paintedLines = false;
};
// Longest taxiway name said, in characters.
constexpr std::size_t kViaNameMaxChars = 16;
// Appends a name unless it repeats the last one, is blank, has no letter or digit ("."),
// is a route marker (HOLD_SHORT, RUNWAY_THRESHOLD), names the departure runway (either end,
// or both as "27/09") or names other runways of runwayEnds (one or more designators
// separated by spaces, slashes or dashes: "07 25"), or, on painted lines, is not written as a
// taxiway designator (one to three capital letters, at most two digits). The
// spoken-text markup characters are dropped from the name first and it is cut to
// kViaNameMaxChars characters; an unnamed edge ("*") is left out.
void AppendRouteTaxiwayName(RouteNameList& list, const std::string& name);
// The via text of the flight's taxi points, walked from the end nearer the aircraft.
std::string BuildTaxiViaText(const pilot* flight);

// The clearance's case: 'a' hold short of a crossed runway, 'b' taxi to the holding point
// and contact tower, 'c' taxi to the holding point and report ready (COM1 already on the
// tower's frequency).
struct TaxiClearanceWording {
    char kind = 'b';
    std::string holdShortRunway;  // case a only
    std::string text;
    std::string readback;
};
// The clearance for the route and crossings the flight holds now, in the given variant
// (0 to 4) of its case.
TaxiClearanceWording ComposeTaxiClearance(pilot* flight, const std::string& via, int variant);
