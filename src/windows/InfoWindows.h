// The information windows: welcome and warnings.
#pragma once

#include "ui/MuiWindow.h"
#include "ui/WarningWindow.h"

// Toolkit windows nothing builds yet; their remembered positions travel with the settings.
extern MUI_Window muiAboutWin;
extern MUI_Window muiFrequencySelectorWin;

// Opens the welcome window in the shared warning window.
void CreateWelcomeDialog();

// The update notice and the developer, live-traffic and all-frequencies windows.
extern MUI_Window muiUpdateWin;
extern MUI_Window muiDevToolsWin;
extern MUI_Window muiLiveTrafficWin;
extern MUI_Window muiAllFrequenciesWin;

