#include "plugin/Reset.h"

#include "airport/AirportGround.h"
#include "airport/AptDatRead.h"
#include "atc/ATCFlowState.h"
#include "atc/GroundApprovals.h"
#include "autofly/AutoFlyServices.h"
#include "base/FilingState.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/PluginState.h"
#include "base/Settings.h"
#include "base/TickState.h"
#include "display/NavDisplayRadar.h"
#include "display/Overlay.h"
#include "enroute/DescentController.h"
#include "enroute/NavigationCheck.h"
#include "enroute/WeatherDeviation.h"
#include "flightplan/FlightPlanWindows.h"
#include "plugin/FirstFrame.h"
#include "plugin/Updater.h"
#include "radio/ATCPipeline.h"
#include "radio/LlmService.h"
#include "radio/RadioLog.h"
#include "radio/RadioState.h"
#include "radio/RadioWindows.h"
#include "radio/Speech.h"
#include "snapshots/FlightStateRestore.h"
#include "taxi/DepartureTaxi.h"
#include "taxi/TaxiArrows.h"
#include "taxi/TaxiRoute.h"
#include "ui/MuiWindow.h"
#include "windows/FileFlightPlanForm.h"
#include "windows/InfoWindows.h"
#include "windows/ParkingMap.h"
#include "windows/RunwayDialogs.h"

namespace {

constexpr const char* kTag = "System_ResetPlugin";

// The Center frequency and its candidate, which the weather reset may have touched.
void clearCenterFrequency(pilot& f) {
    f.centerCandidateFreq = 0.0;
    f.centerCandidateName[0] = '\0';
    f.centerCandidateConfirmCount = 0;
    f.frequenzaCenter = 0.0;
    f.frequenzaCenterIsfake = false;
    f.nomeFreqCenter[0] = '\0';
    f.orarioDiDecollo = 0.0f;
}

void clearProcedureChoice(pilot& f) {
    f.sidSelezionata = false;
    f.starSelezionata = false;
    f.sidFiled = false;
    f.starFiled = false;
    f.arrivalState = 0;
}

// The flight object's per-flight state that pilot::SetData leaves alone.
void clearFlight(pilot& f) {
    f.todReached = 0;
    f.ilsAltitudeReached = false;
    f.frequenzaObiettivoHandoffOnly = 0.0;
    f.emergencyDeclared = false;
    f.isPBApproved = 0;
    f.isOnHoldingPoint = 0;
    f.unauthorizedTakeoffDetected = false;
    f.takeoffTrafficHold = false;
    f.lineUpAndWaitActive = false;
    f.lineUpWaitForTraffic = false;
    f.isEngStartApproved = 0;
    f.isTaxiingApproved = 0;
    f.clearedToLand = 0;
    f.temperatureErrorMeters = 0.0f;
    f.clearedToTakeOff = 0;
    f.altezzaDiscesaFeet = 0;
    f.clearedFL = 0;
    f.isRadioBusy = 0;
    f.switchToNextPoint = 0;
    f.switchToNextPointFromUser = false;
    f.lastFixSwitchTime = 0.0f;
    f.lastSpeedCallTime = 0.0f;
    NaviCheck_Reset();          // the navigation check's times (its waypoint sequencing among them) start over
    DescentController_Reset();  // a route terrain scan under way belongs to the old flight
    f.flightPhase = FlightPhase::Departure;
    f.savedCruiseAlt = 0.0;
    f.isIFRCleared = 0;
    f.isIFRRequested = 0;
    f.distanzaDestinazioneTotale = -1;
    f.distanzaDestinazioneLinear = -1.0f;
    f.onGround = 0;
    f.targetRunwayVacated = 0;
    f.faseDiscesa = 0;
    f.informazioniDiAtterraggioComunicate = 0;
    f.ultimaVoltaInDirContraria = 0.0f;
    f.landedNotified = false;
    f.actualLandingRunwayDetected = false;
    f.landingRollRunwayEnd = -1;
    f.landedOnWrongRunway = false;
    f.clearedRunwayName[0] = '\0';
    f.towerVacateMessageSent = false;
    f.waypointTerminati = false;
    f.depFullName[0] = '\0';
    f.ilsPathCreated = false;
    f.isFPFiled = 0;
    f.destroyMissedApproach = false;
    f.distruggereFinestraTower = false;
    f.QuotaIntercILSAnnunciata = false;
    f.HandoffTorreComunicato = false;
    f.massimaVelRaggiunta = 0;
    f.pianoDiVolo.clear();
    f.serviceTerminated = false;
    f.ifrCancelled = false;
    // The parking ground gave the last flight: pilot::SetData clears its slot, and with the
    // name kept the next arrival would be given none of its own.
    f.finalParkingName.clear();
    f.numeroDiSidTrovate = 0;
    f.numeroDiStarTrovate = 0;
    f.selectedSID = 0;
    f.selectedSTAR = 0;
    clearCenterFrequency(f);
    clearProcedureChoice(f);
}

void clearRadioGlobals() {
    alreadyChecked = false;
    flightLoadWaitFrames = 0;
    FirstFrame_ForgetRead();
    engineRunning = 0;
    vociCustom = false;
    fileFlightPlanWinIsOpen = 0;
    readbackWinIsOpen = 0;
    readbackOpenedAt = 0.0f;
    readbackMessage = 0;
    readbackAckCount = 0;
    frequencyBusyUntil = 0.0f;
    // A sound of the flight that ends here is not played when it comes.
    Speech_DropPendingTransmissions();
    atcIsResponding = false;
    arrivalParkingMapDone = 0;
    isFPFiled = 0;
    isEngStartApproved = isPBApproved = isTaxiingApproved = 0;
    userDebug = false;  // read again with the settings below
    showSkipFix = 0;
}

void clearLists(pilot& f) {
    f.sids.clear();
    f.sidFixes.clear();
    f.stars.clear();
    f.starFixes.clear();
    f.taxiPoints.clear();
    DepartureTaxi_DropPrepared();
    ArrivalTaxi_DropPrepared();
    ArrivalTaxi_ForgetMissedRoute();
    TaxiArrows_Cleanup();
    taxiGuide.clear();
    f.FlightPlanBackup.clear();
}

// Every dialog window of the flight, closed; the runway dialogs the user may not close
// are released from that rule first so nothing shows them again.
void closeWindows() {
    MUI_DestroyWindow(&muiFileFlightPlanWin);
    fileFlightPlanWinIsOpen = 0;
    fileFlightPlanInsertPending = 0;  // an armed Insert must not file the old form's plan
    SafeDestroyDialogControl();
    MUI_DestroyWindow(&muiReadbackWin);
    readbackWinIsOpen = 0;
    MUI_DestroyWindow(&muiChooseRunwayWin);
    for (MUI_Window* w : {&muiDepRunwayWin, &muiArrRunwayWin}) {
        w->blockClose = 0;
        MUI_DestroyWindow(w);
    }
    DialogMgr_InvalidateRwyCache();
    MUI_DestroyWindow(&muiJumpToWaypointWin);
    MUI_DestroyWindow(&muiUpdateWin);
    updateIsOpen = 0;  // the notice is gone: a later check may offer again
    const bool welcome = WelcomeDialog_IsShown();
    if (!welcome) MUI_DestroyWindow(&muiWarningWin);
    MUI_DestroyWindow(&muiAzureWarningWin);
    warningIsOpen = welcome ? 1 : 0;
    MUI_DestroyWindow(&muiAtcDialogWin);
    azureReturnCode = 0;
    AtcDialogIsOpen = 0;
    CrossingDebug_Destroy();
    TaxiVizDebug_Destroy();
    ParkingMap_Destroy();
    for (MUI_Window* w : {&muiDevToolsWin, &muiLiveTrafficWin, &muiAllFrequenciesWin}) MUI_DestroyWindow(w);
}

}  // namespace

