// The toolkit windows of the radio interface.
#pragma once

#include "ui/MuiWindow.h"

extern MUI_Window muiDialogControlWin;  // the radio-box action window
extern MUI_Window muiReadbackWin;       // the readback prompt
