// A test's own window made as the SDK asks, with every callback set: the ones the test does
// not give do nothing (no click or wheel taken, the default cursor).
#pragma once

#include "XPLMDisplay.h"

namespace testsupport {

inline void setIdleWindowCallbacks(XPLMCreateWindow_t& params) {
    if (!params.drawWindowFunc) params.drawWindowFunc = [](XPLMWindowID, void*) {};
    if (!params.handleMouseClickFunc)
        params.handleMouseClickFunc = [](XPLMWindowID, int, int, XPLMMouseStatus, void*) { return 0; };
    if (!params.handleKeyFunc) params.handleKeyFunc = [](XPLMWindowID, char, XPLMKeyFlags, char, void*, int) {};
    if (!params.handleCursorFunc)
        params.handleCursorFunc = [](XPLMWindowID, int, int, void*) -> XPLMCursorStatus { return xplm_CursorDefault; };
    if (!params.handleMouseWheelFunc)
        params.handleMouseWheelFunc = [](XPLMWindowID, int, int, int, int, void*) { return 0; };
    if (!params.handleRightClickFunc)
        params.handleRightClickFunc = [](XPLMWindowID, int, int, XPLMMouseStatus, void*) { return 0; };
}

}  // namespace testsupport
