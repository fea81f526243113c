// The Departure Runway dialog: runway rows, the SID choice, the on-runway tracking, the
// preview, Confirm (the moment a hand-filed plan counts as filed) and Cancel.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "XPLMNavigation.h"
#include "atc/IFRClearance.h"
#include "base/DataRefs.h"
#include "base/FilingState.h"
#include "base/FixedText.h"
#include "base/Settings.h"
#include "display/NavDisplay.h"
#include "flightplan/CifpSearch.h"
#include "flightplan/FlightPlanBackup.h"
#include "flightplan/FlightPlanWindows.h"
#include "radio/ATCPipeline.h"
#include "radio/RadioLog.h"
#include "radio/RadioState.h"
#include "radio/RadioWindows.h"
#include "taxi/TaxiRoute.h"
#include "ui/MuiPlacement.h"
#include "ui/VrWindows.h"
#include "windows/FileFlightPlanForm.h"
#include "windows/RunwayDialogs.h"

// True from the building of the dialog until resetSelection. Confirm and cancel do nothing while
// it is false, so a second call is harmless.
bool depRwyDialogOpen = false;
// Set by the close handler and consumed by DepRwyDialog_CheckDeferredCancel.
bool depRwyCancelPending = false;
// Index of the runway end in the departure airport's list, -1 for "Automatic".
int depRwySelectedRwy = -1;
// Index in the list of found SIDs, -1 for "Automatic SID".
int depRwySelectedSID = -1;
bool depRwyExpandSID = false;
bool depRwyNoSID = false;
bool depRwyOnRunway = false;
int depRwyOnRunwayIdx = -1;
// The row whose SIDs are at hand. The value for none is -2 and not -1, so that it equals neither a
// row nor the -1 of "Automatic".
int depRwyCachedRwyIdx = -2;
// Goes with the runway designator in depRwyPendingRunway: the two are set together when a search
// is wanted.
bool depRwyPendingSearch = false;
char depRwyPendingRunway[32] = {};
int depRwyRunwayCount = 0;
RwyDialogProcedureSection depRwySection;

