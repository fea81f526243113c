// The departure, arrival and choose-runway dialogs (SID filing is in SidFiling.h).
//
// The Departure Runway dialog is the last step of a hand-filed flight plan: the user picks
// the departure runway and the SID (or lets them be chosen), and Confirm files both and asks
// for the IFR clearance. A runway's SIDs are never searched inside a click: the click
// records a request that DialogMgr_ProcessDeferredLoading (NavigationCheckCalls.h) serves on
// a later navigation run, from a cache or from the CIFP file. The Choose Runway and Arrival
// Runway dialogs are not built yet. Main thread only.
#pragma once

#include <vector>

#include "base/Pilot.h"
#include "flightplan/SidFiling.h"
#include "ui/MuiWindow.h"

// Non-zero when the user picks the SID in the Departure Runway dialog.
extern int manualChooseSID;
// Non-zero when the user picks the STAR in the Arrival Runway dialog.
extern int manualChooseSTAR;

// True while the Choose Runway window is shown.
bool RunwayDialogs_ChooseRunwayShown();
// True while the Choose Runway, Departure Runway or Arrival Runway window is shown.
bool RunwayDialogs_AnyShown();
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
// enabled, otherwise disabled with the reason (no runway picked, "Don't use" checked).
void RwyDialog_SetChooseLabel(MUI_Window* window, int element, bool enabled, bool isSID, bool noRunway, bool noUse);
// Shows (or hides) the separator, the automatic row and the first count procedure rows;
// hiding goes back to one column. Fits the window.
void RwyDialog_ShowProcedureRows(MUI_Window* window, int separator, int automaticRow, const int* rows, int count,
                                 bool show);
// Fits an open window to its visible rows and its procedure columns, inside the UI bounds.
void RwyDialog_FitWindow(MUI_Window* window);
// Fills the procedure rows from a search result: up to 32 rows in up to four columns,
// favourites highlighted, those restricted above the cruise level greyed with a tooltip; a
// result without procedures disables the choice and says so. The rows are shown only when
// *expand is set and dontUse is clear. Leaves *selected at -1.
void RwyDialog_FillProcedureRows(MUI_Window* window, const RwyDialogProcedureSection& section, bool isSID,
                                 const char* designator, const std::vector<pilot::sid>& procedures,
                                 const std::vector<pilot::sidFix>& fixes, int count, bool* expand, bool dontUse,
                                 int* selected, int plannedFL);

// The procedure preview beside a dialog, fitted into the rectangle (global boxels) at the
// zoom, which closes in on the first point.
void RwyDialog_DrawPreview(int left, int top, int right, int bottom, float zoom);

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
