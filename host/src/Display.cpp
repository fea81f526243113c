// Windows: creation, geometry, stacking, drawing, keyboard focus and the screen
// (XPLMDisplay). Mouse and key routing lives in Input.cpp.
#include "Display.h"
#include "TextRender.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

namespace xpsim {

namespace display {

DisplayState& st() {
    static DisplayState s;
    return s;
}

Dispatch::Dispatch() { ++st().dispatchDepth; }

Dispatch::~Dispatch() {
    // Windows destroyed while plugin callbacks ran are freed only once no dispatch loop
    // can still hold a pointer to them.
    if (--st().dispatchDepth == 0) st().destroyed.clear();
}

Window* findLive(XPLMWindowID id) {
    for (const auto& w : st().windows)
        if (w.get() == id) return w.get();
    return nullptr;
}

Window* liveWindow(XPLMWindowID id, const char* function) {
    if (!id) {
        hostLogf("%s: null window id (plugin %d)", function, currentPlugin());
        return nullptr;
    }
    Window* w = findLive(id);
    if (!w) hostLogf("%s: unknown or destroyed window %p (plugin %d)", function, id, currentPlugin());
    return w;
}

bool shownInView(const Window& w) { return st().vr == (w.mode == xplm_WindowVR); }

bool reachable(const Window& w) { return !w.dead && w.visible && pluginEnabled(w.owner) && shownInView(w); }

std::vector<Window*> frontToBack() {
    std::vector<Window*> out;
    for (const auto& w : st().windows) out.push_back(w.get());
    std::sort(out.begin(), out.end(), [](const Window* a, const Window* b) {
        return a->layer != b->layer ? a->layer > b->layer : a->z > b->z;
    });
    return out;
}

Rect monitorRect(int index) {
    const std::vector<Monitor>& mons = options().monitors;
    if (mons.empty()) return Rect{0, 1080, 1920, 0};
    if (index < 0 || index >= static_cast<int>(mons.size())) index = 0;
    const Monitor& m = mons[index];
    return Rect{m.left, m.top, m.right, m.bottom};
}

Rect globalBounds() {
    const std::vector<Monitor>& mons = options().monitors;
    if (mons.empty()) return monitorRect(0);
    Rect r{INT_MAX, INT_MIN, INT_MIN, INT_MAX};
    for (const Monitor& m : mons) {
        r.left = std::min(r.left, m.left);
        r.top = std::max(r.top, m.top);
        r.right = std::max(r.right, m.right);
        r.bottom = std::min(r.bottom, m.bottom);
    }
    return r;
}

bool windowInVr(const void* window) {
    return window && static_cast<const Window*>(window)->mode == xplm_WindowVR;
}

bool onScreen(int x, int y) {
    const std::vector<Monitor>& mons = options().monitors;
    if (mons.empty()) return monitorRect(0).contains(x, y);
    for (const Monitor& m : mons)
        if (Rect{m.left, m.top, m.right, m.bottom}.contains(x, y)) return true;
    return false;
}

Rect effectiveRect(const Window& w) {
    switch (w.mode) {
        case xplm_WindowFullScreenOnMonitor:
            return monitorRect(w.monitor);
        case xplm_WindowFullScreenOnAllMonitors:
            return globalBounds();
        case xplm_WindowVR:
            return Rect{w.vrLeft, w.vrBottom + w.vrHeight, w.vrLeft + w.vrWidth, w.vrBottom};
        default:
            return w.rect;
    }
}

void clientOrigin(const Window& w, int* x, int* y) {
    // Windows made with the short (XPLM200) struct speak in pixels of the main
    // X-Plane window, whose lower-left corner is the main monitor's.
    *x = *y = 0;
    if (!w.legacy) return;
    const Rect main = monitorRect(0);
    *x = main.left;
    *y = main.bottom;
}

void clientPoint(const Window& w, int x, int y, int* cx, int* cy) {
    int ox, oy;
    clientOrigin(w, &ox, &oy);
    *cx = x - ox;
    *cy = y - oy;
}

}  // namespace display

using namespace display;

namespace {

// Each window's frame in the headset lies this far right of the one before; no window is as
// wide, so no two frames overlap.
constexpr int kVrFrameSpacing = 20000;

constexpr int kLegacyStructSize = static_cast<int>(offsetof(XPLMCreateWindow_t, decorateAsFloatingWindow));  // 72

template <typename Field>
bool structHas(int structSize, size_t offset) {
    return structSize >= static_cast<int>(offset + sizeof(Field));
}

Rect fromClient(const Window& w, int l, int t, int r, int b) {
    int ox, oy;
    clientOrigin(w, &ox, &oy);
    return Rect{l + ox, t + oy, r + ox, b + oy};
}

Rect toClient(const Window& w, const Rect& g) {
    int ox, oy;
    clientOrigin(w, &ox, &oy);
    return Rect{g.left - ox, g.top - oy, g.right - ox, g.bottom - oy};
}

void checkRect(const char* function, const Rect& r) {
    if (r.top < r.bottom || r.right < r.left)
        hostLogf("%s: inverted geometry l=%d t=%d r=%d b=%d (top must be above bottom, right of left)", function,
                 r.left, r.top, r.right, r.bottom);
}

Rect centredOn(const Rect& r, const Rect& m) {
    const int w = r.width(), h = r.height();
    Rect out;
    out.left = m.left + (m.width() - w) / 2;
    out.bottom = m.bottom + (m.height() - h) / 2;
    out.right = out.left + w;
    out.top = out.bottom + h;
    return out;
}

// Negative means the main monitor; an index past the last monitor falls back to it.
int resolveMonitor(int index, const char* function) {
    const int count = static_cast<int>(options().monitors.size());
    if (index < 0) return 0;
    if (index >= count) {
        hostLogf("%s: no monitor %d (there are %d); using the main monitor", function, index, count);
        return 0;
    }
    return index;
}

void copyOut(const Rect& r, int* l, int* t, int* rt, int* b) {
    if (l) *l = r.left;
    if (t) *t = r.top;
    if (rt) *rt = r.right;
    if (b) *b = r.bottom;
}

void destroyWindow(Window* w) {
    DisplayState& s = st();
    if (s.focus == w) s.focus = nullptr;
    if (s.capture == w) s.capture = nullptr;
    w->dead = true;
    auto it = std::find_if(s.windows.begin(), s.windows.end(), [w](const auto& p) { return p.get() == w; });
    if (it == s.windows.end()) return;
    s.destroyed.push_back(std::move(*it));
    s.windows.erase(it);
    if (s.dispatchDepth == 0) s.destroyed.clear();
}

}  // namespace

// --- host side --------------------------------------------------------------

void displayReset() {
    DisplayState& s = st();
    s.windows.clear();
    s.destroyed.clear();
    s.nextZ = 0;
    s.focus = nullptr;
    s.capture = nullptr;
    s.beingDrawn = nullptr;
    s.dispatchDepth = 0;
    // The pointer rests in the middle of the main monitor, but counts as over a window
    // only once a test or scenario moves it.
    const Rect main = monitorRect(0);
    s.mouseX = main.left + main.width() / 2;
    s.mouseY = main.bottom + main.height() / 2;
    s.mouseKnown = false;
    s.vr = false;
    s.vrFrames = 0;
    s.drawCounts.seed(options().drawCallSeed);
    s.fixedDrawCalls = -1;
    if (options().varyDrawCalls)
        hostLogf("each window's draw callback runs 0, 1 or 2 times a frame (seed %u)", options().drawCallSeed);
}

void displaySetVr(bool on) {
    DisplayState& s = st();
    // Windows leaving the view lose the keyboard and the mouse, as hidden windows do.
    s.vr = on;
    if (s.focus && !shownInView(*s.focus)) s.focus = nullptr;
    if (s.capture && !shownInView(*s.capture)) s.capture = nullptr;
}

bool displayVr() { return st().vr; }

void displayDrawFrame(bool varyCounts) {
    DisplayState& s = st();
    Dispatch dispatch;
    if (s.mouseKnown) dispatchCursor(s.mouseX, s.mouseY);
    std::vector<Window*> order = frontToBack();
    std::reverse(order.begin(), order.end());
    const bool vary = varyCounts && s.fixedDrawCalls < 0 && options().varyDrawCalls;
    const int fixed = varyCounts && s.fixedDrawCalls >= 0 ? s.fixedDrawCalls : 1;
    for (Window* w : order) {
        if (!reachable(*w)) continue;  // hidden, disabled, or destroyed by an earlier draw
        const int count = vary ? static_cast<int>(s.drawCounts() % 3) : fixed;
        if (count == 0) text::keepLastFrame(w);  // the screen still shows its last picture
        for (int i = 0; i < count && reachable(*w); ++i) {
            const Rect r = effectiveRect(*w);
            text::beginWindow(w);  // a second draw replaces the first one's strings
            graphicsBeginWindow(w, r.left, r.top, r.right, r.bottom);
            Window* saved = s.beingDrawn;
            s.beingDrawn = w;
            if (w->draw) {
                PluginCall call(w->owner, "window draw");
                w->draw(w, w->refcon);
            }
            s.beingDrawn = saved;
            graphicsEndWindow();
        }
    }
}

void setDrawCallsPerFrame(int count) {
    st().fixedDrawCalls = count < 0 ? -1 : std::min(count, 2);
    if (count < 0)
        hostLogf("draw callbacks: %s a frame", options().varyDrawCalls ? "0 to 2 times" : "once");
    else
        hostLogf("draw callbacks: %d time%s a frame", st().fixedDrawCalls, st().fixedDrawCalls == 1 ? "" : "s");
}

void* displayWindowBeingDrawn() { return st().beingDrawn; }

std::string displayWindowTitle(void* window) {
    return window ? static_cast<const Window*>(window)->title : std::string();
}

bool displayWindowBounds(void* window, int* left, int* top, int* right, int* bottom) {
    if (!window) return false;
    copyOut(effectiveRect(*static_cast<const Window*>(window)), left, top, right, bottom);
    return true;
}

void displayScreenBounds(int* left, int* top, int* right, int* bottom) {
    copyOut(globalBounds(), left, top, right, bottom);
}

void displayPluginDisabled(int id) {
    // A disabled plugin gets no callbacks, so it loses focus and the mouse silently.
    DisplayState& s = st();
    if (s.focus && s.focus->owner == id) s.focus = nullptr;
    if (s.capture && s.capture->owner == id) s.capture = nullptr;
}

void displayPluginUnloaded(int id) {
    // The plugin's code is gone: its windows go without any callback.
    Dispatch dispatch;
    for (Window* w : frontToBack())
        if (w->owner == id) destroyWindow(w);
}

std::vector<WindowInfo> listWindows() {
    std::vector<WindowInfo> out;
    for (const Window* w : frontToBack()) {
        WindowInfo info;
        info.id = const_cast<Window*>(w);
        const Rect r = effectiveRect(*w);
        info.left = r.left;
        info.top = r.top;
        info.right = r.right;
        info.bottom = r.bottom;
        info.visible = w->visible;
        info.layer = w->layer;
        info.decoration = w->decoration;
        info.positioningMode = w->mode;
        info.poppedOut = w->mode == xplm_WindowPopOut;
        info.hasKeyboardFocus = st().focus == w;
        info.title = w->title;
        info.owner = w->owner;
        out.push_back(std::move(info));
    }
    return out;
}

}  // namespace xpsim

