// Mouse, wheel, cursor and key routing to plugin windows.
//
// Hit testing runs front to back: higher layers first, then the stacking order within a
// layer, among visible windows of enabled plugins on the simulator's screen (popped-out
// windows live in their own OS windows and are not hit by points on it). A window whose
// handler declines an event (returns 0, or has no handler) lets it fall through to the
// window below only when it has no decoration; any decorated window consumes it.
//
// A click that a floating-layer window takes brings that window to the front of its
// layer once its Down handler returns, as clicking a window does in X-Plane. Windows a
// click falls through are not raised, and the other layers keep their order.
#include "Display.h"

namespace xpsim {

using namespace display;

namespace {

std::vector<Window*> windowsAt(int x, int y) {
    std::vector<Window*> out;
    for (Window* w : frontToBack())
        if (reachable(*w) && w->mode != xplm_WindowPopOut && effectiveRect(*w).contains(x, y)) out.push_back(w);
    return out;
}

void setMouse(int x, int y) {
    DisplayState& s = st();
    s.mouseX = x;
    s.mouseY = y;
    s.mouseKnown = true;
}

int sendClick(Window* w, bool right, int x, int y, XPLMMouseStatus phase) {
    XPLMHandleMouseClick_f handler = right ? w->rightClick : w->click;
    if (!handler) return 0;
    int cx, cy;
    clientPoint(*w, x, y, &cx, &cy);
    PluginCall call(w->owner, right ? "window right click" : "window mouse click");
    return handler(w, cx, cy, phase, w->refcon);
}

void buttonUp(int x, int y) {
    DisplayState& s = st();
    Window* w = s.capture;
    const bool right = s.captureRight;
    s.capture = nullptr;
    if (w && !w->dead && pluginEnabled(w->owner)) sendClick(w, right, x, y, xplm_MouseUp);
}

bool buttonDown(int x, int y, bool right) {
    Dispatch dispatch;
    setMouse(x, y);
    DisplayState& s = st();
    if (s.capture) {
        hostLogf("mouse down at (%d, %d) while the button is held over window %p; releasing it there first", x, y,
                 static_cast<void*>(s.capture));
        buttonUp(x, y);
    }
    for (Window* w : windowsAt(x, y)) {
        if (w->dead) continue;  // destroyed by a window above while handling this click
        const int taken = sendClick(w, right, x, y, xplm_MouseDown);
        if (!taken && w->decoration == xplm_WindowDecorationNone) continue;
        if (!w->dead && pluginEnabled(w->owner)) {
            s.capture = w;
            s.captureRight = right;
            if (w->layer == xplm_WindowLayerFloatingWindows) w->z = ++s.nextZ;
        }
        return true;
    }
    return false;
}

}  // namespace

namespace display {

int dispatchCursor(int x, int y) {
    for (Window* w : windowsAt(x, y)) {
        if (w->dead) continue;
        int status = xplm_CursorDefault;
        if (w->cursor) {
            int cx, cy;
            clientPoint(*w, x, y, &cx, &cy);
            PluginCall call(w->owner, "window cursor");
            status = w->cursor(w, cx, cy, w->refcon);
        }
        if (status == xplm_CursorDefault && w->decoration == xplm_WindowDecorationNone) continue;
        return status;
    }
    return xplm_CursorDefault;
}

void sendKey(Window* w, char ch, int flags, unsigned char vkey, int losingFocus) {
    if (!w->key) return;
    PluginCall call(w->owner, losingFocus ? "window losing keyboard focus" : "window key");
    w->key(w, ch, flags, static_cast<char>(vkey), w->refcon, losingFocus);
}

}  // namespace display

bool mouseDown(int x, int y) { return buttonDown(x, y, false); }

void mouseDrag(int x, int y) {
    Dispatch dispatch;
    setMouse(x, y);
    Window* w = st().capture;
    if (w && !w->dead && pluginEnabled(w->owner)) sendClick(w, st().captureRight, x, y, xplm_MouseDrag);
}

void mouseUp(int x, int y) {
    Dispatch dispatch;
    setMouse(x, y);
    buttonUp(x, y);
}

bool click(int x, int y) {
    if (!mouseDown(x, y)) return false;
    mouseUp(x, y);
    return true;
}

void moveMouse(int x, int y) {
    Dispatch dispatch;
    setMouse(x, y);
    dispatchCursor(x, y);
}

bool wheel(int x, int y, int wheelAxis, int clicks) {
    Dispatch dispatch;
    setMouse(x, y);
    for (Window* w : windowsAt(x, y)) {
        if (w->dead) continue;
        int taken = 0;
        if (w->wheel) {
            int cx, cy;
            clientPoint(*w, x, y, &cx, &cy);
            PluginCall call(w->owner, "window mouse wheel");
            taken = w->wheel(w, cx, cy, wheelAxis, clicks, w->refcon);
        }
        if (!taken && w->decoration == xplm_WindowDecorationNone) continue;
        return true;
    }
    return false;
}

bool key(char ch, unsigned char vkey, int flags) {
    Dispatch dispatch;
    Window* w = st().focus;
    if (!w || !pluginEnabled(w->owner)) return false;
    flags &= ~(xplm_DownFlag | xplm_UpFlag);
    sendKey(w, ch, flags | xplm_DownFlag, vkey, 0);
    // The Down may have moved focus away or destroyed the window: then there is no
    // one to release the key to.
    if (st().focus == w) sendKey(w, ch, flags | xplm_UpFlag, vkey, 0);
    return true;
}

}  // namespace xpsim