namespace {

// Bounds the index array below. Runway ends past the sixteenth get no checkbox.
constexpr int kMaxRunwayRows = 16;
// First and last of the message ids that Confirm removes from the pipeline, both included.
constexpr int kFirstClearanceId = 10;
constexpr int kLastClearanceId = 60;
// SID fixes farther than this from the runway (degrees of latitude or longitude) are
// left out of the preview.
constexpr double kPreviewReachDegrees = 5.0;

// Element indices of the rows outside the procedure section.
struct DialogRows {
    int header = -1;
    int automatic = -1;
    // Only the first depRwyRunwayCount entries are filled, so loops over them stop at that count.
    int runways[kMaxRunwayRows];
    int preview = -1;
    int tooltip = -1;
    int cancel = -1;
};
DialogRows rows;

MUI_Window* const win = &muiDepRunwayWin;

const std::vector<Parser::runway>& runwayEnds() { return pilotObj.departureAirport.runways; }

// Tests both limits: the count was taken when the window was built, while the list is the
// airport's present one.
bool validRunwayRow(int r) { return r >= 0 && r < depRwyRunwayCount && r < static_cast<int>(runwayEnds().size()); }

// An empty designator for an invalid row, so callers may pass -1.
const char* designatorOf(int r) { return validRunwayRow(r) ? runwayEnds()[static_cast<size_t>(r)].name : ""; }

void forwardAction(MUI_Window* window, int, int tag) { DepRwyDialog_Action(window, tag); }

int forwardWheel(MUI_Window* window, int x, int y, int clicks) {
    return DepRwyDialog_OnWheel(window, x, y, clicks) ? 1 : 0;
}

void setHeader(const char* runway) {
    if (runway) {
        char caption[64];
        std::snprintf(caption, sizeof caption, "On Runway %s", runway);
        MUI_SetLabel(win, rows.header, caption);
    } else {
        MUI_SetLabel(win, rows.header, "Runway Selection");
    }
}

// With r = -1 no row matches and all of them are cleared.
void checkOnlyRunway(int r) {
    for (int i = 0; i < depRwyRunwayCount; ++i) MUI_SetCheckboxState(win, rows.runways[i], i == r ? 1 : 0);
}

// Folds the SID list away. It also drops a requested search and the picked SID, so that nothing
// hidden can still take effect at Confirm.
void hideSidSection() {
    NavDisplay_HidePreview();
    previewZoom = 1.0f;
    depRwyPendingSearch = false;
    depRwySelectedSID = -1;
    MUI_SetElementVisible(win, depRwySection.separator, 0);
    MUI_SetElementVisible(win, depRwySection.automatic, 0);
    for (int row : depRwySection.rows) MUI_SetElementVisible(win, row, 0);
    win->gridColumns = 1;
    RwyDialog_FitWindow(win);
}

// Does not search by itself: it leaves the designator and the flag and shows the searching state.
// The cached row is made invalid, so a click in the meantime does not show the SIDs of another
// runway.
void requestSearch(int r) {
    depRwySelectedSID = -1;
    CopyText(depRwyPendingRunway, designatorOf(r));
    depRwyPendingSearch = true;
    depRwyCachedRwyIdx = -2;
    RwyDialog_ShowSearching(win, depRwySection, true);
}

// Relies on the SIDs in pilotObj being those of row r, so callers compare r with
// depRwyCachedRwyIdx first. A list longer than the rows is cut to fit them.
void showCachedSids(int r) {
    const int total = pilotObj.numeroDiSidTrovate;
    if (total > 0) {
        RwyDialog_ShowFound(win, depRwySection, true, designatorOf(r), std::min(total, kRwyDialogProcedureRows));
        return;
    }
    depRwyExpandSID = false;
    char text[64];
    std::snprintf(text, sizeof text, "No SID available for Runway %s", designatorOf(r));
    RwyDialog_ShowNone(win, depRwySection, text);
}

void closeWindow() {
    NavDisplay_HidePreview();
    previewZoom = 1.0f;
    // Without the handler, a close made by Confirm or Cancel is not taken for the user closing the
    // window.
    win->onClose = nullptr;
    MUI_RequestClose(win);
}

// Clears depRwyDialogOpen as well, so it must come after the last use of the selection.
void resetSelection() {
    depRwyCachedRwyIdx = -2;
    depRwySelectedRwy = -1;
    depRwyExpandSID = false;
    depRwyNoSID = false;
    depRwySelectedSID = -1;
    depRwyOnRunway = false;
    depRwyOnRunwayIdx = -1;
    depRwyDialogOpen = false;
}

// Goes back to the flight plan form, as nothing has been filed from this dialog yet.
void cancelDialog() {
    if (!depRwyDialogOpen) return;
    resetSelection();
    pilotObj.isRadioBusy = 0;
    closeWindow();
    CreateFileFlightPlanControl(0, 0, 0, 0);
}

// The airport's name and position from the navigation database; false when it holds no
// airport with exactly this ident.
bool lookUpAirport(const std::string& icao, const float* refLat, const float* refLon, std::string* name, float* lat,
                   float* lon) {
    // Local copies, because the SDK takes pointers to non-const floats. Without a reference
    // position null is passed.
    float la = refLat ? *refLat : 0.0f, lo = refLon ? *refLon : 0.0f;
    const XPLMNavRef ref = XPLMFindNavAid(nullptr, icao.c_str(), refLat ? &la : nullptr, refLon ? &lo : nullptr,
                                          nullptr, xplm_Nav_Airport);
    if (ref == XPLM_NAV_NOT_FOUND) return false;
    char id[32] = {}, text[256] = {};
    XPLMGetNavAidInfo(ref, nullptr, lat, lon, nullptr, nullptr, nullptr, id, text, nullptr);
    id[sizeof id - 1] = '\0';
    text[sizeof text - 1] = '\0';
    // The SDK matches fragments, so "KJF" could find "KJFK". The position has already been written
    // by then, and callers must ignore *lat and *lon when the result is false.
    if (icao != id) return false;
    *name = text;
    return true;
}

// Keeps a name that is already there. The last plan entry serves as the reference position, since
// it should lie near the arrival.
void fillArrivalName(pilot& f) {
    if (!f.arrFullName.empty() || f.arrICAO.empty()) return;
    std::string name = f.arrICAO;
    float lat = 0.0f, lon = 0.0f;
    const bool withRef = !f.FlightPlan.empty();
    const float refLat = withRef ? f.FlightPlan.back().lat : 0.0f, refLon = withRef ? f.FlightPlan.back().lon : 0.0f;
    if (lookUpAirport(f.arrICAO, withRef ? &refLat : nullptr, withRef ? &refLon : nullptr, &name, &lat, &lon)) {
        // 0/0 means that no position is known. One set earlier is not replaced.
        if (f.LatDestino == 0.0f && f.LonDestino == 0.0f) {
            f.LatDestino = lat;
            f.LonDestino = lon;
        }
    } else {
        name = f.arrICAO;
    }
    const std::size_t intl = name.find("Intl");
    if (intl != std::string::npos) name.erase(intl, 4);
    f.arrFullName = name;
}

// Entries with order 1 belong to the SID. The rest keep their sequence.
void removeSidEntries(std::vector<pilot::flightPlanLoc>& plan) {
    plan.erase(std::remove_if(plan.begin(), plan.end(), [](const pilot::flightPlanLoc& e) { return e.order == 1; }),
               plan.end());
}

// "Don't use SID": the plan without SID, the runway towards the destination when nothing
// else is left.
void fileWithoutSid(pilot& f) {
    f.sidSelezionata = false;
    f.sidFiled = false;
    f.sids.clear();
    f.sidFixes.clear();
    f.clearedSID.clear();
    f.numeroDiSidTrovate = 0;
    f.selectedSID = 0;
    // Restored before the SID entries are removed, as the backup may hold some too. Both lists are
    // then cleaned, so a later restore does not bring the SID back.
    if (!f.FlightPlanBackup.empty()) restorePianoDivolo(&f);
    removeSidEntries(f.FlightPlan);
    removeSidEntries(f.FlightPlanBackup);
    // With no entry left, the plan gets a single one at the destination, which gives the choice of
    // runway a direction to go by.
    if (f.FlightPlan.empty() && !f.arrICAO.empty()) {
        float lat = f.LatDestino, lon = f.LonDestino;
        if (lat == 0.0f && lon == 0.0f) {
            std::string name;
            // Reset because the lookup may have written the position of an airport with a similar
            // ident.
            if (!lookUpAirport(f.arrICAO, nullptr, nullptr, &name, &lat, &lon)) lat = lon = 0.0f;
        }
        if (lat != 0.0f || lon != 0.0f) {
            pilot::flightPlanLoc runway;
            runway.name = "Runway " + f.arrICAO;
            runway.order = 5;
            runway.lat = lat;
            runway.lon = lon;
            f.FlightPlan.push_back(runway);
            if (f.FlightPlanBackup.empty()) f.FlightPlanBackup.push_back(runway);
        }
    }
    f.starSelezionata = true;
    // The searches are switched off before ChangeDepRunway, so that it runs with the choice of no
    // SID already in force.
    lookForSID = 0;
    lookForSTAR = 0;
    manualChooseSID = 0;
    manualChooseSTAR = 0;
    ChangeDepRunway(&f);
    // Set after ChangeDepRunway, so the SID counts as settled when the clearance is requested,
    // whatever the runway change left in the flag.
    f.sidSelezionata = true;
    FlightPlanning_RequestIFRClearance(&f);
}

// The runway is changed first and the SID filed after it. The flags are false during the change
// and true before the clearance is requested.
void fileChosenSid(pilot& f) {
    f.selectedSID = static_cast<int16_t>(depRwySelectedSID);
    f.sidSelezionata = false;
    f.sidFiled = false;
    ChangeDepRunway(&f);
    fileSID11(&f);
    f.sidSelezionata = true;
    f.sidFiled = true;
    FlightPlanning_RequestIFRClearance(&f);
}

// "Automatic SID": the SID is the search's own pick, the one the automatic filing makes (a
// SID that begins the route first), not simply the first in the list.
void fileAutomaticSid(pilot& f) {
    f.sidSelezionata = false;
    f.sidFiled = false;
    manualChooseSID = 0;
    ChangeDepRunway(&f);
    // Searched after the runway change, because the search takes f.departureRunway.
    searchSID11(f.depICAO, f.departureRunway, &f, false);
    if (f.numeroDiSidTrovate > 0) {
        fileSID11(&f);
        f.sidFiled = true;
    }
    // True even when no SID was found, as nothing remains to be chosen. sidFiled then stays false.
    f.sidSelezionata = true;
    FlightPlanning_RequestIFRClearance(&f);
}

// Shows only runway row r, checked ("On Runway"), or every row with "Automatic" (r < 0).
void trackRunway(int r) {
    MUI_SetCheckboxState(win, rows.automatic, r < 0 ? 1 : 0);
    MUI_SetElementVisible(win, rows.automatic, r < 0 ? 1 : 0);
    for (int i = 0; i < depRwyRunwayCount; ++i) {
        MUI_SetCheckboxState(win, rows.runways[i], i == r ? 1 : 0);
        MUI_SetElementVisible(win, rows.runways[i], r < 0 || i == r ? 1 : 0);
        if (r < 0) MUI_SetElementEnabled(win, rows.runways[i], 1);
    }
    setHeader(r >= 0 ? designatorOf(r) : nullptr);
}

// Acts only when the aircraft enters, changes or leaves a runway. Entering row 3 selects row 3 in
// place of any earlier choice, and leaving it goes back to "Automatic".
void trackOnRunway(pilot& f) {
    const AircraftOnRunway on = DetectAircraftOnRunway(&f);
    if (on.found && on.endIndex >= 0) {
        // Returns while the aircraft stays on the same runway, so a choice made by hand is not
        // overwritten on every frame.
        if (depRwyOnRunway && on.endIndex == depRwyOnRunwayIdx) return;
        depRwyOnRunway = true;
        depRwyOnRunwayIdx = on.endIndex;
        depRwySelectedRwy = on.endIndex;
        trackRunway(on.endIndex);
    } else {
        if (!depRwyOnRunway && depRwyOnRunwayIdx == -1) return;
        depRwyOnRunway = false;
        depRwyOnRunwayIdx = -1;
        depRwySelectedRwy = -1;
        trackRunway(-1);
    }
    MUI_RecalcHeight(win);
}

NavPreviewPoint previewPoint(float lat, float lon, const std::string& label, int kind) {
    NavPreviewPoint p;
    p.latitude = lat;
    p.longitude = lon;
    p.label = label;
    p.kind = kind;
    return p;
}

// The runway under the mouse comes first, then the selected one, then the flight's present
// departure runway. Its end is the first point, and the SID fixes follow it.
void updatePreview(pilot& f) {
    if (!previewSIDSTAR) {
        NavDisplay_HidePreview();
        return;
    }
    std::vector<NavPreviewPoint> points;
    int r = -1;
    const int hoveredRunway =
        RwyDialog_HoveredTag(win, kDepRwyTagFirstRunway, kDepRwyTagFirstRunway + kMaxRunwayRows - 1);
    if (hoveredRunway >= 0 && validRunwayRow(hoveredRunway - kDepRwyTagFirstRunway))
        r = hoveredRunway - kDepRwyTagFirstRunway;
    else if (validRunwayRow(depRwySelectedRwy))
        r = depRwySelectedRwy;
    if (r >= 0) {
        const Parser::runway& end = runwayEnds()[static_cast<size_t>(r)];
        // A latitude of 0 is taken to mean that the end has no position.
        if (end.lat == 0.0f) {
            NavDisplay_HidePreview();
            return;
        }
        points.push_back(previewPoint(end.lat, end.lon, std::string("RWY ") + end.name, 0));
        // The two ends of a runway stand next to each other in the list: row 2 goes with 3, and
        // row 3 with 2. A last row without a partner is drawn alone.
        const int opposite = r % 2 == 1 ? r - 1 : r + 1;
        if (opposite < static_cast<int>(runwayEnds().size())) {
            const Parser::runway& other = runwayEnds()[static_cast<size_t>(opposite)];
            points.push_back(previewPoint(other.lat, other.lon, std::string("RWY ") + other.name, 0));
        }
    } else if (f.RunwayDeparture.lat != 0.0f) {
        points.push_back(previewPoint(f.RunwayDeparture.lat, f.RunwayDeparture.lon,
                                      std::string("RWY ") + f.RunwayDeparture.name, 0));
    } else {
        NavDisplay_HidePreview();
        return;
    }

    const int sid = RwyDialog_PreviewedProcedure(win, depRwyExpandSID, kDepRwyTagFirstSID, depRwySelectedSID);
    if (sid >= 0 && sid < f.numeroDiSidTrovate) {
        const double lat0 = points.front().latitude, lon0 = points.front().longitude;
        for (const pilot::sidFix& fix : f.sidFixes) {
            // sidFixes holds the fixes of all found SIDs, so those of other procedures are passed
            // over, as are fixes without coordinates.
            if (fix.procIndex != sid || fix.lat == 0.0 || fix.lon == 0.0) continue;
            if (std::fabs(fix.lat - lat0) > kPreviewReachDegrees || std::fabs(fix.lon - lon0) > kPreviewReachDegrees)
                continue;
            points.push_back(previewPoint(static_cast<float>(fix.lat), static_cast<float>(fix.lon), fix.procText3, 1));
        }
    }
    RwyDialog_ShowPreview(win, points);
}

// Step 6 of the opening: the remembered place when it lies well inside the UI bounds.
void placeWindow(int savedLeft, int savedTop, int savedValid) {
    const MUI_Bounds ui = MUI_UIBounds();
    // With UI bounds of 1200 by 900 starting at 0/0, a saved left edge from 0 to 1099 and a top
    // from 226 to 900 are accepted. Otherwise the window goes to left 200, top 600.
    const bool inside = savedValid == 1 && savedLeft >= ui.left && savedLeft < ui.right - 100 &&
                        savedTop > ui.bottom + (ui.top - ui.bottom) / 4 && savedTop <= ui.top;
    if (inside) {
        win->savedLeft = savedLeft;
        win->savedTop = savedTop;
    } else {
        win->savedLeft = ui.left + (ui.right - ui.left) / 6;
        win->savedTop = ui.top - (ui.top - ui.bottom) / 3;
    }
    // Set in both cases, so the default place is used in the same way as a remembered one.
    win->useSaved = 1;
}

}  // namespace

