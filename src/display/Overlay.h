// On-screen overlay panels and the full-screen HUD layer.
//
// Only the records, the three global instances and the entry points the base's on-screen
// lines reach (through the hooks plugin/BaseHooks.cpp connects) exist so far. The panel and HUD windows are not built yet:
// until they are, the entry points below accept their arguments and show nothing.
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
    int width;
    int savedLeft, savedTop;
    int hasSavedPosition;
    float textScale;
    int dragging, dragOffsetX, dragOffsetY;
    OSD_HeadingIndicator headingIndicator;
};

// The full-screen, click-through layer with the flash message and the heading bar.
struct OSD_HUD {
    XPLMWindowID window;
    int visible;
    int headingActive;
    int headingShown;
    float headingShownTime;
    float deviation;
    float distanceNm;
    float groundSpeed;
    int side;
    int centered;
    char message[256];
    float startTime, duration;
    float r, g, b;
    bool customColor, blink, large;
    int yOffset;
};

extern OSD_Overlay flightInfoOSD;  // "Flight Information"
extern OSD_Overlay debugInfoOSD;   // "Developer Debug Information"
extern OSD_HUD hudOSD;

// The panels' and the HUD's windows.
void OSD_Create(OSD_Overlay* overlay, int width);
void OSD_Show(OSD_Overlay* overlay);
void OSD_Hide(OSD_Overlay* overlay);
void OSD_Destroy(OSD_Overlay* overlay);
void OSD_HUD_Create(OSD_HUD* hud);
void OSD_HUD_Destroy(OSD_HUD* hud);

// Appends a line with flags 0.
void OSD_AddLine(OSD_Overlay* overlay, const char* text, float rgb[3], int column);
// Adds an item to the section identified by name and key.
void OSD_AddToSection(OSD_Overlay* overlay, const char* section, const char* text, int key, int flags);
// A timed flash message in the accent colour.
void OSD_HUD_Flash(OSD_HUD* hud, const char* msg, float seconds);

class pilot;

// Developer mode: the periodic flight-state lines of the developer log.
void OSD_PeriodicFlightLog(pilot* flight);
// Starts the developer overlay's column layout afresh for a new frame.
void OSD_ResetDebugColumns();
