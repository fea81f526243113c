#include "plugin/Menu.h"

#include "autofly/AutoFlyServices.h"
#include "autofly/DevTools.h"
#include "base/DeveloperMode.h"
#include "base/EntryGuard.h"
#include "base/Log.h"
#include "base/Settings.h"
#include "base/UrlOpener.h"
#include "plugin/Reset.h"
#include "radio/RadioState.h"
#include "radio/RadioWindows.h"
#include "snapshots/FlightStateManager.h"
#include "ui/MuiWindow.h"
#include "windows/AtcDialog.h"
#include "windows/InfoWindows.h"
#include "windows/OptionsWindow.h"

#include <cstdint>

XPLMMenuID myMenu = nullptr;
int menuIdx[kMenuSlotCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int devDebugMenuAdded = 0;

namespace {

struct MenuItemSpec {
    const char* text;
    intptr_t ref;
    MenuSlot slot;
};

const MenuItemSpec kItems[] = {
    {"Start plugin", 0, kMenuStart},
    {"Stop plugin", 1, kMenuStop},
    {"Reset plugin", 2, kMenuReset},
    {"ATC dialog", 3, kMenuAtcDialog},
    {"Frequencies selector", 4, kMenuFrequencies},
    {"Flight Snapshots", 16, kMenuSnapshots},
    {"Generate random flight", 17, kMenuRandomFlight},
    {"Developer Tools", 13, kMenuDevTools},
    {"AutoFly engage on plugin start", 18, kMenuAutoFlyOnStart},
    {"Options", 5, kMenuOptions},
    {"Documentation", 7, kMenuDocumentation},
    {"Patreon Page", 8, kMenuPatreon},
    {"?", 9, kMenuAbout},
};

const char* const kDocumentationUrl = "https://vorlane.org/docs/user-guide";
const char* const kPatreonUrl = "https://www.patreon.com/vorlane";

void openAtcDialog() { Windows_CreaAtcDialog(0, 0, 0, 0); }
void openOptions() { CreateOptionsWinControl(0, 0, 0, 0); }

// Opens a closed window; closes an open one, except one the simulator hid, which is
// opened afresh so the pick shows it.
void toggleWindow(int& openFlag, MUI_Window& w, void (*open)()) {
    if (!openFlag) {
        open();
        return;
    }
    const bool hidden = w.windowId && !XPLMGetWindowIsVisible(w.windowId);
    MUI_DestroyWindow(&w);
    openFlag = 0;
    if (hidden) open();
}

bool present(MenuSlot slot) {
    if (slot == kMenuDevTools) return developerDEBUG;
    if (slot == kMenuAutoFlyOnStart) return developerDEBUG && autoFlyOnStartFeatureEnabled;
    return true;
}

void enable(MenuSlot slot, bool on) {
    if (myMenu && menuIdx[slot] >= 0) XPLMEnableMenuItem(myMenu, menuIdx[slot], on ? 1 : 0);
}

}  // namespace

void Menu_Build() {
    XPLMMenuID plugins = XPLMFindPluginsMenu();
    const int item = XPLMAppendMenuItem(plugins, "Vorlane", nullptr, 1);
    myMenu = XPLMCreateMenu("Vorlane", plugins, item, VORLANE_GUARDED(System_MenuPrincipaleCallback), nullptr);
    for (int& i : menuIdx) i = -1;
    devDebugMenuAdded = 0;
    for (const MenuItemSpec& spec : kItems) {
        if (!present(spec.slot)) continue;
        menuIdx[spec.slot] = XPLMAppendMenuItem(myMenu, spec.text, reinterpret_cast<void*>(spec.ref), 1);
        if (spec.slot == kMenuDevTools) devDebugMenuAdded = 1;
    }
    if (menuIdx[kMenuAutoFlyOnStart] >= 0)
        XPLMCheckMenuItem(myMenu, menuIdx[kMenuAutoFlyOnStart],
                          autoFlyOnStart ? xplm_Menu_Checked : xplm_Menu_Unchecked);
    Menu_ApplyEnabledStates();
}

void Menu_ApplyEnabledStates() {
    const bool started = pluginEnabled != 0;
    enable(kMenuStart, !started);
    enable(kMenuStop, started);
    enable(kMenuReset, true);
    enable(kMenuAtcDialog, true);
    enable(kMenuFrequencies, started);
    enable(kMenuSnapshots, true);
    enable(kMenuDevTools, true);
    enable(kMenuOptions, started);
    enable(kMenuDocumentation, true);
    enable(kMenuPatreon, true);
    enable(kMenuAbout, true);
    enable(kMenuRandomFlight, randomFlightGenerationEnabled);
    enable(kMenuAutoFlyOnStart, true);
}

void Menu_StopPlugin() {
    pluginEnabled = 0;
    Menu_ApplyEnabledStates();
}

void System_MenuPrincipaleCallback(void*, void* itemRef) {
    switch (reinterpret_cast<intptr_t>(itemRef)) {
        case 0:
            pluginEnabled = 1;
            break;
        case 1:
            pluginEnabled = 0;
            break;
        case 2:
            System_ResetPlugin();
            break;
        case 3:
            if (pluginEnabled == 1) toggleWindow(AtcDialogIsOpen, muiAtcDialogWin, openAtcDialog);
            break;
        case 4:
            if (pluginEnabled == 1) FinestraFrequenzeAperta = !FinestraFrequenzeAperta;
            break;
        case 5:
            toggleWindow(optionsWinIsOpen, muiOptionsWin, openOptions);
            break;
        case 7:
            OpenUrlInBrowser(kDocumentationUrl);
            break;
        case 8:
            OpenUrlInBrowser(kPatreonUrl);
            break;
        case 9:
            if (warningIsOpen) {
                if (WelcomeDialog_IsShown()) welcomeMessage_v3 = false;  // written by the close
                MUI_RequestClose(&muiWarningWin);
                warningIsOpen = 0;
            } else {
                CreateWelcomeDialog();
            }
            break;
        case 13:
            CreateDevToolsDialog();
            break;
        case 16:
            FlightState_OpenManagerDialog();
            break;
        case 17:
            if (!randomFlightGenerationEnabled) {
                PrintInfo("AutoFlyOrchestration",
                          "Generate random flight ignored: hidden random-flight kill switch is off");
                return;
            }
            AutoFlyOrchestration_TriggerRandomFlight();
            break;
        case 18:
            if (!autoFlyOnStartFeatureEnabled) {
                autoFlyOnStart = false;
                writeSettings();
                PrintInfo("MyMenuHandlerCallback",
                          "AutoFly engage on plugin start ignored: hidden startup kill switch is off");
                return;
            }
            autoFlyOnStart = !autoFlyOnStart;
            XPLMCheckMenuItem(myMenu, menuIdx[kMenuAutoFlyOnStart],
                              autoFlyOnStart ? xplm_Menu_Checked : xplm_Menu_Unchecked);
            LogInfo("MyMenuHandlerCallback", "AutoFly engage on plugin start: %s", autoFlyOnStart ? "ON" : "OFF");
            writeSettings();
            return;
        default:
            break;
    }
    Menu_ApplyEnabledStates();
}