void CreateDepartureRunwayDialog() {
    pilot& f = pilotObj;
    depRwyExpandSID = false;
    depRwySelectedRwy = -1;
    depRwyNoSID = false;
    depRwySelectedSID = -1;
    depRwyOnRunway = false;
    depRwyOnRunwayIdx = -1;
    // Detected before the window is built, because the result decides which rows are visible and
    // checked.
    const AircraftOnRunway on = DetectAircraftOnRunway(&f);
    if (on.found && on.endIndex >= 0) {
        depRwyOnRunway = true;
        depRwyOnRunwayIdx = on.endIndex;
        depRwySelectedRwy = on.endIndex;
    }

    const int savedLeft = win->savedLeft, savedTop = win->savedTop, savedValid = win->useSaved;
    if (win->isOpen) MUI_DestroyWindow(win);
    depRwyDialogOpen = true;
    f.isRadioBusy = 1;

    MUI_InitWindow(win, "Departure Runway", 360, MUI_LAYOUT_SINGLE);
    placeWindow(savedLeft, savedTop, savedValid);
    win->onAction = forwardAction;
    win->onClose = DepRwyDialog_OnClose;
    win->onFrame = DepRwyPreview;
    win->onWheel = forwardWheel;
    win->blockClose = 0;

    const int ends = static_cast<int>(f.departureAirport.runways.size());
    depRwyRunwayCount = std::min(ends, kMaxRunwayRows);
    // False when the aircraft's runway end has no row: with 18 ends, index 17 lies past the 16
    // rows and the usual full list is shown.
    const bool onRunway = depRwyOnRunway && depRwyOnRunwayIdx < depRwyRunwayCount;
    rows = DialogRows();
    depRwySection = RwyDialogProcedureSection();

    rows.header = MUI_AddSeparator(win, "Runway Selection", 0);
    if (onRunway) setHeader(designatorOf(depRwyOnRunwayIdx));
    rows.automatic = MUI_AddCheckbox(win, "Automatic", onRunway ? 0 : 1, kDepRwyTagAutomatic, 0);
    if (onRunway) MUI_SetElementVisible(win, rows.automatic, 0);
    for (int i = 0; i < depRwyRunwayCount; ++i) {
        char caption[32];
        std::snprintf(caption, sizeof caption, "Runway %s", f.departureAirport.runways[static_cast<size_t>(i)].name);
        rows.runways[i] =
            MUI_AddCheckbox(win, caption, onRunway && i == depRwyOnRunwayIdx ? 1 : 0, kDepRwyTagFirstRunway + i, 0);
        // The other rows are built but hidden, so trackRunway can show them again once the
        // aircraft leaves the runway.
        if (onRunway && i != depRwyOnRunwayIdx) MUI_SetElementVisible(win, rows.runways[i], 0);
    }
    MUI_AddSpacer(win, 0);
    // VFR flights and the skip setting start with "Don't use SID" checked. The user can still
    // uncheck it.
    depRwyNoSID = f.vfrFlight || skipSIDSTAR;
    depRwySection.dontUse = MUI_AddCheckbox(win, "Don't use SID", depRwyNoSID ? 1 : 0, kDepRwyTagNoSID, 0);
    depRwySection.choose = MUI_AddCheckbox(win, "Choose SID", 0, kDepRwyTagChooseSID, 0);
    RwyDialog_SetChooseLabel(win, depRwySection.choose, depRwySelectedRwy >= 0 && !depRwyNoSID, true,
                             depRwySelectedRwy < 0, depRwyNoSID);
    rows.preview = MUI_AddCheckbox(win, "On Screen Preview", previewSIDSTAR ? 1 : 0, kDepRwyTagPreview, 0);
    RwyDialog_AddProcedureRows(win, depRwySection, true, kDepRwyTagAutomaticSID, kDepRwyTagFirstSID);
    rows.tooltip = MUI_AddLabel(win, " ", 0, nullptr);
    // The label also serves as the window's status line. It starts as a single blank.
    win->statusLabelIndex = rows.tooltip;
    MUI_AddSpacer(win, 0);
    depRwySection.confirm = MUI_AddButton(win, "Confirm", kDepRwyTagConfirm, 0);
    MUI_SetDefaultByTag(win, kDepRwyTagConfirm);
    rows.cancel = MUI_AddButton(win, "Cancel", kDepRwyTagCancel, 0);

    // Tested against the number of ends and not of rows, since the search needs only the
    // designator.
    if (depRwyOnRunway && depRwyOnRunwayIdx < ends) {
        CopyText(depRwyPendingRunway, f.departureAirport.runways[static_cast<size_t>(depRwyOnRunwayIdx)].name);
        depRwyPendingSearch = true;
        depRwyCachedRwyIdx = -2;
    }
    MUI_ShowWindow(win);
}

