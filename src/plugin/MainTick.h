// The per-frame main tick: the main window's draw callback.
#pragma once

#include "XPLMDisplay.h"

void MyDrawWindowCallback(XPLMWindowID window, void* refcon);

// Starts the periodic steps afresh (wind first read once 2 s of simulator time have
// passed, magnetic variation on the first frame); once per load, at start-up.
void MainTick_Init();
