// MUI, the plugin's immediate-mode window toolkit: the window and element records and the
// functions that build, change, open, draw and close a window.
//
// Every dialog is one statically allocated MUI_Window. A builder calls MUI_DestroyWindow
// (when the window may still exist), MUI_InitWindow, the add functions, optional setters
// and callback assignments, then MUI_ShowWindow. Each frame the draw callback lays out
// and draws the elements from the window's current geometry and stores every element's
// rectangle for the mouse handlers. The toolkit never allocates. Main thread only.
//
// An element's texts (caption, edit text, undo copy, tooltip) live in its window's text
// store, a fixed buffer carved from the front as texts need room and emptied by
// MUI_InitWindow: a text takes what it holds, and moves to a larger piece (twice the room,
// up to its limit) when it grows. A text the toolkit has not stored yet points at a shared
// empty text. The limits stay those of the buffer sizes below; only a window whose texts
// together outgrow kMuiStoreSize has a text cut (with an error line). A record copied by
// value would point into the other record's store: window records are never copied.
#pragma once

#include "XPLMDisplay.h"

#include <string>

constexpr int kMuiMaxElements = 128;
constexpr int kMuiTextSize = 4096;        // caption, text, undo and title buffers
constexpr int kMuiTooltipSize = 256;      // tooltip buffer
constexpr int kMuiMaxEditLength = 4094;   // typing and pasting stop at this many characters
constexpr int kMuiStoreSize = 64 * 1024;  // a window's text store

enum MUI_LayoutMode { MUI_LAYOUT_SINGLE = 0, MUI_LAYOUT_GRID2 = 1, MUI_LAYOUT_GRID3 = 2 };

enum MUI_ElementKind {
    MUI_LABEL = 0,
    MUI_BUTTON = 1,
    MUI_CHECKBOX = 2,
    MUI_TEXTFIELD = 3,
    MUI_TEXTAREA = 4,
    MUI_SEPARATOR = 5,
    MUI_SPACER = 6
};

struct MUI_Element {
    int kind;  // MUI_ElementKind
    // Caption, and edit text of a text field or text area: at most kMuiTextSize - 1
    // characters each, in the window's store.
    char* caption;
    char* text;
    // The bytes each of the element's texts may use where it stands now.
    int captionRoom, textRoom, undoRoom, tooltipRoom;
    int checked;
    int column;   // layout column given at creation
    int visible;  // invisible: not drawn, not counted for the height, not hit
    int enabled;  // disabled: buttons and check boxes greyed, clicks ignored
    // Screen rectangle as drawn on the last frame (global boxels); 0 before the first
    // frame and for separators and spacers. Every hit test uses it.
    float x0, y0, x1, y1;
    float r, g, b;  // own colour; (0, 0, 0) means none
    int tag;        // reported to onAction
    int highlighted;
    int isDefault;
    int caret;  // character index in text
    int focused;
    int selStart, selEnd;  // -1 when there is no selection
    char* undo;            // text before the last destructive edit
    char* tooltip;         // at most kMuiTooltipSize - 1 characters
    float highlightUntil;  // elapsed time until which the text is tinted; 0 = never
    int isInline;          // on the row of the element before it, to its right
    int gridCol;           // >= 1: sub-column of the row of the element before it
    float progress;        // > 0: the button is a progress bar filled to min(1, progress)
    int masked;            // text field drawn as one '*' per character
    int rightAlign;        // three-column window: button at the right end of its column
    int indent;            // stored, not used by the layout
};

struct MUI_Window;
using MUI_ActionFn = void (*)(MUI_Window* window, int elementIndex, int tag);
using MUI_CloseFn = void (*)(MUI_Window* window);
using MUI_FrameFn = void (*)(MUI_Window* window);
using MUI_WheelFn = int (*)(MUI_Window* window, int x, int y, int clicks);

struct MUI_Window {
    XPLMWindowID windowId;  // null while no simulator window exists
    char title[kMuiTextSize];
    MUI_Element elements[kMuiMaxElements];
    int elementCount;
    MUI_LayoutMode layout;
    int width;
    int height;  // computed by MUI_ShowWindow and MUI_RecalcHeight
    int gridColumns;
    int padLeft, padTop, padRight, padBottom;
    int rowHeight;
    int col0LabelEnd;  // kept for builders; the toolkit does not read it
    int col0FieldX, col1X, col1FieldX, col2X, col2FieldX;
    int focusIndex;    // element with the keyboard focus, -1 = none
    int pointerIndex;  // interactive element under the pointer, -1 = none
    int mouseX, mouseY;
    int tipIndex;  // element whose tooltip is being hovered, -1 = none
    float tipSince;
    int tipX, tipY;
    int statusLabelIndex;  // label showing the hovered element's tooltip, -1 = none
    int isOpen;
    int blockClose;  // the user may not close the window
    void* userData;
    MUI_ActionFn onAction;    // button click, check box toggle
    MUI_CloseFn onClose;      // after the user closed the window
    MUI_FrameFn onFrame;      // once per drawn frame, before the layout
    MUI_WheelFn onWheel;      // its result goes back to the simulator
    int savedLeft, savedTop;  // remembered top-left corner
    int useSaved;
    float pulseStart;  // elapsed time at which the default button's pulse started
    // A window taller than the UI bounds opens as tall as they allow and its rows scroll:
    // contentHeight is the height all rows need, scrollOffset how far they are scrolled up
    // (0..contentHeight - the window's height). Rows outside the window are neither drawn
    // nor hit.
    int contentHeight;
    int scrollOffset;
    int raisePending;  // shown since its last frame: brought to the front on its next one
    int storeUsed;     // bytes of the text store given out since MUI_InitWindow
    int storeFullLogged;
    char store[kMuiStoreSize];  // last: MUI_InitWindow leaves its bytes as they are
};

