// The toolkit's draw callback: close handling, the keep-on-screen check, the layout and
// drawing of every element, tooltips and the default button's opening pulse.
//
// Nothing is retained between frames but the element rectangles, which the mouse
// handlers hit-test. Text is measured anew each frame in the proportional font; display
// strings are built in fixed buffers, so drawing allocates nothing.
#include "ui/MuiPlacement.h"
#include "ui/MuiWindow.h"
#include "ui/MuiShapes.h"

#include "base/Log.h"
#include "ui/Theme.h"
#include "ui/VrWindows.h"

#include "XPLMGraphics.h"
#include "XPLMProcessing.h"

#include "base/OpenGL.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Counts the draws that get as far as the on-screen check, over all windows together, so a lone
// window is checked on its first draw and on every 60th after that.
int muiFrameCounter = 0;
// Top of the row begun last by an element with gridCol 0. Inline elements and later grid columns
// take their row from it, so elements have to be placed in index order.
float muiLastRowY = 0.0f;

// Sets only the colour, not the graphics state: a caller that has just drawn text must switch
// texturing off first, as outline does.
void MUI_OutlineRect(float left, float bottom, float right, float top, float red, float green, float blue,
                     float alpha) {
    glColor4f(red, green, blue, alpha);
    glBegin(GL_LINE_LOOP);
    glVertex2f(left, bottom);
    glVertex2f(right, bottom);
    glVertex2f(right, top);
    glVertex2f(left, top);
    glEnd();
}

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr int kKeepOnScreenPeriod = 60;
// With the two dots and the closing NUL this makes a buffer of 512 bytes.
constexpr int kMaxTruncatedChars = 509;
constexpr int kMaxLineChars = 511;
constexpr int kTextAreaLines = 4;
constexpr float kPulseSeconds = 1.3f;

struct Rgba {
    float r, g, b, a;
};

Rgba rgba(const float* c, float a) { return Rgba{c[0], c[1], c[2], a}; }
Rgba scaled(const float* c, float k, float a) { return Rgba{c[0] * k, c[1] * k, c[2] * k, a}; }

// What one frame of one window draws with.
struct Frame {
    int charH = 0;
    float t = 0.0f;
    bool caretOn = false;
    float px = 0.0f, py = 0.0f;  // pointer
    float accent[3] = {0, 0, 0};
};

const float kWhite[3] = {1.0f, 1.0f, 1.0f};
const float kLightGrey[3] = {0.85f, 0.85f, 0.85f};
const float kDisabledGrey[3] = {0.4f, 0.4f, 0.4f};

// ---- primitives ------------------------------------------------------------------------

void shapeState() { XPLMSetGraphicsState(0, 0, 0, 0, 1, 0, 0); }

// Bottom edge in the first colour, top edge in the second.
void quad(float l, float b, float r, float t, const Rgba& bottom, const Rgba& top) {
    // Text drawing leaves its own graphics state behind, with the font's texture bound, so each
    // shape sets plain blended drawing again.
    shapeState();
    glBegin(GL_QUADS);
    glColor4f(bottom.r, bottom.g, bottom.b, bottom.a);
    glVertex2f(l, b);
    glVertex2f(r, b);
    glColor4f(top.r, top.g, top.b, top.a);
    glVertex2f(r, t);
    glVertex2f(l, t);
    glEnd();
}

void fill(float l, float b, float r, float t, const Rgba& c) { quad(l, b, r, t, c, c); }

void outline(float l, float b, float r, float t, const Rgba& c) {
    shapeState();
    MUI_OutlineRect(l, b, r, t, c.r, c.g, c.b, c.a);
}

void line(float x0, float y0, float x1, float y1, const Rgba& c) {
    shapeState();
    glColor4f(c.r, c.g, c.b, c.a);
    glBegin(GL_LINES);
    glVertex2f(x0, y0);
    glVertex2f(x1, y1);
    glEnd();
}

void text(float x, float y, const char* s, const float* rgb) {
    float colour[3] = {rgb[0], rgb[1], rgb[2]};
    XPLMDrawString(colour, static_cast<int>(x), static_cast<int>(y), s, nullptr, xplmFont_Proportional);
}

// Callers pass prefix lengths to find a caret or a selection edge; a length of 0, the caret before
// the first character, is 0 wide without a measurement.
float width(const char* s, int n) { return n <= 0 ? 0.0f : XPLMMeasureString(xplmFont_Proportional, s, n); }
float width(const char* s) { return width(s, static_cast<int>(std::strlen(s))); }

// Exactly black stands for "no colour of its own". Check boxes, buttons and tooltips then use
// their defaults, while drawLabel does not ask and draws the stored colour as it is.
bool hasOwnColour(const MUI_Element& e) { return !(e.r == 0.0f && e.g == 0.0f && e.b == 0.0f); }

struct Colour {
    float c[3];
};
Colour ownColour(const MUI_Element& e) { return Colour{{e.r, e.g, e.b}}; }

