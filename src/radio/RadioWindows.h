// The toolkit windows of the radio interface. Their records live here, below the screens
// that build them (windows/), so that the play-out and the ATC can tell whether one is
// open and release it.
#pragma once

#include "ui/MuiWindow.h"

extern MUI_Window muiDialogControlWin;  // the radio-box action window
extern MUI_Window muiReadbackWin;       // the readback prompt

// Releases the ATC request dialog's window when one exists.
void RadioBox_DestroyDialogControlWindow();
// Releases the readback window when one exists.
void ReadbackWindow_Destroy();

extern MUI_Window muiAtcDialogWin;  // "ATC Dialog"
// 1 while the ATC Dialog window is open.
extern int AtcDialogIsOpen;
