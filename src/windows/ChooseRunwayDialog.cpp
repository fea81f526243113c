// The Choose runway window: one button per runway end of the departure or the arrival
// airport and "Automatic"; a click changes the flight's runway at once (a new departure
// runway with its SIDs, or the arrival rebuilt) and closes the window.
#include <cstdio>
#include <string>

#include "airport/AptDatIndex.h"
#include "airport/AptDatRead.h"
#include "atc/ApproachCalls.h"
#include "atc/IFRClearance.h"
#include "base/Log.h"
#include "base/Settings.h"
#include "flightplan/ArrivalPath.h"
#include "flightplan/CifpSearch.h"
#include "flightplan/FlightPlanBackup.h"
#include "flightplan/FlightPlanWindows.h"
#include "radio/ATCPipeline.h"
#include "ui/MuiPlacement.h"
#include "windows/RunwayDialogs.h"

// Which end of the flight the buttons act on: 1 is the departure, any other value the arrival. Set
// when the window is built.
int chooseRunwayTarget = 1;
int isDeparting = 0;

namespace {

constexpr int kTargetDeparture = 1;
constexpr int kStateNotBuilt = 0, kStateBuilt = 2;

MUI_Window* const win = &muiChooseRunwayWin;

// The airport whose runway ends the buttons offer: a button applies to it only.
std::string listedAirport;

const std::string& targetAirport(const pilot& f) {
    return chooseRunwayTarget == kTargetDeparture ? f.depICAO : f.arrICAO;
}

// Keeps the radio busy while a message is queued or waits for a confirmation.
void releaseRadio(pilot& f) {
    if (pipeline.isEmpty() && !pipeline.isWaitingForConfirm()) f.isRadioBusy = 0;
}

// A preferred runway ID of 0 means no preference. Real choices are stored as index + 1, so the
// first runway is 1 and cannot be mistaken for it.
void automaticRunway(pilot& f) {
    if (chooseRunwayTarget == kTargetDeparture) {
        f.preferedDepRwyID = 0;
        ChangeDepRunway(&f);
    } else {
        f.preferedArrRwyID = 0;
        f.arrivalState = kStateNotBuilt;
        BuildArrivalPath(&f, false);
    }
}

void departureRunway(pilot& f, int index) {
    f.preferedDepRwyID = index + 1;
    // A SID picked for the old runway need not exist for the new one, so the choice is cleared
    // before the runway changes.
    if (lookForSID == 1) {
        f.sidSelezionata = false;
        f.sidFiled = false;
        f.selectedSID = 0;
    }
    ChangeDepRunway(&f);
    // The search comes after ChangeDepRunway because it takes f.departureRunway. The result is
    // filed at once unless the SID is to be chosen by hand.
    if (f.onGround == 1 && lookForSID == 1) {
        searchSID11(f.depICAO, f.departureRunway, &f, false);
        if (f.numeroDiSidTrovate > 0 && manualChooseSID == 0) fileSID11(&f);
    }
    // With no SID found there is nothing left to choose, so the SID question counts as settled.
    if (f.numeroDiSidTrovate == 0) {
        f.sidSelezionata = true;
    } else if (!f.sidSelezionata && lookForSID == 0) {
        // Raised only around the call, which thereby answers as for a runway change and not a
        // first clearance.
        f.isRunwayChange = true;
        f.isIFRCleared = 1;
        FlightPlanning_RequestIFRClearanceResponse(&f);
        f.isRunwayChange = false;
    }
}

// True when the landing information was given for the rebuilt arrival.
bool arrivalRunway(pilot& f, int index) {
    f.preferedArrRwyID = index + 1;
    f.arrivalState = kStateNotBuilt;
    f.selectedSTAR = 0;
    BuildArrivalPath(&f, false);
    // The information is given only when the rebuild reached the built state and the flag is still
    // 0. In other cases the caller sets the flag to 0.
    if (f.arrivalState != kStateBuilt || f.informazioniDiAtterraggioComunicate != 0) return false;
    f.informazioniDiAtterraggioComunicate = 1;
    ComunicaInformazioniAtterraggio(&f);
    return true;
}

}  // namespace