// The rectangle serves the mouse handlers, next frame's hover, the tooltips and the place of an
// inline element that follows. All zeros means that the element cannot be hovered and offers no
// right edge to follow.
void setRect(MUI_Element& e, float x0, float y0, float x1, float y1) {
    e.x0 = x0;
    e.y0 = y0;
    e.x1 = x1;
    e.y1 = y1;
}

// Asked before the element is drawn, so the rectangle is still the one of the previous draw. The
// right and top edges are excluded, so touching elements are not both hovered, and a zeroed
// rectangle never is.
bool hoveredLastFrame(const MUI_Element& e, const Frame& f) {
    return e.x1 > e.x0 && e.x0 <= f.px && f.px < e.x1 && e.y0 <= f.py && f.py < e.y1;
}

// The text a field shows: its own, or one '*' per character when masked.
const char* displayText(const MUI_Element& e, char* buffer) {
    if (!e.masked) return e.text;
    // One star per byte keeps the length equal to that of e.text, so caret and selection offsets
    // fit the masked text as well. The buffer needs room for that length and the NUL.
    const size_t n = std::strlen(e.text);
    std::memset(buffer, '*', n);
    buffer[n] = '\0';
    return buffer;
}

// White, tinted towards the accent while the field is highlighted: full accent until the
// last three seconds, then fading to white.
void editTextColour(const MUI_Element& e, const Frame& f, float* out) {
    // With 1.5 seconds left k is 0.5, so an accent channel of 0.2 gives 0.6, halfway to white;
    // with 10 seconds left k is capped at 1 and gives the accent itself.
    const float k = e.highlightUntil > f.t ? std::min(1.0f, (e.highlightUntil - f.t) / 3.0f) : 0.0f;
    for (int i = 0; i < 3; ++i) out[i] = 1.0f + (f.accent[i] - 1.0f) * k;
}

void editBox(const MUI_Element& e, bool hovered, const Frame& f, float l, float b, float r, float t) {
    fill(l, b, r, t, Rgba{0.08f, 0.08f, 0.12f, 0.95f});
    const Rgba border = e.focused ? rgba(f.accent, 0.9f)
                        : hovered ? Rgba{0.55f, 0.55f, 0.6f, 1.0f}
                                  : Rgba{0.35f, 0.35f, 0.4f, 1.0f};
    outline(l, b, r, t, border);
}

// ---- elements --------------------------------------------------------------------------

struct Place {
    // x is where the element starts, fieldX where the box of a captioned field starts and colEnd
    // the right limit of its column. row is the top of the row and baseline that of the text, with
    // y growing upwards; L and R are the window's edges.
    float x, fieldX, colEnd, row, baseline;
    float L, R;
};

void drawLabel(MUI_Element& e, const Place& p, const Frame& f) {
    const Colour own = ownColour(e);
    text(p.x, p.baseline, e.caption, e.highlighted ? f.accent : own.c);
    setRect(e, p.x, p.baseline - 3, p.x + width(e.caption), p.baseline + f.charH + 3);
}

void drawSeparator(MUI_Element& e, const Place& p, const Frame& f) {
    const float mid = p.baseline + f.charH / 2.0f;
    if (e.caption[0] == '\0') {
        line(p.x, mid, p.colEnd, mid, Rgba{0.35f, 0.35f, 0.35f, 0.6f});
    } else {
        text(p.x, p.baseline, e.caption, f.accent);
        const float from = p.x + width(e.caption) + 10;
        // A caption that reaches the column's end leaves no room for a line, which would otherwise
        // run backwards.
        if (from < p.colEnd) line(from, mid, p.colEnd, mid, scaled(f.accent, 0.6f, 0.7f));
    }
    setRect(e, 0, 0, 0, 0);
}

void drawCheckbox(MUI_Element& e, const Place& p, bool hovered, const Frame& f) {
    const float s = static_cast<float>(f.charH), x = p.x, b = p.baseline, y = p.row;
    const float captionX = x + s + 8;
    if (!e.enabled) {
        fill(x + 1, b, x + s - 1, y - 2, Rgba{0.08f, 0.10f, 0.14f, 0.6f});
        outline(x, b - 1, x + s, y - 1, Rgba{0.3f, 0.3f, 0.3f, 0.25f});
        text(captionX, b, e.caption, kDisabledGrey);
    } else {
        if (e.checked) {
            fill(x + 1, b, x + s - 1, y - 2, Rgba{0.2f, 0.7f, 0.35f, 0.9f});
            shapeState();
            glLineWidth(2.0f);
            glColor4f(1, 1, 1, 1);
            glBegin(GL_LINE_STRIP);
            // The tick is a short stroke down and a long one up: with s 12, x 100 and b 50 (so y
            // is 62) it runs through (103, 55), (105, 52) and (109, 58).
            glVertex2f(x + 3, b - 1 + s / 2);
            glVertex2f(x + s / 2 - 1, b + 2);
            glVertex2f(x + s - 3, y - 4);
            glEnd();
            // The line width is global GL state; left at 2 it would thicken the outlines drawn
            // after this one.
            glLineWidth(1.0f);
            outline(x, b - 1, x + s, y - 1, hovered ? Rgba{0.85f, 0.85f, 0.85f, 1} : Rgba{0.5f, 0.5f, 0.5f, 1});
        } else {
            outline(x, b - 1, x + s, y - 1, hovered ? Rgba{0.85f, 0.85f, 0.85f, 1} : Rgba{0.45f, 0.45f, 0.45f, 1});
            fill(x + 1, b, x + s - 1, y - 2, Rgba{0.4f, 0.4f, 0.5f, 0.25f});
        }
        const Colour own = ownColour(e);
        const float* colour = e.highlighted ? f.accent : hasOwnColour(e) ? own.c : kWhite;
        text(captionX, b, e.caption, colour);
    }
    // The rectangle covers the caption as well as the box, so pointing at the words counts as
    // pointing at the check box.
    setRect(e, x, b - 1, captionX + width(e.caption), y - 1);
}

