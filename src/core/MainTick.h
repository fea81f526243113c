// The per-frame main tick: the main window's draw callback.
#pragma once

#include "XPLMDisplay.h"

void MyDrawWindowCallback(XPLMWindowID window, void* refcon);
