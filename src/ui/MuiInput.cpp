// Mouse and keyboard input of toolkit windows: clicks on buttons, check boxes and text
// elements, the pointer, the wheel, and text editing in the focused element.
//
// Hit tests use the element rectangles the last drawn frame stored. The keyboard focus
// lives both in the window (focusIndex and the element's focused flag) and in the
// simulator; the two are kept together.
#include "ui/MuiPlacement.h"
#include "ui/MuiWindow.h"

#include "ui/Clipboard.h"
#include "base/Log.h"

#include "XPLMGraphics.h"
#include "XPLMProcessing.h"

#include <algorithm>
#include <cstring>

bool (*muiClipboardReader)(std::string& text) = XSBGetTextFromClipboard;

namespace {

bool isTextElement(const MUI_Element& e) { return e.kind == MUI_TEXTFIELD || e.kind == MUI_TEXTAREA; }

bool contains(const MUI_Element& e, int x, int y) {
    return !(e.x0 == 0 && e.x1 == 0) && e.x0 <= x && x < e.x1 && e.y0 <= y && y < e.y1;
}

// The caret position a click at x gives: the first n whose displayed prefix reaches x.
int caretAt(const MUI_Element& e, int x) {
    static char shown[kMuiTextSize];
    const int length = static_cast<int>(std::strlen(e.text));
    if (e.kind == MUI_TEXTFIELD && e.masked) {
        std::memset(shown, '*', static_cast<size_t>(length));
        shown[length] = '\0';
    } else {
        std::memcpy(shown, e.text, static_cast<size_t>(length) + 1);
    }
    const float target = static_cast<float>(x - (static_cast<int>(e.x0) + 5));
    for (int n = 0; n <= length; ++n) {
        const float w = n == 0 ? 0.0f : XPLMMeasureString(xplmFont_Proportional, shown, n);
        if (w >= target) return n;
    }
    return length;
}

int textLength(const MUI_Element& e) { return static_cast<int>(std::strlen(e.text)); }

bool hasSelection(const MUI_Element& e) { return e.selStart >= 0 && e.selEnd >= 0 && e.selStart != e.selEnd; }

void dropSelection(MUI_Element& e) { e.selStart = e.selEnd = -1; }

// Copies one text of the element over another (in the window's store).
void copyInto(MUI_Window& w, char*& slot, int& room, const char* from) {
    int n = static_cast<int>(std::strlen(from));
    n = std::min(n, MUI_ReserveText(&w, slot, room, n + 1, kMuiTextSize) - 1);
    std::memmove(slot, from, static_cast<size_t>(n));
    slot[n] = '\0';
}

void saveUndo(MUI_Window& w, MUI_Element& e) { copyInto(w, e.undo, e.undoRoom, e.text); }

void removeRange(MUI_Element& e, int from, int to) {
    const int length = textLength(e);
    std::memmove(e.text + from, e.text + to, static_cast<size_t>(length - to) + 1);
}

// Inserts up to n characters at `at`; returns how many went in (fewer only when the
// window's store is full).
int insertAt(MUI_Window& w, MUI_Element& e, int at, const char* s, int n) {
    const int length = textLength(e);
    const int room = MUI_ReserveText(&w, e.text, e.textRoom, length + n + 1, kMuiTextSize);
    n = std::min(n, room - 1 - length);
    if (n <= 0) return 0;
    std::memmove(e.text + at + n, e.text + at, static_cast<size_t>(length - at) + 1);
    std::memcpy(e.text + at, s, static_cast<size_t>(n));
    return n;
}

// The selected characters go (a copy is kept for undo) and the caret takes their place.
// The ends are clamped to the text, which the owner may have replaced since.
void removeSelection(MUI_Window& w, MUI_Element& e) {
    const int length = textLength(e);
    const int lo = std::clamp(std::min(e.selStart, e.selEnd), 0, length);
    const int hi = std::clamp(std::max(e.selStart, e.selEnd), 0, length);
    saveUndo(w, e);
    removeRange(e, lo, hi);
    e.caret = lo;
    dropSelection(e);
}

// Tab: the next visible text field after the focused element, wrapping round, the
// focused element itself last; -1 when there is none.
int nextTextField(const MUI_Window& w, int from) {
    for (int step = 1; step <= w.elementCount; ++step) {
        const int i = (from + step) % w.elementCount;
        const MUI_Element& e = w.elements[i];
        if (e.kind == MUI_TEXTFIELD && e.visible) return i;
    }
    return -1;
}

void releaseFocus(MUI_Window& w) {
    w.focusIndex = -1;
    XPLMTakeKeyboardFocus(nullptr);
}

// Ctrl+V. Each control character of the clipboard's text becomes a blank, so that a line
// break or a tab can never reach a field (and from there the settings file), while the
// words it separated stay apart ("SUMMA\nBTG" pastes as two fixes, not one).
void paste(MUI_Window& w, MUI_Element& e, int caret) {
    saveUndo(w, e);
    std::string clip;
    if (!muiClipboardReader || !muiClipboardReader(clip) || clip.empty()) return;
    std::replace_if(
        clip.begin(), clip.end(),
        [](char c) {
            const unsigned char u = static_cast<unsigned char>(c);
            return u < 32 || u == 127;
        },
        ' ');
    const int room = std::max(0, kMuiMaxEditLength - textLength(e));
    const int n = std::min(static_cast<int>(clip.size()), room);
    if (n <= 0) return;
    e.caret = caret + insertAt(w, e, caret, clip.data(), n);
}

// A key without a selection to replace (step by step as the keys are documented above).
void editKey(MUI_Window& w, MUI_Element& e, char key, XPLMKeyFlags flags, unsigned char vkey) {
    const int length = textLength(e);
    const int caret = std::clamp(e.caret, 0, length);
    switch (vkey) {
        case XPLM_VK_BACK:
            if (caret > 0 && length > 0) {
                saveUndo(w, e);
                removeRange(e, caret - 1, caret);
                e.caret = caret - 1;
            }
            return;
        case XPLM_VK_DELETE:
            if (caret < length) removeRange(e, caret, caret + 1);
            return;
        case XPLM_VK_TAB:
        case XPLM_VK_RETURN: {
            e.focused = 0;
            const int next = vkey == XPLM_VK_TAB ? nextTextField(w, w.focusIndex) : -1;
            if (next >= 0) {
                w.elements[next].focused = 1;
                w.focusIndex = next;
            } else {
                releaseFocus(w);
            }
            return;
        }
        case XPLM_VK_HOME:
            e.caret = 0;
            dropSelection(e);
            return;
        case XPLM_VK_END:
            e.caret = length;
            dropSelection(e);
            return;
        case XPLM_VK_LEFT:
            if (caret > 0) e.caret = caret - 1;
            dropSelection(e);
            return;
        case XPLM_VK_RIGHT:
            if (caret < length) e.caret = caret + 1;
            dropSelection(e);
            return;
        default:
            break;
    }
    if (flags & xplm_ControlFlag) {
        if (vkey == XPLM_VK_V || key == 'v' || key == 'V') {
            paste(w, e, caret);
            return;
        }
        if (key == 'z' || key == 'Z') {
            if (e.undo[0] != '\0') {
                copyInto(w, e.text, e.textRoom, e.undo);
                e.caret = textLength(e);
                dropSelection(e);
                e.undo[0] = '\0';
            }
            return;
        }
        if (key == 'a' || key == 'A') {
            e.selStart = 0;
            e.selEnd = length;
            e.caret = length;
            return;
        }
    }
    const unsigned char c = static_cast<unsigned char>(key);
    if (c >= 32 && c <= 126 && length <= kMuiMaxEditLength - 1) {
        e.caret = caret + insertAt(w, e, caret, &key, 1);
    }
}

}  // namespace