// Left and right edge of a button in a single-column window: alone it reaches the right
// margin (less room for an inline element after it); several buttons of one row share
// the room right of the row's other elements in equal slots.
void singleColumnButtonSpan(const MUI_Window& w, int index, const Place& p, float* left, float* right) {
    // A row is one element that is not inline and the run of inline ones after it; the button may
    // stand anywhere in it, so its row is searched in both directions.
    int first = index;
    while (first > 0 && w.elements[first].isInline) --first;
    int last = first;
    while (last + 1 < w.elementCount && w.elements[last + 1].isInline) ++last;
    float sx = p.L + w.padLeft;
    int count = 0, k = 0;
    for (int i = first; i <= last; ++i) {
        const MUI_Element& e = w.elements[i];
        if (e.kind == MUI_BUTTON) {
            if (i < index) ++k;
            ++count;
        } else if (e.x1 > 0) {
            // The slots start 12 right of the last element in the row that is not a button.
            // Elements after this button are not drawn yet, so their edges come from the previous
            // frame.
            sx = e.x1 + 12;
        }
    }
    if (count >= 2) {
        // With sx 20, the right margin at 400 and two buttons, a slot is 190 wide: the first
        // button runs from 24 to 206 and the second from 214 to 396, which leaves a gap of 8.
        const float slot = (p.R - w.padRight - sx) / count;
        *left = sx + k * slot + 4;
        *right = sx + (k + 1) * slot - 4;
        return;
    }
    *left = p.x;
    *right = p.R - w.padRight;
    if (index + 1 < w.elementCount) {
        const MUI_Element& next = w.elements[index + 1];
        if (next.visible && next.isInline) *right -= next.kind == MUI_TEXTFIELD ? 78 : 92;
    }
    // Keeps the button about 80 wide even when the margin or the room kept for the next element
    // would make it narrower or turn it inside out.
    if (p.x + 79 >= *right) *right = p.x + 80;
}

