// The departure, arrival and choose-runway dialogs (SID filing is in SidFiling.h).
//
// The Departure Runway dialog is the last step of a hand-filed flight plan: the user picks
// the departure runway and the SID (or lets them be chosen), and Confirm files both and asks
// for the IFR clearance. A runway's SIDs are never searched inside a click: the click
// records a request that DialogMgr_ProcessDeferredLoading (ProcedureLoading.cpp) serves on
// a later navigation run, from a cache or from the CIFP file. The Arrival Runway dialog is
// its twin for the arrival runway and the STAR; its Confirm builds the arrival and gives
// the landing information, and it cannot be closed otherwise. The Choose Runway window
// changes the runway of a flight under way at once. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "base/AirportModel.h"
#include "base/FilingState.h"
#include "base/Pilot.h"
#include "display/NavDisplay.h"
#include "flightplan/FlightPlanWindows.h"
#include "flightplan/SidFiling.h"
#include "ui/MuiWindow.h"

// Makes a runway dialog the user may not close visible again after its close box.
void RunwayDialogs_GuardCloseBox();

// ---- shared by the runway dialogs ---------------------------------------------------------

constexpr int kRwyDialogProcedureRows = 32;

// Element indices of a runway dialog's procedure section, set by the dialog's builder
// (-1 for an element not built).
struct RwyDialogProcedureSection {
    int choose = -1;     // "Choose SID"
    int dontUse = -1;    // "Don't use SID"
    int separator = -1;  // "SIDs for Runway %s"
    int status = -1;     // "Searching SID...", "No SID available for Runway %s"
    int automatic = -1;  // "Automatic SID"
    int rows[kRwyDialogProcedureRows];
    int confirm = -1;
};

// Zoom of the procedure preview drawn beside a runway dialog, 0.3 to 10.
extern float previewZoom;

// Caption and enabled state of "Choose SID" (isSID) or "Choose STAR": the plain name when
// enabled, otherwise disabled with the reason (no runway picked, "Don't use" checked); an
// open window is fitted to it.
void RwyDialog_SetChooseLabel(MUI_Window* window, int element, bool enabled, bool isSID, bool noRunway, bool noUse);
// Shows (or hides) the separator, the automatic row and the first count procedure rows;
// hiding goes back to one column. Fits the window.
void RwyDialog_ShowProcedureRows(MUI_Window* window, int separator, int automaticRow, const int* rows, int count,
                                 bool show);
// Fits an open window to its visible rows, its procedure columns and its longest caption,
// inside the UI bounds.
void RwyDialog_FitWindow(MUI_Window* window);
// Fills the procedure rows from a search result: up to 32 rows in up to four columns,
// favourites highlighted, those restricted above the cruise level greyed with a tooltip; a
// result without procedures disables the choice and says so. The rows are shown only when
// *expand is set and dontUse is clear. Leaves *selected at -1.
void RwyDialog_FillProcedureRows(MUI_Window* window, const RwyDialogProcedureSection& section, bool isSID,
                                 const char* designator, const std::vector<pilot::sid>& procedures,
                                 const std::vector<pilot::sidFix>& fixes, int count, bool* expand, bool dontUse,
                                 int* selected, int plannedFL);

// Adds the procedure list's rows, all hidden: the separator, the search status, the
// automatic row (automaticTag) and the procedure rows (firstTag + k).
void RwyDialog_AddProcedureRows(MUI_Window* window, RwyDialogProcedureSection& section, bool isSID, int automaticTag,
                                int firstTag);
// The list while a search runs: one column, the "SID" or "STAR" separator and the
// highlighted "Searching SID..." (or STAR) status, no rows.
void RwyDialog_ShowSearching(MUI_Window* window, const RwyDialogProcedureSection& section, bool isSID);
// The list of the first count procedures found for the runway (count > 0): "SIDs for
// Runway %s" (or STARs), up to four columns, the status hidden.
void RwyDialog_ShowFound(MUI_Window* window, const RwyDialogProcedureSection& section, bool isSID,
                         const char* designator, int count);
