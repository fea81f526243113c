// The File Flight Plan form: callsign, airports, transition and cruise levels, route text,
// IFR or VFR and the manual runway choice. Insert only arms the filing (FlightPlanFiling.h);
// the main tick runs it a few frames later through FileFlightPlan_CheckPending.
#pragma once

#include "flightplan/FlightPlanWindows.h"

struct MUI_Window;

// The form's element tags.
enum FileFlightPlanTag : int {
    kFormTagAirline = 130,
    kFormTagFlightNumber = 131,
    kFormTagDeparture = 132,
    kFormTagArrival = 133,
    kFormTagTransitionDep = 134,
    kFormTagTransitionArr = 135,
    kFormTagFlightLevel = 136,
    kFormTagRoute = 138,
    kFormTagVfr = 144,
    kFormTagIfr = 145,
    kFormTagManualRunway = 146,
    kFormTagInsert = 150,
    kFormTagSimBrief = 160,
    kFormTagRandomPlan = 161,
    kFormTagRandomFlight = 162,
};

// An Insert waits to run, and the per-frame checks seen since the click.
extern int fileFlightPlanInsertPending;
extern int fileFlightPlanInsertFrames;
// Build the form without showing it (the automated random plan fills it unseen).
extern bool fileFlightPlanHeadless;

// The element index of each field, checkbox and of the Insert button in the form, set
// when the form is built; -1 before.
struct FileFlightPlanFields {
    int airline = -1;
    int flightNumber = -1;
    int departure = -1;
    int arrival = -1;
    int transitionDep = -1;
    int transitionArr = -1;
    int flightLevel = -1;
    int route = -1;
    int ifr = -1;
    int vfr = -1;
    int manualRunway = -1;
    int insert = -1;
};
extern FileFlightPlanFields fileFlightPlanFields;

// Builds and shows the form with the flight's current values (a form already open is
// rebuilt in its place).
void CreateFileFlightPlanModern();
// The same, for the radio box's "File flight plan" (the geometry is ignored).
void CreateFileFlightPlanControl(int left, int top, int right, int bottom);
void FileFlightPlanModernActionCallback(MUI_Window* window, int elementIndex, int tag);
// The form's close box: writes the IFR/VFR choice, the manual runway choice, the airports
// and a non-empty route back to the flight and offers the form again in the radio box
// while no plan is filed.
void FileFlightPlan_OnClose(MUI_Window* window);
// Grows the Insert button's progress fill while a filing waits.
void FileFlightPlan_OnFrame(MUI_Window* window);
// Puts the Insert button back ("Insert Flightplan", default, no fill) and drops the
// pending Insert.
void FileFlightPlan_ResetInsertButton();

// Runs a filing the form's Insert asked for, on the third check after the click.
void FileFlightPlan_CheckPending();