// The layout decides the span, then the first state that applies decides the fill: progress,
// disabled, highlighted, hovered, own colour, plain. Border and caption go through their own
// orders, in which hover beats highlight for the border but not for the caption.
void drawButton(const MUI_Window& w, int index, MUI_Element& e, const Place& p, bool hovered, const Frame& f) {
    const float cw = width(e.caption);
    float left, right, captionOffset;
    if (w.layout == MUI_LAYOUT_SINGLE) {
        singleColumnButtonSpan(w, index, p, &left, &right);
        captionOffset = (right - left - cw) / 2;
    } else if (w.layout == MUI_LAYOUT_GRID3 && !e.rightAlign) {
        left = p.x;
        // A caption 60 wide gives a button of 88, with 14 on either side; where the column ends
        // sooner the button is cut there and the caption is centred in what is left.
        right = std::min(p.x + cw + 28, p.colEnd);
        captionOffset = (right - left - cw) / 2;
    } else {
        right = p.colEnd;
        left = right - (cw + 28);
        captionOffset = 14;
    }
    // One full swing takes 2 pi / 4, about 1.6 seconds. It makes the bar's brightness factor k run
    // between 0.4 and 1 and the border between black and the full accent.
    const float b = p.baseline, bottom = b - 6, top = b + f.charH + 6;
    const float pulse = std::sin(4 * f.t);

    if (e.progress > 0) {
        quad(left, bottom, right, top, Rgba{0.06f, 0.08f, 0.12f, 0.8f}, Rgba{0.08f, 0.10f, 0.14f, 0.8f});
        const float k = 0.7f + 0.3f * pulse;
        // Progress is a fraction: 0.25 fills 50 of a button 200 wide, and values above 1 fill it
        // whole. 0 or less means that no progress is shown.
        const float filled = left + std::min(1.0f, e.progress) * (right - left);
        quad(left, bottom, filled, top, scaled(f.accent, 0.35f * k, 0.9f), scaled(f.accent, 0.5f * k, 0.9f));
    } else if (!e.enabled) {
        quad(left, bottom, right, top, Rgba{0.08f, 0.10f, 0.14f, 0.6f}, Rgba{0.10f, 0.13f, 0.18f, 0.6f});
    } else if (e.highlighted) {
        quad(left, bottom, right, top, Rgba{0.14f, 0.26f, 0.40f, 0.85f}, Rgba{0.20f, 0.34f, 0.50f, 0.85f});
    } else if (hovered) {
        quad(left, bottom, right, top, Rgba{0.22f, 0.42f, 0.60f, 0.95f}, Rgba{0.28f, 0.50f, 0.72f, 0.95f});
    } else if (e.r > 0.01f || e.g > 0.01f || e.b > 0.01f) {
        const Colour own = ownColour(e);
        quad(left, bottom, right, top, scaled(own.c, 0.35f, 0.9f), scaled(own.c, 0.5f, 0.9f));
    } else {
        quad(left, bottom, right, top, Rgba{0.14f, 0.26f, 0.40f, 0.85f}, Rgba{0.20f, 0.34f, 0.50f, 0.85f});
    }

    const Rgba border = e.progress > 0  ? scaled(f.accent, 0.5f + 0.5f * pulse, 0.7f)
                        : !e.enabled    ? Rgba{0.3f, 0.3f, 0.3f, 0.25f}
                        : hovered       ? rgba(f.accent, 0.8f)
                        : e.highlighted ? rgba(f.accent, 0.6f)
                                        : rgba(f.accent, 0.35f);
    outline(left, bottom, right, top, border);

    const float captionX = left + captionOffset;
    // Tested before the other caption colours, so the default button keeps its accent caption and
    // underline even while it is hovered or highlighted.
    if (e.isDefault && e.enabled && MUI_HandoffKeyOnWindow()) {
        text(captionX, b, e.caption, f.accent);
        line(captionX, b - 2, captionX + cw, b - 2, rgba(f.accent, 1.0f));
    } else {
        const float* colour = e.progress > 0  ? f.accent
                              : !e.enabled    ? kDisabledGrey
                              : e.highlighted ? f.accent
                              : hovered       ? kWhite
                                              : kLightGrey;
        text(captionX, b, e.caption, colour);
    }
    setRect(e, left, bottom, right, top);
}

// Draws the display text in a one-line box: whole when it fits, else the longest prefix
// that fits (at most 509 characters) followed by "..".
void drawFieldText(const char* shown, float x, float b, float room, const float* colour) {
    const int length = static_cast<int>(std::strlen(shown));
    if (width(shown, length) <= room) {
        text(x, b, shown, colour);
        return;
    }
    // n stops at the first prefix that is too wide, or at the full length, already known to be too
    // wide; either way n - 1 bytes fit. If five of ten fit, n stops at 6 and five are kept. Only
    // the prefix is measured against room, not the dots.
    int n = 1;
    while (n < length && width(shown, n) <= room) ++n;
    const int keep = std::min(n - 1, kMaxTruncatedChars);
    if (keep == 0) {
        text(x, b, shown, colour);
        return;
    }
    char cut[kMaxTruncatedChars + 3];
    std::memcpy(cut, shown, static_cast<size_t>(keep));
    // The third byte copied is the NUL that ends the string.
    std::memcpy(cut + keep, "..", 3);
    text(x, b, cut, colour);
}

void drawTextField(const MUI_Window& w, int index, MUI_Element& e, const Place& p, bool hovered, const Frame& f) {
    const bool nextInline = index + 1 < w.elementCount && w.elements[index + 1].isInline;
    float boxX = p.x;
    if (e.caption[0] != '\0') {
        text(p.x, p.baseline, e.caption, kWhite);
        boxX = nextInline || e.isInline ? p.x + width(e.caption) + 8 : p.fieldX;
    }
    // An inline element after the field needs a place in the same row, so the box is then 160 wide
    // instead of reaching the column's end.
    const float boxRight = nextInline ? boxX + 160 : p.colEnd;
    const float room = nextInline ? 150 : boxRight - boxX - 10;
    const float bottom = p.baseline - 3, top = p.row + 3;
    editBox(e, hovered, f, boxX, bottom, boxRight, top);

    // One buffer serves all masked fields and the next one overwrites it, so shown must not be
    // kept beyond this call.
    static char masked[kMuiTextSize];
    const char* shown = displayText(e, masked);
    const int length = static_cast<int>(std::strlen(shown));
    // A negative end means no selection. The start may lie after the end, so the two are put in
    // order, and both are clamped in case the text is now shorter than the offsets.
    if (e.selStart >= 0 && e.selEnd >= 0 && e.selStart != e.selEnd) {
        const int lo = std::clamp(std::min(e.selStart, e.selEnd), 0, length);
        const int hi = std::clamp(std::max(e.selStart, e.selEnd), 0, length);
        fill(boxX + 5 + width(shown, lo), bottom, boxX + 5 + width(shown, hi), top, rgba(f.accent, 0.4f));
    }
    float colour[3];
    editTextColour(e, f, colour);
    drawFieldText(shown, boxX + 5, p.baseline, room, colour);
    if (e.focused && f.caretOn) {
        // The caret is placed by the width of the text before it, measured on the shown string, so
        // in a masked field it stands between the stars.
        const int caret = std::clamp(e.caret, 0, length);
        text(boxX + 5 + width(shown, caret), p.baseline, "|", f.accent);
    }
    setRect(e, boxX, bottom, boxRight, top);
}

