// The windows the user works in follow the user into the VR headset and back: while the
// user is in VR, X-Plane shows only windows in VR positioning mode. A window in VR has its
// geometry in a boxel frame of its own (XPLMGetWindowGeometry gives it; its drawing and
// clicks use it); only its size is the plugin's to set there. Main thread only.
#pragma once

#include "XPLMDisplay.h"

// Whether the user is in VR now (sim/graphics/VR/enabled).
bool VrWindows_UserInVr();

// A window the user works in, right after it is created: moved into VR at once when the
// user is in VR, and along with every later entry into VR and exit from it.
void VrWindows_Follow(XPLMWindowID window);

// Before a window given to VrWindows_Follow is destroyed.
void VrWindows_Forget(XPLMWindowID window);

// On entering VR (true) or leaving it (false): every followed window moves along. Back on
// the monitors each window is placed inside the UI bounds, as a newly shown dialog is.
void VrWindows_SetVr(bool inVr);

// Whether the window stands in VR now.
bool VrWindows_InVr(XPLMWindowID window);

// Whether the simulator does not show the window only because the user is in VR and the
// window is not: the user did not close it.
bool VrWindows_HiddenByVr(XPLMWindowID window);

// Sets a window's geometry; a window in VR takes only the size, since its place in the
// headset is not the plugin's.
void VrWindows_SetGeometry(XPLMWindowID window, int left, int top, int right, int bottom);
