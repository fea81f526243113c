// The main tick drives every subsystem once a frame, in a fixed order: a pending snapshot
// restore, the runway dialogs' close-box guard, pause and ground state with the phase
// watchdog, deferred SID filing, the frame counter, the first-frame set-up, altitude and
// COM1, the radio (release, readback watch, tuned facility, play-out), position and cached
// values, pending filings and the parking choice, the holding-point and runway watches,
// the navigation check, the frequency change and the unauthorized-move calls. It runs in a
// flight loop after the flight model; the main window's draw callback draws the strip and
// the radio log.
#include "plugin/MainTick.h"
#include "base/GeoConstants.h"

#include "atc/ATCFlowState.h"
#include "atc/ArrivalGround.h"
#include "atc/DialogReconciler.h"
#include "atc/FrequencyChange.h"
#include "atc/IFRClearance.h"
#include "atc/LandingRunwayWatch.h"
#include "atc/RunwayCrossingTracking.h"
#include "atc/UnauthorizedMoves.h"
#include "autofly/AutoFlyCommands.h"
#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyOrchestration.h"
#include "base/Altimeter.h"
#include "base/AutoFlyLink.h"
#include "base/CheckedNumbers.h"
#include "base/DataRefs.h"
#include "base/DeveloperMode.h"
#include "base/FilingState.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "base/TickState.h"
#include "display/NavDisplayRadar.h"
#include "display/Overlay.h"
#include "enroute/NavigationCheck.h"
#include "plugin/FirstFrame.h"
#include "radio/ATCPipeline.h"
#include "radio/DialogueState.h"
#include "radio/PlayOut.h"
#include "radio/RadioState.h"
#include "snapshots/FlightStateRestore.h"
#include "taxi/TaxiRoute.h"
#include "windows/FileFlightPlanForm.h"
#include "windows/HeadlessFiling.h"
#include "windows/MainWindow.h"
#include "windows/ParkingMap.h"
#include "windows/RadioBox.h"
#include "windows/RunwayDialogs.h"
#include "windows/WindowPositions.h"
#include "ui/MuiWindow.h"

#include "XPLMProcessing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kWindRefreshSeconds = 2.0f;
constexpr float kMagneticVariationRefreshSeconds = 30.0f;

constexpr float kPhaseWatchdogSeconds = 5.0f;
constexpr float kHoldingPointCheckSeconds = 1.0f;
constexpr float kQueueDumpSeconds = 3.0f;

float lastWindRead = 0.0f;
float lastMagneticVariationRead = -100.0f;
float lastHoldingPointCheck = 0.0f;
float lastQueueDump = 0.0f;
int lastFlightStatsIsActive = -1;
int lastPlannedFL = -999;
int lastDialogStateCode = -1;
bool firstFrameWithStatsLogged = false;
// The AutoFly-on-start step: engaged once per flight the orchestration starts (by its count
// of restarts, -1 before the first engagement), not before this simulator time.
int autoFlyEngagedForFlight = -1;
float autoFlyOnStartEarliest = 0.0f;

// Runs a periodic step when more than `period` seconds passed since it last ran.
bool due(float now, float* last, float period) {
    if (now - *last <= period) return false;
    *last = now;
    return true;
}

float foldOnce(float degrees) {
    if (degrees < 0.0f) return degrees + 360.0f;
    if (degrees > 360.0f) return degrees - 360.0f;
    return degrees;
}

