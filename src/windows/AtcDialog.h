// The ATC Dialog: the pilot's in-flight requests that the radio box does not offer (change
// the cruise level, declare an emergency with the airport to divert to, jump to another
// plan entry, cancel IFR or VFR, change the arrival runway) and two switches (the nav
// display, the flight-information overlay); and the Jump to Waypoint window that lists
// the plan's entries. Opened through Windows_CreaAtcDialog from the menu and the toggle
// command; its record and open flag are in radio/RadioWindows.h. Main thread only.
#pragma once

#include <string>

#include "ui/MuiWindow.h"

class pilot;

// Button tags of the two windows.
enum AtcDialogTag {
    kAtcTagArrivalRunway = 420,
    kAtcTagChangeLevel = 500,
    kAtcTagEmergency = 501,
    kAtcTagJumpToWaypoint = 502,
    kAtcTagCancel = 503,
    kAtcTagNavDisplay = 510,
    kAtcTagFlightInfo = 511,
    kJumpTagFirst = 600,  // 600 + plan index
    kJumpTagLast = 619,
};

// Builds and shows the ATC Dialog, replacing an open one.
void CreateAtcDialogModern();
// Opens the ATC Dialog window; the geometry arguments are not used.
void Windows_CreaAtcDialog(int left, int top, int right, int bottom);
// Performs the ATC Dialog's button with the tag.
void AtcDialogModernAction(MUI_Window* window, unsigned int tag);
// Builds and shows the Jump to Waypoint window (the first 20 plan entries).
void CreateJumpToWaypointModern();
// Performs the Jump to Waypoint window's button with the tag.
void JumpToWaypointModernAction(MUI_Window* window, int tag);

// Whether the ATC Dialog's requests are enabled: airborne after the departure phase, no
// emergency declared.
bool AtcDialog_RequestsEnabled(const pilot& flight);
// The level typed into "Request FL": a decimal number (leading blanks and a sign allowed,
// read up to the first other character). True with *level set when it is a flight level
// from 1 to 510.
bool AtcDialog_ParseFlightLevel(const char* text, int* level);
// The emergency field's text as an airport ident: letters and digits only, upper case, at
// most 15 characters.
std::string AtcDialog_EmergencyIdent(const char* text);
// The airport the Emergency section suggests: the planned arrival from the Approach phase
// on, else the airport nearest to the aircraft (the departure airport when the navigation
// database finds none); at most 15 characters.
std::string AtcDialog_SuggestedAirport(const pilot& flight);
