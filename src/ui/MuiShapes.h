// Untextured shapes the toolkit draws its frames with, for the other screens drawn in
// window coordinates with the simulator's graphics state. Main thread, inside a draw
// callback.
#pragma once

// The 1-pixel outline of the rectangle in the colour (red, green, blue, alpha), in the
// graphics state the caller set (for a blended line: XPLMSetGraphicsState(0, 0, 0, 0, 1, 0, 0)).
void MUI_OutlineRect(float left, float bottom, float right, float top, float red, float green, float blue,
                     float alpha);
