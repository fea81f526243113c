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

// Opens the shared warning window with the title, the non-empty lines and an "Ok" button,
// replacing a warning already shown, and logs the title and the lines. The four geometry
// arguments are ignored.
void CreateWarningWinControl(int left, int top, int right, int bottom, const char* title, const char* line1,
                             const char* line2 = "", const char* line3 = "", const char* line4 = "",
                             const char* line5 = "", const char* line6 = "", const char* line7 = "",
                             const char* line8 = "", const char* line9 = "", const char* line10 = "",
                             const char* line11 = "", const char* line12 = "", const char* line13 = "",
                             const char* line14 = "", const char* line15 = "");

// The shared warning and welcome window, the update notice and the developer, live-traffic
// and all-frequencies windows.
extern MUI_Window muiWarningWin;
extern MUI_Window muiUpdateWin;
extern MUI_Window muiDevToolsWin;
extern MUI_Window muiLiveTrafficWin;
extern MUI_Window muiAllFrequenciesWin;

// Opens the "Developer Tools" window (developer mode).
void CreateDevToolsDialog();
