// The five entry points the simulator calls, and the start-up sequence.
#include "airport/AptDatIndex.h"
#include "airport/AptDatRead.h"
#include "atc/ATCFlowState.h"
#include "atc/TeleportWatch.h"
#include "autofly/AutoFlyOrchestration.h"
#include "autofly/AutoFlyServices.h"
#include "autofly/ChecklistDialog.h"
#include "autofly/DevTools.h"
#include "base/BackgroundJobs.h"
#include "base/DataRefs.h"
#include "base/DeveloperMode.h"
#include "base/EntryGuard.h"
#include "base/FirstFrameState.h"
#include "base/FixedText.h"
#include "base/HostVersions.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/PluginState.h"
#include "base/Random.h"
#include "base/Settings.h"
#include "display/NavDisplay.h"
#include "display/NavDisplayPreview.h"
#include "display/Overlay.h"
#include "enroute/WeatherDeviation.h"
#include "plugin/Commands.h"
#include "plugin/FlightLoops.h"
#include "plugin/Handoff.h"
#include "plugin/Hooks.h"
#include "plugin/MainTick.h"
#include "plugin/Menu.h"
#include "plugin/PublishedDatarefs.h"
#include "plugin/Reset.h"
#include "plugin/StartExtension.h"
#include "plugin/Updater.h"
#include "radio/LlmService.h"
#include "radio/Speech.h"
#include "snapshots/FlightStateJobs.h"
#include "snapshots/FlightStateRestore.h"
#include "taxi/TaxiArrows.h"
#include "traffic/LiveTraffic.h"
#include "ui/HandoffGlyph.h"
#include "ui/Monitors.h"
#include "ui/VrWindows.h"
#include "windows/ATCComm.h"
#include "windows/InfoWindows.h"
#include "windows/MainWindow.h"
#include "windows/ParkingMap.h"
#include "windows/RadioBox.h"
#include "windows/WindowPositions.h"

#include "XPLMDefs.h"
#include "XPLMDisplay.h"
#include "XPLMPlugin.h"
#include "XPLMProcessing.h"
#include "XPLMUtilities.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

constexpr const char* kStartTag = "XPluginStart";

XPLMCursorStatus MainWindowCursorCallback(XPLMWindowID, int, int, void*) { return xplm_CursorDefault; }

void MyHandleKeyCallback(XPLMWindowID, char, XPLMKeyFlags, char, void*, int) {}

// The strip has no right-click action; the simulator asks for every callback to be set.
int MainWindowRightClickCallback(XPLMWindowID, int, int, XPLMMouseStatus, void*) { return 0; }

void readVersions() {
    XPLMHostApplicationID host = 0;
    XPLMGetVersions(&fDV_XPlaneVersion, &XPLMVersion, &host);
    HostID = host;
}

// A 50-pixel strip 10 pixels inside the bottom edge of the UI monitor.
void createMainWindow() {
    int left = 0, top = 0, right = 0, bottom = 0;
    MUI_GetUIBounds(&left, &top, &right, &bottom);
    XPLMCreateWindow_t params{};
    params.structSize = sizeof params;
    params.left = left + 10;
    params.top = bottom + 60;
    params.right = right - 10;
    params.bottom = bottom + 10;
    params.visible = 1;
    params.drawWindowFunc = VORLANE_GUARDED(MyDrawWindowCallback);
    params.handleMouseClickFunc = VORLANE_GUARDED(MyHandleMouseClickCallback);
    params.handleKeyFunc = VORLANE_GUARDED(MyHandleKeyCallback);
    params.handleCursorFunc = VORLANE_GUARDED(MainWindowCursorCallback);
    params.handleMouseWheelFunc = VORLANE_GUARDED(MainWindowWheelCallback);
    params.refcon = nullptr;
    params.decorateAsFloatingWindow = xplm_WindowDecorationNone;
    params.layer = xplm_WindowLayerFlightOverlay;
    params.handleRightClickFunc = VORLANE_GUARDED(MainWindowRightClickCallback);
    window = XPLMCreateWindowEx(&params);
    // The radio box follows the user into the VR headset and back, as every window the
    // user works in does; a plugin loaded in VR starts with it in the headset.
    VrWindows_Follow(window);
}

