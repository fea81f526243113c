// The information windows: the welcome window (in the shared warning window,
// ui/WarningWindow.h), the Azure speech key dialog, the Azure warning window and the
// loading window.
#pragma once

#include "ui/MuiWindow.h"
#include "ui/WarningWindow.h"

// Toolkit windows nothing builds yet; their remembered positions travel with the settings.
extern MUI_Window muiAboutWin;
extern MUI_Window muiFrequencySelectorWin;

// Opens the welcome window in the shared warning window (replacing a warning shown there)
// and sets warningIsOpen; "Ready!" or the close box closes it and clears the flag.
void CreateWelcomeDialog();
// Whether the shared warning window shows the welcome (not a warning). The flight's reset
// keeps the welcome: the simulator's own start-up load would otherwise close it before the
// user has read it.
bool WelcomeDialog_IsShown();

// The Azure speech key dialog: the subscription key (masked) and the region. "Save" checks
// both and stores them together, or flashes what is wrong (an unknown region opens the
// warning that lists the accepted ones) and stores nothing.
extern MUI_Window muiAzureKeyWin;
void CreateAzureKeyDialog();
// The dialog's action callback: tag 1 "Save", tag 2 "Cancel".
void AzureKeyDialogActionCallback(MUI_Window* window, int elementIndex, int tag);
// The warning that lists the accepted Azure speech regions.
void ShowInvalidAzureRegionWarning();
// Element indices of the dialog's two text fields; -1 until it was first built.
extern int azureKeyFieldIndex;
extern int azureRegionFieldIndex;

// The Azure warning window: a title and up to 15 lines with an "Understood" button, which
// closes it, clears warningIsOpen and asks for a new speech token (its answer lands in
// azureReturnCode a few frames later). The four geometry arguments are ignored.
extern MUI_Window muiAzureWarningWin;
void CreateWarningAzureWarningWinControl(int left, int top, int right, int bottom, const char* title, const char* line1,
                                         const char* line2 = "", const char* line3 = "", const char* line4 = "",
                                         const char* line5 = "", const char* line6 = "", const char* line7 = "",
                                         const char* line8 = "", const char* line9 = "", const char* line10 = "",
                                         const char* line11 = "", const char* line12 = "", const char* line13 = "",
                                         const char* line14 = "", const char* line15 = "");
void CreateAzureWarningModern(const char* title, const char* line1, const char* line2 = "", const char* line3 = "",
                              const char* line4 = "", const char* line5 = "", const char* line6 = "",
                              const char* line7 = "", const char* line8 = "", const char* line9 = "",
                              const char* line10 = "", const char* line11 = "", const char* line12 = "",
                              const char* line13 = "", const char* line14 = "", const char* line15 = "");

// The loading window: one line of text, no buttons, closed by whoever opened it.
extern MUI_Window muiLoadingWin;
void ShowLoadingDialog(const char* text);
void HideLoadingDialog();

// The update notice and the developer, live-traffic and all-frequencies windows.
extern MUI_Window muiUpdateWin;
// The update completion window (built by plugin/UpdateWindows.cpp).
extern MUI_Window muiUpdateFase2Win;
extern MUI_Window muiDevToolsWin;
extern MUI_Window muiLiveTrafficWin;
extern MUI_Window muiAllFrequenciesWin;