using namespace xpsim;
using namespace xpsim::display;

// --- XPLM functions -------------------------------------------------------------

XPLMWindowID XPLMCreateWindowEx(XPLMCreateWindow_t* inParams) {
    XPSIM_MAIN_THREAD_ONLY(XPLMCreateWindowEx);
    if (!inParams) {
        hostLogf("XPLMCreateWindowEx: null parameters (plugin %d)", currentPlugin());
        return nullptr;
    }
    const int size = inParams->structSize;
    if (size < kLegacyStructSize) {
        hostLogf("XPLMCreateWindowEx: structSize %d is too small (72 or %d expected; plugin %d)", size,
                 static_cast<int>(sizeof(XPLMCreateWindow_t)), currentPlugin());
        return nullptr;
    }
    // Read only what the plugin's version of the struct holds.
    XPLMCreateWindow_t p;
    std::memset(&p, 0, sizeof p);
    std::memcpy(&p, inParams, std::min<size_t>(static_cast<size_t>(size), sizeof p));

    auto w = std::make_unique<Window>();
    w->visible = p.visible != 0;
    w->draw = p.drawWindowFunc;
    w->click = p.handleMouseClickFunc;
    w->key = p.handleKeyFunc;
    w->cursor = p.handleCursorFunc;
    w->wheel = p.handleMouseWheelFunc;
    w->refcon = p.refcon;
    w->owner = currentPlugin();

    // The short struct makes a legacy window: no decoration (clicks a handler declines
    // fall through), in the floating layer, placed in main-window pixels.
    const bool hasDecoration = structHas<int>(size, offsetof(XPLMCreateWindow_t, decorateAsFloatingWindow));
    const bool hasLayer = structHas<int>(size, offsetof(XPLMCreateWindow_t, layer));
    const bool hasRightClick =
        structHas<XPLMHandleMouseClick_f>(size, offsetof(XPLMCreateWindow_t, handleRightClickFunc));
    w->legacy = !hasLayer;
    w->decoration = hasDecoration ? p.decorateAsFloatingWindow : xplm_WindowDecorationNone;
    w->layer = hasLayer ? p.layer : xplm_WindowLayerFloatingWindows;
    w->rightClick = hasRightClick ? p.handleRightClickFunc : nullptr;
    // The host tolerates missing callbacks, but the SDK asks for every one to be set.
    std::string unset;
    const std::pair<bool, const char*> callbacks[] = {
        {!w->draw, "draw"},     {!w->click, "click"}, {!w->key, "key"},
        {!w->cursor, "cursor"}, {!w->wheel, "wheel"}, {hasRightClick && !w->rightClick, "right-click"}};
    for (const auto& [missing, name] : callbacks)
        if (missing) unset += unset.empty() ? name : std::string(", ") + name;
    // The SDK's page of XPLMCreateWindowEx: "you must provide functions for every
    // callback—you may not leave them null". The window is made, and the run fails.
    if (!unset.empty())
        recordForbiddenCall("XPLMCreateWindowEx: plugin " + std::to_string(currentPlugin()) +
                            " left callbacks unset (" + unset + "); the SDK asks for every one");
    if (w->layer < xplm_WindowLayerFlightOverlay || w->layer > xplm_WindowLayerGrowlNotifications) {
        hostLogf("XPLMCreateWindowEx: unknown layer %d; using the floating-window layer", w->layer);
        w->layer = xplm_WindowLayerFloatingWindows;
    }
    if (w->decoration < xplm_WindowDecorationNone || w->decoration > xplm_WindowDecorationSelfDecoratedResizable)
        hostLogf("XPLMCreateWindowEx: unknown decoration %d", w->decoration);
    w->rect = fromClient(*w, p.left, p.top, p.right, p.bottom);
    checkRect("XPLMCreateWindowEx", w->rect);

    w->z = ++st().nextZ;  // front of its layer
    Window* id = w.get();
    st().windows.push_back(std::move(w));
    return id;
}

