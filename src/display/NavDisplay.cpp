#include "display/NavDisplay.h"

namespace {
std::vector<NavPreviewPoint> previewPoints;
}  // namespace

void NavDisplay_LoadPosition(const char*, const char*) {}

void NavDisplay_GetSavedPosition(int& left, int& top, bool& saved) {
    left = 0;
    top = 0;
    saved = false;
}

// No window yet: nothing to show, hide or destroy.
void NavDisplay_Toggle() {}
void NavDisplay_Destroy() {}

void NavDisplay_ShowPreview(const std::vector<NavPreviewPoint>& points) { previewPoints = points; }
void NavDisplay_HidePreview() { previewPoints.clear(); }
const std::vector<NavPreviewPoint>& NavDisplay_PreviewPoints() { return previewPoints; }
// No window to draw into yet.
void NavDisplay_DrawPreviewOverlay(int, int, int, int, const std::vector<NavPreviewPoint>*, float) {}