// On-ground state and the airborne timer. Without a flight-model override the simulator's
// ground contact is the answer; when some party moves the aircraft itself, a lifted or
// bouncing model must not count as airborne before line-up, and a captured automated
// landing counts as on the ground until the runway is vacated. Returns the seconds in the
// air (0 on the ground).
float detectGround(pilot& f) {
    // While AutoFly holds the plane path the simulator's ground flag and y_agl need not follow
    // the aircraft: the gear's height above the terrain AutoFly measured is the answer (f.agl
    // takes it too), the gear within its travel of the terrain the ground contact.
    float ownGearM = 0.0f;
    const bool own = AutoFly_OwnGearHeightM(&ownGearM);
    const bool contact = own ? ownGearM <= kAutoFlyGearContactM : DataRefs_ReadInt(isOnGroundDataRef) == 1;
    const float aglFeet = f.agl * geo::kFeetPerMetreRounded;  // last frame's height, refreshed later
    const bool missed = f.cicloMissed != 0;

    if (DataRefs_ReadFirstInt(overRidePlanePathRef) != 1) {
        f.onGround = contact ? 1 : 0;
    } else if (f.flightPhase == FlightPhase::Departure && f.clearedToTakeOff == 0 &&
               (!f.lineUpAndWaitActive || (f.isTaxiingApproved == 1 && !taxiGuide.empty()))) {
        f.onGround = contact ? 1 : 0;
    } else if ((f.flightPhase == FlightPhase::Landing || f.flightPhase == FlightPhase::Arrival) &&
               f.autoFlyLandingCaptured && f.clearedToLand == 1 && f.targetRunwayVacated == 0 && !missed) {
        f.onGround = 1;
    } else {
        f.onGround = contact && aglFeet <= 5.0f ? 1 : 0;
    }

    const bool beforeLanding = f.flightPhase >= FlightPhase::Airborne && f.flightPhase <= FlightPhase::Approach;
    if (f.flightPhase == FlightPhase::Departure || beforeLanding || f.targetRunwayVacated != 0 || missed)
        f.autoFlyLandingCaptured = false;

    if (f.onGround == 1) {
        airborneStart = 0.0f;
        return 0.0f;
    }
    if (airborneStart == 0.0f) {
        airborneStart = cachedElapsedTime;
        if (f.isOnHoldingPoint == 1 && f.clearedToTakeOff == 0) f.isOnHoldingPoint = 0;  // took off uncleared
    }
    return airborneStart > 0.0f ? cachedElapsedTime - airborneStart : 0.0f;
}

// The automated flight engaged by itself after start-up (developer mode, with its feature
// switch and setting on): once, at least 10 s after start and while AutoFly is off, a plan
// is filed where none is (the flight object's saved one, else a random one from the
// departure airport) and AutoFly switched on; while a random flight is being prepared, once
// its plan is in. Each random flight the orchestration starts afresh (its reset switched
// AutoFly off) is engaged again the same way, once.
void engageAutoFlyOnStart(pilot& f) {
    if (!developerDEBUG || !autoFlyOnStartFeatureEnabled || !autoFlyOnStart) return;
    const int flight = AutoFlyOrchestration_FlightsRestarted();
    if (autoFlyEngagedForFlight == flight) return;
    if (XPLMGetElapsedTime() < autoFlyOnStartEarliest || AutoFly_IsActive()) return;
    // A random flight being prepared files its own plan: the engagement waits for it.
    if (AutoFlyOrchestration_SetupPending()) return;
    autoFlyEngagedForFlight = flight;
    if (!isFPFiled) {
        const bool saved = !f.FlightPlan.empty();
        const bool filed = saved ? AutoFly_FileSavedPlan(false) : AutoFly_FileRandomPlan(f.depICAO.c_str(), false);
        LogInfo("AutoFlyOnStart", "%s start-up plan from %s: %s", saved ? "saved" : "random",
                f.depICAO.empty() ? "(no departure)" : f.depICAO.c_str(), filed ? "armed" : "not armed");
    }
    AutoFly_CommandToggle();
}

// Writes the changes of the overlay switch (user debug) and of the planned level
// (developer log).
void watchSettingChanges(const pilot& f) {
    const int stats = flightStatsIsActive ? 1 : 0;
    if (stats != lastFlightStatsIsActive) {
        if (userDebug) {
            char line[96];
            std::snprintf(line, sizeof line, "DRAWCB: flightStatsIsActive changed from %d to %d",
                          lastFlightStatsIsActive, stats);
            PrintUsrDebug(line);
        }
        lastFlightStatsIsActive = stats;
    }
    if (f.plannedFL != lastPlannedFL) {
        LogDebug("MainTick", "plannedFL changed from %d to %d", lastPlannedFL, f.plannedFL);
        lastPlannedFL = f.plannedFL;
    }
}

