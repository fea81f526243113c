// The window system's state, shared by Display.cpp (windows, drawing, focus) and
// Input.cpp (mouse and key routing). Not used by other areas: they go through Internal.h.
#pragma once

#include "Internal.h"

#include "XPLMDisplay.h"

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace xpsim {
namespace display {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;  // global boxels, y up
    int width() const { return right - left; }
    int height() const { return top - bottom; }
    // Half-open, so windows that share an edge never both contain a point on it.
    bool contains(int x, int y) const { return x >= left && x < right && y >= bottom && y < top; }
};

struct Window {
    Rect rect;    // on the simulator's screen, global boxels (also for legacy windows)
    Rect osRect;  // the OS window of a popped-out window
    bool osRectSet = false;
    bool visible = false;
    bool legacy = false;  // made with the short struct: main-window pixels at the API
    bool dead = false;    // destroyed; kept in memory until the running dispatch ends
    XPLMDrawWindow_f draw = nullptr;
    XPLMHandleMouseClick_f click = nullptr;
    XPLMHandleMouseClick_f rightClick = nullptr;
    XPLMHandleKey_f key = nullptr;
    XPLMHandleCursor_f cursor = nullptr;
    XPLMHandleMouseWheel_f wheel = nullptr;
    void* refcon = nullptr;
    int decoration = xplm_WindowDecorationRoundRectangle;
    int layer = xplm_WindowLayerFloatingWindows;
    int owner = 0;
    long z = 0;  // stacking within the layer: higher is further front
    std::string title;
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;  // bound user resizing only
    int mode = xplm_WindowPositionFree;
    int monitor = 0;                // for the monitor-based modes
    int vrWidth = 0, vrHeight = 0;  // the size in the headset (set on its first move to VR)
    int vrLeft = 0, vrBottom = 0;   // the lower-left corner of its own frame in the headset
    float gravity[4] = {0.0f, 1.0f, 0.0f, 1.0f};
};

struct DisplayState {
    std::vector<std::unique_ptr<Window>> windows;    // live, in creation order
    std::vector<std::unique_ptr<Window>> destroyed;  // freed when no dispatch is running
    long nextZ = 0;
    Window* focus = nullptr;    // null: keys go to the simulator
    Window* capture = nullptr;  // the window that took the mouse button's Down
    bool captureRight = false;  // that Down was the right button
    Window* beingDrawn = nullptr;
    int dispatchDepth = 0;
    int mouseX = 0, mouseY = 0;
    bool mouseKnown = false;  // the pointer has been moved since start
    bool vr = false;          // the simulator shows its world in the VR headset
    int vrFrames = 0;         // windows given a frame of their own in the headset so far
    std::mt19937 drawCounts;  // with Options::varyDrawCalls: each window's draws a frame
    int fixedDrawCalls = -1;  // setDrawCallsPerFrame: 0 to 2 draws a frame; -1 as Options say
};

DisplayState& st();

// Held while the host walks windows and calls into plugins; destroyed windows stay
// allocated until the outermost one ends.
class Dispatch {
public:
    Dispatch();
    ~Dispatch();
    Dispatch(const Dispatch&) = delete;
    Dispatch& operator=(const Dispatch&) = delete;
};

Window* findLive(XPLMWindowID id);
// As findLive, with a log line naming the calling function when the id is bad.
Window* liveWindow(XPLMWindowID id, const char* function);
// Whether the window can be seen in the simulator's present view: in VR only windows in
// VR positioning mode, on the monitors only the others.
bool shownInView(const Window& w);
// Visible, alive, owned by an enabled plugin and shown in the present view: drawn and
// given input.
bool reachable(const Window& w);
// Live windows, higher layers first, front to back within a layer.
std::vector<Window*> frontToBack();
Rect monitorRect(int index);
Rect globalBounds();
// Whether a point (global boxels) lies on one of the monitors: the pointer cannot leave them.
bool onScreen(int x, int y);
// Whether the window stands in VR, where the pointer is the headset's, not the monitors'.
bool windowInVr(const void* window);
// Where the window is now: full-screen modes override its own rectangle; a window in VR
// has its own frame at a lower-left corner of its own (never (0, 0), and no two windows'
// frames overlap: each is a panel of its own in the headset) and its VR size.
Rect effectiveRect(const Window& w);
// Where the window's own coordinates start, in global boxels: (0, 0) for modern windows.
void clientOrigin(const Window& w, int* x, int* y);
// A global point in the coordinates the window's callbacks expect.
void clientPoint(const Window& w, int x, int y, int* cx, int* cy);

// Input.cpp
int dispatchCursor(int x, int y);
void sendKey(Window* w, char ch, int flags, unsigned char vkey, int losingFocus);

}  // namespace display
}  // namespace xpsim
