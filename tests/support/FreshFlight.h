// A fresh flight for the tests of the plugin's own code (vorlane_tests): the flight
// object, the main tick's state and the settings globals back to what they are when the
// plugin is loaded, before and after each test, so tests pass in any order and alone.
#pragma once

#include <cstring>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "HostFixture.h"
#include "airport/AirportGround.h"
#include "atc/GroundApprovals.h"
#include "atc/RunwayCrossingExchange.h"
#include "atc/TeleportWatch.h"
#include "base/AutoFlyLink.h"
#include "base/DeveloperMode.h"
#include "base/FilingState.h"
#include "base/FirstFrameState.h"
#include "plugin/FirstFrame.h"
#include "base/Pilot.h"
#include "base/PluginState.h"
#include "base/Settings.h"
#include "base/TickState.h"
#include "display/FlightInformation.h"
#include "display/Overlay.h"
#include "enroute/NavigationCheck.h"
#include "flightplan/AirwayGraph.h"
#include "flightplan/FlightPlanWindows.h"
#include "plugin/FlightLoops.h"
#include "plugin/Handoff.h"
#include "plugin/Hooks.h"
#include "plugin/MainTick.h"
#include "plugin/Menu.h"
#include "radio/ATCPipeline.h"
#include "radio/RadioLog.h"
#include "radio/RadioState.h"
#include "radio/RadioWindows.h"
#include "taxi/DepartureTaxi.h"
#include "snapshots/FlightStateManager.h"
#include "snapshots/FlightStateRestore.h"
#include "taxi/TaxiArrows.h"
#include "taxi/TaxiRoute.h"
#include "atc/ATCFlowState.h"
#include "traffic/LiveTraffic.h"
#include "traffic/TrafficProviderReaders.h"
#include "windows/FileFlightPlanForm.h"
#include "windows/FrequencySelector.h"
#include "windows/HandoffFocus.h"
#include "windows/HeadlessFiling.h"
#include "windows/InfoWindows.h"
#include "windows/OptionsWindow.h"
#include "windows/RadioBox.h"
#include "windows/RadioBoxActions.h"
#include "windows/RouteGenerator.h"
#include "windows/RunwayDialogs.h"

