#include "radio/RadioWindows.h"

#include "windows/AtcDialog.h"

MUI_Window muiDialogControlWin;
MUI_Window muiReadbackWin;
MUI_Window muiAtcDialogWin;
int AtcDialogIsOpen = 0;

void Windows_CreaAtcDialog(int, int, int, int) { CreateAtcDialogModern(); }
