// The information windows are not built yet: nothing opens.
#include "windows/InfoWindows.h"

MUI_Window muiAboutWin;
MUI_Window muiFrequencySelectorWin;

int warningIsOpen = 0;

void CreateWelcomeDialog() {}
