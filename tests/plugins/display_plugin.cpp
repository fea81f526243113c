// Test plugin for the host's windows and input. It makes windows on request and records
// every callback it receives, through its own datarefs and commands:
//
//   xpsim_test/display/spec    int[16], writable: the next window to create (kSpec* below)
//   xpsim_test/display/target  int, writable: window index the destroy command acts on
//   xpsim_test/display/events  int[8 * n]: one record per callback (kEvent* below)
//   xpsim_test/display/count   int: windows created so far
//   xpsim_test/display/create  command: creates a window titled "w<index>" from spec
//   xpsim_test/display/destroy command: destroys window `target`
//   xpsim_test/display/clear   command: forgets the recorded events
//
// Windows are never destroyed in XPluginStop, so the host must clean them up.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "XPLMDataAccess.h"
#include "XPLMDisplay.h"
#include "XPLMPlugin.h"
#include "XPLMUtilities.h"

namespace {

// Fields of the spec array.
enum {
    kSpecStructSize,  // 72 (short form) or 88
    kSpecLeft,
    kSpecTop,
    kSpecRight,
    kSpecBottom,
    kSpecVisible,
    kSpecDecoration,
    kSpecLayer,
    kSpecClickResult,   // -1: no click handler
    kSpecWheelResult,   // -1: no wheel handler
    kSpecCursorResult,  // -1: no cursor handler
    kSpecKeyHandler,    // 0: no key handler
    kSpecDestroyOn,     // event kind that makes the window destroy a window (0: never)
    kSpecDestroyWhich,  // -1: itself, else that window's index
    kSpecFocusOnDown,   // take keyboard focus on a mouse Down
    kSpecRightResult,   // -1: no right-click handler
    kSpecCount
};

// Event records: kind, window index, then six fields by kind, the last being
// XPLMGetMyID() during the callback.
//   draw:   geometry left, top, right, bottom from XPLMGetWindowGeometry
//   click / right click: x, y, mouse status, -, id argument is the window's own
//   key:    char, virtual key (unsigned), flags, losingFocus, id argument is the window's own
//   wheel:  x, y, axis, clicks
//   cursor: x, y
//   message: the message, sim/graphics/VR/enabled and XPLMGetWindowIsVisible of window 0
//            (-1 without one) while it is handled; window index -1
enum { kDraw = 1, kClick, kKey, kWheel, kCursor, kRightClick, kMessage };
constexpr int kEventSize = 8;

struct Win {
    XPLMWindowID id = nullptr;
    int spec[kSpecCount] = {};
};

struct State {
    std::vector<Win> windows;
    std::vector<int> events;
    int spec[kSpecCount] = {};
    int target = 0;
    XPLMDataRef refs[4] = {};
    XPLMCommandRef create = nullptr, destroy = nullptr, clear = nullptr;
};

State g;

int indexOf(void* refcon) { return static_cast<int>(reinterpret_cast<intptr_t>(refcon)); }

void record(int kind, int window, int a = 0, int b = 0, int c = 0, int d = 0, int e = 0) {
    const int rec[kEventSize] = {kind, window, a, b, c, d, e, XPLMGetMyID()};
    g.events.insert(g.events.end(), rec, rec + kEventSize);
}

void maybeDestroy(int kind, int window) {
    const Win& w = g.windows[window];
    if (w.spec[kSpecDestroyOn] != kind) return;
    const int which = w.spec[kSpecDestroyWhich] < 0 ? window : w.spec[kSpecDestroyWhich];
    if (which < static_cast<int>(g.windows.size()) && g.windows[which].id) {
        XPLMDestroyWindow(g.windows[which].id);
        g.windows[which].id = nullptr;
    }
}

void draw(XPLMWindowID id, void* refcon) {
    const int i = indexOf(refcon);
    int l = 0, t = 0, r = 0, b = 0;
    XPLMGetWindowGeometry(id, &l, &t, &r, &b);
    record(kDraw, i, l, t, r, b);
    maybeDestroy(kDraw, i);
}

int mouse(int kind, XPLMWindowID id, int x, int y, XPLMMouseStatus status, void* refcon) {
    const int i = indexOf(refcon);
    record(kind, i, x, y, status, 0, id == g.windows[i].id);
    if (status == xplm_MouseDown && g.windows[i].spec[kSpecFocusOnDown]) XPLMTakeKeyboardFocus(id);
    const int result = g.windows[i].spec[kind == kClick ? kSpecClickResult : kSpecRightResult];
    if (status == xplm_MouseDown) maybeDestroy(kind, i);
    return result;
}

int click(XPLMWindowID id, int x, int y, XPLMMouseStatus status, void* refcon) {
    return mouse(kClick, id, x, y, status, refcon);
}

int rightClick(XPLMWindowID id, int x, int y, XPLMMouseStatus status, void* refcon) {
    return mouse(kRightClick, id, x, y, status, refcon);
}

void key(XPLMWindowID id, char ch, XPLMKeyFlags flags, char vkey, void* refcon, int losingFocus) {
    const int i = indexOf(refcon);
    record(kKey, i, static_cast<unsigned char>(ch), static_cast<unsigned char>(vkey), flags, losingFocus,
           id == g.windows[i].id);
    if (flags & xplm_DownFlag) maybeDestroy(kKey, i);
}

int wheel(XPLMWindowID, int x, int y, int axis, int clicks, void* refcon) {
    const int i = indexOf(refcon);
    record(kWheel, i, x, y, axis, clicks);
    return g.windows[i].spec[kSpecWheelResult];
}

XPLMCursorStatus cursor(XPLMWindowID, int x, int y, void* refcon) {
    const int i = indexOf(refcon);
    record(kCursor, i, x, y);
    return g.windows[i].spec[kSpecCursorResult];
}

void createWindow() {
    Win w;
    std::memcpy(w.spec, g.spec, sizeof w.spec);
    const int index = static_cast<int>(g.windows.size());
    XPLMCreateWindow_t p;
    std::memset(&p, 0, sizeof p);
    p.structSize = w.spec[kSpecStructSize];
    p.left = w.spec[kSpecLeft];
    p.top = w.spec[kSpecTop];
    p.right = w.spec[kSpecRight];
    p.bottom = w.spec[kSpecBottom];
    p.visible = w.spec[kSpecVisible];
    p.drawWindowFunc = draw;
    p.handleMouseClickFunc = w.spec[kSpecClickResult] >= 0 ? click : nullptr;
    p.handleKeyFunc = w.spec[kSpecKeyHandler] ? key : nullptr;
    p.handleCursorFunc = w.spec[kSpecCursorResult] >= 0 ? cursor : nullptr;
    p.handleMouseWheelFunc = w.spec[kSpecWheelResult] >= 0 ? wheel : nullptr;
    p.refcon = reinterpret_cast<void*>(static_cast<intptr_t>(index));
    p.decorateAsFloatingWindow = w.spec[kSpecDecoration];
    p.layer = w.spec[kSpecLayer];
    p.handleRightClickFunc = w.spec[kSpecRightResult] >= 0 ? rightClick : nullptr;
    w.id = XPLMCreateWindowEx(&p);
    g.windows.push_back(w);
    char title[16];
    std::snprintf(title, sizeof title, "w%d", index);
    XPLMSetWindowTitle(w.id, title);
}

int onCommand(XPLMCommandRef cmd, XPLMCommandPhase phase, void*) {
    if (phase != xplm_CommandBegin) return 0;
    if (cmd == g.create) {
        createWindow();
    } else if (cmd == g.destroy) {
        if (g.target >= 0 && g.target < static_cast<int>(g.windows.size())) {
            XPLMDestroyWindow(g.windows[g.target].id);
            g.windows[g.target].id = nullptr;
        }
    } else if (cmd == g.clear) {
        g.events.clear();
    }
    return 0;
}

int getArray(const int* data, int size, int* out, int offset, int max) {
    if (!out) return size;
    int n = 0;
    for (int i = offset; i < size && n < max; ++i) out[n++] = data[i];
    return n;
}

int getSpec(void*, int* out, int offset, int max) { return getArray(g.spec, kSpecCount, out, offset, max); }
void setSpec(void*, int* in, int offset, int count) {
    for (int i = 0; i < count && offset + i < kSpecCount; ++i) g.spec[offset + i] = in[i];
}
int getEvents(void*, int* out, int offset, int max) {
    return getArray(g.events.data(), static_cast<int>(g.events.size()), out, offset, max);
}
int getTarget(void*) { return g.target; }
void setTarget(void*, int v) { g.target = v; }
int getCount(void*) { return static_cast<int>(g.windows.size()); }

}  // namespace

