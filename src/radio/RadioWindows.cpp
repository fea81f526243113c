#include "radio/RadioWindows.h"

MUI_Window muiDialogControlWin;
MUI_Window muiReadbackWin;