int MUI_HandleClick(XPLMWindowID windowId, int x, int y, XPLMMouseStatus mouseStatus, void* refcon) {
    MUI_Window* w = static_cast<MUI_Window*>(refcon);
    if (!w || mouseStatus != xplm_MouseDown || !w->isOpen) return 1;
    const bool keyOnDialog = MUI_HandoffKeyOnWindow();
    MUI_TellWindowFocused();
    if (!keyOnDialog) w->pulseStart = XPLMGetElapsedTime();
    // The first click on a window behind others only raises it.
    if (!XPLMIsWindowInFront(windowId)) {
        XPLMBringWindowToFront(windowId);
        return 1;
    }
    // A click on the scroll bar's track pages the rows up or down.
    int l = 0, t = 0, r = 0, b = 0;
    XPLMGetWindowGeometry(windowId, &l, &t, &r, &b);
    MUI_ScrollBar bar;
    if (MUI_GetScrollBar(*w, l, t, r, b, &bar) && x >= bar.left - 3 && x <= bar.right + 3 && y >= bar.bottom &&
        y <= bar.top) {
        const int page = std::max(w->rowHeight, (t - b) - 2 * w->rowHeight);
        if (y > bar.thumbTop) MUI_ScrollBy(w, -page);
        if (y < bar.thumbBottom) MUI_ScrollBy(w, page);
        return 1;
    }
    MUI_ClickElements(windowId, x, y, w);
    return 1;
}

