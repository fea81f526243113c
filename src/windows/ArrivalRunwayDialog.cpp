// The Arrival Runway dialog: runway rows with their ILS, the STAR choice, the approximation
// and parking options, the preview of the arrival as it would be built, and Confirm, the
// only way out, which builds the arrival and gives the landing information.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "airport/AptDatIndex.h"
#include "airport/AptDatRead.h"
#include "airport/IlsTable.h"
#include "airport/RouteGeometry.h"
#include "atc/ApproachCalls.h"
#include "base/AircraftProfile.h"
#include "base/FilingState.h"
#include "base/GeoUtils.h"
#include "base/Log.h"
#include "base/Settings.h"
#include "display/NavDisplay.h"
#include "flightplan/ArrivalPath.h"
#include "flightplan/ArrivalPathPoints.h"
#include "flightplan/FlightPlanList.h"
#include "flightplan/FlightPlanWindows.h"
#include "radio/ATCPipeline.h"
#include "ui/MuiPlacement.h"
#include "windows/RunwayDialogs.h"

bool arrRwyDialogOpen = false;
// Row index into listedEnds, or -1 for the automatic runway.
int arrRwySelectedRwy = -1;
int arrRwySelectedSTAR = -1;
bool arrRwyExpandSTAR = false;
bool arrRwyNoSTAR = false;
// The row whose STAR search result is held. -2 means none; -1 could not serve for that, since it
// would equal the automatic value of arrRwySelectedRwy and pass for a finished search.
int arrRwyCachedRwyIdx = -2;
bool arrRwyPendingSearch = false;
// Runway rows really built, at most kMaxRunwayRows; it can be smaller than listedEnds.
int arrRwyRunwayCount = 0;
RwyDialogProcedureSection arrRwySection;