void XPLMDestroyWindow(XPLMWindowID inWindowID) {
    XPSIM_MAIN_THREAD_ONLY(XPLMDestroyWindow);
    if (Window* w = liveWindow(inWindowID, "XPLMDestroyWindow")) destroyWindow(w);
}

void XPLMGetScreenSize(int* outWidth, int* outHeight) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetScreenSize);
    const Rect main = monitorRect(0);
    if (outWidth) *outWidth = main.width();
    if (outHeight) *outHeight = main.height();
}

void XPLMGetScreenBoundsGlobal(int* outLeft, int* outTop, int* outRight, int* outBottom) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetScreenBoundsGlobal);
    copyOut(globalBounds(), outLeft, outTop, outRight, outBottom);
}

void XPLMGetAllMonitorBoundsGlobal(XPLMReceiveMonitorBoundsGlobal_f inMonitorBoundsCallback, void* inRefcon) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetAllMonitorBoundsGlobal);
    if (!inMonitorBoundsCallback) {
        hostLogf("XPLMGetAllMonitorBoundsGlobal: null callback (plugin %d)", currentPlugin());
        return;
    }
    // Only full-screen simulator windows are reported: in windowed mode there are none.
    if (options().windowed) return;
    const int caller = currentPlugin();
    const std::vector<Monitor> mons = options().monitors;
    for (size_t i = 0; i < mons.size(); ++i) {
        PluginCall call(caller, "monitor bounds callback");
        inMonitorBoundsCallback(static_cast<int>(i), mons[i].left, mons[i].top, mons[i].right, mons[i].bottom,
                                inRefcon);
    }
}