// A flight still in the Departure phase after 5 s in the air with take-off clearance is
// airborne, unless it is still on the departure tower before the tower's hand-off.
void phaseWatchdog(pilot& f, float airborne) {
    if (airborne < kPhaseWatchdogSeconds || f.flightPhase != FlightPhase::Departure || f.clearedToTakeOff != 1) return;
    const double tower = f.departureAirport.towerFrequency;
    if (tower != 0.0 && tower == actualFrequency && !f.HandoffTorreComunicato && f.frequenzaObiettivoHandoffOnly == 0.0)
        return;
    f.flightPhase = FlightPhase::Airborne;
    if (f.orarioDiDecollo == 0.0f) f.orarioDiDecollo = XPLMGetElapsedTime();
    atcFlow.Transition(ATCPhase::DEPARTURE);
}

// A SID chosen by hand is filed once it is selected; a flight already IFR-cleared gets its
// clearance again with the SID in it. Only into a filed plan, and never while the Departure
// Runway dialog is up: there the user is still choosing, and Confirm files the choice.
void deferredSidFiling(pilot& f) {
    if (f.numeroDiSidTrovate > 0 && manualChooseSID && f.sidSelezionata && !f.sidFiled && isFPFiled == 1 &&
        !depRwyDialogOpen) {
        fileSID11(&f);
        if (f.sidFiled && f.isIFRCleared == 1 && !f.FlightPlan.empty()) FlightPlanning_RequestIFRClearanceResponse(&f);
    }
    if (f.FlightPlan.empty() && f.sidSelezionata && !f.sidFiled) flightPlanEmpty = true;
}

void countFrame(float now) {
    if (lastFPSSecond == 0.0f) {
        lastFPSSecond = now;
    } else if (static_cast<int>(now) > static_cast<int>(lastFPSSecond)) {
        lastFPS = fpsCount;
        fpsCount = 0;
        lastFPSSecond = now;
    }
    ++fpsCount;
}

// A parking confirmed on the arrival parking map becomes the flight's arrival parking, when
// the arrival airport still has that parking at that index.
void takeParkingChoice(pilot& f) {
    if (!ParkingMap_HasSelection()) return;
    const int index = ParkingMap_GetSelectedIndex();
    if (!ParkingMap_ChoiceFits(f.arrivalAirport, index)) return;
    ArrivalGround_TakeParking(&f, f.arrivalAirport.parkings[static_cast<size_t>(index)]);
    arrivalParkingMapDone = 1;
}

// A COM1 change goes to the frequency-change handling; the first frame after a reset with
// COM1 tuned re-evaluates the pilot's requests instead.
void watchFrequencyChange() {
    if (actualFrequency != previousFrequency && previousFrequency > 0.0)
        OnFrequencyChanged(previousFrequency, actualFrequency);
    else if (previousFrequency < 0.0 && actualFrequency > 0.0)
        DialogReconciler_ForceReeval();
    previousFrequency = actualFrequency;
}

// User debug: the dialogue's state whenever it changes while nothing is shown or spoken.
void logDialogState(const pilot& f) {
    if (dialogIsOpen || f.isRadioBusy) return;
    const bool anyWindow = readbackWinIsOpen || dialogIsOpen || fileFlightPlanWinIsOpen || RunwayDialogs_AnyShown();
    const int code = (frequenzaLibera ? 1 : 0) | (f.isIFRCleared ? 0 : 2) | (f.onGround ? 4 : 0) | (anyWindow ? 8 : 0);
    if (code == lastDialogStateCode) return;
    lastDialogStateCode = code;
    if (!userDebug) return;
    char line[256];
    std::snprintf(line, sizeof line,
                  "DIALOGDBG: freqLibera=%d isRadioBusy=%d isOnGround=%d isIFRCleared=%d sidSel=%d anyDlgOpen=%d "
                  "readback=%d rwyChooser=%d fpSize=%d backupSize=%d",
                  frequenzaLibera ? 1 : 0, f.isRadioBusy, f.onGround, f.isIFRCleared, f.sidSelezionata ? 1 : 0,
                  anyWindow ? 1 : 0, readbackWinIsOpen, RunwayDialogs_ChooseRunwayShown() ? 1 : 0,
                  static_cast<int>(f.FlightPlan.size()), static_cast<int>(f.FlightPlanBackup.size()));
    PrintUsrDebug(line);
}

