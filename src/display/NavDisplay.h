// Nav display window.
//
// Only the remembered-position entry points used by the settings store exist so far;
// until the window is built they keep nothing and report no saved position.
#pragma once

// For "navDisplayPosLeft" or "navDisplayPosTop": the value (base-10 integer) becomes the
// remembered left or top and the position counts as saved; other keys are ignored.
void NavDisplay_LoadPosition(const char* key, const char* value);
// The remembered position and whether one is saved.
void NavDisplay_GetSavedPosition(int& left, int& top, bool& saved);

// Hides the nav display when it is visible, else shows it.
void NavDisplay_Toggle();
// Remembers its position and destroys it.
void NavDisplay_Destroy();
