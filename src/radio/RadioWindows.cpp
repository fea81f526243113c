#include "radio/RadioWindows.h"

MUI_Window muiDialogControlWin;
MUI_Window muiReadbackWin;
MUI_Window muiAtcDialogWin;
int AtcDialogIsOpen = 0;

void RadioBox_DestroyDialogControlWindow() {
    if (muiDialogControlWin.windowId) MUI_DestroyWindow(&muiDialogControlWin);
}

void ReadbackWindow_Destroy() {
    if (muiReadbackWin.windowId) MUI_DestroyWindow(&muiReadbackWin);
}
