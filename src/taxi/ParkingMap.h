// The arrival parking map, as the main tick uses it.
//
// The map is not built yet: it never holds a selection.
#pragma once

// True when the user confirmed a parking on the map (taken once).
bool ParkingMap_HasSelection();
// The confirmed parking's index in the arrival airport's parking list; -1 when none.
int ParkingMap_GetSelectedIndex();

// Remembers the window position and destroys the parking map window.
void ParkingMap_Destroy();