void DepRwy_RefreshExpandCheck(MUI_Window* window) {
    // The index is -1 until the checkbox has been added.
    if (depRwySection.choose < 0) return;
    RwyDialog_SetChooseLabel(window, depRwySection.choose, depRwySelectedRwy >= 0 && !depRwyNoSID, true,
                             depRwySelectedRwy < 0, depRwyNoSID);
}

void DepRwyDialog_Action(MUI_Window* window, int tag) {
    if (window != win) return;
    if (tag == kDepRwyTagAutomatic) {
        depRwySelectedRwy = -1;
        MUI_SetCheckboxState(win, rows.automatic, 1);
        checkOnlyRunway(-1);
        DepRwy_RefreshExpandCheck(win);
        MUI_SetElementEnabled(win, depRwySection.dontUse, 1);
        MUI_SetElementVisible(win, depRwySection.status, 0);
        // SIDs are listed for one runway, so going back to "Automatic" folds the list away.
        if (depRwyExpandSID) {
            depRwyExpandSID = false;
            MUI_SetCheckboxState(win, depRwySection.choose, 0);
            hideSidSection();
        }
    } else if (tag >= kDepRwyTagFirstRunway && tag < kDepRwyTagFirstRunway + depRwyRunwayCount) {
        const int r = tag - kDepRwyTagFirstRunway;
        depRwySelectedRwy = r;
        // The index refers to the list of the runway selected before and would mean another SID
        // here.
        depRwySelectedSID = -1;
        MUI_SetCheckboxState(win, rows.automatic, 0);
        checkOnlyRunway(r);
        MUI_SetElementEnabled(win, depRwySection.dontUse, 1);
        // Picking a runway opens its SID list by itself, unless "Don't use SID" is checked.
        if (!depRwyNoSID && !depRwyExpandSID) {
            depRwyExpandSID = true;
            MUI_SetCheckboxState(win, depRwySection.choose, 1);
        }
        DepRwy_RefreshExpandCheck(win);
        // A second click on the same runway shows the SIDs already found and saves a search.
        if (depRwyExpandSID && r == depRwyCachedRwyIdx) {
            MUI_SetElementEnabled(win, depRwySection.choose, 1);
            MUI_SetElementEnabled(win, depRwySection.dontUse, 1);
            showCachedSids(r);
        } else {
            requestSearch(r);
        }
    } else if (tag == kDepRwyTagChooseSID) {
        // Updates both flags through the pointers, so depRwyExpandSID must be read after the call.
        RwyDialog_ToggleChoice(win, depRwySection, &depRwyExpandSID, &depRwyNoSID);
        if (!depRwyExpandSID) {
            hideSidSection();
        } else {
            previewZoom = 1.0f;
            if (depRwySelectedRwy != depRwyCachedRwyIdx)
                requestSearch(depRwySelectedRwy);
            else
                showCachedSids(depRwySelectedRwy);
        }
    } else if (tag == kDepRwyTagAutomaticSID) {
        depRwySelectedSID = -1;
        RwyDialog_CheckProcedure(win, depRwySection, -1);
    } else if (tag >= kDepRwyTagFirstSID && tag < kDepRwyTagFirstSID + kRwyDialogProcedureRows) {
        depRwySelectedSID = tag - kDepRwyTagFirstSID;
        RwyDialog_CheckProcedure(win, depRwySection, depRwySelectedSID);
    } else if (tag == kDepRwyTagPreview) {
        previewSIDSTAR = MUI_GetCheckboxState(win, rows.preview) != 0;
        if (!previewSIDSTAR) NavDisplay_HidePreview();
        return;
    } else if (tag == kDepRwyTagConfirm) {
        DepRwyDialog_Apply();
        return;
    } else if (tag == kDepRwyTagCancel) {
        cancelDialog();
        return;
    } else if (tag == kDepRwyTagNoSID) {
        depRwyNoSID = !depRwyNoSID;
        MUI_SetCheckboxState(win, depRwySection.dontUse, depRwyNoSID ? 1 : 0);
        DepRwy_RefreshExpandCheck(win);
        if (depRwyNoSID) {
            depRwyExpandSID = false;
            MUI_SetCheckboxState(win, depRwySection.choose, 0);
            hideSidSection();
        }
    } else {
        return;
    }
    // Reached after a change of runway or SID. The preview switch, Confirm, Cancel and unknown
    // tags have returned before.
    MUI_SetElementEnabled(win, depRwySection.confirm, 1);
}

