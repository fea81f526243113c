/*
 * Builds and updates the procedure list that the departure and arrival runway dialogs share, and
 * draws the preview beside them. RwyDialog_AddProcedureRows stores element indices in a
 * RwyDialogProcedureSection, and the searching, found and none functions then switch those same
 * elements between states. Each state change ends in RwyDialog_FitWindow, which measures what is
 * visible at that moment, so captions, visibility and gridColumns must be set before it. The
 * expand and "don't use" flags belong to the caller; the one zoom factor is kept here between
 * preview frames.
 */
#include "windows/RunwayDialogs.h"

#include <algorithm>
#include <cstdio>

#include "flightplan/FlightPlanWindows.h"
#include "ui/MuiPlacement.h"
#include "ui/VrWindows.h"

float previewZoom = 1.0f;

// A runway dialog that may not be closed and that its close box hid is shown again. In VR
// the simulator hides every window not moved into the headset: such a window the user
// closed nothing of.
void RunwayDialogs_GuardCloseBox() {
    for (MUI_Window* w : {&muiDepRunwayWin, &muiArrRunwayWin}) {
        // isOpen still set on an invisible window is the sign that it was hidden without being
        // closed by its dialog; a window with isOpen clear is left alone.
        if (!w->isOpen || !w->blockClose || !w->windowId || XPLMGetWindowIsVisible(w->windowId)) continue;
        if (VrWindows_HiddenByVr(w->windowId)) continue;
        XPLMSetWindowIsVisible(w->windowId, 1);
    }
}

void RwyDialog_SetChooseLabel(MUI_Window* window, int element, bool enabled, bool isSID, bool noRunway, bool noUse) {
    const char* name = isSID ? "Choose SID" : "Choose STAR";
    const char* word = isSID ? "SID" : "STAR";
    if (enabled) {
        MUI_SetLabel(window, element, name);
        MUI_SetElementEnabled(window, element, 1);
        RwyDialog_FitWindow(window);
        return;
    }
    char caption[96];
    // With both reasons true the missing runway is named, as it has to be settled first.
    if (noRunway)
        std::snprintf(caption, sizeof caption, "%s (pick a runway first)", name);
    else if (noUse)
        std::snprintf(caption, sizeof caption, "%s (uncheck Don't use %s first)", name, word);
    else
        std::snprintf(caption, sizeof caption, "%s (unavailable)", name);
    MUI_SetLabel(window, element, caption);
    MUI_SetElementEnabled(window, element, 0);
    // The window follows the caption's length (the longest of them runs past 280 boxels).
    RwyDialog_FitWindow(window);
}

void RwyDialog_ShowProcedureRows(MUI_Window* window, int separator, int automaticRow, const int* rows, int count,
                                 bool show) {
    MUI_SetElementVisible(window, separator, show ? 1 : 0);
    MUI_SetElementVisible(window, automaticRow, show ? 1 : 0);
    // All 32 rows are visited, so rows left over from a longer list disappear: with count 5, rows
    // 0 to 4 show and 5 to 31 are hidden. A count above 32 shows just the 32 that exist.
    for (int i = 0; i < kRwyDialogProcedureRows; ++i) MUI_SetElementVisible(window, rows[i], show && i < count ? 1 : 0);
    // Must come before the fit, which would otherwise keep the width of the old columns.
    if (!show) window->gridColumns = 1;
    RwyDialog_FitWindow(window);
}

