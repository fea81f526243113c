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

// The scroll bar of a window whose rows do not all fit (contentHeight above the height of
// its geometry L, T, R, B): the track along the right edge and the thumb inside it, in
// global boxels. False for a window whose rows all show.
struct MUI_ScrollBar {
    int left, right, top, bottom;
    int thumbTop, thumbBottom;
};
struct MUI_Window;
bool MUI_GetScrollBar(const MUI_Window& w, int L, int T, int R, int B, MUI_ScrollBar* bar);
// Scrolls a window's rows by the given boxels (positive: further down the rows), kept
// between the first and the last row.
void MUI_ScrollBy(MUI_Window* w, int boxels);
