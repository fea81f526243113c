#include "radio/RadioWindows.h"

MUI_Window muiDialogControlWin;
MUI_Window muiReadbackWin;
MUI_Window muiAtcDialogWin;
int AtcDialogIsOpen = 0;

// The ATC Dialog window is not built yet: nothing opens and AtcDialogIsOpen stays 0.
void Windows_CreaAtcDialog(int, int, int, int) {}
