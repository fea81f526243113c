// Opening, resizing, closing and re-placing toolkit windows.
#include "ui/MuiPlacement.h"
#include "ui/MuiWindow.h"

#include "base/EntryGuard.h"
#include "base/Log.h"
#include "base/Settings.h"
#include "ui/HandoffGlyph.h"
#include "ui/Monitors.h"
#include "ui/VrWindows.h"

#include "XPLMProcessing.h"

#include <algorithm>
#include <vector>

namespace {

MuiFocusHooks focusHooks;

constexpr const char* kTag = "MUI";
constexpr int kEdgeMargin = 10;
constexpr int kShowTopMargin = 80;
constexpr int kDestroyTopMargin = 30;
// Rows a text area takes. Opening and recomputing a window count it alike, so a window
// keeps the height it opened with; six rows also leave room for a captioned box.
constexpr int kTextAreaRows = 6;

int rowsOf(const MUI_Element& e) { return e.kind == MUI_TEXTAREA ? kTextAreaRows : 1; }

int columnCount(MUI_LayoutMode layout) { return layout == MUI_LAYOUT_GRID3 ? 3 : 2; }

// Single column: the elements that open a row. Several columns: the elements that are
// not inline, counted in their own column; the tallest column wins.
int rowsForShow(const MUI_Window& w) {
    int counts[3] = {0, 0, 0};
    const int columns = columnCount(w.layout);
    for (int i = 0; i < w.elementCount; ++i) {
        const MUI_Element& e = w.elements[i];
        if (!e.visible || e.isInline) continue;
        if (w.layout == MUI_LAYOUT_SINGLE) {
            if (e.gridCol <= 0) counts[0] += rowsOf(e);
        } else {
            counts[std::clamp(e.column, 0, columns - 1)] += rowsOf(e);
        }
    }
    return std::max({counts[0], counts[1], counts[2]});
}

// As rowsForShow for a single column; several columns count column 0 against all the
// others, inline elements included.
int rowsForRecalc(const MUI_Window& w) {
    if (w.layout == MUI_LAYOUT_SINGLE) return rowsForShow(w);
    int first = 0, others = 0;
    for (int i = 0; i < w.elementCount; ++i) {
        const MUI_Element& e = w.elements[i];
        if (!e.visible) continue;
        (e.column == 0 ? first : others) += rowsOf(e);
    }
    return std::max(first, others);
}

int heightFor(const MUI_Window& w, int rows) { return rows * w.rowHeight + w.padTop + w.padBottom; }

// The window's height for content of the given height: all of it when the UI bounds hold
// it between the placement margins, else as much as they hold (its rows then scroll).
int fittedHeight(MUI_Window* w, int contentHeight, const MUI_Bounds& ui) {
    w->contentHeight = contentHeight;
    const int room = (ui.top - kShowTopMargin) - (ui.bottom + kEdgeMargin);
    const int least = w->padTop + w->padBottom + 2 * w->rowHeight;
    const int height = contentHeight > room ? std::max(room, least) : contentHeight;
    w->scrollOffset = std::clamp(w->scrollOffset, 0, std::max(0, contentHeight - height));
    return height;
}

// Every record with a simulator window, so that a window its close box hid is found
// although the simulator no longer calls its draw callback.
std::vector<MUI_Window*> shownWindows;

}  // namespace

void MUI_SetFocusHooks(const MuiFocusHooks& hooks) { focusHooks = hooks; }

void MUI_TellWindowFocused() {
    if (focusHooks.windowFocused) focusHooks.windowFocused();
}

void MUI_TellWindowClosed() {
    if (focusHooks.windowClosed) focusHooks.windowClosed();
}

bool MUI_HandoffKeyOnWindow() { return focusHooks.keyOnWindow && focusHooks.keyOnWindow(); }

MUI_Bounds MUI_UIBounds() {
    MUI_Bounds b{0, 0, 0, 0};
    MUI_GetUIBounds(&b.left, &b.top, &b.right, &b.bottom);
    return b;
}

void MUI_ClampTopLeft(int* left, int* top, int w, int h, const MUI_Bounds& ui, int topMargin) {
    *left = std::max(*left, ui.left + kEdgeMargin);
    if (*left + w > ui.right - kEdgeMargin) *left = std::max(ui.left + kEdgeMargin, ui.right - kEdgeMargin - w);
    *top = std::min(*top, ui.top - topMargin);
    if (*top - h < ui.bottom + kEdgeMargin) *top = std::min(ui.top - topMargin, ui.bottom + kEdgeMargin + h);
}

