// The shared on-screen text primitive: one line in the simulator's proportional font with
// the outline style the user chose (setting hudOutlineMode). The radio box and the
// frequency selector draw their text with it.
#pragma once

#include <string>

// Draws text with its lower-left baseline point at (x, y) in the current 2-D units, in
// (r, g, b) of rgba; black copies of the outline style go first. The simulator's string
// call draws opaque, so alpha (times rgba[3]) changes nothing visible. An outline mode
// outside 0..4 draws nothing.
void DrawStringHUD(const float rgba[4], int x, int y, const char* text, float alpha);

// The text as it fits `room` units of the proportional font: whole when it fits, else the
// longest prefix of whole (UTF-8) characters followed by "..". Costs in proportion to the
// text's length (one measure of it whole), not to its square.
std::string HudText_FitWidth(const std::string& text, float room);
