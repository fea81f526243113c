// On-screen overlay panels and the full-screen HUD layer.
//
// OSD_Overlay is a floating, decorated, draggable text panel: its owner adds lines and
// keyed sections, and every frame the panel lays them out in columns (label-and-value
// lines, headers with a rule, plain lines), sizes its window to fit and draws them. The
// two panels are flightInfoOSD ("Flight Information") and debugInfoOSD ("Developer Debug
// Information"); a click on the debug panel's "▶" line opens the live-traffic window.
//
// OSD_HUD is one full-screen, undecorated, click-through layer: a timed flash message
// (coloured, blinking, large, sliding in and out, counting down with dots), the
// heading-deviation bar, and the bottom-left corner that opens the hidden radio log.
//
// The simulator's string call draws opaque: a text's alpha has no visible effect, so the
// fades show only in the boxes drawn behind the text. Main thread only.
#pragma once

#include "XPLMDisplay.h"

// Line and section-item flags.
constexpr int OSD_FLAG_BLINK = 1;        // the whole line blinks
constexpr int OSD_FLAG_BLINK_VALUE = 2;  // only the value part of a label-and-value line blinks
constexpr int OSD_FLAG_REPLACE = 4;      // OSD_AddToSection: the item replaces the section's items
constexpr int OSD_FLAG_HIGHLIGHT = 8;    // drawn in the highlight colour

constexpr int OSD_MAX_LINES = 256;
constexpr int OSD_MAX_SECTIONS = 32;
constexpr int OSD_MAX_SECTION_ITEMS = 32;
constexpr int OSD_MAX_COLUMNS = 8;  // lines past the eighth column continue down in it

struct OSD_Line {
    char text[256];
    float r, g, b;
    int column;
    int flags;
};

struct OSD_SectionItem {
    char text[256];
    int flags;
    int key;
};

struct OSD_Section {
    char name[32];
    OSD_SectionItem items[OSD_MAX_SECTION_ITEMS];
    int itemCount;
    int key;  // a section is identified by name and key together
};

// Written by OSD_SetHeadingIndicator and OSD_ClearHeadingIndicator; nothing reads it.
struct OSD_HeadingIndicator {
    int active;
    float deviation;
    int side;
    int centered;
};

// A floating, decorated, draggable text panel.
struct OSD_Overlay {
    XPLMWindowID window;
    int visible;
    OSD_Line lines[OSD_MAX_LINES];
    int lineCount;
    OSD_Section sections[OSD_MAX_SECTIONS];
    int sectionCount;
    int width;  // at creation; the layout decides the real width
    int savedLeft, savedTop;
    int hasSavedPosition;
    float textScale;  // the text-scale setting / 100: the panel is drawn scaled by it about its top-left
    int dragging, dragOffsetX, dragOffsetY;
    OSD_HeadingIndicator headingIndicator;
    int pressX, pressY;  // where the last press began, global pixels
};

// The full-screen, click-through layer with the flash message and the heading bar.
struct OSD_HUD {
    XPLMWindowID window;
    int visible;
    int headingActive;
    int headingShown;        // set on the first frame that draws the bar
    float headingShownTime;  // simulator seconds
    float deviation;         // degrees
    float distanceNm;
    float groundSpeed;  // knots
    int side;           // 1 marker right, "R"; 2 left, "L"; other values centre
    int centered;
    char message[256];  // empty: no flash message
    float startTime, duration;
    float r, g, b;
    bool customColor, blink, large;
    int yOffset;  // pixels
};

extern OSD_Overlay flightInfoOSD;  // "Flight Information"
extern OSD_Overlay debugInfoOSD;   // "Developer Debug Information"
extern OSD_HUD hudOSD;

// What the panels reach of the windows above them (windows/): the live-traffic window that
// a click on the debug panel's marker opens, and whether the Options window is open (a line
// of the debug panel). Start-up connects both (plugin/Hooks.cpp); while unconnected the
// marker opens nothing and the Options window counts as closed.
struct OverlayWindowHooks {
    void (*openLiveTraffic)() = nullptr;
    int (*optionsOpen)() = nullptr;
};
void OSD_SetWindowHooks(const OverlayWindowHooks& hooks);
// 1 while the Options window is open, as the connected hook tells; 0 while unconnected.
int OSD_OptionsWindowOpen();

// The panels' windows. Create zeroes the panel and opens its window at the top left of the
// UI monitor; Destroy and Hide remember the window's position in savedLeft and savedTop.
void OSD_Create(OSD_Overlay* overlay, int width);
void OSD_Show(OSD_Overlay* overlay);
void OSD_Hide(OSD_Overlay* overlay);
void OSD_Destroy(OSD_Overlay* overlay);