bool MUI_GetScrollBar(const MUI_Window& w, int, int T, int R, int B, MUI_ScrollBar* bar) {
    const int height = T - B;
    if (w.contentHeight <= height || height <= 0) return false;
    bar->right = R - 3;
    bar->left = R - 9;
    bar->top = T - 4;
    bar->bottom = B + 4;
    const int track = bar->top - bar->bottom;
    const int thumb = std::max(12, track * height / w.contentHeight);
    const int travel = w.contentHeight - height;
    const int offset = std::clamp(w.scrollOffset, 0, travel);
    bar->thumbTop = bar->top - (track - thumb) * offset / travel;
    bar->thumbBottom = bar->thumbTop - thumb;
    return true;
}

void MUI_ScrollBy(MUI_Window* w, int boxels) {
    if (!w || !w->windowId) return;
    int l = 0, t = 0, r = 0, b = 0;
    XPLMGetWindowGeometry(w->windowId, &l, &t, &r, &b);
    w->scrollOffset = std::clamp(w->scrollOffset + boxels, 0, std::max(0, w->contentHeight - (t - b)));
}

void MUI_ShowWindow(MUI_Window* window) {
    if (!window) return;
    if (std::find(shownWindows.begin(), shownWindows.end(), window) == shownWindows.end())
        shownWindows.push_back(window);
    MUI_InitHandoffGlyph();
    window->pulseStart = XPLMGetElapsedTime();
    MUI_TellWindowFocused();

    const MUI_Bounds ui = MUI_UIBounds();
    window->scrollOffset = 0;
    window->height = fittedHeight(window, heightFor(*window, rowsForShow(*window)), ui);
    window->raisePending = 1;
    int left, top;
    if (window->useSaved == 1 && window->savedLeft != 0) {
        left = window->savedLeft;
        top = window->savedTop;
    } else {
        left = ui.left + (ui.right - ui.left - window->width) / 2;
        top = ui.bottom + static_cast<int>(0.6 * (ui.top - ui.bottom)) + window->height / 2;
    }
    const int wantedLeft = left, wantedTop = top;
    MUI_ClampTopLeft(&left, &top, window->width, window->height, ui, kShowTopMargin);
    LogDebug(kTag, "show '%s': %dx%d at (%d, %d), placed at (%d, %d)", window->title, window->width, window->height,
             wantedLeft, wantedTop, left, top);

    XPLMCreateWindow_t params{};
    params.structSize = sizeof params;
    params.left = left;
    params.top = top;
    params.right = left + window->width;
    params.bottom = top - window->height;
    params.visible = 1;
    params.drawWindowFunc = VORLANE_GUARDED(MUI_DrawCB);
    params.handleMouseClickFunc = VORLANE_GUARDED(MUI_HandleClick);
    params.handleKeyFunc = VORLANE_GUARDED(MUI_HandleKey);
    params.handleCursorFunc = VORLANE_GUARDED(MUI_HandleCursor);
    params.handleMouseWheelFunc = VORLANE_GUARDED(MUI_HandleWheel);
    params.refcon = window;
    params.decorateAsFloatingWindow = xplm_WindowDecorationRoundRectangle;
    params.layer = xplm_WindowLayerFloatingWindows;
    params.handleRightClickFunc = VORLANE_GUARDED(MUI_HandleRightClick);
    window->windowId = XPLMCreateWindowEx(&params);

    XPLMSetWindowPositioningMode(window->windowId, xplm_WindowPositionFree, -1);
    XPLMSetWindowResizingLimits(window->windowId, window->width, window->height, window->width, window->height + 200);
    XPLMSetWindowTitle(window->windowId, window->title);
    VrWindows_Follow(window->windowId);
    window->isOpen = 1;
}

namespace {
// Windows to raise on their first draw; a window destroyed undrawn leaves its slot until
// it is overwritten, and raising is harmless for a window that reuses its id.
XPLMWindowID raiseAsked[8] = {};
int raiseNext = 0;
}  // namespace

void MUI_RaiseOnFirstDraw(XPLMWindowID window) {
    if (!window) return;
    raiseAsked[raiseNext] = window;
    raiseNext = (raiseNext + 1) % 8;
}