namespace {

constexpr int kMaxRunwayRows = 16;
constexpr int kIlsType = 4;
// STAR fixes and the last fix farther than this from the threshold (degrees of latitude
// or longitude) are left out of the preview.
constexpr double kPreviewReachDegrees = 5.0;
constexpr double kSamePositionDegrees = 1e-6;
constexpr float kStraightAngleDeg = 45.0f;

// Element indexes inside the window, -1 until the element is added. Entries of runways count only
// below arrRwyRunwayCount.
struct DialogRows {
    int automatic = -1;
    int runways[kMaxRunwayRows];
    int preview = -1;
    int approximation = -1;
    int tooltip = -1;
    int parking = -1;
};
DialogRows rows;

// The runway ends the dialog lists and the airport they belong to, copied from tmpParser
// when the dialog opens: the rows, the STAR searches and Confirm all speak of these, even
// when the scratch model is read for another airport meanwhile.
std::vector<Parser::runway> listedEnds;
std::string listedAirport;

MUI_Window* const win = &muiArrRunwayWin;

// A listed row has runway data, a built row also has a checkbox. With 20 runway ends, rows 16 to
// 19 are listed but not built, and can still serve as the opposite end in the preview.
bool listedRow(int r) { return r >= 0 && r < static_cast<int>(listedEnds.size()); }
bool builtRow(int r) { return r >= 0 && r < arrRwyRunwayCount && listedRow(r); }

void forwardAction(MUI_Window* window, int, int tag) { ArrRwyDialog_Action(window, tag); }
void forwardFrame(MUI_Window* window) { ArrRwyPreview(window); }
int forwardWheel(MUI_Window* window, int x, int y, int clicks) {
    return ArrRwyDialog_OnWheel(window, x, y, clicks) ? 1 : 0;
}

// Reads the arrival airport into the scratch model. An airport the index does not know
// leaves it empty: its rows must never be another airport's runways. False while an
// oversized one is read off the frame: the dialog is made again on the frame it lands.
bool loadArrivalAirport(pilot& f) {
    const auto entry = IcaoMap.find(f.arrICAO);
    if (entry != IcaoMap.end() && !entry->second.path.empty()) {
        if (!AptDat_ReadOrWait(tmpParser, f.arrICAO, entry->second.path, entry->second.offset, f.magneticVariation,
                               "Arrival Runway dialog", [] { CreateArrivalRunwayDialog(); }))
            return false;
    } else {
        tmpParser = Parser();
        LogRaw("Vorlane: arrival airport '%s' is not in the airport index; only the automatic runway is offered\n",
               f.arrICAO.c_str());
    }
    // Copied only after the read is complete; while a large airport is awaited the function has
    // already returned and the former list stands.
    listedAirport = f.arrICAO;
    listedEnds = tmpParser.runways;
    return true;
}

void runwayCaption(const pilot& f, const Parser::runway& end, char* caption, std::size_t size) {
    const auto ils = ILSMap.find(f.arrICAO);
    if (ils != ILSMap.end()) {
        // The first matching record supplies the caption. A frequency of 11030 is shown as 110.30,
        // and a course of 9 is padded to 009; the two escaped bytes are the degree sign in UTF-8.
        for (const ILSDat& rec : ils->second.ils) {
            if (rec.type != kIlsType || rec.runway != end.name) continue;
            std::snprintf(caption, size, "Runway %s  (ILS %.2f / %03.0f\xC2\xB0)", end.name, rec.frequency / 100.0,
                          static_cast<double>(rec.course));
            return;
        }
    }
    std::snprintf(caption, size, "Runway %s", end.name);
}

// Makes the checkboxes behave like radio buttons. Passing -1 matches no row and so clears them
// all.
void checkOnlyRunway(int r) {
    for (int i = 0; i < arrRwyRunwayCount; ++i) MUI_SetCheckboxState(win, rows.runways[i], i == r ? 1 : 0);
}

// Puts the STAR choice away together with all that hangs on it: the pending search, the picked
// STAR, the preview and its zoom. The grid goes back to one column before the window is fitted to
// what remains.
void hideStarSection() {
    arrRwyExpandSTAR = false;
    MUI_SetCheckboxState(win, arrRwySection.choose, 0);
    NavDisplay_HidePreview();
    previewZoom = 1.0f;
    arrRwyPendingSearch = false;
    arrRwySelectedSTAR = -1;
    MUI_SetElementVisible(win, arrRwySection.separator, 0);
    // A search put away with the section: its "Searching STAR..." would never be answered.
    MUI_SetElementVisible(win, arrRwySection.status, 0);
    MUI_SetElementVisible(win, arrRwySection.automatic, 0);
    for (int row : arrRwySection.rows) MUI_SetElementVisible(win, row, 0);
    win->gridColumns = 1;
    RwyDialog_FitWindow(win);
}

// Forgets the picked STAR and the held result before asking for a new search, because a STAR index
// means something only within the list of the runway it was found for.
void requestSearch() {
    arrRwySelectedSTAR = -1;
    arrRwyPendingSearch = true;
    arrRwyCachedRwyIdx = -2;
    RwyDialog_ShowSearching(win, arrRwySection, false);
}

// Fills the STAR rows from the result already held in pilotObj, without a new search. Row -1 has
// no designator, so the text for an empty result then names no runway. An empty result also folds
// the section, and a longer one is cut to kRwyDialogProcedureRows.
void showCachedStars(int r, bool afterRunwayClick) {
    const int total = pilotObj.numeroDiStarTrovate;
    const char* designator = ArrRwyDialog_RunwayDesignator(r);
    char text[96];
    if (total <= 0) {
        arrRwyExpandSTAR = false;
        if (designator[0] == '\0')
            std::snprintf(text, sizeof text, "No STAR available");
        else
            std::snprintf(text, sizeof text, "No STAR available for Runway %s", designator);
        RwyDialog_ShowNone(win, arrRwySection, text);
        return;
    }
    if (afterRunwayClick) {
        MUI_SetElementEnabled(win, arrRwySection.choose, 1);
        MUI_SetElementEnabled(win, arrRwySection.dontUse, 1);
    }
    RwyDialog_ShowFound(win, arrRwySection, false, designator, std::min(total, kRwyDialogProcedureRows));
}

// Brings the choices back to automatic. ArrRwyDialog_Apply calls it only after the build, since
// these values are what it hands to the flight.
void resetSelection() {
    arrRwyCachedRwyIdx = -2;
    arrRwySelectedRwy = -1;
    arrRwyExpandSTAR = false;
    arrRwyNoSTAR = false;
    arrRwySelectedSTAR = -1;
}

NavPreviewPoint previewPoint(double lat, double lon, const std::string& label, int kind) {
    NavPreviewPoint p;
    p.latitude = static_cast<float>(lat);
    p.longitude = static_cast<float>(lon);
    p.label = label;
    p.kind = kind;
    return p;
}

// A box in degrees, not a circle in miles: 5 degrees of latitude are about 300 nm, while 5 degrees
// of longitude at latitude 60 are only about 150 nm.
bool withinReach(double lat, double lon, double thrLat, double thrLon) {
    return std::fabs(lat - thrLat) <= kPreviewReachDegrees && std::fabs(lon - thrLon) <= kPreviewReachDegrees;
}

// The remembered place when there is one, else left of the UI's middle.
void placeWindow(int savedLeft, int savedTop, int savedValid) {
    const MUI_Bounds ui = MUI_UIBounds();
    MUI_PlaceSavedOr(win, savedValid, savedLeft, savedTop, ui.left + 30, ui.top - (ui.top - ui.bottom) / 2 + 200);
}

}  // namespace

