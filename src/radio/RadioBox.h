// The radio box in the main window: its mouse and wheel handlers.
#pragma once

#include "XPLMDisplay.h"

int MyHandleMouseClickCallback(XPLMWindowID window, int x, int y, XPLMMouseStatus status, void* refcon);
int MainWindowWheelCallback(XPLMWindowID window, int x, int y, int wheel, int clicks, void* refcon);
