// The "Flight Snapshots" window: an optional name field, ten slot rows (numbered 1 to 10
// on screen, slots 0 to 9 in the file and in every message) with their Save, Load and
// Clear buttons, and Close. Built afresh each time the menu item opens it, where the user
// last left it. Its rows show what one read of the file found (each slot's name and
// summary, nothing more is kept), refreshed by each Save and Clear made through it; while
// a large file is being read they say "reading...". Main thread only.
#pragma once

#include <string>

#include "ui/MuiWindow.h"

constexpr int kSnapshotNameTag = 950;
constexpr int kSnapshotSaveTag = 960;  // + slot
constexpr int kSnapshotLoadTag = 970;  // + slot
constexpr int kSnapshotCloseTag = 980;
constexpr int kSnapshotClearTag = 990;  // + slot

extern MUI_Window muiFlightSnapshotsWin;
// Element index of the name field, -1 until the window is first built.
extern int snapshotNameField;
// Element index of each slot's row label, -1 until built.
extern int snapshotSlotLabels[10];

// Opens the window, rebuilt (an open one is closed first).
void FlightState_OpenManagerDialog();
// The row name of a slot: the saved custom name, else its summary; empty for a slot that
// is not in the file (as the window last read it) or a number outside 0..9.
std::string FlightState_SlotName(int slot);
// The text of the row of a slot: "<n+1>: <empty>" or "<n+1>: <name>", a name longer than
// 50 bytes cut to at most 47 (on a whole UTF-8 character) and "..."; "<n+1>: reading..."
// until the window's read of the file ends.
std::string FlightState_RowText(int slot);
// The window's action callback.
void FlightState_ManagerAction(MUI_Window* window, int elementIndex, int tag);
// Sets every built row label to its row text again (the file is not read again).
void FlightState_RefreshSlotLabels();
