// The radio box is not built yet: clicks and wheel steps on the main window pass through,
// nothing is drawn and it has no dialog or readback window to release.
#include "radio/RadioBox.h"

int MyHandleMouseClickCallback(XPLMWindowID, int, int, XPLMMouseStatus, void*) { return 0; }

int MainWindowWheelCallback(XPLMWindowID, int, int, int, int, void*) { return 0; }

void RadioLog_Draw() {}

void RadioBox_DestroyDialogControlWindow() {}

void ReadbackWindow_Destroy() {}

// The radio-box actions are not built yet: a tag starts nothing.
void DialogControl_HandleTag(int) {}
