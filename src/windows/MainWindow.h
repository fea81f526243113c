// The main window's strip at the bottom of the UI monitor: every frame the main tick fits
// the window to the monitor and to the radio log, decides whether the radio log is shown
// or slid away, animates it, draws the translucent backgrounds of the radio box and of
// the frequency band above it, the focus pulse and the accent lines, records the two
// boxes' rectangles for the click handler and has the frequency selector drawn.
// The radio log's lines come later in the tick (ShowDialogMessages). Main thread only.
#pragma once

#include "XPLMDisplay.h"

// The main window's geometry as last read or set (global pixels, y up; in VR the strip's
// own frame in the headset).
extern int uiLeft, uiTop, uiRight, uiBottom;

// Once a frame from the main tick.
void MainWindow_Update(XPLMWindowID window);

// The strip's height for the settings, the radio log and the monitor height: collapsed
// int((n x 17 + 8) x scale) + 4 with n = entries clamped to 1..radioLogMaxLines (1..8),
// expanded int(monitorHeight x 5 / 8), at least 38, plus the frequency selector's band
// while it is open: int(scale x 30) for one row, 20 units more for each further row.
int MainWindow_StripHeight(int monitorHeight);