void RwyDialog_FitWindow(MUI_Window* window) {
    if (!window || !window->windowId || !window->isOpen) return;
    // Wide enough for the procedure columns, and for the longest caption on its row.
    const int width =
        std::max({280, 2 * (65 * std::max(window->gridColumns, 1) + window->padLeft), MUI_WidestCaptionWidth(window)});
    window->width = width;
    int rows = 0;
    for (int i = 0; i < window->elementCount; ++i) {
        const MUI_Element& e = window->elements[i];
        // Inline elements and those in later grid columns sit beside another element and add no
        // height.
        if (e.visible && !e.isInline && e.gridCol == 0) ++rows;
    }
    const int height = window->padTop + rows * window->rowHeight + window->padBottom;
    window->height = height;

    int left = 0, top = 0;
    // The top left corner is the anchor: the window grows or shrinks to the right and downwards
    // unless an edge of the UI stops it.
    XPLMGetWindowGeometry(window->windowId, &left, &top, nullptr, nullptr);
    int right = left + width, bottom = top - height;
    const MUI_Bounds ui = MUI_UIBounds();
    // Too low a window is lifted to 10 above the UI's bottom, but the limit of 80 below its top
    // wins. With a UI from 0 to 450 and a height of 400, lifting gives a top of 410, which is cut
    // to 370 and leaves the bottom at -30.
    if (bottom <= ui.bottom + 9) {
        bottom = ui.bottom + 10;
        top = bottom + height;
        if (top > ui.top - 80) {
            top = ui.top - 80;
            bottom = top - height;
        }
    }
    if (right >= ui.right - 9) {
        right = ui.right - 10;
        left = right - width;
        // When the width does not fit between both margins, the left edge is kept inside and the
        // right one runs over.
        if (left <= ui.left + 9) {
            left = ui.left + 10;
            right = left + width;
        }
    }
    // Equal minimum and maximum width leave the user only the height to drag.
    XPLMSetWindowResizingLimits(window->windowId, width, 100, width, height + 200);
    VrWindows_SetGeometry(window->windowId, left, top, right, bottom);
}

// Run this before the functions that show or check procedures: they use the indices stored here,
// and section.rows has no default values. The choose, dontUse and confirm indices are not set
// here.
void RwyDialog_AddProcedureRows(MUI_Window* window, RwyDialogProcedureSection& section, bool isSID, int automaticTag,
                                int firstTag) {
    section.separator = MUI_AddSeparator(window, isSID ? "SIDs for Runway" : "STARs for Runway", 0);
    MUI_SetElementVisible(window, section.separator, 0);
    // RwyDialog_ShowSearching and RwyDialog_ShowNone both replace this text before they show the
    // row.
    section.status = MUI_AddLabel(window, isSID ? "Ricerca SID in corso..." : "Ricerca STAR in corso...", 0, nullptr);
    MUI_SetElementVisible(window, section.status, 0);
    MUI_SetElementHighlighted(window, section.status, 1);
    section.automatic = MUI_AddCheckbox(window, isSID ? "Automatic SID" : "Automatic STAR", 1, automaticTag, 0);
    MUI_SetElementVisible(window, section.automatic, 0);
    for (int k = 0; k < kRwyDialogProcedureRows; ++k) {
        section.rows[k] = MUI_AddCheckbox(window, "---", 0, firstTag + k, 0);
        MUI_SetElementVisible(window, section.rows[k], 0);
    }
}

void RwyDialog_ShowSearching(MUI_Window* window, const RwyDialogProcedureSection& section, bool isSID) {
    window->gridColumns = 1;
    MUI_SetLabel(window, section.separator, isSID ? "SID" : "STAR");
    MUI_SetElementVisible(window, section.separator, 1);
    MUI_SetLabel(window, section.status, isSID ? "Searching SID..." : "Searching STAR...");
    MUI_SetElementHighlighted(window, section.status, 1);
    MUI_SetElementVisible(window, section.status, 1);
    MUI_SetElementVisible(window, section.automatic, 0);
    for (int row : section.rows) MUI_SetElementVisible(window, row, 0);
    RwyDialog_FitWindow(window);
}

void RwyDialog_ShowFound(MUI_Window* window, const RwyDialogProcedureSection& section, bool isSID,
                         const char* designator, int count) {
    MUI_SetElementVisible(window, section.status, 0);
    char text[64];
    std::snprintf(text, sizeof text, "%s for Runway %s", isSID ? "SIDs" : "STARs", designator);
    MUI_SetLabel(window, section.separator, text);
    // Set ahead of the call below, whose closing fit reads it: 3 procedures give 3 columns, 12
    // give 4.
    window->gridColumns = std::min(count, 4);
    RwyDialog_ShowProcedureRows(window, section.separator, section.automatic, section.rows, count, true);
}