void XPLMGetMouseLocationGlobal(int* outX, int* outY) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetMouseLocationGlobal);
    if (outX) *outX = st().mouseX;
    if (outY) *outY = st().mouseY;
}

void XPLMGetWindowGeometry(XPLMWindowID inWindowID, int* outLeft, int* outTop, int* outRight, int* outBottom) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetWindowGeometry);
    Window* w = liveWindow(inWindowID, "XPLMGetWindowGeometry");
    if (!w) return;
    copyOut(toClient(*w, effectiveRect(*w)), outLeft, outTop, outRight, outBottom);
}

void XPLMSetWindowGeometry(XPLMWindowID inWindowID, int inLeft, int inTop, int inRight, int inBottom) {
    XPSIM_MAIN_THREAD_ONLY(XPLMSetWindowGeometry);
    Window* w = liveWindow(inWindowID, "XPLMSetWindowGeometry");
    if (!w) return;
    Rect r = fromClient(*w, inLeft, inTop, inRight, inBottom);
    checkRect("XPLMSetWindowGeometry", r);
    if (w->mode == xplm_WindowVR)
        hostLogf(
            "XPLMSetWindowGeometry: window %p is in VR; kept for when it leaves VR (its size in VR is set "
            "with XPLMSetWindowGeometryVR)",
            inWindowID);
    // A centred window takes the new size but stays centred. Full-screen windows keep
    // the geometry for when they leave full-screen mode. Resizing limits bound only
    // what the user does, not what the plugin asks for.
    if (w->mode == xplm_WindowCenterOnMonitor) r = centredOn(r, monitorRect(w->monitor));
    w->rect = r;
}