const std::string& ArrRwyDialog_ListedAirport() { return listedAirport; }

const char* ArrRwyDialog_RunwayDesignator(int row) {
    return listedRow(row) ? listedEnds[static_cast<std::size_t>(row)].name : "";
}

// Builds the dialog from scratch, also when it is already open. If the airport has to be read off
// the frame, it returns early and is called again from the top once the read is done.
void CreateArrivalRunwayDialog() {
    pilot& f = pilotObj;
    arrRwySelectedRwy = -1;
    arrRwyExpandSTAR = false;
    arrRwySelectedSTAR = -1;
    // Taken before the destroy and the new MUI_InitWindow, so a rebuilt dialog returns to its
    // former place.
    const int savedLeft = win->savedLeft, savedTop = win->savedTop, savedValid = win->useSaved;
    if (win->isOpen) {
        win->blockClose = 0;
        MUI_DestroyWindow(win);
    }
    // Both are set before the read, so the dialog counts as open and the radio as busy even while
    // the airport is awaited.
    arrRwyDialogOpen = true;
    f.isRadioBusy = 1;
    if (!loadArrivalAirport(f)) return;

    MUI_InitWindow(win, "Arrival Runway", 360, MUI_LAYOUT_SINGLE);
    placeWindow(savedLeft, savedTop, savedValid);
    win->onAction = forwardAction;
    win->onFrame = forwardFrame;
    win->onWheel = forwardWheel;
    win->onClose = nullptr;
    // Holds the window open until a choice is made; ArrRwyDialog_Apply, and a rebuild above, lift
    // it before they take the window down.
    win->blockClose = 1;

    // The old element indexes belong to the former window and must be dropped before new elements
    // are added.
    rows = DialogRows();
    arrRwySection = RwyDialogProcedureSection();
    MUI_AddSeparator(win, "Runway Selection", 0);
    rows.automatic = MUI_AddCheckbox(win, "Automatic", 1, kArrRwyTagAutomatic, 0);
    arrRwyRunwayCount = std::min(static_cast<int>(listedEnds.size()), kMaxRunwayRows);
    for (int i = 0; i < arrRwyRunwayCount; ++i) {
        char caption[96];
        runwayCaption(f, listedEnds[static_cast<std::size_t>(i)], caption, sizeof caption);
        // The tag carries the row number: ArrRwyDialog_Action subtracts kArrRwyTagFirstRunway to
        // get i back.
        rows.runways[i] = MUI_AddCheckbox(win, caption, 0, kArrRwyTagFirstRunway + i, 0);
    }
    MUI_AddSpacer(win, 0);
    // VFR flights and the skipSIDSTAR setting only preset this box; the user can still change it.
    arrRwyNoSTAR = f.vfrFlight || skipSIDSTAR;
    arrRwySection.dontUse = MUI_AddCheckbox(win, "Don't use STAR", arrRwyNoSTAR ? 1 : 0, kArrRwyTagNoSTAR, 0);
    arrRwySection.choose = MUI_AddCheckbox(win, "Choose STAR", 0, kArrRwyTagChooseSTAR, 0);
    RwyDialog_SetChooseLabel(win, arrRwySection.choose, arrRwySelectedRwy >= 0 && !arrRwyNoSTAR, false,
                             arrRwySelectedRwy < 0, arrRwyNoSTAR);
    rows.preview = MUI_AddCheckbox(win, "On Screen Preview", previewSIDSTAR ? 1 : 0, kArrRwyTagPreview, 0);
    // The box states the opposite of the setting: checked means skipApprox is false.
    rows.approximation =
        MUI_AddCheckbox(win, "Place approximation fixes", skipApprox ? 0 : 1, kArrRwyTagApproximation, 0);
    RwyDialog_AddProcedureRows(win, arrRwySection, false, kArrRwyTagAutomaticSTAR, kArrRwyTagFirstSTAR);
    rows.tooltip = MUI_AddLabel(win, " ", 0, nullptr);
    win->statusLabelIndex = rows.tooltip;
    MUI_AddSpacer(win, 0);
    rows.parking =
        MUI_AddCheckbox(win, "Select parking at destination", manualParkingSelection ? 1 : 0, kArrRwyTagParking, 0);
    arrRwySection.confirm = MUI_AddButton(win, "Confirm", kArrRwyTagConfirm, 0);
    MUI_SetDefaultByTag(win, kArrRwyTagConfirm);
    MUI_ShowWindow(win);
}