void CreateChooseRunwayControl(pilot* flight, int departing) {
    if (!flight) return;
    pilot& f = *flight;
    // Set before the airport is read, so the radio stays busy while a large file is awaited.
    f.isRadioBusy = 1;
    isDeparting = departing;
    // Chosen by the argument, because chooseRunwayTarget still belongs to the previous window
    // until CreateChooseRunwayModern sets it.
    const std::string& icao = departing == kTargetDeparture ? f.depICAO : f.arrICAO;
    const auto entry = IcaoMap.find(icao);
    if (entry != IcaoMap.end() && !entry->second.path.empty()) {
        // An oversized airport is read off the frame: the dialog opens on the frame it lands.
        if (!AptDat_ReadOrWait(tmpParser, icao, entry->second.path, entry->second.offset, f.magneticVariation,
                               "Choose runway dialog",
                               [flight, departing] { CreateChooseRunwayControl(flight, departing); }))
            return;
    } else {
        // Emptied so that the runways of the airport read before are not offered for this one.
        tmpParser = Parser();
        LogRaw("Vorlane: airport '%s' is not in the airport index; only the automatic runway is offered\n",
               icao.c_str());
    }
    // Recorded only once tmpParser holds this airport. An early return for a pending read leaves
    // the old name, which still matches the window on screen.
    listedAirport = icao;
    if (departing == kTargetDeparture) f.isIFRCleared = 1;
    CreateChooseRunwayModern(flight, departing);
}

void CreateChooseRunwayModern(pilot*, int target) {
    const int savedLeft = win->savedLeft, savedTop = win->savedTop, savedValid = win->useSaved;
    if (win->isOpen) MUI_DestroyWindow(win);
    chooseRunwayTarget = target;
    MUI_InitWindow(win, "Choose runway", 300, MUI_LAYOUT_SINGLE);
    const MUI_Bounds ui = MUI_UIBounds();
    MUI_PlaceSavedOr(win, savedValid, savedLeft, savedTop, ui.left + 30, ui.bottom + 500);
    win->onAction = ChooseRunwayModernAction;
    win->onClose = ChooseRunway_OnClose;
    MUI_AddSeparator(win, "Runway Selection", 0);
    MUI_AddButton(win, "Automatic", kChooseRunwayTagAutomatic, 0);
    MUI_AddSpacer(win, 0);
    MUI_AddSeparator(win, "Available Runways", 0);
    for (std::size_t i = 0; i < tmpParser.runways.size(); ++i) {
        char caption[32];
        std::snprintf(caption, sizeof caption, "Runway %s", tmpParser.runways[i].name);
        // A negative result means that the button was not added, so the list ends there.
        if (MUI_AddButton(win, caption, kChooseRunwayTagFirstRunway + static_cast<int>(i), 0) < 0) break;
    }
    MUI_SetDefaultByTag(win, kChooseRunwayTagAutomatic);
    MUI_ShowWindow(win);
}

void ChooseRunwayModernAction(MUI_Window* window, int, int tag) {
    if (window != win) return;
    pilot& f = pilotObj;
    if (tag != kChooseRunwayTagAutomatic && tag < kChooseRunwayTagFirstRunway) return;
    // Landing information already given belongs to the old runway: the STARs are dropped and the
    // plan is restored before the new choice is applied.
    if (f.informazioniDiAtterraggioComunicate == 1) {
        f.stars.clear();
        f.starFixes.clear();
        f.numeroDiStarTrovate = 0;
        f.FlightPlan.clear();
        restorePianoDivolo(&f);
    }
    bool landingInformationGiven = false;
    if (tag == kChooseRunwayTagAutomatic) {
        automaticRunway(f);
    } else if (listedAirport != targetAirport(f)) {
        LogRaw("Vorlane: the runway offered for %s does not apply to %s; the runway is chosen automatically\n",
               listedAirport.c_str(), targetAirport(f).c_str());
        automaticRunway(f);
    } else if (chooseRunwayTarget == kTargetDeparture) {
        departureRunway(f, tag - kChooseRunwayTagFirstRunway);
    } else {
        landingInformationGiven = arrivalRunway(f, tag - kChooseRunwayTagFirstRunway);
    }
    // Taken off before the close, otherwise ChooseRunway_OnClose would replace the runway just
    // chosen by the automatic one.
    win->onClose = nullptr;
    MUI_RequestClose(win);
    // The landing information just given for the new runway stays given.
    if (!landingInformationGiven) f.informazioniDiAtterraggioComunicate = 0;
    releaseRadio(f);
}

// Closing the window without a choice counts as "Automatic". Unlike releaseRadio, it frees the
// radio without looking at the pipeline.
void ChooseRunway_OnClose(MUI_Window*) {
    pilot& f = pilotObj;
    automaticRunway(f);
    f.informazioniDiAtterraggioComunicate = 0;
    f.isRadioBusy = 0;
    writeSettings();
}