void XPLMGetWindowGeometryOS(XPLMWindowID inWindowID, int* outLeft, int* outTop, int* outRight, int* outBottom) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetWindowGeometryOS);
    Window* w = liveWindow(inWindowID, "XPLMGetWindowGeometryOS");
    if (!w) return;
    if (w->mode != xplm_WindowPopOut) {
        hostLogf("XPLMGetWindowGeometryOS: window %p is not popped out", inWindowID);
        return;
    }
    copyOut(w->osRect, outLeft, outTop, outRight, outBottom);
}

void XPLMSetWindowGeometryOS(XPLMWindowID inWindowID, int inLeft, int inTop, int inRight, int inBottom) {
    XPSIM_MAIN_THREAD_ONLY(XPLMSetWindowGeometryOS);
    Window* w = liveWindow(inWindowID, "XPLMSetWindowGeometryOS");
    if (!w) return;
    if (w->mode != xplm_WindowPopOut) {
        hostLogf("XPLMSetWindowGeometryOS: window %p is not popped out; ignored", inWindowID);
        return;
    }
    w->osRect = Rect{inLeft, inTop, inRight, inBottom};
    checkRect("XPLMSetWindowGeometryOS", w->osRect);
}

int XPLMGetWindowIsVisible(XPLMWindowID inWindowID) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetWindowIsVisible);
    // A window the present view does not show (not in VR while the simulator is in VR, or
    // in VR while it is not) is not visible, though it keeps its own visibility for when
    // the view changes back.
    Window* w = liveWindow(inWindowID, "XPLMGetWindowIsVisible");
    return w && w->visible && shownInView(*w) ? 1 : 0;
}

void XPLMSetWindowIsVisible(XPLMWindowID inWindowID, int inIsVisible) {
    XPSIM_MAIN_THREAD_ONLY(XPLMSetWindowIsVisible);
    if (Window* w = liveWindow(inWindowID, "XPLMSetWindowIsVisible")) w->visible = inIsVisible != 0;
}

int XPLMWindowIsPoppedOut(XPLMWindowID inWindowID) {
    XPSIM_MAIN_THREAD_ONLY(XPLMWindowIsPoppedOut);
    Window* w = liveWindow(inWindowID, "XPLMWindowIsPoppedOut");
    return w && w->mode == xplm_WindowPopOut ? 1 : 0;
}

