// The taxi guide lights: a row of light objects set on the terrain along the guide line,
// from the aircraft up to the hold-short bar of the next runway crossing not yet cleared,
// a curved connector row leading onto the guide when the aircraft is not heading for it,
// and one bright light running along the visible row.
#pragma once

#include <string>

class pilot;

// Places, moves and hides the guide lights for this frame (every frame).
void TaxiArrows_Update(pilot* flight);
// Makes the next update place the lights again, from the aircraft's position.
void TaxiArrows_InvalidateCache();
// The guide index of the hold-short bar where the row of lights ends: that of the first
// crossing from the current one on that is not cleared (a cleared crossing ahead of an
// uncleared one never opens the way across the second); -1 when the row runs to the end.
int TaxiArrows_RowEndGuideIndex(const pilot* flight);

// Whether the connector (the lead-in from the aircraft's nose onto the row) is out this
// frame, for the row's first light offNoseDeg off the nose and toRowM metres away, with
// lightsLeft lights of the row from it on: out within 20 m of that light; out for the last
// ten lights of a row, unless the row still lies 40 m off or more (a short route that
// begins some way from the stand); out when the light lies less than 30 degrees off the
// nose, or, once it went out (wasOut), less than 50, so that it does not flicker. A new
// row (a new route, the aircraft back on the guide) starts with it not out.
bool TaxiArrows_ConnectorOut(double offNoseDeg, double toRowM, int lightsLeft, bool wasOut);

// 1 while the guide lights are shown (the taxi_guide_toggle command flips it).
extern int drawTaxiGuide;
// Destroys every light and its objects and releases the terrain probe.
void TaxiArrows_Cleanup();

// The plugin's own folder relative to the simulator's root, with a trailing separator
// ("Resources/plugins/<folder>/"), from the path of the plugin's file and the simulator's
// root: a platform sub-folder (lin_x64, mac_x64, win_x64, 64) holding the file is left
// out. A folder outside the root stays absolute; an unknown file gives the usual
// "Resources/plugins/Vorlane/".
std::string TaxiArrows_PluginFolder(const std::string& pluginFilePath, const std::string& systemPath);