namespace testsupport {

// The flight object as constructed at load, and the per-flight globals around it.
inline void resetFlight() {
    pilotObj.~pilot();
    new (&pilotObj) pilot();
    atcFlow = ATCFlowState{};  // the flow's phase and readback as at load
    taxiGuide.clear();
    TaxiArrows_Cleanup();  // the guide lights' instances, objects and probe
    // The taxi searches carried on ahead, and the answers waiting for them.
    DepartureTaxi_DropPrepared();
    ArrivalTaxi_DropPrepared();
    ArrivalTaxi_ForgetMissedRoute();
    isFPFiled = 0;
    lookForSID = lookForSTAR = 0;  // the filing's procedure expectations
    manualChooseSID = manualChooseSTAR = 0;
    // The Arrival Runway dialog's choice and the runway dialogs' scratch airport.
    arrRwyDialogOpen = arrRwyExpandSTAR = arrRwyNoSTAR = arrRwyPendingSearch = false;
    arrRwySelectedRwy = arrRwySelectedSTAR = -1;
    arrRwyCachedRwyIdx = -2;
    tmpParser = Parser();
    isEngStartApproved = isPBApproved = isTaxiingApproved = 0;
    engineRunning = 0;
    conflictingPluginDetected = 0;
    teleportWatch = TeleportWatch();
    // The panels and the HUD as at load, without windows (a window of an earlier host is
    // gone with it); the navigation-data warning and the periodic log not yet made.
    std::memset(static_cast<void*>(&flightInfoOSD), 0, sizeof flightInfoOSD);
    std::memset(static_cast<void*>(&debugInfoOSD), 0, sizeof debugInfoOSD);
    std::memset(static_cast<void*>(&hudOSD), 0, sizeof hudOSD);
    FlightInformation_ResetNavDataCheck();
    OSD_PeriodicFlightLog_Reset();
    machSpeedDataRef = nullptr;
    arrivalTime = 0.0f;
    // Traffic-provider support off as start-up leaves it; the traffic reader unbound and
    // the airline map unread, so each host is looked at afresh.
    gEnableTrafficProviderSupport = false;
    TrafficReader_Reset();
    VFT_Init();  // the traffic provider's caches and handles as at load
    AirlineTelephony_Reset();
    RunwayCrossingExchange_Reset();              // no hold-short report of an earlier flight cooling down
    VK::AirportGround::ForgetOversizedToldOf();  // an oversized airport told of in an earlier test
}

// The main tick's published state and its first-frame set-up, due again.
inline void resetTick() {
    simulatorPause = 0;
    cachedWindHeading = 0;
    cachedWindSpeed = 0;
    cachedElapsedTime = 0.0f;
    airborneStart = 0.0f;
    actualFrequency = 0.0;
    MainTick_Init();
    alreadyChecked = false;
    flightLoadWaitFrames = 0;
    FirstFrame_ForgetRead();
    FirstFrame_SetReadHook(nullptr);
    firstFrameReadBytes = kFirstFrameReadBytes;
    actualFrequencyRef = nullptr;
    acfNameRef = nullptr;
    actualAptICAO[0] = '\0';
}

// The settings globals at their first-run values, and developer mode off. The base is
// connected to the subsystems above it as the plugin's start-up connects it, so the
// theme and the remembered window positions go back to their load values too.
inline void resetSettings() {
    developerDEBUG = false;
    ConnectHooks();
    resetSettingsToFirstRun();
}

// The route generators as at load: no airway graph read yet, no retry waiting.
inline void resetGenerators() {
    AirwayGraph_Forget();
    RouteGen_Forget();
    generateFlightPlanQuiet = false;
    generateFlightPlanAtOnce = false;
    routeGenSearchSliceWork = AirwayGraph_kSearchSliceWork;
    randomPlanRetryDep[0] = '\0';
    randomPlanRetryAt = 0.0f;
    randomPlanRetryCount = 0;
    randomPlanRetryPlanOnly = false;
}

// The radio's queue and windows, and every plugin window closed: a window a test left
// open (a runway dialog opened by an exchange, say) would hold the frequency busy in the
// next one.
inline void resetRadioAndWindows() {
    pipeline.clear();
    outputDialogues.clear();
    frequencyBusyUntil = readbackOpenedAt = 0.0f;
    readbackWinIsOpen = readbackAckCount = readbackMessage = dialogIsOpen = showSkipFix = 0;
    radioBoxButtonCount = radioBoxDefaultIndex = 0;
    FinestraFrequenzeAperta = freqBoxButtonCount = freqBoxCycleCount = freqBoxDefaultIndex = 0;
    radioBoxPulseStart = freqBoxPulseStart = 0.0f;
    gHandoffFocus = 0;
    previousFrequency = 0.0;
    for (MUI_Window* w :
         {&muiDepRunwayWin, &muiArrRunwayWin, &muiChooseRunwayWin, &muiJumpToWaypointWin, &muiFileFlightPlanWin,
          &muiAtcDialogWin, &muiReadbackWin, &muiDialogControlWin, &muiOptionsWin, &muiWarningWin,
          &muiFlightSnapshotsWin}) {
        w->blockClose = 0;
        MUI_DestroyWindow(w);
        MUI_InitWindow(w, "", 300, MUI_LAYOUT_SINGLE);
    }
    AtcDialogIsOpen = optionsWinIsOpen = warningIsOpen = fileFlightPlanWinIsOpen = 0;
    flightInfoOSD.visible = debugInfoOSD.visible = 0;
    drawTaxiGuide = 1;
    headlessRandomPlanOnly = false;
    FlightState_ForgetRestore();  // nothing armed, no load of a restore's move awaited
    pluginEnabled = 0;
    Data1 = Data3 = 8;
    Handoff_ResetDebounce();
}

inline void resetGlobalState() {
    resetFlight();
    resetGenerators();
    resetTick();
    resetSettings();
}

}  // namespace testsupport

// A host, and a fresh flight before and after each test.
class FreshFlightTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        testsupport::resetGlobalState();
        testsupport::resetRadioAndWindows();
    }
    void TearDown() override {
        Settings_FinishWrites();  // no write of this test lands in the next one
        testsupport::resetGlobalState();
        testsupport::resetRadioAndWindows();
        HostTest::TearDown();
    }
};
