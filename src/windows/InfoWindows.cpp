// The information windows are not built yet: nothing opens.
#include "windows/InfoWindows.h"

MUI_Window muiAboutWin;
MUI_Window muiFrequencySelectorWin;

int warningIsOpen = 0;

void CreateWelcomeDialog() {}

MUI_Window muiWarningWin;
MUI_Window muiUpdateWin;
MUI_Window muiDevToolsWin;
MUI_Window muiLiveTrafficWin;
MUI_Window muiAllFrequenciesWin;

void CreateDevToolsDialog() {}
