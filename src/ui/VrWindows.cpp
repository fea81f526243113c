#include "ui/VrWindows.h"

#include "base/DataRefs.h"
#include "base/Log.h"
#include "ui/MuiPlacement.h"

#include <algorithm>
#include <vector>

namespace {

constexpr const char* kTag = "VrWindows";
constexpr int kTopMargin = 80;  // as a dialog is placed when shown

std::vector<XPLMWindowID> followed;

void moveIntoVr(XPLMWindowID window) {
    if (XPLMWindowIsInVR(window)) return;
    XPLMSetWindowPositioningMode(window, xplm_WindowVR, -1);
}

void moveOntoMonitor(XPLMWindowID window) {
    if (!XPLMWindowIsInVR(window)) return;
    XPLMSetWindowPositioningMode(window, xplm_WindowPositionFree, -1);
    int l = 0, t = 0, r = 0, b = 0;
    XPLMGetWindowGeometry(window, &l, &t, &r, &b);
    const int w = r - l, h = t - b;
    int left = l, top = t;
    MUI_ClampTopLeft(&left, &top, w, h, MUI_UIBounds(), kTopMargin);
    if (left != l || top != t) XPLMSetWindowGeometry(window, left, top, left + w, top - h);
}

}  // namespace

bool VrWindows_UserInVr() { return DataRefs_ReadInt(vrEnabledRef) == 1; }

void VrWindows_Follow(XPLMWindowID window) {
    if (!window) return;
    if (std::find(followed.begin(), followed.end(), window) == followed.end()) followed.push_back(window);
    if (VrWindows_UserInVr()) moveIntoVr(window);
}

void VrWindows_Forget(XPLMWindowID window) {
    followed.erase(std::remove(followed.begin(), followed.end(), window), followed.end());
}

void VrWindows_SetVr(bool inVr) {
    for (XPLMWindowID window : followed) inVr ? moveIntoVr(window) : moveOntoMonitor(window);
    LogInfo(kTag, "%zu window(s) %s", followed.size(), inVr ? "moved into VR" : "back on the monitor");
}

bool VrWindows_InVr(XPLMWindowID window) { return window && XPLMWindowIsInVR(window) != 0; }

bool VrWindows_HiddenByVr(XPLMWindowID window) { return VrWindows_UserInVr() && !VrWindows_InVr(window); }

void VrWindows_SetGeometry(XPLMWindowID window, int left, int top, int right, int bottom) {
    if (!window) return;
    if (!VrWindows_InVr(window)) {
        XPLMSetWindowGeometry(window, left, top, right, bottom);
        return;
    }
    int w = 0, h = 0;
    XPLMGetWindowGeometryVR(window, &w, &h);
    if ((w != right - left || h != top - bottom) && right > left && top > bottom)
        XPLMSetWindowGeometryVR(window, right - left, top - bottom);
}