PLUGIN_API int XPluginStart(char* name, char* sig, char* desc) {
    std::strcpy(name, "Display test plugin");
    std::strcpy(sig, "xpsim.test.display");
    std::strcpy(desc, "Makes windows and records their callbacks");
    g = State{};
    g.spec[kSpecStructSize] = static_cast<int>(sizeof(XPLMCreateWindow_t));
    g.spec[kSpecVisible] = 1;
    g.spec[kSpecDecoration] = xplm_WindowDecorationRoundRectangle;
    g.spec[kSpecLayer] = xplm_WindowLayerFloatingWindows;
    g.spec[kSpecDestroyWhich] = -1;
    g.refs[0] = XPLMRegisterDataAccessor("xpsim_test/display/spec", xplmType_IntArray, 1, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, getSpec, setSpec, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr);
    g.refs[1] = XPLMRegisterDataAccessor("xpsim_test/display/events", xplmType_IntArray, 0, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, getEvents, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr);
    g.refs[2] = XPLMRegisterDataAccessor("xpsim_test/display/target", xplmType_Int, 1, getTarget, setTarget, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr);
    g.refs[3] = XPLMRegisterDataAccessor("xpsim_test/display/count", xplmType_Int, 0, getCount, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr);
    g.create = XPLMCreateCommand("xpsim_test/display/create", "Create a window from the spec");
    g.destroy = XPLMCreateCommand("xpsim_test/display/destroy", "Destroy the target window");
    g.clear = XPLMCreateCommand("xpsim_test/display/clear", "Forget recorded events");
    for (XPLMCommandRef c : {g.create, g.destroy, g.clear}) XPLMRegisterCommandHandler(c, onCommand, 1, nullptr);
    return 1;
}

PLUGIN_API void XPluginStop(void) {
    for (XPLMDataRef r : g.refs) XPLMUnregisterDataAccessor(r);
    for (XPLMCommandRef c : {g.create, g.destroy, g.clear}) XPLMUnregisterCommandHandler(c, onCommand, 1, nullptr);
}

PLUGIN_API int XPluginEnable(void) { return 1; }

PLUGIN_API void XPluginDisable(void) {}

PLUGIN_API void XPluginReceiveMessage(XPLMPluginID, int message, void*) {
    const int vr = XPLMGetDatai(XPLMFindDataRef("sim/graphics/VR/enabled"));
    const int visible = g.windows.empty() || !g.windows[0].id ? -1 : XPLMGetWindowIsVisible(g.windows[0].id);
    record(kMessage, -1, message, vr, visible);
}