void placeOverlay(OSD_Overlay& overlay, int left, int top) {
    overlay.hasSavedPosition = 1;
    overlay.savedLeft = left;
    overlay.savedTop = top;
    if (overlay.window) XPLMSetWindowGeometry(overlay.window, left, top, left + overlay.width, top - 100);
}

void createOverlays() {
    const float scale = static_cast<float>(osdTextScalePercent) / 100.0f;
    const int infoWidth = static_cast<int>(scale * 380);
    OSD_Create(&flightInfoOSD, infoWidth);
    flightInfoOSD.width = infoWidth;
    flightInfoOSD.textScale = scale;
    if (osdFlightInfoLeft != 0) placeOverlay(flightInfoOSD, osdFlightInfoLeft, osdFlightInfoTop);
    if (!flightStatsIsActive) OSD_Hide(&flightInfoOSD);

    const int debugWidth = static_cast<int>(scale * 800);
    OSD_Create(&debugInfoOSD, debugWidth);
    debugInfoOSD.width = debugWidth;
    debugInfoOSD.textScale = scale;
    if (developerDEBUG && osdDebugInfoLeft != 0) placeOverlay(debugInfoOSD, osdDebugInfoLeft, osdDebugInfoTop);
    if (!(developerDEBUG && flightStatsIsActive)) OSD_Hide(&debugInfoOSD);

    OSD_HUD_Create(&hudOSD);
}

// The flight loops as registered: each keeps its own interval after a failed call. The
// ground checks are unregistered at stop through the same pointer.
const XPLMFlightLoop_f kConflictingPluginCheckLoop = VORLANE_GUARDED_OR(ConflictingPluginCheckFlightLoop, 0.0f);
const XPLMFlightLoop_f kGroundChecksLoop = VORLANE_GUARDED_OR(GroundChecksFlightLoop, -1.0f);
const XPLMFlightLoop_f kTeleportWatchLoop = VORLANE_GUARDED_OR(TeleportWatchFlightLoop, 1.0f);
const XPLMFlightLoop_f kLlmQueueLoop = VORLANE_GUARDED_OR(LlmQueueFlightLoop, -1.0f);
const XPLMFlightLoop_f kBackgroundResultsLoop = VORLANE_GUARDED_OR(BackgroundResultsFlightLoop, -1.0f);
const XPLMFlightLoop_f kLlmDownloadStatusLoop = VORLANE_GUARDED_OR(LlmDownloadStatusFlightLoop, 0.5f);
const XPLMFlightLoop_f kTrafficAutotestLoop = VORLANE_GUARDED_OR(TrafficAutotestFlightLoop, 1.0f);
// The ground checks are registered (and not yet unregistered by a stop).
bool groundChecksRegistered = false;
// The other flight loops of start-up are registered (and not yet unregistered by a stop).
bool otherLoopsRegistered = false;
bool trafficAutotestRegistered = false;
// The weather-changes loop, made with the main tick's (null until start-up makes them).
XPLMFlightLoopID weatherChangesLoop = nullptr;

XPLMFlightLoopID createEveryFrameLoop(XPLMFlightLoopPhaseType phase, XPLMFlightLoop_f callback) {
    XPLMCreateFlightLoop_t params{};
    params.structSize = sizeof params;
    params.phase = phase;
    params.callbackFunc = callback;
    params.refcon = nullptr;
    const XPLMFlightLoopID loop = XPLMCreateFlightLoop(&params);
    // First called by the first frame from now (as the main window's first draw was): a
    // millisecond, which every frame's time step passes; then every frame.
    if (loop) XPLMScheduleFlightLoop(loop, 0.001f, 1);
    return loop;
}