// Length of the wrapped line starting at `start`: the longest run no wider than room, at
// most 511 characters, and at least one character so that wrapping always advances.
int wrappedLineLength(const char* s, int start, int length, float room) {
    // Breaks at any byte and does not look for spaces: 25 characters with room for 10 wrap as 10,
    // 10 and 5. The result is 0 only at the end of the text, so an empty text gives one empty
    // line.
    int n = 0;
    while (start + n < length && n < kMaxLineChars && width(s + start, n + 1) <= room) ++n;
    return std::max(n, std::min(1, length - start));
}

float drawTextArea(MUI_Element& e, const Place& p, bool hovered, const Frame& f) {
    float top = p.row + 3;
    if (e.caption[0] != '\0') {
        text(p.x, p.baseline, e.caption, kWhite);
        top = p.baseline - 3;
    }
    // textAreaBottom repeats this height and the choice of top. The two must change together, or
    // rows below the area would jump when it scrolls out of the window.
    const float bottom = top - (kTextAreaLines * f.charH + 14);
    editBox(e, hovered, f, p.x, bottom, p.colEnd, top);

    float colour[3];
    editTextColour(e, f, colour);
    const float room = p.colEnd - p.x - 10;
    const int length = static_cast<int>(std::strlen(e.text));
    const int caret = std::clamp(e.caret, 0, length);
    const bool showCaret = e.focused && f.caretOn;
    char lineText[kMaxLineChars + 1];
    int start = 0;
    bool caretPlaced = false;
    // Lines are wrapped until the caret's line; a caret below the fourth line is drawn
    // where a fifth line would be.
    for (int lineIndex = 0;; ++lineIndex) {
        const int n = wrappedLineLength(e.text, start, length, room);
        // With charH 12 the box is 62 high and the baselines lie 14, 28, 42 and 56 below its top;
        // the cap on the index holds further lines at 70.
        const float baseline = top - f.charH - 2 - std::min(lineIndex, kTextAreaLines) * (f.charH + 2);
        if (lineIndex < kTextAreaLines && n > 0) {
            std::memcpy(lineText, e.text + start, static_cast<size_t>(n));
            lineText[n] = '\0';
            text(p.x + 5, baseline, lineText, colour);
        }
        const bool last = start + n >= length;
        // A caret right at a wrap belongs to the start of the next line: with lines of 10, caret
        // 10 opens the second line. Only on the last line may it stand after the final character.
        if (!caretPlaced && (caret < start + n || last)) {
            if (showCaret) text(p.x + 5 + width(e.text + start, caret - start), baseline, "|", f.accent);
            caretPlaced = true;
        }
        // Once the caret is placed and four lines are done, the rest of a long text need not be
        // measured.
        if (last || (caretPlaced && lineIndex + 1 >= kTextAreaLines)) break;
        start += n;
    }
    setRect(e, p.x, bottom, p.colEnd, top);
    // The return value is the column's new cursor, 4 below the box, since a text area is taller
    // than a row.
    return bottom - 4;
}

// ---- layout ----------------------------------------------------------------------------