// ---- building -------------------------------------------------------------------------
// Each add function returns the new element's index, or -1 (changing nothing) when the
// window already holds kMuiMaxElements. A null text counts as "".

void MUI_InitWindow(MUI_Window* window, const char* title, int width, MUI_LayoutMode layout);
// Where MUI_ShowWindow puts a window built anew: its remembered top-left corner when it had
// one (savedValid 1; the values read before MUI_InitWindow cleared them), else the default.
void MUI_PlaceSavedOr(MUI_Window* window, int savedValid, int savedLeft, int savedTop, int defaultLeft, int defaultTop);
int MUI_AddLabel(MUI_Window* window, const char* text, int column, const float* rgb);
int MUI_AddButton(MUI_Window* window, const char* caption, int tag, int column);
int MUI_AddCheckbox(MUI_Window* window, const char* caption, int checked, int tag, int column);
int MUI_AddTextField(MUI_Window* window, const char* caption, const char* initialText, int tag, int column, int masked);
int MUI_AddTextArea(MUI_Window* window, const char* caption, const char* text, int tag, int column);
int MUI_AddSeparator(MUI_Window* window, const char* caption, int column);
int MUI_AddSpacer(MUI_Window* window, int column);
// A text as labels no wider than a single-column window's room between its margins: broken
// at blanks (a word wider than the room alone on its line). Returns the first label's
// index, -1 when none could be added. The window's width and margins are set before.
int MUI_AddWrappedLabel(MUI_Window* window, const char* text, int column, const float* rgb);

// ---- changing one element (an index outside the window is ignored) ----------------------

void MUI_SetLabel(MUI_Window* window, int index, const char* text);
void MUI_SetTooltip(MUI_Window* window, int index, const char* text);
void MUI_SetIndent(MUI_Window* window, int index, int indent);
void MUI_SetElementColor(MUI_Window* window, int index, float r, float g, float b);
void MUI_SetElementVisible(MUI_Window* window, int index, int visible);
void MUI_SetElementEnabled(MUI_Window* window, int index, int enabled);
void MUI_SetElementHighlighted(MUI_Window* window, int index, int highlighted);
void MUI_SetElementInline(MUI_Window* window, int index);
void MUI_SetElementRightAlign(MUI_Window* window, int index);
void MUI_SetElementGridCol(MUI_Window* window, int index, int gridCol);
void MUI_SetCheckboxState(MUI_Window* window, int index, int checked);
// Sets the text and puts the caret at its end; the selection is left as it is.
void MUI_SetTextFieldValue(MUI_Window* window, int index, const char* text);
// Tints the element's text towards the accent colour for the given seconds.
void MUI_HighlightField(MUI_Window* window, int index, float seconds);

// Makes room for a text of `need` bytes (terminator included, at most `limit`) in one of an
// element's texts: slot and room are that text's pointer and room (e.g. e.text,
// e.textRoom). The text keeps what it holds. Returns the room it has now, which is less
// than asked only when the window's store is full.
int MUI_ReserveText(MUI_Window* window, char*& slot, int& room, int need, int limit);

// ---- reading --------------------------------------------------------------------------

int MUI_GetCheckboxState(MUI_Window* window, int index);  // 0 for a bad index
// The element's own text buffer, valid until the window is rebuilt; "" for a bad index.
const char* MUI_GetTextFieldValue(MUI_Window* window, int index);

// ---- default and highlight by tag ------------------------------------------------------

// highlighted = (tag != 0 && element tag == tag) on every element.
void MUI_SetHighlightByTag(MUI_Window* window, int tag);
// isDefault by the same rule.
void MUI_SetDefaultByTag(MUI_Window* window, int tag);
// Moves the default to the next button with a non-zero tag (wrapping) and returns its
// tag; -1 with fewer than two such buttons.
int MUI_CycleDefault(MUI_Window* window);
// Among visible buttons with tagMin <= tag < tagMax: the first marked default, else the
// first; -1 when there is none.
int MUI_FindDefaultButton(MUI_Window* window, int tagMin, int tagMax);

