// The colour theme: the accent colour of the windows, the radio box, the overlays and the
// nav display.
#pragma once

// The accent colour of the current theme (red, green, blue, each 0..1); yellow at load.
extern float themeAccent[3];

// Stores the theme id in the setting themeId and sets themeAccent from it: 0 yellow,
// 1 blue, 2 green, 3 cyan; any other id gets yellow but is stored. The radio log's entries
// keep their colour (ApplyTheme, radio/RadioLog.h, recolours them too).
void Theme_SetAccent(int themeId);