// A value read from the simulator, or the one before it when it is no number or lies beyond
// any the simulator gives: another plugin may write into these datarefs, and every
// controller casts them to whole numbers.
constexpr float kLargestReading = 1.0e6f;
float finiteOr(float value, float before) {
    return std::isfinite(value) && std::fabs(value) <= kLargestReading ? value : before;
}

// Altitude (standard-pressure above the transition level), height above ground and COM1.
void readAltitudeAndRadio(pilot& f) {
    f.temperatureErrorMeters = finiteOr(DataRefs_ReadFloat(altTempErrRef), 0.0f);
    float alt = static_cast<float>(DataRefs_ReadDouble(acfHightRef)) * geo::kFeetPerMetreRounded;
    alt += f.temperatureErrorMeters;
    if (!std::isfinite(alt)) alt = 0.0f;
    alt = std::clamp(alt, -2000.0f, 60000.0f);
    const int transitionLevel = f.todReached == 1 ? transLevelFLArr : transLevelFLDep;
    if (alt > transitionLevel * 100.0f) {
        const float setting = getAltimeterInHg();
        if (setting > 28.0f && setting < 31.5f) alt += (29.92f - setting) * 1000.0f;
    }
    f.alt = alt;

    float ownGearM = 0.0f;
    if (AutoFly_OwnGearHeightM(&ownGearM))
        f.agl = finiteOr(ownGearM, f.agl);
    else
        f.agl = finiteOr(DataRefs_ReadGearHeightAboveGround(f.agl), f.agl);
    // A second frequency the airport lists for a facility reaches that facility.
    actualFrequency = TunedFacilityFrequency(static_cast<double>(DataRefs_ReadInt(actualFrequencyRef)));
    f.actualFrequency = actualFrequency;
}

// Position, wind every 2 s, the time of the frame, magnetic variation every 30 s, heading,
// track and speeds.
void readPositionAndCachedValues(pilot& f) {
    f.lat = DataRefs_ReadFloat(AircrafLatRef, static_cast<float>(f.lat));
    f.lon = DataRefs_ReadFloat(AircrafLonRef, static_cast<float>(f.lon));

    const float now = XPLMGetElapsedTime();
    if (due(now, &lastWindRead, kWindRefreshSeconds)) {
        // A wind that is no number (written by another plugin) keeps the last one read.
        cachedWindSpeed =
            CheckedInt(DataRefs_ReadFloat(windSpeedRef, static_cast<float>(cachedWindSpeed)), cachedWindSpeed);
        cachedWindHeading =
            CheckedInt(DataRefs_ReadFloat(windHeadingRef, static_cast<float>(cachedWindHeading)), cachedWindHeading);
    }
    cachedElapsedTime = now;

    if (due(now, &lastMagneticVariationRead, kMagneticVariationRefreshSeconds))
        f.magneticVariation =
            finiteOr(DataRefs_ReadFloat(acfMagneticVariationRef, f.magneticVariation), f.magneticVariation);

    const float trueHeading = DataRefs_ReadFloat(acfHeadingRef);
    f.heading = finiteOr(foldOnce(trueHeading + f.magneticVariation), f.heading);
    f.groundTrack = groundTrackRef
                        ? finiteOr(foldOnce(DataRefs_ReadFloat(groundTrackRef) + f.magneticVariation), f.groundTrack)
                        : f.heading;

    f.speed = finiteOr(DataRefs_ReadGroundSpeed(f.speed), f.speed);
    f.vSpeed = finiteOr(DataRefs_ReadFloat(acfVerticalSpeedRef, f.vSpeed), f.vSpeed);
    f.kias = finiteOr(DataRefs_ReadFloat(indicatedAirspeedUserAcfRef, f.kias), f.kias);
    simulatorPause = DataRefs_ReadInt(simulatorPauseDataRef, simulatorPause);
}

}  // namespace