void XPLMSetWindowGravity(XPLMWindowID inWindowID, float inLeftGravity, float inTopGravity, float inRightGravity,
                          float inBottomGravity) {
    XPSIM_MAIN_THREAD_ONLY(XPLMSetWindowGravity);
    // Gravity matters when the main window is resized, which the simulated screen never is.
    Window* w = liveWindow(inWindowID, "XPLMSetWindowGravity");
    if (!w) return;
    w->gravity[0] = inLeftGravity;
    w->gravity[1] = inTopGravity;
    w->gravity[2] = inRightGravity;
    w->gravity[3] = inBottomGravity;
}

void XPLMSetWindowResizingLimits(XPLMWindowID inWindowID, int inMinWidthBoxels, int inMinHeightBoxels,
                                 int inMaxWidthBoxels, int inMaxHeightBoxels) {
    XPSIM_MAIN_THREAD_ONLY(XPLMSetWindowResizingLimits);
    Window* w = liveWindow(inWindowID, "XPLMSetWindowResizingLimits");
    if (!w) return;
    if (inMinWidthBoxels > inMaxWidthBoxels || inMinHeightBoxels > inMaxHeightBoxels)
        hostLogf("XPLMSetWindowResizingLimits: minimum %dx%d exceeds maximum %dx%d", inMinWidthBoxels,
                 inMinHeightBoxels, inMaxWidthBoxels, inMaxHeightBoxels);
    w->minWidth = inMinWidthBoxels;
    w->minHeight = inMinHeightBoxels;
    w->maxWidth = inMaxWidthBoxels;
    w->maxHeight = inMaxHeightBoxels;
}

void XPLMSetWindowPositioningMode(XPLMWindowID inWindowID, XPLMWindowPositioningMode inPositioningMode,
                                  int inMonitorIndex) {
    XPSIM_MAIN_THREAD_ONLY(XPLMSetWindowPositioningMode);
    Window* w = liveWindow(inWindowID, "XPLMSetWindowPositioningMode");
    if (!w) return;
    if (inPositioningMode < xplm_WindowPositionFree || inPositioningMode > xplm_WindowVR) {
        hostLogf("XPLMSetWindowPositioningMode: unknown mode %d; ignored", inPositioningMode);
        return;
    }
    const bool usesMonitor =
        inPositioningMode == xplm_WindowCenterOnMonitor || inPositioningMode == xplm_WindowFullScreenOnMonitor;
    const int monitor = usesMonitor ? resolveMonitor(inMonitorIndex, "XPLMSetWindowPositioningMode") : 0;
    if (w->legacy) {
        hostLogf("XPLMSetWindowPositioningMode: window %p was made with the short struct; it stays free", inWindowID);
        return;
    }
    if (inPositioningMode == xplm_WindowVR && w->vrWidth <= 0) {
        // The window first appears in the headset at the size it had on the screen, in a
        // boxel frame of its own: its geometry there starts wherever the simulator puts it,
        // not at (0, 0), and is read with XPLMGetWindowGeometry like any other.
        const Rect r = effectiveRect(*w);
        w->vrWidth = std::max(1, r.width());
        w->vrHeight = std::max(1, r.height());
        const int slot = ++st().vrFrames;
        w->vrLeft = kVrFrameSpacing * slot;
        w->vrBottom = kVrFrameSpacing / 2;
    }
    if (inPositioningMode == xplm_WindowPopOut && !w->osRectSet) {
        // The OS window first opens where the window was on the simulator's screen.
        w->osRect = effectiveRect(*w);
        w->osRectSet = true;
    }
    w->mode = inPositioningMode;
    w->monitor = monitor;
    if (inPositioningMode == xplm_WindowCenterOnMonitor) w->rect = centredOn(w->rect, monitorRect(monitor));
}

int XPLMWindowIsInVR(XPLMWindowID inWindowID) {
    XPSIM_MAIN_THREAD_ONLY(XPLMWindowIsInVR);
    Window* w = liveWindow(inWindowID, "XPLMWindowIsInVR");
    return w && w->mode == xplm_WindowVR ? 1 : 0;
}