// ---- lifecycle ------------------------------------------------------------------------

// Computes the height, places the window inside the UI bounds, creates the simulator
// window and marks the record open. A window taller than the bounds allow is made as tall
// as they allow and scrolls (the wheel, or a click on its scroll bar). The window comes to
// the front on its first drawn frame: the simulator raises a clicked window once its click
// handler returns, which would otherwise leave a window opened by a click behind its
// opener.
void MUI_ShowWindow(MUI_Window* window);
// The same rule for the plugin's own (non-toolkit) windows that a toolkit window's click
// opens: MUI_RaiseOnFirstDraw after creating one, MUI_RaiseIfAsked first thing in its draw
// callback brings it to the front once.
void MUI_RaiseOnFirstDraw(XPLMWindowID window);
void MUI_RaiseIfAsked(XPLMWindowID window);
// Creates one of those windows: visible, a floating window with the rounded-rectangle
// decoration, no refcon, raised on its first draw (MUI_RaiseOnFirstDraw). The callbacks are
// passed as the caller wraps them (VORLANE_GUARDED). Null when the simulator makes none.
struct MUI_PlainWindowCallbacks {
    XPLMDrawWindow_f draw;
    XPLMHandleMouseClick_f click;
    XPLMHandleKey_f key;
    XPLMHandleCursor_f cursor;
    XPLMHandleMouseWheel_f wheel;
    XPLMHandleMouseClick_f rightClick;
};
XPLMWindowID MUI_CreatePlainWindow(int left, int top, int right, int bottom, const MUI_PlainWindowCallbacks& callbacks);
// Recomputes the height of an open window, keeping its top-left corner.
void MUI_RecalcHeight(MUI_Window* window);
// Closes the window as its own buttons do: releases it at once (MUI_DestroyWindow),
// without the close-box reaction (onClose).
void MUI_RequestClose(MUI_Window* window);
// Remembers the position (inside the UI bounds), writes the settings, releases the
// simulator window and marks the record closed. Safe on a record without a window.
void MUI_DestroyWindow(MUI_Window* window);
// Moves an open window back inside the UI bounds and remembers the new position.
void MUI_ReclampWindow(MUI_Window* window);
// The user's close box hides a window, and the simulator draws no hidden window: every
// frame the plugin looks at each window it shows. A hidden one is shown again when it may
// not be closed (blockClose); otherwise it is destroyed and its onClose runs once.
// MUI_ServiceHiddenWindow does it for one record and says whether it found it hidden.
bool MUI_ServiceHiddenWindow(MUI_Window* window);
void MUI_ServiceHiddenWindows();

// The width in boxels a single-column window needs for its widest visible label or check box
// caption on a row of its own (its paddings and the check box included); the label that
// shows the hovered element's tooltip (statusLabelIndex) is left out.
int MUI_WidestCaptionWidth(const MUI_Window* window);

// ---- simulator callbacks (refcon = the MUI_Window), registered by MUI_ShowWindow -------

void MUI_DrawCB(XPLMWindowID windowId, void* refcon);
int MUI_HandleClick(XPLMWindowID windowId, int x, int y, XPLMMouseStatus mouseStatus, void* refcon);
void MUI_HandleKey(XPLMWindowID windowId, char key, XPLMKeyFlags flags, char virtualKey, void* refcon, int losingFocus);
XPLMCursorStatus MUI_HandleCursor(XPLMWindowID windowId, int x, int y, void* refcon);
int MUI_HandleWheel(XPLMWindowID windowId, int x, int y, int wheel, int clicks, void* refcon);
int MUI_HandleRightClick(XPLMWindowID windowId, int x, int y, XPLMMouseStatus mouseStatus, void* refcon);
// The hit test and element action behind a mouse-down in a front window.
void MUI_ClickElements(XPLMWindowID windowId, int x, int y, MUI_Window* window);

// The clipboard reader behind Ctrl+V; XSBGetTextFromClipboard unless a test replaces it.
extern bool (*muiClipboardReader)(std::string& text);

// The hand-off key's focus is kept by the screens above the toolkit (windows/HandoffFocus.h):
// the toolkit tells them when one of its windows is shown or clicked and when one closes,
// and asks whether the key acts on the open window (its default button then carries the
// hand-off glyph). Start-up connects them; while unconnected the toolkit tells nothing and
// no window carries the glyph.
struct MuiFocusHooks {
    void (*windowFocused)() = nullptr;  // a toolkit window was shown or clicked
    void (*windowClosed)() = nullptr;   // a toolkit window closed
    bool (*keyOnWindow)() = nullptr;    // the hand-off key acts on the open window
};
void MUI_SetFocusHooks(const MuiFocusHooks& hooks);

// Shared by all windows: the keep-on-screen frame counter and the row of the last
// element that opened a row.
extern int muiFrameCounter;
extern float muiLastRowY;