// The runway has no procedure: the choice and "Don't use" disabled (the choice unchecked),
// the highlighted status text, the list hidden.
void RwyDialog_ShowNone(MUI_Window* window, const RwyDialogProcedureSection& section, const char* text);
// A click on the choice ("Choose SID" or STAR): flips *expand, which clears *noUse, and
// takes the highlight off both rows.
void RwyDialog_ToggleChoice(MUI_Window* window, const RwyDialogProcedureSection& section, bool* expand, bool* noUse);
// Checks procedure row k alone, or the automatic row alone (k < 0).
void RwyDialog_CheckProcedure(MUI_Window* window, const RwyDialogProcedureSection& section, int k);
// The tag of the checkbox under the pointer when it lies in [first, last], else -1.
int RwyDialog_HoveredTag(const MUI_Window* window, int first, int last);
// The procedure the preview shows: the row under the pointer while the list is expanded
// (its tags from firstTag), else the selected one (-1 none).
int RwyDialog_PreviewedProcedure(const MUI_Window* window, bool expanded, int firstTag, int selected);
// Shows the points on the nav display and draws them beside the dialog, where the UI leaves
// more than 200 boxels each way right of it.
void RwyDialog_ShowPreview(MUI_Window* window, const std::vector<NavPreviewPoint>& points);
// One wheel step on the preview: zooms in (clicks >= 1) or out, within 0.3 to 10.
void RwyDialog_ZoomPreview(int clicks);

// ---- the Departure Runway dialog ----------------------------------------------------------

// Action tags of its rows.
enum DepRwyTag {
    kDepRwyTagAutomatic = 2000,
    kDepRwyTagFirstRunway = 2001,  // runway row i: 2001 + i
    kDepRwyTagChooseSID = 2100,
    kDepRwyTagAutomaticSID = 2101,
    kDepRwyTagFirstSID = 2102,  // SID row k: 2102 + k
    kDepRwyTagPreview = 2150,
    kDepRwyTagConfirm = 2200,
    kDepRwyTagCancel = 2201,
    kDepRwyTagNoSID = 2250,
};

extern bool depRwyDialogOpen;     // opened, neither confirmed nor cancelled
extern bool depRwyCancelPending;  // the close box was used; cancelled on the next frame
extern int depRwySelectedRwy;     // runway-end index, -1 automatic
extern int depRwySelectedSID;     // index in the flight's SID list, -1 automatic
extern bool depRwyExpandSID;      // "Choose SID" checked
extern bool depRwyNoSID;          // "Don't use SID" checked
extern bool depRwyOnRunway;       // the aircraft stands on a runway
extern int depRwyOnRunwayIdx;     // the runway end it stands on, -1 none
extern int depRwyCachedRwyIdx;    // runway row whose SIDs the flight's lists hold, -2 none
extern bool depRwyPendingSearch;  // a SID search waits for the navigation run
extern char depRwyPendingRunway[32];
extern int depRwyRunwayCount;  // runway rows built (at most 16)
extern RwyDialogProcedureSection depRwySection;

// Opens the dialog afresh (a shown one is rebuilt at its place).
void CreateDepartureRunwayDialog();
// A click on the row with this tag.
void DepRwyDialog_Action(MUI_Window* window, int tag);
// Confirm: files runway and SID, asks for the clearance and closes the dialog.
void DepRwyDialog_Apply();
// Confirms an open dialog for the action resolver; false when none is open.
bool Dialogs_ConfirmDepartureRunwaySelection();
// The close box: the cancel runs on the next frame.
void DepRwyDialog_OnClose(MUI_Window* window);
// Runs a Cancel of the Departure Runway dialog that was deferred to this frame.
void DepRwyDialog_CheckDeferredCancel();
// Per frame while open: follows the runway the aircraft stands on and draws the preview.
void DepRwyPreview(MUI_Window* window);
// The wheel zooms the preview; false (not consumed) while the preview is off.
bool DepRwyDialog_OnWheel(MUI_Window* window, int x, int y, int clicks);
// Caption and enabled state of "Choose SID" from the selection.
void DepRwy_RefreshExpandCheck(MUI_Window* window);

// Empties the runway dialogs' per-runway SID and STAR result caches.
void DialogMgr_InvalidateRwyCache();
// Serves the procedure searches the runway dialogs left for the next navigation run.
void DialogMgr_ProcessDeferredLoading(pilot* flight);

// ---- the Arrival Runway dialog -------------------------------------------------------------

