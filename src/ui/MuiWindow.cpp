// Building and changing toolkit windows: the window record's defaults and the element API.
#include "ui/MuiWindow.h"

#include "XPLMGraphics.h"
#include "XPLMProcessing.h"
#include "base/Log.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

constexpr const char* kTag = "MUI";

// The text of every element text not stored yet: it holds only its terminator, which is
// all that is ever written to it.
char noText[1] = "";

// A new piece of the store is never smaller than this, so a text typed a character at a
// time moves a few times only.
constexpr int kMinPiece = 32;

// Copies at most limit - 1 characters of src into one of an element's texts (cut further
// when the store is full) and terminates it.
void copyText(MUI_Window* window, char*& slot, int& room, const char* src, int limit) {
    if (!src) src = "";
    size_t n = strnlen(src, static_cast<size_t>(limit - 1));
    const int have = MUI_ReserveText(window, slot, room, static_cast<int>(n) + 1, limit);
    n = std::min(n, static_cast<size_t>(have - 1));
    std::memcpy(slot, src, n);
    slot[n] = '\0';
}

// Copies at most size - 1 characters and always terminates (a fixed buffer of the record).
void copyFixed(char* dest, size_t size, const char* src) {
    if (!src) src = "";
    const size_t n = strnlen(src, size - 1);
    std::memcpy(dest, src, n);
    dest[n] = '\0';
}

MUI_Element* elementAt(MUI_Window* window, int index) {
    if (!window || index < 0 || index >= window->elementCount) return nullptr;
    return &window->elements[index];
}

// Clears the next free slot and gives it the defaults every new element has.
int addElement(MUI_Window* window, MUI_ElementKind kind, const char* caption, int tag, int column) {
    if (!window || window->elementCount >= kMuiMaxElements) return -1;
    const int index = window->elementCount;
    MUI_Element& e = window->elements[index];
    std::memset(&e, 0, sizeof e);
    e.caption = e.text = e.undo = e.tooltip = noText;
    e.captionRoom = e.textRoom = e.undoRoom = e.tooltipRoom = 1;
    e.kind = kind;
    copyText(window, e.caption, e.captionRoom, caption, kMuiTextSize);
    e.tag = tag;
    e.column = column;
    e.visible = 1;
    e.enabled = 1;
    e.r = e.g = e.b = 1.0f;
    e.selStart = e.selEnd = -1;
    ++window->elementCount;
    return index;
}

int addEditElement(MUI_Window* window, MUI_ElementKind kind, const char* caption, const char* text, int tag,
                   int column) {
    const int index = addElement(window, kind, caption, tag, column);
    if (index < 0) return index;
    MUI_Element& e = window->elements[index];
    copyText(window, e.text, e.textRoom, text, kMuiTextSize);
    e.caret = static_cast<int>(std::strlen(e.text));
    return index;
}

}  // namespace

int MUI_ReserveText(MUI_Window* window, char*& slot, int& room, int need, int limit) {
    if (!slot || room < 1) {
        slot = noText;
        room = 1;
    }
    need = std::clamp(need, 1, limit);
    if (need <= room) return room;
    const int free = kMuiStoreSize - window->storeUsed;
    int piece = std::min({limit, free, std::max({need, room * 2, kMinPiece})});
    if (need > free) {
        // The rest of the store, when it is more than the text has; the text is cut.
        if (!window->storeFullLogged)
            LogError(kTag, "'%s': the window's texts fill its %d-byte store; a text of %d characters is cut to %d",
                     window->title, kMuiStoreSize, need - 1, std::max(room, free) - 1);
        window->storeFullLogged = 1;
        if (free <= room) return room;
        piece = free;
    }
    char* moved = window->store + window->storeUsed;
    window->storeUsed += piece;
    std::memcpy(moved, slot, std::strlen(slot) + 1);
    slot = moved;
    room = piece;
    return room;
}