// The main tick runs once a frame in a flight loop of its own after the flight model,
// whether or not any window is drawn; the weather deviation's changes to the simulator's
// weather are made before the flight model, the only place the simulator takes them.
void startMainTick() {
    weatherChangesLoop = createEveryFrameLoop(xplm_FlightLoop_Phase_BeforeFlightModel,
                                              VORLANE_GUARDED_OR(WeatherChangesFlightLoop, -1.0f));
    mainTickLoop =
        createEveryFrameLoop(xplm_FlightLoop_Phase_AfterFlightModel, VORLANE_GUARDED_OR(MainTickFlightLoop, -1.0f));
    if (!mainTickLoop) LogError(kStartTag, "the main tick's flight loop could not be made: the ATC will not run");
}

int startPlugin(char* outName, char* outSig, char* outDesc) {
    // Every path from the simulator in POSIX form (UTF-8, '/'): without this, X-Plane on macOS
    // gives colon-separated paths that the C file calls cannot open.
    if (XPLMHasFeature("XPLM_USE_NATIVE_PATHS")) XPLMEnableFeature("XPLM_USE_NATIVE_PATHS", 1);
    ConnectHooks();
    Random_Seed(static_cast<unsigned>(std::time(nullptr)));
    StartExtension_RunStart();

    if (!developerDEBUG) gEnableTrafficProviderSupport = false;
    if (!gEnableNativeTtsRadioStaticFeature) nativeTtsRadioStatic = false;

    MUI_InitHandoffGlyph();
    MainTick_Init();
    Handoff_ResetDebounce();
    FlightState_ForgetRestore();
    teleportWatch = TeleportWatch();

    PrintDebug(kStartTag, "plugin start invoked...");
    XPLMHostApplicationID host = 0;
    int xplm = 0;
    XPLMGetVersions(&xpVersion, &xplm, &host);
    LogDebug(kStartTag, "XPlane version: %d %d, HostID: %d", xpVersion, xplm, host);
    LogInfo(kStartTag, "Vorlane BUILD STAMP: compiled %s %s", __DATE__, __TIME__);

    std::snprintf(outName, 256, "%s v%s+build.%d", kPluginProduct, kPluginVersion, kPluginBuildNumber);
    CopyText(outSig, 256, kPluginSignature);
    CopyText(outDesc, 256, kPluginDescription);

    PublishedDatarefs_Register();

    readVersions();
    // Every version: X-Plane 11's own context (current at load) is not ours to play in.
    PrintDebug(kStartTag, "AL init");
    init_sound();

    Commands_CreateAll();
    DataRefs_FindAttitude();
    Menu_Build();

    readVersions();
    Utils_readAllAptDat();

    readVersions();
    DataRefs_FindRemaining(fDV_XPlaneVersion);

    readSettings();
    readVoices();
    if (developerDEBUG && autoFlyOnStartFeatureEnabled && menuIdx[kMenuAutoFlyOnStart] >= 0)
        XPLMCheckMenuItem(myMenu, menuIdx[kMenuAutoFlyOnStart],
                          autoFlyOnStart ? xplm_Menu_Checked : xplm_Menu_Unchecked);

    MUI_ValidateMonitorIndex();
    PrintInfo(kStartTag, userDebug ? "User debug enabled" : "User debug disabled");

    CambiaVoceRandom();
    if (azureTtsOn) {
        PrintInfo(kStartTag, "AzureTTS init");
        // Answered a few frames later; azureReturnCode then says whether a token came.
        Speech_RequestToken(true);
    }

    if (pluginAutostart && pluginEnabled == 0) {
        pluginEnabled = 1;
        Menu_ApplyEnabledStates();
        // Marked seen only when the user closes it (Ready! or its close box), so a
        // start that ends before it was read shows it again next time.
        if (welcomeMessage_v3) CreateWelcomeDialog();
        LogDebug(kStartTag, "XPlane version: %i %i, HostID: %i", fDV_XPlaneVersion, XPLMVersion, HostID);
        writeSettings();
    }

    createMainWindow();
    createOverlays();

    if (!randomFlightGenerationEnabled && randomFlightOnStart) {
        randomFlightOnStart = false;
        PrintInfo("AutoFlyOrchestration", "randomFlightOnStart forced off by hidden random-flight kill switch");
    }
    AutoFlyOrchestration_Init(randomFlightGenerationEnabled ? randomFlightOnStart : false);
    ChecklistDialog_Init();

    XPLMRegisterFlightLoopCallback(kConflictingPluginCheckLoop, -1.0f, nullptr);
    XPLMRegisterFlightLoopCallback(kGroundChecksLoop, -1.0f, nullptr);
    groundChecksRegistered = true;
    XPLMRegisterFlightLoopCallback(kTeleportWatchLoop, 1.0f, nullptr);
    LLM_Init();
    XPLMRegisterFlightLoopCallback(kLlmQueueLoop, -1.0f, nullptr);
    XPLMRegisterFlightLoopCallback(kLlmDownloadStatusLoop, -1.0f, nullptr);
    XPLMRegisterFlightLoopCallback(kBackgroundResultsLoop, -1.0f, nullptr);
    otherLoopsRegistered = true;

    atcComm.Init();
    if (gEnableTrafficProviderSupport) {
        TrafficReader_Init();
        VFT_Init();
        Clearance_Init();
    }
    if (developerDEBUG) {
        XPLMRegisterFlightLoopCallback(kTrafficAutotestLoop, 1.0f, nullptr);
        trafficAutotestRegistered = true;
    }
    WindowPositions_AddReplaced(&muiUpdateFase2Win);
    WindowPositions_AddReplaced(&muiFmsWaypointsWin);
    startMainTick();
    // The welcome shown above stays in front of the windows made after it, so the user's
    // first click on it is taken rather than only raising it.
    if (warningIsOpen && muiWarningWin.windowId) XPLMBringWindowToFront(muiWarningWin.windowId);
    return 1;
}

