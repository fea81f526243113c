// Placement rules shared by the toolkit's lifecycle and its draw callback, and the hand-off
// focus hooks (MUI_SetFocusHooks) as the toolkit's files call them.
#pragma once

// The focus hooks; each does nothing (false) while unconnected.
void MUI_TellWindowFocused();
void MUI_TellWindowClosed();
bool MUI_HandoffKeyOnWindow();

struct MUI_Bounds {
    int left, top, right, bottom;
};

// The UI bounds of MUI_GetUIBounds.
MUI_Bounds MUI_UIBounds();

// Moves a w x h window whose top-left corner is (*left, *top) inside the bounds: 10
// boxels from the left, right and bottom edges and topMargin from the top. When the
// window is larger than the bounds the left and the top margin win.
void MUI_ClampTopLeft(int* left, int* top, int w, int h, const MUI_Bounds& ui, int topMargin);
