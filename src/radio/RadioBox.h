// The radio box in the main window: its mouse and wheel handlers.
#pragma once

#include "XPLMDisplay.h"

int MyHandleMouseClickCallback(XPLMWindowID window, int x, int y, XPLMMouseStatus status, void* refcon);
int MainWindowWheelCallback(XPLMWindowID window, int x, int y, int wheel, int clicks, void* refcon);

// Draws the radio log's lines and buttons inside the radio box.
void RadioLog_Draw();
// Releases the ATC request dialog's window when one exists.
void RadioBox_DestroyDialogControlWindow();
// Releases the readback window when one exists.
void ReadbackWindow_Destroy();

// A radio-box button's action by its tag (the pilot's request, readback, say again...).
void DialogControl_HandleTag(int tag);