void ArrRwy_RefreshExpandCheck(MUI_Window* window) {
    // Before the dialog is first built there is no such checkbox, and a negative index must not
    // reach the toolkit.
    if (arrRwySection.choose < 0) return;
    RwyDialog_SetChooseLabel(window, arrRwySection.choose, arrRwySelectedRwy >= 0 && !arrRwyNoSTAR, false,
                             arrRwySelectedRwy < 0, arrRwyNoSTAR);
}

// Handles every click in the dialog. The branches that change the runway or STAR choice run on to
// the last line, which enables Confirm; the plain options, Confirm itself and unknown tags return
// before it.
void ArrRwyDialog_Action(MUI_Window* window, int tag) {
    if (window != win) return;
    if (tag == kArrRwyTagAutomatic) {
        arrRwySelectedRwy = -1;
        // Checked again by code, because a click on the box that is already checked must not leave
        // the dialog with no runway choice.
        MUI_SetCheckboxState(win, rows.automatic, 1);
        checkOnlyRunway(-1);
        ArrRwy_RefreshExpandCheck(win);
        MUI_SetElementEnabled(win, arrRwySection.dontUse, 1);
        MUI_SetElementVisible(win, arrRwySection.status, 0);
        if (arrRwyExpandSTAR) hideStarSection();
    } else if (tag >= kArrRwyTagFirstRunway && tag < kArrRwyTagFirstRunway + arrRwyRunwayCount) {
        const int r = tag - kArrRwyTagFirstRunway;
        arrRwySelectedRwy = r;
        // The picked STAR is an index into the previous runway's list and would name another
        // procedure in the new one.
        arrRwySelectedSTAR = -1;
        MUI_SetCheckboxState(win, rows.automatic, 0);
        checkOnlyRunway(r);
        // Picking a runway unfolds the STAR section by itself, unless "Don't use STAR" is set.
        if (!arrRwyNoSTAR && !arrRwyExpandSTAR) {
            arrRwyExpandSTAR = true;
            MUI_SetCheckboxState(win, arrRwySection.choose, 1);
        }
        ArrRwy_RefreshExpandCheck(win);
        // Clicking the runway whose result is held shows it at once; another row starts a search.
        if (arrRwyExpandSTAR && r < arrRwyRunwayCount) {
            if (r == arrRwyCachedRwyIdx)
                showCachedStars(r, true);
            else
                requestSearch();
        }
    } else if (tag == kArrRwyTagChooseSTAR) {
        // Both flags are passed by address, so the test below reads the state after the toggle.
        RwyDialog_ToggleChoice(win, arrRwySection, &arrRwyExpandSTAR, &arrRwyNoSTAR);
        if (!arrRwyExpandSTAR) {
            NavDisplay_HidePreview();
            arrRwyPendingSearch = false;
            previewZoom = 1.0f;
            arrRwySelectedSTAR = -1;
            MUI_SetElementVisible(win, arrRwySection.status, 0);
            RwyDialog_ShowProcedureRows(win, arrRwySection.separator, arrRwySection.automatic, arrRwySection.rows, 0,
                                        false);
        } else {
            previewZoom = 1.0f;
            // With the automatic runway the selection is -1 and a cleared cache is -2, so the two
            // differ and a search is requested.
            if (arrRwySelectedRwy != arrRwyCachedRwyIdx)
                requestSearch();
            else
                showCachedStars(builtRow(arrRwySelectedRwy) ? arrRwySelectedRwy : arrRwyCachedRwyIdx, false);
        }
    } else if (tag == kArrRwyTagAutomaticSTAR) {
        arrRwySelectedSTAR = -1;
        RwyDialog_CheckProcedure(win, arrRwySection, -1);
    } else if (tag >= kArrRwyTagFirstSTAR && tag < kArrRwyTagFirstSTAR + kRwyDialogProcedureRows) {
        arrRwySelectedSTAR = tag - kArrRwyTagFirstSTAR;
        RwyDialog_CheckProcedure(win, arrRwySection, arrRwySelectedSTAR);
    } else if (tag == kArrRwyTagPreview) {
        // Takes effect for this session's preview only here, whereas the approximation option
        // below writes the settings at once.
        previewSIDSTAR = MUI_GetCheckboxState(win, rows.preview) != 0;
        if (!previewSIDSTAR) NavDisplay_HidePreview();
        return;
    } else if (tag == kArrRwyTagApproximation) {
        skipApprox = MUI_GetCheckboxState(win, rows.approximation) == 0;
        writeSettings();
        return;
    } else if (tag == kArrRwyTagConfirm) {
        ArrRwyDialog_Apply();
        return;
    } else if (tag == kArrRwyTagNoSTAR) {
        // The variable decides and the checkbox follows it, so the two cannot drift apart.
        arrRwyNoSTAR = !arrRwyNoSTAR;
        MUI_SetCheckboxState(win, arrRwySection.dontUse, arrRwyNoSTAR ? 1 : 0);
        ArrRwy_RefreshExpandCheck(win);
        if (arrRwyNoSTAR) hideStarSection();
    } else if (tag == kArrRwyTagParking) {
        manualParkingSelection = MUI_GetCheckboxState(win, rows.parking) != 0;
        return;
    } else {
        return;
    }
    MUI_SetElementEnabled(win, arrRwySection.confirm, 1);
}