// The record is cleared up to its text store, whose bytes are given out again from the
// front: a window is built without touching more memory than its texts take.
void MUI_InitWindow(MUI_Window* window, const char* title, int width, MUI_LayoutMode layout) {
    if (!window) return;
    std::memset(window, 0, offsetof(MUI_Window, store));
    copyFixed(window->title, sizeof window->title, title);
    window->width = width;
    window->layout = layout;
    window->gridColumns = 1;
    window->padLeft = 18;
    window->padTop = 12;
    window->padRight = 18;
    window->padBottom = 18;
    window->rowHeight = 25;
    window->col0LabelEnd = 300;
    window->col0FieldX = 310;
    window->col1X = 500;
    window->col1FieldX = 810;
    window->col2X = 1010;
    window->col2FieldX = 1300;
    window->focusIndex = -1;
    window->pointerIndex = -1;
    window->statusLabelIndex = -1;
}

void MUI_PlaceSavedOr(MUI_Window* window, int savedValid, int savedLeft, int savedTop, int defaultLeft,
                      int defaultTop) {
    const bool saved = savedValid == 1;
    window->savedLeft = saved ? savedLeft : defaultLeft;
    window->savedTop = saved ? savedTop : defaultTop;
    window->useSaved = 1;
}

int MUI_AddWrappedLabel(MUI_Window* window, const char* text, int column, const float* rgb) {
    if (!window) return -1;
    const std::string all = text ? text : "";
    const float room = static_cast<float>(window->width - window->padLeft - window->padRight);
    auto wide = [](const std::string& s) {
        return s.empty() ? 0.0f : XPLMMeasureString(xplmFont_Proportional, s.c_str(), static_cast<int>(s.size()));
    };
    int first = -1;
    std::string line;
    std::size_t at = 0;
    auto flush = [&]() {
        const int index = MUI_AddLabel(window, line.c_str(), column, rgb);
        if (first < 0) first = index;
        line.clear();
    };
    while (at < all.size()) {
        std::size_t end = all.find(' ', at);
        if (end == std::string::npos) end = all.size();
        const std::string word = all.substr(at, end - at);
        const std::string longer = line.empty() ? word : line + " " + word;
        if (!line.empty() && wide(longer) > room)
            flush(), line = word;
        else
            line = longer;
        at = end + 1;
    }
    if (!line.empty() || first < 0) flush();
    return first;
}

int MUI_AddLabel(MUI_Window* window, const char* text, int column, const float* rgb) {
    const int index = addElement(window, MUI_LABEL, text, 0, column);
    if (index >= 0 && rgb) MUI_SetElementColor(window, index, rgb[0], rgb[1], rgb[2]);
    return index;
}

int MUI_AddButton(MUI_Window* window, const char* caption, int tag, int column) {
    return addElement(window, MUI_BUTTON, caption, tag, column);
}

int MUI_AddCheckbox(MUI_Window* window, const char* caption, int checked, int tag, int column) {
    const int index = addElement(window, MUI_CHECKBOX, caption, tag, column);
    if (index >= 0) window->elements[index].checked = checked;
    return index;
}

int MUI_AddTextField(MUI_Window* window, const char* caption, const char* initialText, int tag, int column,
                     int masked) {
    const int index = addEditElement(window, MUI_TEXTFIELD, caption, initialText, tag, column);
    if (index >= 0) window->elements[index].masked = masked;
    return index;
}

int MUI_AddTextArea(MUI_Window* window, const char* caption, const char* text, int tag, int column) {
    return addEditElement(window, MUI_TEXTAREA, caption, text, tag, column);
}

int MUI_AddSeparator(MUI_Window* window, const char* caption, int column) {
    return addElement(window, MUI_SEPARATOR, caption, 0, column);
}

int MUI_AddSpacer(MUI_Window* window, int column) { return addElement(window, MUI_SPACER, nullptr, 0, column); }

void MUI_SetLabel(MUI_Window* window, int index, const char* text) {
    if (MUI_Element* e = elementAt(window, index)) copyText(window, e->caption, e->captionRoom, text, kMuiTextSize);
}

void MUI_SetTooltip(MUI_Window* window, int index, const char* text) {
    if (MUI_Element* e = elementAt(window, index)) copyText(window, e->tooltip, e->tooltipRoom, text, kMuiTooltipSize);
}