Place placeElement(const MUI_Window& w, int index, float cursors[3], int* cursorIndex, float L, float R,
                   const Frame& f) {
    // The column first gives x, fieldX, colEnd and the cursor to use; a grid cell or an inline
    // element then overrides the row, x and fieldX but keeps colEnd. The cursor is not moved down
    // here: layoutAndDraw does that after the element.
    const MUI_Element& e = w.elements[index];
    Place p{};
    p.L = L;
    p.R = R;
    const float padLeft = static_cast<float>(w.padLeft), padRight = static_cast<float>(w.padRight);
    if (w.layout == MUI_LAYOUT_SINGLE) {
        p.x = L + padLeft;
        p.fieldX = L + w.width / 2;
        p.colEnd = R - padRight;
        *cursorIndex = 0;
    } else if (e.column == 0) {
        p.x = L + padLeft;
        p.fieldX = L + w.col0FieldX;
        p.colEnd = L + w.col1X - 20;
        *cursorIndex = 0;
    } else if (w.layout == MUI_LAYOUT_GRID3 && e.column == 1) {
        p.x = L + w.col1X;
        p.fieldX = L + w.col1FieldX;
        p.colEnd = L + w.col2X - 20;
        *cursorIndex = 1;
    } else if (w.layout == MUI_LAYOUT_GRID3) {
        p.x = L + w.col2X;
        p.fieldX = L + w.col2FieldX;
        p.colEnd = R - padRight;
        *cursorIndex = 2;
    } else {
        p.x = L + w.col1X;
        p.fieldX = L + w.col1FieldX;
        p.colEnd = R - padRight;
        *cursorIndex = 1;
    }

    if (e.gridCol >= 1 && w.gridColumns >= 2) {
        p.row = muiLastRowY;
        // A hidden element inside a row makes layoutAndDraw step down too early. Setting the
        // cursor back to the row's top undoes that, so the row is counted once.
        cursors[*cursorIndex] = p.row;
        // Whole units only: a window 500 wide with 3 grid columns has cells of 166, so gridCol 2
        // starts at L + 332 plus the left padding.
        const float cw = static_cast<float>(static_cast<int>(R - L) / w.gridColumns);
        p.x = L + e.gridCol * cw + padLeft;
        p.fieldX = L + (e.gridCol + 1) * cw - padRight;
    } else if (e.isInline) {
        p.row = muiLastRowY;
        cursors[*cursorIndex] = p.row;
        const float previousRight = index > 0 ? w.elements[index - 1].x1 : 0.0f;
        // The previous element has already been drawn in this frame, so its right edge is current.
        // A spacer, a separator or an element scrolled out has a zeroed rectangle, and this one
        // then starts at the window's middle.
        p.x = index > 0 && previousRight > 0 ? previousRight + 12 : L + w.width / 2;
        p.fieldX = R - padRight;
    } else {
        p.row = cursors[*cursorIndex];
        if (e.gridCol == 0) muiLastRowY = p.row;
    }
    p.baseline = p.row - f.charH;
    return p;
}

// The bottom of a text area placed at p, as drawTextArea draws it.
float textAreaBottom(const MUI_Element& e, const Place& p, const Frame& f) {
    const float top = e.caption[0] != '\0' ? p.baseline - 3 : p.row + 3;
    return top - (kTextAreaLines * f.charH + 14);
}

// Whether an element placed at p lies inside a scrolled window's rows: its row below the
// top margin and its lowest edge above the window's bottom.
bool insideScrolledRows(const MUI_Window& w, const MUI_Element& e, const Place& p, float T, float B, const Frame& f) {
    const float lowest = e.kind == MUI_TEXTAREA ? textAreaBottom(e, p, f) : p.row - w.rowHeight;
    // Elements are dropped whole, not clipped. Unscrolled, the first row lies exactly on the top
    // margin and counts as inside; scrolled by one row height, it lies above the margin and the
    // second row takes its place.
    return p.row <= T - w.padTop + 0.5f && lowest >= B + 2;
}

void layoutAndDraw(MUI_Window* w, float L, float R, float T, float B, const Frame& f) {
    const bool scrolled = w->contentHeight > T - B;
    float cursors[3];
    // y grows upwards, so adding the offset lifts the rows and brings lower ones into view. When
    // everything fits, the offset is ignored.
    cursors[0] = cursors[1] = cursors[2] = T - w->padTop + (scrolled ? w->scrollOffset : 0);
    for (int i = 0; i < w->elementCount; ++i) {
        MUI_Element& e = w->elements[i];
        // A hidden element takes no row, so those below it move up.
        if (!e.visible) continue;
        int c = 0;
        const Place p = placeElement(*w, i, cursors, &c, L, R, f);
        const bool hovered = hoveredLastFrame(e, f);
        if (scrolled && !insideScrolledRows(*w, e, p, T, B, f)) {
            // Scrolled out of the window: not drawn, not hit, its rows still counted.
            setRect(e, 0, 0, 0, 0);
            // The same value that drawTextArea returns, so the rows below keep their places
            // whether or not the area is drawn.
            if (e.kind == MUI_TEXTAREA) cursors[c] = textAreaBottom(e, p, f) - 4;
        } else {
            switch (e.kind) {
                case MUI_LABEL:
                    drawLabel(e, p, f);
                    break;
                case MUI_SEPARATOR:
                    drawSeparator(e, p, f);
                    break;
                case MUI_CHECKBOX:
                    drawCheckbox(e, p, hovered, f);
                    break;
                case MUI_BUTTON:
                    drawButton(*w, i, e, p, hovered, f);
                    break;
                case MUI_TEXTFIELD:
                    drawTextField(*w, i, e, p, hovered, f);
                    break;
                case MUI_TEXTAREA:
                    cursors[c] = drawTextArea(e, p, hovered, f);
                    break;
                default:  // spacer
                    setRect(e, 0, 0, 0, 0);
                    break;
            }
        }
        const MUI_Element* next = i + 1 < w->elementCount ? &w->elements[i + 1] : nullptr;
        // The row ends only when the next element does not join it: of three buttons in one row,
        // the cursor moves down after the third. For a text area this comes on top of the new
        // cursor set above.
        if (!(next && next->visible && (next->isInline || next->gridCol > 0))) cursors[c] -= w->rowHeight;
    }
}