// Files the selection. The radio is cleared first, then the runway preference and the plan backup
// are stored, and then one of three ways of filing requests the clearance.
void DepRwyDialog_Apply() {
    if (!depRwyDialogOpen) return;
    pilot& f = pilotObj;
    if (readbackWinIsOpen == 1) {
        MUI_DestroyWindow(&muiReadbackWin);
        readbackWinIsOpen = 0;
    }
    readbackAckCount = 0;
    f.isRadioBusy = 0;
    readbackOpenedAt = 0.0f;
    readbackMessage = 0;

    // All ids from 10 to 60, 51 in number. They are removed before the filing below, which
    // requests a new clearance.
    int stale[kLastClearanceId - kFirstClearanceId + 1];
    for (int id = kFirstClearanceId; id <= kLastClearanceId; ++id) stale[id - kFirstClearanceId] = id;
    pipeline.purgeByMessageIds(stale, static_cast<int>(sizeof stale / sizeof stale[0]));

    // Done at the first Confirm only. Confirming again with another runway leaves the filed state
    // as it is.
    if (isFPFiled == 0) {
        isFPFiled = 1;
        f.isFPFiled = 1;
        RadioBox_EraseActionEntries();
    }
    // Stored as row + 1 with 0 for "Automatic", so row 0 becomes 1. It must be set before the
    // filing, which runs ChangeDepRunway.
    f.preferedDepRwyID = depRwySelectedRwy < 0 ? 0 : depRwySelectedRwy + 1;
    // Taken before a SID is filed into the plan. An empty plan does not replace an earlier backup.
    if (!f.FlightPlan.empty()) backupFlightPlan(&f, false, false);
    fillArrivalName(f);

    if (depRwyNoSID)
        fileWithoutSid(f);
    else if (depRwyExpandSID && depRwySelectedSID >= 0)
        fileChosenSid(f);
    else
        fileAutomaticSid(f);

    // Only when the confirmed runway is the one the aircraft stands on: the steps that lead up to
    // the runway then count as done.
    if (depRwyOnRunway && depRwyOnRunwayIdx == depRwySelectedRwy) {
        f.startedOnRunway = true;
        f.isPBApproved = 1;
        f.isEngStartApproved = 1;
        f.isTaxiingApproved = 1;
        f.isOnHoldingPoint = 1;
    }
    resetSelection();
    // The request just made may have queued a message, in which case the radio stays busy.
    if (pipeline.isEmpty() && !pipeline.isWaitingForConfirm()) f.isRadioBusy = 0;
    closeWindow();
}