// Releases what start-up made, each thing once: a second stop (or a stop after a start
// that failed part-way) finds the handles already let go and releases nothing again.
void stopPlugin() {
    static constexpr const char* kTag = "XPluginStop";
    // A snapshot being saved is written whole before anything goes.
    FlightState_FinishFileWork();
    AutoFly_Shutdown();
    AutoFlyOrchestration_Shutdown();
    VFT_Shutdown();
    Clearance_Shutdown();
    LLM_Shutdown();

    // Every flight loop goes here: the plugin may be stopped while the simulator keeps it
    // loaded (after an installed update), and nothing of it may run on what the stop let go.
    if (groundChecksRegistered) XPLMUnregisterFlightLoopCallback(kGroundChecksLoop, nullptr);
    groundChecksRegistered = false;
    if (otherLoopsRegistered) {
        for (XPLMFlightLoop_f loop : {kConflictingPluginCheckLoop, kTeleportWatchLoop, kLlmQueueLoop,
                                      kLlmDownloadStatusLoop, kBackgroundResultsLoop})
            XPLMUnregisterFlightLoopCallback(loop, nullptr);
    }
    otherLoopsRegistered = false;
    if (trafficAutotestRegistered) XPLMUnregisterFlightLoopCallback(kTrafficAutotestLoop, nullptr);
    trafficAutotestRegistered = false;
    if (mainTickLoop) XPLMDestroyFlightLoop(mainTickLoop);
    mainTickLoop = nullptr;
    if (weatherChangesLoop) XPLMDestroyFlightLoop(weatherChangesLoop);
    weatherChangesLoop = nullptr;

    TaxiArrows_Cleanup();
    OSD_Destroy(&flightInfoOSD);
    OSD_Destroy(&debugInfoOSD);
    OSD_HUD_Destroy(&hudOSD);
    if (window) {
        VrWindows_Forget(window);
        XPLMDestroyWindow(window);
    }
    window = nullptr;

    StartExtension_RunStop();
    Commands_UnregisterAll();

    NavDisplay_Destroy();
    NavDisplay_HideFmsOverlay();
    CrossingDebug_Destroy();
    TaxiVizDebug_Destroy();
    ChecklistDialog_Shutdown();
    ParkingMap_Destroy();
    WeatherDeviation_Stop(&pilotObj);
    atcComm.Destroy();
    atcFlow.CleanupForNewFlight();

    // The worker threads end here; a request in flight is abandoned.
    Speech_Shutdown();
    BackgroundJobs_StopAll();

    PrintDebug(kTag, "Saving window positions");
    MUI_SnapshotAllPositions();
    PrintDebug(kTag, "Writing settings");
    writeSettings();
    Settings_FinishWrites();  // the file is on disk before the plugin goes
}

