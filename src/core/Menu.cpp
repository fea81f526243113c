#include "core/Menu.h"

#include "autofly/AutoFlySwitches.h"
#include "core/DeveloperMode.h"
#include "core/EntryGuard.h"
#include "core/Log.h"
#include "core/Reset.h"
#include "core/Settings.h"

#include <cstdint>

XPLMMenuID myMenu = nullptr;
int menuIdx[kMenuSlotCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int devDebugMenuAdded = 0;
int pluginEnabled = 0;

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

// Items that open windows (ATC dialog, frequency selector, Options, snapshots, developer
// tools, "?") and the two web pages act once their windows exist; until then they only
// refresh the menu.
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
        case 17:
            if (!randomFlightGenerationEnabled) {
                PrintInfo("AutoFlyOrchestration",
                          "Generate random flight ignored: hidden random-flight kill switch is off");
                return;
            }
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