enum ArrRwyTag {
    kArrRwyTagAutomatic = 3000,
    kArrRwyTagFirstRunway = 3001,  // runway row i: 3001 + i
    kArrRwyTagChooseSTAR = 3100,
    kArrRwyTagAutomaticSTAR = 3101,
    kArrRwyTagFirstSTAR = 3102,  // STAR row k: 3102 + k
    kArrRwyTagPreview = 3150,
    kArrRwyTagApproximation = 3160,
    kArrRwyTagConfirm = 3200,
    kArrRwyTagNoSTAR = 3250,
    kArrRwyTagParking = 3300,
};

extern bool arrRwyDialogOpen;     // opened and not yet confirmed
extern int arrRwySelectedRwy;     // runway row, -1 automatic
extern int arrRwySelectedSTAR;    // index in the flight's STAR list, -1 automatic
extern bool arrRwyExpandSTAR;     // "Choose STAR" checked
extern bool arrRwyNoSTAR;         // "Don't use STAR" checked
extern int arrRwyCachedRwyIdx;    // runway row whose STARs the flight's lists hold, -2 none
extern bool arrRwyPendingSearch;  // a STAR search waits for the navigation run
// Searches asked for without a dialog, served on the navigation run, which then hides the
// loading window: the departure runway's SIDs (filing the first unless the user chooses
// SIDs by hand) and the arrival runway's STARs.
extern bool pendingSIDSearch;
extern bool pendingSTARSearch;
extern int arrRwyRunwayCount;  // runway rows built (at most 16)
extern RwyDialogProcedureSection arrRwySection;

// The airport whose runway ends the dialog lists (read into tmpParser at opening), and
// the designator of a listed row ("" for a row not listed).
const std::string& ArrRwyDialog_ListedAirport();
const char* ArrRwyDialog_RunwayDesignator(int row);

// Opens the dialog afresh with the arrival airport's runways (a shown one is rebuilt).
void CreateArrivalRunwayDialog();
// Forgets the built arrival and the dialog's choice; the plan itself is kept.
void ArrRwyDialog_ResetArrivalSelection();
// A click on the row with this tag.
void ArrRwyDialog_Action(MUI_Window* window, int tag);
// Confirm: the preferred runway and the STAR, the arrival built, the landing information
// given, the dialog closed. Nothing when the dialog is not open.
void ArrRwyDialog_Apply();
// Confirms an open dialog for the action resolver; false when none is open.
bool Dialogs_ConfirmArrivalRunwaySelection();
// Caption and enabled state of "Choose STAR" from the selection.
void ArrRwy_RefreshExpandCheck(MUI_Window* window);
// Per frame while open: the procedure preview of the runway and STAR under the pointer
// (else the chosen ones), on the nav display and beside the dialog.
void ArrRwyPreview(MUI_Window* window);
// The wheel zooms the preview once a runway is chosen; false (not consumed) otherwise.
bool ArrRwyDialog_OnWheel(MUI_Window* window, int x, int y, int clicks);

// The preview's points for runway row r of the listed airport (-1: the flight's arrival
// runway slot) and STAR index star (-1 none): STAR fixes or the route's last fix, the
// approximation point or VFR pattern, the final point, the runway ends. Empty when
// there is nothing to show.
std::vector<NavPreviewPoint> ArrRwyDialog_PreviewPoints(pilot* flight, int r, int star);

// ---- the Choose runway window --------------------------------------------------------------

enum ChooseRunwayTag {
    kChooseRunwayTagAutomatic = 500,
    kChooseRunwayTagFirstRunway = 501,  // runway end i: 501 + i
};

extern int chooseRunwayTarget;  // 1 departure, 0 arrival
extern int isDeparting;         // the same, kept with the flight's snapshot

// Reads the departure (isDeparting 1) or arrival airport into tmpParser and opens the window.
void CreateChooseRunwayControl(pilot* flight, int isDeparting);
// Builds and shows the window for tmpParser's runway ends.
void CreateChooseRunwayModern(pilot* flight, int target);
// A button: applies that runway (or the automatic one) at once and closes the window.
void ChooseRunwayModernAction(MUI_Window* window, int element, int tag);
// The close box: the automatic runway for the target.
void ChooseRunway_OnClose(MUI_Window* window);