// Turns the choices into flight data, builds the arrival, gives the landing information and closes
// the dialog. The order matters: the build reads the values set before it, and the selection is
// cleared only afterwards.
void ArrRwyDialog_Apply() {
    // The read below may call this function again later. If the choice has been applied by then,
    // the cleared flag stops a second build.
    if (!arrRwyDialogOpen) return;
    pilot& f = pilotObj;
    // The arrival is built and its landing information given at once: an oversized arrival
    // airport is read off the frame first, the choice applied on the frame it lands.
    if (!ArrivalPath_ReadArrivalAirport(&f, "Arrival Runway dialog's choice", [] { ArrRwyDialog_Apply(); })) return;

    // A row names a runway of the airport it was listed from, and of no other.
    if (arrRwySelectedRwy >= 0 && listedAirport != f.arrICAO) {
        LogRaw(
            "Vorlane: the runway picked for %s does not apply to the arrival airport %s; the runway is chosen "
            "automatically\n",
            listedAirport.c_str(), f.arrICAO.c_str());
        f.preferedArrRwyID = 0;
    } else {
        // The flight counts runways from 1 and keeps 0 for automatic, so row 2 is stored as 3.
        f.preferedArrRwyID = arrRwySelectedRwy < 0 ? 0 : arrRwySelectedRwy + 1;
    }

    if (arrRwyNoSTAR) {
        lookForSTAR = 0;
        manualChooseSTAR = 0;
        // STARs a runway click listed must not come back into the plan.
        f.stars.clear();
        // The list, its fixes and the count are emptied together; a count left above zero would
        // speak of STARs that are gone.
        f.starFixes.clear();
        f.numeroDiStarTrovate = 0;
    } else if (arrRwyExpandSTAR && arrRwySelectedSTAR >= 0) {
        f.selectedSTAR = static_cast<int16_t>(arrRwySelectedSTAR);
        manualChooseSTAR = 1;  // the build's search keeps the STAR picked here
    } else {
        manualChooseSTAR = 0;  // "Automatic STAR": the build's search makes its own pick
    }

    BuildArrivalPath(&f, true);
    f.informazioniDiAtterraggioComunicate = 1;
    ComunicaInformazioniAtterraggio(&f);

    resetSelection();
    arrRwyDialogOpen = false;
    // Giving the landing information may have put calls into the pipeline. The radio is released
    // only when nothing is queued and no confirmation is awaited.
    if (pipeline.isEmpty() && !pipeline.isWaitingForConfirm()) f.isRadioBusy = 0;
    NavDisplay_HidePreview();
    previewZoom = 1.0f;
    // Lifted before the close is requested, since it was set to keep the dialog from closing.
    win->blockClose = 0;
    win->onClose = nullptr;
    MUI_RequestClose(win);
}