void XPLMGetWindowGeometryVR(XPLMWindowID inWindowID, int* outWidthBoxels, int* outHeightBoxels) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetWindowGeometryVR);
    Window* w = liveWindow(inWindowID, "XPLMGetWindowGeometryVR");
    if (!w) return;
    if (w->mode != xplm_WindowVR) {
        hostLogf("XPLMGetWindowGeometryVR: window %p is not in VR", inWindowID);
        return;
    }
    if (outWidthBoxels) *outWidthBoxels = w->vrWidth;
    if (outHeightBoxels) *outHeightBoxels = w->vrHeight;
}

void XPLMSetWindowGeometryVR(XPLMWindowID inWindowID, int widthBoxels, int heightBoxels) {
    XPSIM_MAIN_THREAD_ONLY(XPLMSetWindowGeometryVR);
    Window* w = liveWindow(inWindowID, "XPLMSetWindowGeometryVR");
    if (!w) return;
    if (w->mode != xplm_WindowVR) {
        hostLogf("XPLMSetWindowGeometryVR: window %p is not in VR; ignored", inWindowID);
        return;
    }
    if (widthBoxels <= 0 || heightBoxels <= 0) {
        hostLogf("XPLMSetWindowGeometryVR: size %dx%d is empty; ignored", widthBoxels, heightBoxels);
        return;
    }
    w->vrWidth = widthBoxels;
    w->vrHeight = heightBoxels;
}

void XPLMSetWindowTitle(XPLMWindowID inWindowID, const char* inWindowTitle) {
    XPSIM_MAIN_THREAD_ONLY(XPLMSetWindowTitle);
    if (Window* w = liveWindow(inWindowID, "XPLMSetWindowTitle")) w->title = inWindowTitle ? inWindowTitle : "";
}

void* XPLMGetWindowRefCon(XPLMWindowID inWindowID) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetWindowRefCon);
    Window* w = liveWindow(inWindowID, "XPLMGetWindowRefCon");
    return w ? w->refcon : nullptr;
}

void XPLMSetWindowRefCon(XPLMWindowID inWindowID, void* inRefcon) {
    XPSIM_MAIN_THREAD_ONLY(XPLMSetWindowRefCon);
    if (Window* w = liveWindow(inWindowID, "XPLMSetWindowRefCon")) w->refcon = inRefcon;
}

void XPLMTakeKeyboardFocus(XPLMWindowID inWindow) {
    XPSIM_MAIN_THREAD_ONLY(XPLMTakeKeyboardFocus);
    Window* w = nullptr;
    if (inWindow) {
        w = liveWindow(inWindow, "XPLMTakeKeyboardFocus");
        if (!w) return;
    }
    DisplayState& s = st();
    Window* previous = s.focus;
    if (previous == w) return;
    // Focus moves first, so the losing window already sees it gone during its call.
    s.focus = w;
    if (previous && pluginEnabled(previous->owner)) {
        Dispatch dispatch;
        sendKey(previous, 0, 0, 0, 1);
    }
}

int XPLMHasKeyboardFocus(XPLMWindowID inWindow) {
    XPSIM_MAIN_THREAD_ONLY(XPLMHasKeyboardFocus);
    if (!inWindow) return st().focus == nullptr ? 1 : 0;
    Window* w = liveWindow(inWindow, "XPLMHasKeyboardFocus");
    return w && st().focus == w ? 1 : 0;
}

void XPLMBringWindowToFront(XPLMWindowID inWindow) {
    XPSIM_MAIN_THREAD_ONLY(XPLMBringWindowToFront);
    if (Window* w = liveWindow(inWindow, "XPLMBringWindowToFront")) w->z = ++st().nextZ;
}

int XPLMIsWindowInFront(XPLMWindowID inWindow) {
    XPSIM_MAIN_THREAD_ONLY(XPLMIsWindowInFront);
    Window* w = liveWindow(inWindow, "XPLMIsWindowInFront");
    if (!w || !reachable(*w)) return 0;
    // Only its own layer counts: a window can be in front under a modal one.
    for (const auto& other : st().windows)
        if (other->layer == w->layer && other->z > w->z && reachable(*other)) return 0;
    return 1;
}
