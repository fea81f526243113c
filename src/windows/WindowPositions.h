// The remembered positions of the plugin's dialog windows and overlay panels, and the
// [Positions] section of settings.ini that keeps them (the settings store reads and writes
// that section through these functions, connected at start-up).
#pragma once

#include <ostream>

#include "base/Config.h"

struct MUI_Window;

// [Positions] values as last read (0 at load): the flight-information and developer
// overlays' positions, and the frequency and dialog positions, which are only stored and
// written back.
extern int osdFlightInfoLeft, osdFlightInfoTop;
extern int osdDebugInfoLeft, osdDebugInfoTop;
extern int frequenciesPositionLeft, frequenciesPositionTop;
extern int dialogPositionLeft, dialogPositionTop;

// Reads the [Positions] keys into the globals above, the remembered positions of nine
// dialog windows, the two overlays and the nav display.
void WindowPositions_ReadSettings(const VK::Config::Table& table);
// Writes the [Positions] keys of the positions that are remembered.
void WindowPositions_WriteSettings(std::ostream& out);
// Back to the values at load: the globals 0 and the nine windows' positions forgotten.
void WindowPositions_ResetToFirstRun();

// Stores the current screen position of every open dialog window as its remembered
// position, so the settings written next keep it.
void MUI_SnapshotAllPositions();

// The per-frame step of the deferred window actions (the main window's draw callback):
// closes the Options window that "Save and Close" asked to close, builds the live-traffic
// list again after its "Refresh", and places every open window again inside the UI bounds
// after a change of the UI monitor.
void MUI_ProcessDeferredClose();
// Moves each open dialog window back inside the current UI bounds (a closed one keeps its
// remembered place until it opens).
void RepositionAllOpenMUIWindows();
// A window owned by a folder above this one joins the re-placement list (start-up adds the
// update completion window and the developer "FMS Waypoints" window); added once.
void WindowPositions_AddReplaced(MUI_Window* window);
