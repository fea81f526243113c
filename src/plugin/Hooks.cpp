#include "plugin/Hooks.h"

#include "base/Log.h"
#include "base/PluginState.h"
#include "base/Settings.h"
#include "display/Overlay.h"
#include "plugin/Menu.h"
#include "radio/LlmService.h"
#include "ui/Theme.h"
#include "windows/WindowPositions.h"

namespace {

void flashOnHud(const char* message, float seconds) { OSD_HUD_Flash(&hudOSD, message, seconds); }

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

}  // namespace

void ConnectHooks() {
    ScreenTextTargets screen;
    screen.flash = flashOnHud;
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
}
