// The toolkit windows of the radio interface.
#pragma once

#include "ui/MuiWindow.h"

extern MUI_Window muiDialogControlWin;  // the radio-box action window
extern MUI_Window muiReadbackWin;       // the readback prompt

extern MUI_Window muiAtcDialogWin;  // "ATC Dialog"
// 1 while the ATC Dialog window is open.
extern int AtcDialogIsOpen;
// Opens the ATC Dialog window; the geometry arguments are not used.
void Windows_CreaAtcDialog(int left, int top, int right, int bottom);