// True means the choice was passed to ArrRwyDialog_Apply, not that the arrival is already built:
// an airport read off the frame finishes the work later.
bool Dialogs_ConfirmArrivalRunwaySelection() {
    if (!win->isOpen || !arrRwyDialogOpen) return false;
    ArrRwyDialog_Apply();
    return true;
}

// Returns the flight's arrival data and the dialog's choices to their starting values. It neither
// closes the window nor changes preferedArrRwyID.
void ArrRwyDialog_ResetArrivalSelection() {
    pilot& f = pilotObj;
    f.arrivalState = 0;
    f.ilsPathCreated = false;
    f.RunwayArrival.landingType = 0;
    f.RunwayArrival.ilsFrequency = 0;
    f.RunwayArrival.ilsCourse = 0.0f;
    f.QuotaIntercILSAnnunciata = false;
    f.starSelezionata = false;
    f.starFiled = false;
    f.stars.clear();
    f.starFixes.clear();
    f.numeroDiStarTrovate = 0;
    f.informazioniDiAtterraggioComunicate = 0;
    resetSelection();
}

// Works out the preview in flying order: STAR fixes or the last fix, then the approximation or
// traffic pattern points, the final approach point, the runway and its opposite end. A null flight
// or a runway without a position gives an empty list, which makes ArrRwyPreview hide the display.
std::vector<NavPreviewPoint> ArrRwyDialog_PreviewPoints(pilot* flight, int r, int star) {
    std::vector<NavPreviewPoint> points;
    if (!flight) return points;
    pilot& f = *flight;

    // The runway: a listed row, else the flight's arrival runway slot.
    double thrLat = 0.0, thrLon = 0.0;
    float heading = 0.0f;
    std::string designator;
    int opposite = -1;
    if (listedRow(r)) {
        const Parser::runway& end = listedEnds[static_cast<std::size_t>(r)];
        if (end.lat == 0.0f) return points;
        thrLat = end.lat;
        thrLon = end.lon;
        heading = end.heading;
        designator = end.name;
        // The two ends of a runway stand next to each other in the list, so row 2 pairs with 3 and
        // row 3 with 2. A last row without a partner fails listedRow and gets no opposite end.
        const int other = r % 2 == 1 ? r - 1 : r + 1;
        if (listedRow(other)) opposite = other;
    } else {
        if (f.RunwayArrival.lat == 0.0f) return points;
        thrLat = f.RunwayArrival.lat;
        thrLon = f.RunwayArrival.lon;
        heading = f.RunwayArrival.heading;
        designator = f.RunwayArrival.name;
    }

    // Where the arrival starts: inside the runway's final approach fix the aircraft itself,
    // as the builder starts it there without a STAR; else the last fix before the arrival,
    // the STAR's, else the route's.
    const bool fromAircraft = ArrivalPath_InsideFinalApproachFix(&f, thrLat, thrLon, heading);
    const bool validStar =
        !fromAircraft && star >= 0 && star < f.numeroDiStarTrovate && star < static_cast<int>(f.stars.size());
    bool haveLast = fromAircraft;
    double lastLat = fromAircraft ? f.lat : 0.0, lastLon = fromAircraft ? f.lon : 0.0;
    if (validStar) {
        // Walks backwards, so the first match is the fix of this STAR nearest the runway; fixes
        // without a latitude are skipped.
        for (auto it = f.starFixes.rbegin(); it != f.starFixes.rend() && !haveLast; ++it) {
            if (it->procIndex != star || it->lat == 0.0) continue;
            haveLast = true;
            lastLat = it->lat;
            lastLon = it->lon;
        }
    }
    if (!haveLast) {
        for (auto it = f.FlightPlan.rbegin(); it != f.FlightPlan.rend() && !haveLast; ++it) {
            // Only legs up to the en-route part count; later ones belong to an arrival that may
            // already be in the plan.
            if (it->order > kLegEnroute) continue;
            haveLast = true;
            lastLat = it->lat;
            lastLon = it->lon;
        }
    }

    // The builder's decision, reduced: straight in, or whether an approximation point is
    // placed, from the last fix's distance and angle off the final approach.
    const AircraftCategoryProfile* profile = DescentController_GetProfile(f.category);
    // The direction from the threshold back out along the final: heading 270 gives 90, and heading
    // 90 gives 270.
    const float reciprocal = heading >= 180.0f ? heading - 180.0f : heading + 180.0f;
    // With no last fix at all these defaults stand: the final approach point is still drawn for an
    // IFR flight, labelled as having no approximation.
    bool skipAll = false, approxWanted = false, approxDropped = true;
    if (haveLast) {
        distanceToCoord toLast;
        CalcolaDistanzaCoordinataMini(thrLat, thrLon, lastLat, lastLon, &toLast, nullptr);  // true, as `reciprocal`
        const float d = toLast.distance;
        // The angle between the last fix and the extended final, seen from the threshold. For
        // heading 270 the reciprocal is 90, so a fix bearing 120 is 30 degrees off.
        const float w = GetHeadingDifference(toLast.bearing, reciprocal);
        skipAll = d < profile->straightInDistNm && w < profile->straightInMaxHdgDeg;
        // From the aircraft, straight in only when it also heads along the final.
        if (fromAircraft && GetHeadingDifference(TrueHeadingOf(&f), heading) >= profile->straightInMaxHdgDeg)
            skipAll = false;
        // A last fix lined up too near the threshold: the arrival turns round through an
        // approximation point.
        const bool fixTooClose = skipAll && !fromAircraft && d < kArrivalFixTooCloseNm;
        if (fixTooClose) skipAll = false;
        if (!skipAll) {
            approxWanted = true;
            // The point is dropped when the fix is nearly lined up, when it is too close, or when
            // the user turned the option off. Below 45 degrees a fix far enough out also drops it.
            // At 30 degrees off, provided that reaches apxMinAlignDeg, it stays only for distances
            // from apxImpossibleDistNm up to, but not including, apxStraightDistNm.
            approxDropped = fixTooClose
                                ? skipApprox
                                : w < profile->apxMinAlignDeg ||
                                      (w < kStraightAngleDeg &&
                                       (d >= profile->apxStraightDistNm || d < profile->apxImpossibleDistNm)) ||
                                      (w >= kStraightAngleDeg && d < profile->apxImpossibleDistNm) || skipApprox;
        }
    }

    bool starFixAdded = false;
    if (validStar) {
        for (const pilot::starFix& fix : f.starFixes) {
            if (fix.procIndex != star || fix.lat == 0.0 || fix.lon == 0.0) continue;
            if (!withinReach(fix.lat, fix.lon, thrLat, thrLon)) continue;
            points.push_back(previewPoint(fix.lat, fix.lon, fix.procText3, 3));
            starFixAdded = true;
        }
    }
    // Also the fallback for a STAR whose fixes were all out of reach or without a position.
    if (!starFixAdded && haveLast && withinReach(lastLat, lastLon, thrLat, thrLon)) {
        std::string label = fromAircraft ? "Aircraft" : "LAST FIX";
        for (const pilot::flightPlanLoc& e : f.FlightPlan) {
            if (fromAircraft || e.order > kLegEnroute) continue;
            // A plan leg at the same place, to within about a tenth of a metre, lends its name to
            // the point.
            if (std::fabs(e.lat - lastLat) <= kSamePositionDegrees &&
                std::fabs(e.lon - lastLon) <= kSamePositionDegrees)
                label = e.name;
        }
        points.push_back(previewPoint(lastLat, lastLon, label, 3));
    }

    flightPlanLoc finalPoint;
    finalPoint.order = kLegFinal;
    // Computed in every case, because the IFR approximation point below needs it as well as the
    // ILS point.
    DisegnaTraiettoria(thrLat, thrLon, reciprocal, static_cast<float>(profile->ilsFrontNm), &finalPoint, &f);
    if (approxWanted && !approxDropped) {
        // A VFR flight gets the four points of a traffic pattern in place of one approximation
        // point.
        if (f.vfrFlight) {
            flightPlanLoc entry, downwind, base, final;
            ComputeVfrTrafficPattern(&f, static_cast<float>(thrLat), static_cast<float>(thrLon), heading, entry,
                                     downwind, base, final);
            points.push_back(previewPoint(entry.lat, entry.lon, "Pattern Entry", 7));
            points.push_back(previewPoint(downwind.lat, downwind.lon, "Downwind", 7));
            points.push_back(previewPoint(base.lat, base.lon, "Base", 7));
            points.push_back(previewPoint(final.lat, final.lon, "Final", 7));
        } else {
            flightPlanLoc apx;
            if (FlightPlanning_BuildIfrApproximationPoint(&f, lastLat, lastLon, thrLat, thrLon, finalPoint, heading,
                                                          apx, false))
                points.push_back(previewPoint(apx.lat, apx.lon, apx.name, 7));
        }
    }
    // Left out for VFR, and for a straight-in arrival, which goes from the last fix to the runway.
    if (!f.vfrFlight && !skipAll)
        points.push_back(previewPoint(finalPoint.lat, finalPoint.lon, approxDropped ? "ILS (no approx)" : "ILS", 8));

    points.push_back(previewPoint(thrLat, thrLon, "RWY " + designator, 6));
    if (opposite >= 0) {
        const Parser::runway& other = listedEnds[static_cast<std::size_t>(opposite)];
        points.push_back(previewPoint(other.lat, other.lon, std::string("RWY ") + other.name, 6));
    }
    return points;
}