void System_ResetPlugin() {
    pilot& f = pilotObj;
    LLM_IncrementGeneration();
    PrintInfo(kTag, "plugin reset invoked...");

    if (AutoFly_IsActive()) {
        PrintInfo(kTag, "Reset: disengaging AutoFly carried over from previous flight");
        AutoFly_Toggle();
    }
    if (headlessRandomPlanOnly) {
        headlessRandomPlanOnly = false;
        PrintInfo(kTag, "headlessRandomPlanOnly -> false (plugin reset)");
    }
    LogDebug(kTag,
             "PRE-RESET state: clearedToTakeOff=%d IFRclr=%d FPfiled=%d flightPhase=%d unauthorized=%d onGround=%d "
             "holdingPt=%d emergency=%d",
             f.clearedToTakeOff, f.isIFRCleared, f.isFPFiled, static_cast<int>(f.flightPhase),
             f.unauthorizedTakeoffDetected ? 1 : 0, f.onGround, f.isOnHoldingPoint, f.emergencyDeclared ? 1 : 0);

    // A restore sets the overlays itself afterwards.
    if (!flightStateRestoreInProgress) {
        OSD_Hide(&flightInfoOSD);
        OSD_Hide(&debugInfoOSD);
        flightStatsIsActive = false;
    }

    pipeline.clear();
    AptDat_ForgetReadOrWait();  // a read an earlier flight waited for resumes nothing
    VK::AirportGround::ForgetOversizedToldOf();
    // The windows first: closing one writes the settings (its position among them), and
    // written after the clearing below that would save the cleared flight (no route, user
    // debug off) over the values the settings read further down must find again.
    closeWindows();
    clearFlight(f);
    // The conversation starts over with the flight: a phase left from the cleared flight
    // (a taxi, say) would describe a flight that no longer exists, nor the one a restore
    // brings back.
    atcFlow.CleanupForNewFlight();
    clearRadioGlobals();
    outputDialogues.clear();
    clearLists(f);

    WeatherDeviation_ResetState(&f);
    NavDisplay_StopRadar();  // the user's EFIS radar as it was
    clearCenterFrequency(f);
    radioLogAutoHideCounter = cachedElapsedTime;

    clearProcedureChoice(f);
    LogDebug(kTag, "BEFORE readSettings: plannedFL=%d", f.plannedFL);
    readSettings();
    LogDebug(kTag, "AFTER readSettings: plannedFL=%d", f.plannedFL);

    vociRandom.clear();
    readVoices();
    CambiaVoceRandom();

    FinestraFrequenzeAperta = 0;
    dialogIsOpen = 0;

    // With COM1 unchanged the next frame rebuilds the request buttons once instead of
    // running the frequency-change handling.
    previousFrequency = -1.0;
    PrintDebug(kTag, "previousFrequency reset: the next frame forces the dialog re-evaluation");
}
