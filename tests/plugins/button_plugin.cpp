// A plugin with one button drawn as a label, for the scenario verbs that read and click
// drawn text, a label its draw callback puts below the window (clipped), and a title with
// its shadow and a tag drawn over it. Its command xpsim_test/forbidden_calls makes two SDK
// calls the documentation forbids: a window without a right-click callback, and a weather
// setting from a command handler.
#include "XPLMDefs.h"
#include "XPLMDisplay.h"
#include "XPLMGraphics.h"
#include "XPLMUtilities.h"

#include <cstdio>
#include <cstring>

namespace {

XPLMWindowID window = nullptr;
int presses = 0;
constexpr int kLabelX = 220, kLabelY = 520;

void draw(XPLMWindowID id, void*) {
    int l, t, r, b;
    XPLMGetWindowGeometry(id, &l, &t, &r, &b);
    XPLMDrawTranslucentDarkBox(l, t, r, b);
    float white[3] = {1, 1, 1};
    char label[64];
    std::snprintf(label, sizeof label, presses ? "Pressed %d" : "Press me", presses);
    XPLMDrawString(white, kLabelX, kLabelY, label, nullptr, xplmFont_Proportional);
    // Below the window's bottom edge: clipped away, so no user sees or clicks it.
    XPLMDrawString(white, kLabelX, b - 30, "Below the window", nullptr, xplmFont_Proportional);
    // A title with its drop shadow, and a tag drawn over its end.
    float black[3] = {0, 0, 0};
    XPLMDrawString(black, kLabelX + 1, kLabelY + 49, "Title", nullptr, xplmFont_Proportional);
    XPLMDrawString(white, kLabelX, kLabelY + 50, "Title", nullptr, xplmFont_Proportional);
    XPLMDrawString(white, kLabelX + 20, kLabelY + 53, "Tag", nullptr, xplmFont_Proportional);
}

int click(XPLMWindowID, int x, int y, XPLMMouseStatus status, void*) {
    if (status != xplm_MouseDown) return 1;
    int w = 0, h = 0;
    XPLMGetFontDimensions(xplmFont_Proportional, nullptr, &h, nullptr);
    w = static_cast<int>(XPLMMeasureString(xplmFont_Proportional, "Press me", 8));
    if (x >= kLabelX && x <= kLabelX + w && y >= kLabelY && y <= kLabelY + h) {
        ++presses;
        char line[96];
        std::snprintf(line, sizeof line, "button plugin: pressed at %d %d\n", x, y);
        XPLMDebugString(line);
    }
    return 1;
}

void key(XPLMWindowID, char, XPLMKeyFlags, char, void*, int) {}
XPLMCursorStatus cursor(XPLMWindowID, int, int, void*) { return xplm_CursorDefault; }
int wheel(XPLMWindowID, int, int, int, int, void*) { return 0; }
int rightClick(XPLMWindowID, int, int, XPLMMouseStatus, void*) { return 1; }

XPLMWindowID bare = nullptr;
XPLMCommandRef forbiddenCalls = nullptr;

int onForbiddenCalls(XPLMCommandRef, XPLMCommandPhase phase, void*) {
    if (phase != xplm_CommandBegin) return 0;
    XPLMCreateWindow_t p{};
    p.structSize = sizeof p;
    p.left = 500, p.top = 600, p.right = 600, p.bottom = 500;
    p.drawWindowFunc = draw;
    p.handleMouseClickFunc = click;
    p.handleKeyFunc = key;
    p.handleCursorFunc = cursor;
    p.handleMouseWheelFunc = wheel;
    p.layer = xplm_WindowLayerFloatingWindows;
    bare = XPLMCreateWindowEx(&p);  // no right-click callback
    // Not in a flight loop (the call is looked up, as on a simulator that may lack it).
    if (auto begin = reinterpret_cast<void (*)()>(XPLMFindSymbol("XPLMBeginWeatherUpdate"))) begin();
    return 0;
}

}  // namespace

PLUGIN_API int XPluginStart(char* name, char* sig, char* desc) {
    std::strcpy(name, "Button test plugin");
    std::strcpy(sig, "xpsim.test.button");
    std::strcpy(desc, "Draws a button label and counts clicks on it");
    XPLMCreateWindow_t p{};
    p.structSize = sizeof p;
    p.left = 200;
    p.top = 600;
    p.right = 400;
    p.bottom = 500;
    p.visible = 1;
    p.drawWindowFunc = draw;
    p.handleMouseClickFunc = click;
    p.handleKeyFunc = key;
    p.handleCursorFunc = cursor;
    p.handleMouseWheelFunc = wheel;
    p.handleRightClickFunc = rightClick;
    p.decorateAsFloatingWindow = xplm_WindowDecorationSelfDecorated;
    p.layer = xplm_WindowLayerFloatingWindows;
    window = XPLMCreateWindowEx(&p);
    forbiddenCalls = XPLMCreateCommand("xpsim_test/forbidden_calls", "Make two calls the SDK forbids");
    XPLMRegisterCommandHandler(forbiddenCalls, onForbiddenCalls, 1, nullptr);
    return 1;
}
PLUGIN_API void XPluginStop(void) {
    XPLMUnregisterCommandHandler(forbiddenCalls, onForbiddenCalls, 1, nullptr);
    XPLMDestroyWindow(window);
    if (bare) XPLMDestroyWindow(bare);
}
PLUGIN_API int XPluginEnable(void) { return 1; }
PLUGIN_API void XPluginDisable(void) {}
PLUGIN_API void XPluginReceiveMessage(XPLMPluginID, int, void*) {}