// Runs through the window's frame callback, so hovering, new choices and the aircraft's movement
// show without any further call.
void ArrRwyPreview(MUI_Window* window) {
    if (window != win || !win->isOpen) return;
    if (!previewSIDSTAR) {
        NavDisplay_HidePreview();
        return;
    }
    int r = arrRwySelectedRwy;
    const int hoveredRunway =
        RwyDialog_HoveredTag(win, kArrRwyTagFirstRunway, kArrRwyTagFirstRunway + kMaxRunwayRows - 1);
    // The runway under the mouse wins over the selected one. The hover range spans all 16 possible
    // tags, hence the check against the rows really built.
    if (hoveredRunway >= 0 && hoveredRunway - kArrRwyTagFirstRunway < arrRwyRunwayCount)
        r = hoveredRunway - kArrRwyTagFirstRunway;
    // -1 makes ArrRwyDialog_PreviewPoints fall back to the flight's own arrival runway.
    if (!builtRow(r)) r = -1;

    const int star = RwyDialog_PreviewedProcedure(win, arrRwyExpandSTAR, kArrRwyTagFirstSTAR, arrRwySelectedSTAR);

    const std::vector<NavPreviewPoint> points = ArrRwyDialog_PreviewPoints(&pilotObj, r, star);
    if (points.empty()) {
        NavDisplay_HidePreview();
        return;
    }
    RwyDialog_ShowPreview(win, points);
}

// Zooms only with the preview on and a runway picked; otherwise false tells the toolkit, through
// forwardWheel's 0, that the wheel was not used here.
bool ArrRwyDialog_OnWheel(MUI_Window*, int, int, int clicks) {
    if (!previewSIDSTAR || arrRwySelectedRwy < 0) return false;
    RwyDialog_ZoomPreview(clicks);
    return true;
}
