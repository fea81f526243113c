// The shared warning window: a toolkit window with a title, up to fifteen lines and an
// "Ok" button, through which any part of the plugin tells the user what went wrong. The
// welcome window (windows/InfoWindows.h) is shown in it too.
#pragma once

#include "ui/MuiWindow.h"

// 1 while the shared warning or welcome window, or the Azure warning window
// (windows/InfoWindows.h), is open.
extern int warningIsOpen;

// The shared warning window's record.
extern MUI_Window muiWarningWin;

// Opens the shared warning window with the title, the non-empty lines and an "Ok" button,
// replacing a warning already shown, and logs the title and the lines. The four geometry
// arguments are ignored.
void CreateWarningWinControl(int left, int top, int right, int bottom, const char* title, const char* line1,
                             const char* line2 = "", const char* line3 = "", const char* line4 = "",
                             const char* line5 = "", const char* line6 = "", const char* line7 = "",
                             const char* line8 = "", const char* line9 = "", const char* line10 = "",
                             const char* line11 = "", const char* line12 = "", const char* line13 = "",
                             const char* line14 = "", const char* line15 = "");

// Builds and shows the warning window (what CreateWarningWinControl shows, without its log
// line): the title and the lines that are neither null nor empty; any text may be null.
void CreateWarningWinModern(const char* title, const char* line1 = "", const char* line2 = "", const char* line3 = "",
                            const char* line4 = "", const char* line5 = "", const char* line6 = "",
                            const char* line7 = "", const char* line8 = "", const char* line9 = "",
                            const char* line10 = "", const char* line11 = "", const char* line12 = "",
                            const char* line13 = "", const char* line14 = "", const char* line15 = "");