void MUI_SetIndent(MUI_Window* window, int index, int indent) {
    if (MUI_Element* e = elementAt(window, index)) e->indent = indent < 0 ? 0 : indent;
}

void MUI_SetElementColor(MUI_Window* window, int index, float r, float g, float b) {
    if (MUI_Element* e = elementAt(window, index)) {
        e->r = r;
        e->g = g;
        e->b = b;
    }
}

void MUI_SetElementVisible(MUI_Window* window, int index, int visible) {
    if (MUI_Element* e = elementAt(window, index)) e->visible = visible;
}

void MUI_SetElementEnabled(MUI_Window* window, int index, int enabled) {
    if (MUI_Element* e = elementAt(window, index)) e->enabled = enabled;
}

void MUI_SetElementHighlighted(MUI_Window* window, int index, int highlighted) {
    if (MUI_Element* e = elementAt(window, index)) e->highlighted = highlighted;
}

void MUI_SetElementInline(MUI_Window* window, int index) {
    if (MUI_Element* e = elementAt(window, index)) e->isInline = 1;
}

void MUI_SetElementRightAlign(MUI_Window* window, int index) {
    if (MUI_Element* e = elementAt(window, index)) e->rightAlign = 1;
}

void MUI_SetElementGridCol(MUI_Window* window, int index, int gridCol) {
    if (MUI_Element* e = elementAt(window, index)) e->gridCol = gridCol;
}

void MUI_SetCheckboxState(MUI_Window* window, int index, int checked) {
    if (MUI_Element* e = elementAt(window, index)) e->checked = checked;
}

void MUI_SetTextFieldValue(MUI_Window* window, int index, const char* text) {
    if (MUI_Element* e = elementAt(window, index)) {
        copyText(window, e->text, e->textRoom, text, kMuiTextSize);
        e->caret = static_cast<int>(std::strlen(e->text));
    }
}

void MUI_HighlightField(MUI_Window* window, int index, float seconds) {
    if (MUI_Element* e = elementAt(window, index)) e->highlightUntil = XPLMGetElapsedTime() + seconds;
}

int MUI_GetCheckboxState(MUI_Window* window, int index) {
    const MUI_Element* e = elementAt(window, index);
    return e ? e->checked : 0;
}

const char* MUI_GetTextFieldValue(MUI_Window* window, int index) {
    const MUI_Element* e = elementAt(window, index);
    return e ? e->text : "";
}

void MUI_SetHighlightByTag(MUI_Window* window, int tag) {
    if (!window) return;
    for (int i = 0; i < window->elementCount; ++i) {
        MUI_Element& e = window->elements[i];
        e.highlighted = tag != 0 && e.tag == tag ? 1 : 0;
    }
}

void MUI_SetDefaultByTag(MUI_Window* window, int tag) {
    if (!window) return;
    for (int i = 0; i < window->elementCount; ++i) {
        MUI_Element& e = window->elements[i];
        e.isDefault = tag != 0 && e.tag == tag ? 1 : 0;
    }
}

int MUI_CycleDefault(MUI_Window* window) {
    if (!window || window->elementCount <= 0) return -1;
    int buttons[kMuiMaxElements];
    int count = 0, current = -1;
    for (int i = 0; i < window->elementCount; ++i) {
        const MUI_Element& e = window->elements[i];
        if (e.kind != MUI_BUTTON || e.tag == 0) continue;
        if (e.isDefault) current = count;
        buttons[count++] = i;
    }
    if (count < 2) return -1;
    const int chosen = buttons[(current + 1) % count];
    for (int i = 0; i < window->elementCount; ++i) window->elements[i].isDefault = 0;
    window->elements[chosen].isDefault = 1;
    return window->elements[chosen].tag;
}

int MUI_FindDefaultButton(MUI_Window* window, int tagMin, int tagMax) {
    if (!window) return -1;
    int first = -1;
    for (int i = 0; i < window->elementCount; ++i) {
        const MUI_Element& e = window->elements[i];
        if (e.kind != MUI_BUTTON || !e.visible || e.tag < tagMin || e.tag >= tagMax) continue;
        if (e.isDefault) return i;
        if (first < 0) first = i;
    }
    return first;
}
