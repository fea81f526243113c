// Ending the current flight without unloading anything, so that the next frame of the main
// tick sets up a new flight from the aircraft's present position. Runs on the simulator's
// airport-loaded message, on "Reset plugin" and at the start of a snapshot restore.
#pragma once

// Clears the queue, the radio globals, the radio log, the flight object's per-flight
// state and lists, closes every dialog window, re-reads the settings and voices, picks a
// new voice and makes the next frame run the first-frame set-up.
void System_ResetPlugin();
