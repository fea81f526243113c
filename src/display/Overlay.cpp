#include "display/Overlay.h"

OSD_Overlay flightInfoOSD = {};
OSD_Overlay debugInfoOSD = {};
OSD_HUD hudOSD = {};

// The panels and the HUD layer have no windows yet, so nothing is stored or shown.

void OSD_AddLine(OSD_Overlay*, const char*, float[3], int) {}

void OSD_AddToSection(OSD_Overlay*, const char*, const char*, int, int) {}

void OSD_HUD_Flash(OSD_HUD*, const char*, float) {}

// The panel and HUD windows are not built yet: creating one makes no window.
void OSD_Create(OSD_Overlay*, int) {}
// The record's visible flag follows the requests, so toggles read it back.
void OSD_Show(OSD_Overlay* overlay) {
    if (overlay) overlay->visible = 1;
}
void OSD_Hide(OSD_Overlay* overlay) {
    if (overlay) overlay->visible = 0;
}
void OSD_Destroy(OSD_Overlay*) {}
void OSD_HUD_Create(OSD_HUD*) {}
void OSD_HUD_Destroy(OSD_HUD*) {}

// The developer log lines and the overlay's columns come with the overlay windows.
void OSD_PeriodicFlightLog(pilot*) {}
void OSD_ResetDebugColumns() {}