void receiveMessage(int message, void* param) {
    const bool userPlane = reinterpret_cast<intptr_t>(param) == 0;
    // A load during a snapshot restore, or the one its own move causes after it, leaves the
    // restored flight alone: no reset and no wait for the airport.
    const bool restoreLoad = (message == XPLM_MSG_AIRPORT_LOADED || (message == XPLM_MSG_PLANE_LOADED && userPlane)) &&
                             (flightStateRestoreInProgress || FlightState_TakeLoadMessage(message));
    if (message == XPLM_MSG_ENTERED_VR || message == XPLM_MSG_EXITING_VR) {
        VrWindows_SetVr(message == XPLM_MSG_ENTERED_VR);
    } else if (message == XPLM_MSG_PLANE_LOADED) {
        if (!restoreLoad) engineRunning = 0;
        // The user's plane (index 0): a flight load, whose airport comes next. Its own
        // plugin, started with it, may publish datarefs that were not there at start-up.
        if (userPlane) {
            if (!restoreLoad) flightLoadWaitFrames = kFlightLoadWaitFrames;
            DataRefs_FindAircraft(fDV_XPlaneVersion);
        }
    } else if (message == XPLM_MSG_AIRPORT_LOADED) {
        flightLoadWaitFrames = 0;
        if (restoreLoad) {
            PrintDebug("XPluginReceiveMessage", "airport loaded during FlightState restore \u2014 skipping reset");
            return;
        }
        PrintDebug("XPluginReceiveMessage", "plugin reset invoked for airport loading...");
        System_ResetPlugin();
    }
}

}  // namespace

// The doors the simulator opens: each runs its body under the entry guard. Start-up has
// no failure path, so a failed start still reports success and leaves XPluginStop to
// release what was made.
PLUGIN_API int XPluginStart(char* outName, char* outSig, char* outDesc) {
    return GuardedCall("XPluginStart", 1, [&] { return startPlugin(outName, outSig, outDesc); });
}

PLUGIN_API void XPluginStop(void) {
    GuardedCall("XPluginStop", [] { stopPlugin(); });
}

PLUGIN_API int XPluginEnable(void) {
    return GuardedCall("XPluginEnable", 1, [] {
        AptDat_ReadOrWaitRestart();  // an airport read the disable stopped, flows waiting for it
        return 1;
    });
}

PLUGIN_API void XPluginDisable(void) {
    // A settings write, or a snapshot save, still under way finishes before the plugin
    // sleeps. A disabled
    // plugin's flight loops do not run, so nothing would take the workers' results: they
    // stop, and start again with the next request after XPluginEnable.
    GuardedCall("XPluginDisable", [] {
        // The aircraft must not stay frozen under overrides nobody writes any more.
        AutoFly_OnPluginDisabled();
        BackgroundJobs_StopAll();
        AptDat_ReadOrWaitStopped();
        Settings_FinishWrites();
        FlightState_FinishFileWork();
    });
}

PLUGIN_API void XPluginReceiveMessage(XPLMPluginID, int message, void* param) {
    GuardedCall("XPluginReceiveMessage", [&] { receiveMessage(message, param); });
}