void RwyDialog_ShowNone(MUI_Window* window, const RwyDialogProcedureSection& section, const char* text) {
    // Only the checkbox changes; the caller's own expand flag is not touched and has to be cleared
    // there.
    MUI_SetCheckboxState(window, section.choose, 0);
    MUI_SetElementEnabled(window, section.choose, 0);
    MUI_SetElementEnabled(window, section.dontUse, 0);
    MUI_SetElementVisible(window, section.choose, 1);
    MUI_SetElementVisible(window, section.dontUse, 1);
    MUI_SetLabel(window, section.status, text);
    MUI_SetElementHighlighted(window, section.status, 1);
    MUI_SetElementVisible(window, section.status, 1);
    RwyDialog_ShowProcedureRows(window, section.separator, section.automatic, section.rows, 0, false);
}

void RwyDialog_ToggleChoice(MUI_Window* window, const RwyDialogProcedureSection& section, bool* expand, bool* noUse) {
    *expand = !*expand;
    MUI_SetCheckboxState(window, section.choose, *expand ? 1 : 0);
    // The two options exclude each other, so checking the choice drops "don't use"; unchecking it
    // leaves that flag as it was. Showing or hiding the list is left to the caller.
    if (*expand && *noUse) {
        *noUse = false;
        MUI_SetCheckboxState(window, section.dontUse, 0);
    }
    MUI_SetElementHighlighted(window, section.choose, 0);
    MUI_SetElementHighlighted(window, section.dontUse, 0);
}

void RwyDialog_CheckProcedure(MUI_Window* window, const RwyDialogProcedureSection& section, int k) {
    MUI_SetCheckboxState(window, section.automatic, k < 0 ? 1 : 0);
    // A negative k matches no row, so automatic and the procedure rows act as one radio group.
    for (int i = 0; i < kRwyDialogProcedureRows; ++i) MUI_SetCheckboxState(window, section.rows[i], i == k ? 1 : 0);
}

int RwyDialog_HoveredTag(const MUI_Window* window, int first, int last) {
    const int i = window->pointerIndex;
    // Guards the array access when the pointer is over no element or the index is past the current
    // element count.
    if (i < 0 || i >= window->elementCount) return -1;
    const MUI_Element& e = window->elements[i];
    return e.kind == MUI_CHECKBOX && e.tag >= first && e.tag <= last ? e.tag : -1;
}

int RwyDialog_PreviewedProcedure(const MUI_Window* window, bool expanded, int firstTag, int selected) {
    // The tag range covers exactly the 32 rows: with firstTag 2102 it ends at 2133, and a hovered
    // tag of 2105 gives procedure 3. A collapsed list ignores the pointer.
    const int hovered = expanded ? RwyDialog_HoveredTag(window, firstTag, firstTag + kRwyDialogProcedureRows - 1) : -1;
    if (hovered >= 0) return hovered - firstTag;
    return selected >= 0 ? selected : -1;
}

void RwyDialog_ShowPreview(MUI_Window* window, const std::vector<NavPreviewPoint>& points) {
    // Done before the room is measured, so the nav display gets the points even when no overlay
    // fits.
    NavDisplay_ShowPreview(points);
    int dialogRight = 0;
    XPLMGetWindowGeometry(window->windowId, nullptr, nullptr, &dialogRight, nullptr);
    const MUI_Bounds ui = MUI_UIBounds();
    const int left = dialogRight + 10, right = ui.right - 20, top = ui.top - 20, bottom = ui.bottom + 20;
    // With the UI's right edge at 1000, a dialog ending at 700 leaves 710 to 980, or 270, and the
    // overlay is drawn; one ending at 800 leaves 170 and it is not.
    if (right - left > 200 && top - bottom > 200)
        NavDisplay_DrawPreviewOverlay(left, top, right, bottom, nullptr, previewZoom);
}

void RwyDialog_ZoomPreview(int clicks) {
    // Only the sign of the step counts, not its size. One step in and one out multiply to 1.0005,
    // so the zoom returns almost to where it was unless a limit cut it.
    previewZoom *= clicks < 1 ? 0.87f : 1.15f;
    previewZoom = std::clamp(previewZoom, 0.3f, 10.0f);
}
