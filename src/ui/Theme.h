// Colour themes of the radio box and the radio log.
#pragma once

// The accent colour of the current theme (red, green, blue, each 0..1); yellow at load.
extern float themeAccent[3];

// Stores the theme id in the setting themeId and sets themeAccent from it: 0 yellow,
// 1 blue, 2 green, 3 cyan; any other id gets yellow but is stored. Every radio-log entry
// takes the new colour.
void ApplyTheme(int themeId);