// The scroll bar of a window whose rows scroll: a track along its right edge and a thumb
// standing for the rows shown.
void drawScrollBar(const MUI_Window& w, float L, float R, float T, float B, const Frame& f) {
    MUI_ScrollBar bar;
    if (!MUI_GetScrollBar(w, static_cast<int>(L), static_cast<int>(T), static_cast<int>(R), static_cast<int>(B), &bar))
        return;
    fill(static_cast<float>(bar.left), static_cast<float>(bar.bottom), static_cast<float>(bar.right),
         static_cast<float>(bar.top), Rgba{0.3f, 0.3f, 0.35f, 0.5f});
    fill(static_cast<float>(bar.left), static_cast<float>(bar.thumbBottom), static_cast<float>(bar.right),
         static_cast<float>(bar.thumbTop), rgba(f.accent, 0.8f));
}

// ---- tooltips and pulse ------------------------------------------------------------------

void drawTooltips(MUI_Window* w, const Frame& f) {
    // Runs after the layout, so the rectangles are those of this frame; where several overlap, the
    // lowest index wins.
    int hovered = -1;
    for (int i = 0; i < w->elementCount && hovered < 0; ++i) {
        const MUI_Element& e = w->elements[i];
        if (e.visible && e.tooltip[0] != '\0' && e.x0 <= f.px && f.px <= e.x1 && e.y0 <= f.py && f.py <= e.y1)
            hovered = i;
    }
    const int px = static_cast<int>(f.px), py = static_cast<int>(f.py);
    // The wait restarts when the element changes or the pointer is more than 3 units from where
    // the wait began. That point moves only on a restart, so two slow steps of 2 in one direction
    // also restart it.
    if (hovered != w->tipIndex || std::abs(px - w->tipX) > 3 || std::abs(py - w->tipY) > 3) {
        w->tipIndex = hovered;
        w->tipSince = f.t;
        w->tipX = px;
        w->tipY = py;
    }
    const MUI_Element* tip = hovered >= 0 ? &w->elements[hovered] : nullptr;
    if (w->statusLabelIndex >= 0 && w->statusLabelIndex < w->elementCount) {
        MUI_Element& status = w->elements[w->statusLabelIndex];
        // An element's own colour decides where its tooltip goes: with one it is written to the
        // status label in that colour, without one it appears in the floating box below. The label
        // was laid out earlier in this frame, so a new text shows from the next draw, and any
        // other caption given to it is cleared here.
        if (!tip || !hasOwnColour(*tip)) {
            status.caption[0] = '\0';
        } else {
            MUI_SetLabel(w, w->statusLabelIndex, tip->tooltip);
            MUI_SetElementColor(w, w->statusLabelIndex, tip->r, tip->g, tip->b);
        }
    }
    if (tip && !hasOwnColour(*tip) && f.t - w->tipSince >= 1.0f && std::abs(px - w->tipX) <= 3 &&
        std::abs(py - w->tipY) <= 3) {
        // The text starts 12 right of the pointer and the box 6, so with its end at 18 plus the
        // text's width there are 6 units on both sides.
        const float tw = width(tip->tooltip);
        fill(f.px + 6, f.py - 11 - f.charH, f.px + 18 + tw, f.py + 1, Rgba{0.1f, 0.1f, 0.15f, 0.95f});
        outline(f.px + 6, f.py - 11 - f.charH, f.px + 18 + tw, f.py + 1, rgba(f.accent, 0.7f));
        text(f.px + 12, f.py - 3 - f.charH, tip->tooltip, kWhite);
    }
}

void drawPulse(const MUI_Window& w, const Frame& f) {
    const float d = f.t - w.pulseStart;
    // The glow is half a sine wave: nothing at 0, its full 0.15 at 0.65 seconds and nothing again
    // at 1.3.
    if (d < 0 || d >= kPulseSeconds) return;
    for (int i = 0; i < w.elementCount; ++i) {
        const MUI_Element& e = w.elements[i];
        if (!e.visible || !e.enabled || e.kind != MUI_BUTTON || !e.isDefault) continue;
        const int l = static_cast<int>(e.x0), b = static_cast<int>(e.y0);
        const int r = static_cast<int>(e.x1), t = static_cast<int>(e.y1);
        // A default button that was scrolled out has an empty rectangle and is passed over; the
        // first one with an area gets the pulse.
        if (r <= l || t <= b) continue;
        shapeState();
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        fill(static_cast<float>(l), static_cast<float>(b), static_cast<float>(r), static_cast<float>(t),
             rgba(f.accent, 0.15f * std::sin(kPi * d / kPulseSeconds)));
        return;
    }
}

// ---- the callback's steps ----------------------------------------------------------------

