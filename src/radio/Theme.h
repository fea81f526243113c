// Colour themes of the radio box and the radio log.
#pragma once

// Stores the theme id in the setting themeId (0 yellow, 1 blue, 2 green, 3 cyan; any other
// id gets the colours of 0 but is stored). Recolouring the accent colour and the radio
// log follows with the radio box.
void ApplyTheme(int themeId);
