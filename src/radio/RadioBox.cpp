// The radio box is not built yet: clicks and wheel steps on the main window pass through.
#include "radio/RadioBox.h"

int MyHandleMouseClickCallback(XPLMWindowID, int, int, XPLMMouseStatus, void*) { return 0; }

int MainWindowWheelCallback(XPLMWindowID, int, int, int, int, void*) { return 0; }