// A window that is mostly off the UI is centred in its upper part; one that only sticks
// out is pushed back inside.
void keepOnScreen(MUI_Window* w, int* L, int* T, int* R, int* B) {
    const int width = *R - *L, height = *T - *B;
    const MUI_Bounds ui = MUI_UIBounds();
    int left = *L, top = *T;
    // On a UI from 0 to 1920 a window 400 wide is centred again once its right edge is below 210
    // or its left edge above 1710, when little more than half of it still shows.
    if (*R < ui.left + 10 + width / 2 || *L > ui.right - 10 - width / 2 || *B > ui.top - 30 - height / 2 ||
        *T < ui.bottom + 10 + height / 2) {
        left = ui.left + (ui.right - ui.left - width) / 2;
        // The window's top edge goes a quarter of the UI's height below the UI's top: at 810 on a
        // UI from 0 to 1080.
        top = ui.top - (ui.top - ui.bottom) / 4;
    } else {
        MUI_ClampTopLeft(&left, &top, width, height, ui, 30);
        if (left == *L && top == *T) return;
    }
    XPLMSetWindowGeometry(w->windowId, left, top, left + width, top - height);
    // Read back so that the rest of this frame is laid out where the window now stands.
    XPLMGetWindowGeometry(w->windowId, L, T, R, B);
}

}  // namespace

int MUI_WidestCaptionWidth(const MUI_Window* w) {
    if (!w) return 0;
    int charH = 0;
    XPLMGetFontDimensions(xplmFont_Proportional, nullptr, &charH, nullptr);
    float widest = 0.0f;
    for (int i = 0; i < w->elementCount; ++i) {
        const MUI_Element& e = w->elements[i];
        // Only elements that begin a row count. The status label is left out because its text
        // changes with the hover, and the width would change with it.
        if (!e.visible || e.isInline || e.gridCol != 0 || i == w->statusLabelIndex) continue;
        if (e.kind != MUI_LABEL && e.kind != MUI_CHECKBOX) continue;
        // A check box's caption stands right of its box (drawCheckbox).
        const float box = e.kind == MUI_CHECKBOX ? static_cast<float>(charH + 8) : 0.0f;
        widest = std::max(widest, box + width(e.caption));
    }
    // Rounded up, so a fraction of a unit does not cut off the widest caption.
    return static_cast<int>(std::ceil(widest)) + w->padLeft + w->padRight;
}

// The order matters: the hidden-window service and onFrame come first because they can end the
// draw, then the geometry is fixed, then the rows are laid out. The scroll bar, tooltips and pulse
// follow, on top of the rows and with the rectangles just written.
void MUI_DrawCB(XPLMWindowID, void* refcon) {
    MUI_Window* w = static_cast<MUI_Window*>(refcon);
    if (!w) return;
    if (MUI_ServiceHiddenWindow(w)) return;
    if (!w->isOpen) return;
    if (w->onFrame) {
        w->onFrame(w);
        // onFrame may have closed the window, so its state is read again before anything is drawn.
        if (!w->isOpen) return;
    }
    if (!w->windowId) return;
    if (w->raisePending) {
        // Cleared first, so each request raises the window once and not on every frame.
        w->raisePending = 0;
        XPLMBringWindowToFront(w->windowId);
    }

    int L = 0, T = 0, R = 0, B = 0;
    XPLMGetWindowGeometry(w->windowId, &L, &T, &R, &B);
    // A window in VR stands in the headset, not on the monitors.
    if (muiFrameCounter++ % kKeepOnScreenPeriod == 0 && !VrWindows_InVr(w->windowId)) keepOnScreen(w, &L, &T, &R, &B);

    Frame f;
    XPLMGetFontDimensions(xplmFont_Proportional, nullptr, &f.charH, nullptr);
    shapeState();
    std::copy(themeAccent, themeAccent + 3, f.accent);
    f.t = XPLMGetElapsedTime();
    // Half a second on, half a second off: at 10.2 seconds the truncated value is 20 and the caret
    // is hidden, at 10.7 it is 21 and the caret shows.
    f.caretOn = static_cast<long>(std::trunc(2.0 * f.t)) % 2 == 1;
    f.px = static_cast<float>(w->mouseX);
    f.py = static_cast<float>(w->mouseY);

    // Content 900 high in a window of 600 allows offsets from 0 to 300, and content that fits
    // allows only 0. Done before the layout, so a window that has just grown shows no gap below
    // its last row.
    w->scrollOffset = std::clamp(w->scrollOffset, 0, std::max(0, w->contentHeight - (T - B)));
    layoutAndDraw(w, static_cast<float>(L), static_cast<float>(R), static_cast<float>(T), static_cast<float>(B), f);
    drawScrollBar(*w, static_cast<float>(L), static_cast<float>(R), static_cast<float>(T), static_cast<float>(B), f);
    drawTooltips(w, f);
    drawPulse(*w, f);
}