// Lets other code press Confirm. False means that no dialog was open and nothing was filed.
bool Dialogs_ConfirmDepartureRunwaySelection() {
    if (!win->isOpen || !depRwyDialogOpen) return false;
    DepRwyDialog_Apply();
    return true;
}

// Only notes the wish to cancel. The work, which opens another window, is left to
// DepRwyDialog_CheckDeferredCancel and so happens outside the close callback.
void DepRwyDialog_OnClose(MUI_Window*) {
    if (depRwyDialogOpen) depRwyCancelPending = true;
}

// Also treats a window that is no longer visible as cancelled, so the radio is not left busy
// behind a dialog nobody can see.
void DepRwyDialog_CheckDeferredCancel() {
    if (depRwyCancelPending) {
        depRwyCancelPending = false;
        cancelDialog();
    } else if (depRwyDialogOpen && win->windowId && !XPLMGetWindowIsVisible(win->windowId) &&
               !VrWindows_HiddenByVr(win->windowId)) {  // a window out of VR the simulator hides in VR
        cancelDialog();
    }
}

void DepRwyPreview(MUI_Window* window) {
    if (window != win || !win->isOpen) return;
    // Runs before the preview, so a runway just entered is drawn on the same frame.
    trackOnRunway(pilotObj);
    updatePreview(pilotObj);
}

// False while the preview is off, which reports the wheel as not used.
bool DepRwyDialog_OnWheel(MUI_Window*, int, int, int clicks) {
    if (!previewSIDSTAR) return false;
    RwyDialog_ZoomPreview(clicks);
    return true;
}
