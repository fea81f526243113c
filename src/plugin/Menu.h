// The "Vorlane" submenu of the simulator's Plugins menu.
#pragma once

#include "XPLMMenus.h"
#include "base/PluginState.h"  // pluginEnabled

// Item indices within the submenu, in this order: Start, Stop, Reset, ATC dialog,
// Frequencies selector, Flight Snapshots, Developer Tools, Options, Documentation,
// Patreon Page, "?", Generate random flight, AutoFly engage on plugin start; -1 absent.
enum MenuSlot {
    kMenuStart,
    kMenuStop,
    kMenuReset,
    kMenuAtcDialog,
    kMenuFrequencies,
    kMenuSnapshots,
    kMenuDevTools,
    kMenuOptions,
    kMenuDocumentation,
    kMenuPatreon,
    kMenuAbout,
    kMenuRandomFlight,
    kMenuAutoFlyOnStart,
    kMenuSlotCount
};

extern XPLMMenuID myMenu;
extern int menuIdx[kMenuSlotCount];
extern int devDebugMenuAdded;

// Builds the submenu once and gives the items the stopped state.
void Menu_Build();
// Gives the items the enabled states of the started (pluginEnabled) or stopped state.
void Menu_ApplyEnabledStates();
// The stopped state of "Stop plugin": pluginEnabled 0 and the items enabled accordingly.
void Menu_StopPlugin();
void System_MenuPrincipaleCallback(void* menuRef, void* itemRef);
