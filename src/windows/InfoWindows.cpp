// The information windows; the shared warning window they use is the toolkit's
// (ui/WarningWindow.h), and the others are not built yet.
#include "windows/InfoWindows.h"

MUI_Window muiAboutWin;
MUI_Window muiFrequencySelectorWin;

void CreateWelcomeDialog() {}

MUI_Window muiUpdateWin;
MUI_Window muiDevToolsWin;
MUI_Window muiLiveTrafficWin;
MUI_Window muiAllFrequenciesWin;