void MainTick_Init() {
    lastWindRead = 0.0f;
    lastMagneticVariationRead = -100.0f;
    lastHoldingPointCheck = 0.0f;
    lastQueueDump = 0.0f;
    lastFlightStatsIsActive = -1;
    lastPlannedFL = -999;
    lastDialogStateCode = -1;
    firstFrameWithStatsLogged = false;
    autoFlyEngagedForFlight = -1;
    autoFlyOnStartEarliest = XPLMGetElapsedTime() + 10.0f;
}

void MyDrawWindowCallback(XPLMWindowID inWindowID, void*) {
    MainWindow_Update(inWindowID);
    if (radioLogEnabled && radioLogAnimProgress > 0.001f) ShowDialogMessages();
}

float MainTickFlightLoop(float, float, int, void*) {
    // Window work asked for from click handlers, and windows the close box hid, are served
    // here once a frame: the simulator draws a window 0, 1 or more times a frame, and a
    // hidden or VR-placed main window not at all.
    MUI_ServiceHiddenWindows();
    MUI_ProcessDeferredClose();
    MainTick_Frame();
    return -1.0f;
}

void MainTick_Frame() {
    pilot& f = pilotObj;
    FlightState_ProcessPendingRestore();
    watchSettingChanges(f);
    RunwayDialogs_GuardCloseBox();

    simulatorPause = DataRefs_ReadInt(simulatorPauseDataRef, simulatorPause);
    const float airborne = detectGround(f);
    engageAutoFlyOnStart(f);
    phaseWatchdog(f, airborne);
    utenteSuCenter = f.actualFrequencyName == "CENTER";
    frequenzaUtente = actualFrequency;
    deferredSidFiling(f);
    countFrame(XPLMGetElapsedTime());

    if (!alreadyChecked) FirstFrameSetUp();

    readAltitudeAndRadio(f);
    Radio_ReleaseAndWatchReadback(f);
    OSD_ResetDebugColumns();
    Radio_UpdateTunedFacility(f);
    f.engineRunning = DataRefs_ReadFirstInt(acfEngineStartedRef);
    if (f.engineRunning == 1) f.isEngStartApproved = 1;
    Radio_PlayNextMessage(f);
    if (developerDEBUG && !pipeline.isEmpty() && due(XPLMGetElapsedTime(), &lastQueueDump, kQueueDumpSeconds))
        pipeline.debugDump();

    readPositionAndCachedValues(f);

    FileFlightPlan_CheckPending();
    DepRwyDialog_CheckDeferredCancel();
    takeParkingChoice(f);
    if (due(XPLMGetElapsedTime(), &lastHoldingPointCheck, kHoldingPointCheckSeconds)) {
        TaxiPathfinding_CheckTakeoffRunwayEntryReadyPoint(&f);
        if (f.isOnHoldingPoint != 0)
            CheckHoldingPointTowerHandoff(&f);
        else
            CheckIsOnHoldingPoint(&f);
    }
    RunwayCrossing_Track(&f);
    LandingRunway_Watch(&f);
    if (!simulatorPause) {
        OSD_PeriodicFlightLog(&f);
        NaviCheck_CheckNavigation(&f);
    }
    watchFrequencyChange();
    NavDisplay_WatchRadar();
    UnauthorizedTakeoff_Check(&f, airborne);
    logDialogState(f);
    UnauthorizedCrossing_Check(&f);

    if (flightStatsIsActive && !firstFrameWithStatsLogged) {
        firstFrameWithStatsLogged = true;
        PrintUsrDebug("DRAWCB: completed first frame with flightStatsIsActive=1");
    }
}
