// The remembered positions of the plugin's dialog windows.
#pragma once

// Stores the current screen position of every open dialog window as its remembered
// position, so the settings written next keep it.
void MUI_SnapshotAllPositions();