// Content. Lines past 256, sections past 32 and items past 32 are dropped; texts are cut
// to their fields (255 characters, a section name to 31).
void OSD_ClearLines(OSD_Overlay* overlay);     // also clears the heading-indicator flag
void OSD_ClearSections(OSD_Overlay* overlay);  // sectionCount to 0
// Appends a line with flags 0, OSD_FLAG_BLINK (nothing at all while the onScreenWarnings
// setting is off) or OSD_FLAG_BLINK_VALUE.
void OSD_AddLine(OSD_Overlay* overlay, const char* text, float rgb[3], int column);
void OSD_AddLineFlashing(OSD_Overlay* overlay, const char* text, float rgb[3], int column);
void OSD_AddLineFlashValue(OSD_Overlay* overlay, const char* text, float rgb[3], int column);
// Adds an item to the section identified by name and key (a new section when none):
// with OSD_FLAG_REPLACE the item becomes the section's only one.
void OSD_AddToSection(OSD_Overlay* overlay, const char* section, const char* text, int key, int flags);
void OSD_SetHeadingIndicator(OSD_Overlay* overlay, float deviation, int side, int centered);
void OSD_ClearHeadingIndicator(OSD_Overlay* overlay);

// One panel frame (the body of the panel's draw callback): lays the lines and sections
// out, resizes the window when the size changed and draws.
void OSD_DrawPanel(OSD_Overlay* overlay);
// The panel's click handler on global pixels: press, drag and release (see the Part in
// Overlay.cpp). Returns 1 when handled.
int OSD_HandlePanelMouse(OSD_Overlay* overlay, int x, int y, XPLMMouseStatus status);

// How a panel lays its lines out for one frame, without drawing: sections merged after the
// lines, each line's column, style, pen position and what is shown of it.
enum class OSD_LineStyle { LabelValue, Header, Plain };
struct OSD_LineLayout {
    OSD_LineStyle style;
    int column;
    int x;         // left of the text
    int baseline;  // y of the baseline
    int rightLimit;
    bool shown;       // false while a blinking line is in its off phase (it keeps its row)
    bool valueShown;  // label-and-value lines: false while a blinking value is off
    int labelLength;  // label-and-value lines: characters up to and including the colon (at most 127)
    int valueStart;   // label-and-value lines: index of the value's first non-blank character
    bool highlight;
};
struct OSD_PanelLayout {
    int lineCount;  // lines and section lines together, at most 256
    OSD_Line lines[OSD_MAX_LINES];
    OSD_LineLayout layout[OSD_MAX_LINES];
    int width, height;
    int columns;  // columns used (lines past the eighth count in the eighth)
    int lineHeight, charHeight;
};
// Lays the panel out as a window of top-left (left, top) would draw it at `elapsed`
// simulator seconds on a UI of uiHeight pixels, given the window's right edge for the
// last column's limit. A column holds floor(0.75 x uiHeight) / line height rows, at least
// 20, but never more than fit in roomHeight pixels below the top (the room above the radio
// box). A column is as wide as its widest line + 30, and at least minColumnWidth. Fills out
// completely; false when the panel has nothing to draw.
bool OSD_LayoutPanel(const OSD_Overlay* overlay, int left, int top, int windowRight, int uiHeight, float elapsed,
                     OSD_PanelLayout* out, int roomHeight = 1 << 20, int minColumnWidth = 200);

// The HUD layer's window: created once (nothing while it exists), spanning the UI monitor
// from its first frame on; Show and Hide (nothing calls them) set the window's visibility.
void OSD_HUD_Create(OSD_HUD* hud);
void OSD_HUD_Destroy(OSD_HUD* hud);
void OSD_HUD_Show(OSD_HUD* hud);
void OSD_HUD_Hide(OSD_HUD* hud);
// A flash message in the accent colour; nothing while the onScreenWarnings setting is off.
void OSD_HUD_Flash(OSD_HUD* hud, const char* msg, float seconds);
// A flash message with its own colour and style, shown whatever onScreenWarnings says.
// For both: a short (at most 1.3 s) "AUTOFLY " message never replaces a running message
// that is longer or is not itself such a message.
void OSD_HUD_FlashColor(OSD_HUD* hud, const char* msg, float seconds, float r, float g, float b, bool blink, bool large,
                        int yOffset);
// The heading-deviation bar: shown with these values until cleared.
void OSD_HUD_SetHeading(OSD_HUD* hud, float deviation, int side, int centered, float distanceNm, float groundSpeed);
void OSD_HUD_ClearHeading(OSD_HUD* hud);
// One HUD frame (the body of its draw callback).
void OSD_HUD_Draw(OSD_HUD* hud);
// The bar marker's colour for a deviation in degrees (or centred).
void OSD_HUD_MarkerColor(float deviation, int centered, float rgb[3]);

class pilot;

// Developer mode: every 300 s after take-off clearance, a status block in the simulator's log.
void OSD_PeriodicFlightLog(pilot* flight);
// Back to the state at load: the periodic log's last block forgotten.
void OSD_PeriodicFlightLog_Reset();
// Kept for the main tick's frame order; the panel lays its columns out afresh every frame.
void OSD_ResetDebugColumns();
