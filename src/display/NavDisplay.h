// Nav display window.
//
// Only the remembered-position entry points used by the settings store and the procedure
// preview exist so far; until the window is built they keep nothing and report no saved
// position, and the preview keeps its points but draws nothing.
#pragma once

#include <string>
#include <vector>

// For "navDisplayPosLeft" or "navDisplayPosTop": the value (base-10 integer) becomes the
// remembered left or top and the position counts as saved; other keys are ignored.
void NavDisplay_LoadPosition(const char* key, const char* value);
// The remembered position and whether one is saved.
void NavDisplay_GetSavedPosition(int& left, int& top, bool& saved);

// Hides the nav display when it is visible, else shows it.
void NavDisplay_Toggle();
// Remembers its position and destroys it.
void NavDisplay_Destroy();

// One point of a procedure preview. Kinds: 0 departure runway end, 1 SID fix, 3 STAR fix
// or last route fix, 6 arrival runway end, 7 approximation or pattern point, 8 final point.
struct NavPreviewPoint {
    float latitude = 0.0f;
    float longitude = 0.0f;
    std::string label;
    int kind = 0;
};

// Keeps a copy of the points as the procedure preview and shows it.
void NavDisplay_ShowPreview(const std::vector<NavPreviewPoint>& points);
// Hides the preview and drops its points.
void NavDisplay_HidePreview();
// The preview's points, empty while it is hidden.
const std::vector<NavPreviewPoint>& NavDisplay_PreviewPoints();
// Draws a preview fitted into the rectangle at the zoom (the stored one without points).
void NavDisplay_DrawPreviewOverlay(int left, int top, int right, int bottom, const std::vector<NavPreviewPoint>* points,
                                   float zoom);
