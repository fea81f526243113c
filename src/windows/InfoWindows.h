// The information windows: welcome and warnings.
#pragma once

#include "ui/MuiWindow.h"

// Toolkit windows nothing builds yet; their remembered positions travel with the settings.
extern MUI_Window muiAboutWin;
extern MUI_Window muiFrequencySelectorWin;

// Opens the welcome window in the shared warning window.
void CreateWelcomeDialog();

// 1 while the shared warning or welcome window is open.
extern int warningIsOpen;

// The shared warning and welcome window, the update notice and the developer, live-traffic
// and all-frequencies windows.
extern MUI_Window muiWarningWin;
extern MUI_Window muiUpdateWin;
extern MUI_Window muiDevToolsWin;
extern MUI_Window muiLiveTrafficWin;
extern MUI_Window muiAllFrequenciesWin;

// Opens the "Developer Tools" window (developer mode).
void CreateDevToolsDialog();