void MUI_ClickElements(XPLMWindowID windowId, int x, int y, MUI_Window* w) {
    if (w->focusIndex >= 0 && w->focusIndex < w->elementCount) w->elements[w->focusIndex].focused = 0;
    w->focusIndex = -1;
    bool textFocused = false;
    for (int i = 0; i < w->elementCount; ++i) {
        MUI_Element& e = w->elements[i];
        if (!e.visible || !e.enabled || !contains(e, x, y)) continue;
        if (e.kind == MUI_BUTTON || e.kind == MUI_CHECKBOX || isTextElement(e))
            LogDebug("MUI", "click in '%s' takes element %d (kind %d, tag %d)", w->title, i, e.kind, e.tag);
        if (e.kind == MUI_BUTTON) {
            if (w->onAction) w->onAction(w, i, e.tag);
            break;
        }
        if (e.kind == MUI_CHECKBOX) {
            e.checked = !e.checked;
            if (w->onAction) w->onAction(w, i, e.tag);
            break;
        }
        if (isTextElement(e)) {
            e.focused = 1;
            w->focusIndex = i;
            e.caret = caretAt(e, x);
            textFocused = true;
        }
    }
    XPLMTakeKeyboardFocus(textFocused ? windowId : nullptr);
}

XPLMCursorStatus MUI_HandleCursor(XPLMWindowID, int x, int y, void* refcon) {
    MUI_Window* w = static_cast<MUI_Window*>(refcon);
    if (!w) return xplm_CursorDefault;
    w->mouseX = x;
    w->mouseY = y;
    w->pointerIndex = -1;
    for (int i = 0; i < w->elementCount; ++i) {
        const MUI_Element& e = w->elements[i];
        const bool pointable = e.kind == MUI_BUTTON || e.kind == MUI_CHECKBOX || e.kind == MUI_TEXTFIELD;
        if (e.visible && e.enabled && pointable && contains(e, x, y)) {
            w->pointerIndex = i;
            return xplm_CursorArrow;
        }
    }
    return xplm_CursorDefault;
}

int MUI_HandleWheel(XPLMWindowID, int x, int y, int, int clicks, void* refcon) {
    MUI_Window* w = static_cast<MUI_Window*>(refcon);
    if (!w) return 0;
    if (w->onWheel && w->onWheel(w, x, y, clicks)) return 1;
    // A window whose rows do not all show scrolls them: one notch up shows the rows above.
    int l = 0, t = 0, r = 0, b = 0;
    if (w->windowId) XPLMGetWindowGeometry(w->windowId, &l, &t, &r, &b);
    if (w->contentHeight <= t - b) return 0;
    MUI_ScrollBy(w, -clicks * 2 * w->rowHeight);
    return 1;
}

int MUI_HandleRightClick(XPLMWindowID, int, int, XPLMMouseStatus, void*) { return 1; }

void MUI_HandleKey(XPLMWindowID, char key, XPLMKeyFlags flags, char virtualKey, void* refcon, int losingFocus) {
    MUI_Window* w = static_cast<MUI_Window*>(refcon);
    if (!w) return;
    const bool hasFocus = w->focusIndex >= 0 && w->focusIndex < w->elementCount;
    if (losingFocus) {
        if (hasFocus) w->elements[w->focusIndex].focused = 0;
        w->focusIndex = -1;
        return;
    }
    if ((flags & xplm_UpFlag) || !hasFocus) return;
    MUI_Element& e = w->elements[w->focusIndex];
    if (!isTextElement(e)) return;
    const unsigned char vkey = static_cast<unsigned char>(virtualKey);
    if (hasSelection(e)) {
        const bool moves = vkey == XPLM_VK_LEFT || vkey == XPLM_VK_RIGHT || vkey == XPLM_VK_HOME || vkey == XPLM_VK_END;
        if (!moves && !(flags & xplm_ControlFlag)) {
            // The key replaces the selection: deleting keys stop here, a character takes
            // the selection's place.
            removeSelection(*w, e);
            if (vkey == XPLM_VK_BACK || vkey == XPLM_VK_DELETE) return;
        }
    }
    editKey(*w, e, key, flags, vkey);
}
