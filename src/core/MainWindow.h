// The main window's strip at the bottom of the screen: deferred window work, its size,
// the radio log's auto-hide and the radio-box strip.
//
// The strip is not built yet: the window keeps the geometry start-up gave it and nothing
// of the strip is drawn.
#pragma once

#include "XPLMDisplay.h"

// Once a frame from the main tick.
void MainWindow_Update(XPLMWindowID window);
