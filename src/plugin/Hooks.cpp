#include "plugin/Hooks.h"

#include "airport/RouteGeometry.h"
#include "atc/DialogReconciler.h"
#include "autofly/AutoFlyServices.h"
#include "base/Log.h"
#include "base/PluginState.h"
#include "base/Settings.h"
#include "display/FlightInformation.h"
#include "display/Overlay.h"
#include "enroute/NavigationCheck.h"
#include "enroute/WeatherDeviation.h"
#include "flightplan/ArrivalPath.h"
#include "plugin/Menu.h"
#include "plugin/Reset.h"
#include "radio/LlmService.h"
#include "radio/RadioLog.h"
#include "snapshots/FlightStateRestore.h"
#include "ui/MuiWindow.h"
#include "windows/HandoffFocus.h"
#include "windows/LiveTrafficWindow.h"
#include "windows/OptionsWindow.h"
#include "windows/ParkingMap.h"
#include "windows/RunwayDialogs.h"
#include "windows/WindowPositions.h"

namespace {

void flashOnHud(const char* message, float seconds) { OSD_HUD_Flash(&hudOSD, message, seconds); }

void flashColourOnHud(const char* message, float seconds, float r, float g, float b, bool blink) {
    OSD_HUD_FlashColor(&hudOSD, message, seconds, r, g, b, blink, false, 0);
}

void whiteLine(OSD_Overlay* overlay, const char* text) {
    float white[3] = {1.0f, 1.0f, 1.0f};
    OSD_AddLine(overlay, text, white, 0);
}

void flightInfoLine(const char* text) { whiteLine(&flightInfoOSD, text); }

void flightInfoSection(const char* section, const char* text) { OSD_AddToSection(&flightInfoOSD, section, text, 0, 0); }

void debugLine(const char* text) { whiteLine(&debugInfoOSD, text); }

void debugSection(const char* section, const char* text, bool highlight) {
    OSD_AddToSection(&debugInfoOSD, section, text, 0, highlight ? OSD_FLAG_HIGHLIGHT : 0);
}

int optionsWindowOpen() { return optionsWinIsOpen; }

}  // namespace

// The hooks in the order of their owners' layers, lowest first.
void ConnectHooks() {
    // base/
    ScreenTextTargets screen;
    screen.flash = flashOnHud;
    screen.flashColour = flashColourOnHud;
    screen.infoLine = flightInfoLine;
    screen.infoSection = flightInfoSection;
    screen.debugLine = debugLine;
    screen.debugSection = debugSection;
    Log_SetScreenTextTargets(screen);

    SettingsHooks settings;
    settings.applyTheme = ApplyTheme;
    settings.localModelAvailable = LLM_LocalBackendAvailable;
    settings.readPositions = WindowPositions_ReadSettings;
    settings.writePositions = WindowPositions_WriteSettings;
    settings.resetPositions = WindowPositions_ResetToFirstRun;
    Settings_SetHooks(settings);

    PluginState_SetStopHook(Menu_StopPlugin);

    AutoFlyHooks autoFly;
    autoFly.isActive = AutoFlyServices_IsActive;
    autoFly.consumeRecentTaxiSkipReposition = AutoFlyServices_ConsumeRecentTaxiSkipReposition;
    autoFly.userSkipAheadOrFix = AutoFlyServices_UserSkipAheadOrFix;
    autoFly.resetTaxiState = AutoFlyServices_ResetTaxiState;
    autoFly.captureLineupEntryRail = AutoFlyServices_CaptureLineupEntryRail;
    autoFly.intentSlots = AutoFlyServices_IntentSlots;
    autoFly.providerTick = AutoFlyServices_ProviderTick;
    AutoFly_SetHooks(autoFly);

    // ui/
    MuiFocusHooks focus;
    focus.windowFocused = SetHandoffFocusToMuiDialog;
    focus.windowClosed = NotifyMuiDialogClosed;
    focus.keyOnWindow = ShouldShowHandoffOnMuiDialog;
    MUI_SetFocusHooks(focus);

    // airport/, flightplan/, atc/
    SetFlightPlanIndexObserver(WeatherDeviation_OnFlightPlanIndexChanged);
    ArrivalPath_SetRunwayDialogOpener(CreateArrivalRunwayDialog);
    DialogReconciler_SetParkingMapOpener(ParkingMap_Show);

    // enroute/
    NavigationCheckScreens navigationScreens;
    navigationScreens.refreshPanels = FlightInformation_Refresh;
    navigationScreens.serveDialogSearches = DialogMgr_ProcessDeferredLoading;
    NaviCheck_SetScreens(navigationScreens);

    // display/
    OverlayWindowHooks overlayWindows;
    overlayWindows.openLiveTraffic = CreateLiveTrafficDialog;
    overlayWindows.optionsOpen = optionsWindowOpen;
    OSD_SetWindowHooks(overlayWindows);

    // snapshots/
    FlightState_SetResetHook(System_ResetPlugin);
    FlightState_SetMenuHook(Menu_ApplyEnabledStates);
}