XPLMWindowID MUI_CreatePlainWindow(int left, int top, int right, int bottom,
                                   const MUI_PlainWindowCallbacks& callbacks) {
    XPLMCreateWindow_t params{};
    params.structSize = sizeof params;
    params.left = left;
    params.top = top;
    params.right = right;
    params.bottom = bottom;
    params.visible = 1;
    params.drawWindowFunc = callbacks.draw;
    params.handleMouseClickFunc = callbacks.click;
    params.handleKeyFunc = callbacks.key;
    params.handleCursorFunc = callbacks.cursor;
    params.handleMouseWheelFunc = callbacks.wheel;
    params.refcon = nullptr;
    params.decorateAsFloatingWindow = xplm_WindowDecorationRoundRectangle;
    params.layer = xplm_WindowLayerFloatingWindows;
    params.handleRightClickFunc = callbacks.rightClick;
    const XPLMWindowID window = XPLMCreateWindowEx(&params);
    MUI_RaiseOnFirstDraw(window);
    return window;
}

void MUI_RaiseIfAsked(XPLMWindowID window) {
    for (XPLMWindowID& w : raiseAsked)
        if (w && w == window) {
            w = nullptr;
            XPLMBringWindowToFront(window);
        }
}

void MUI_RecalcHeight(MUI_Window* window) {
    if (!window || !window->windowId) return;
    window->height = fittedHeight(window, heightFor(*window, rowsForRecalc(*window)), MUI_UIBounds());
    int left = 0, top = 0;
    XPLMGetWindowGeometry(window->windowId, &left, &top, nullptr, nullptr);
    VrWindows_SetGeometry(window->windowId, left, top, left + window->width, top - window->height);
}

void MUI_RequestClose(MUI_Window* window) {
    if (!window || !window->windowId) return;
    // Released here and now: the simulator never draws a hidden window, so no later draw
    // callback would come to release it. The close reaction (onClose) is for the close box.
    MUI_DestroyWindow(window);
}

void MUI_DestroyWindow(MUI_Window* window) {
    if (!window) return;
    LogDebug(kTag, "destroy '%s' (blockClose=%d, isOpen=%d)", window->title, window->blockClose, window->isOpen);
    if (window->windowId) {
        // A window in VR has no place on the monitors: the one remembered stays.
        if (!VrWindows_InVr(window->windowId)) {
            int left = 0, top = 0;
            XPLMGetWindowGeometry(window->windowId, &left, &top, nullptr, nullptr);
            MUI_ClampTopLeft(&left, &top, window->width, window->height, MUI_UIBounds(), kDestroyTopMargin);
            window->savedLeft = left;
            window->savedTop = top;
            window->useSaved = 1;
            writeSettings();
        }
        VrWindows_Forget(window->windowId);
        XPLMDestroyWindow(window->windowId);
        window->windowId = nullptr;
    }
    shownWindows.erase(std::remove(shownWindows.begin(), shownWindows.end(), window), shownWindows.end());
    window->focusIndex = -1;
    if (window->isOpen == 1) {
        window->isOpen = 0;
        MUI_TellWindowClosed();
    }
}

void MUI_ReclampWindow(MUI_Window* window) {
    if (!window || !window->isOpen || !window->windowId) {
        LogDebug(kTag, "reclamp skipped: window not open");
        return;
    }
    if (VrWindows_InVr(window->windowId)) {
        LogDebug(kTag, "reclamp skipped: '%s' is in VR", window->title);
        return;
    }
    int l = 0, t = 0, r = 0, b = 0;
    XPLMGetWindowGeometry(window->windowId, &l, &t, &r, &b);
    const int w = r - l, h = t - b;
    int left = l, top = t;
    MUI_ClampTopLeft(&left, &top, w, h, MUI_UIBounds(), kShowTopMargin);
    XPLMSetWindowGeometry(window->windowId, left, top, left + w, top - h);
    window->savedLeft = left;
    window->savedTop = top;
    window->useSaved = 1;
    LogDebug(kTag, "reclamp '%s' from (%d, %d) to (%d, %d)", window->title, l, t, left, top);
}

bool MUI_ServiceHiddenWindow(MUI_Window* window) {
    if (!window || !window->windowId || XPLMGetWindowIsVisible(window->windowId)) return false;
    if (window->blockClose && window->isOpen) {
        LogDebug(kTag, "'%s' may not be closed: shown again", window->title);
        XPLMSetWindowIsVisible(window->windowId, 1);
        return true;
    }
    LogDebug(kTag, "'%s' was closed: destroyed", window->title);
    const MUI_CloseFn onClose = window->onClose;
    MUI_DestroyWindow(window);
    if (onClose) onClose(window);
    return true;
}

void MUI_ServiceHiddenWindows() {
    // A close callback may open, rebuild or destroy other windows: walk a copy and skip
    // records released meanwhile.
    const std::vector<MUI_Window*> windows = shownWindows;
    for (MUI_Window* w : windows)
        if (std::find(shownWindows.begin(), shownWindows.end(), w) != shownWindows.end()) MUI_ServiceHiddenWindow(w);
}
