// The taxi guide lights placed along the guide line.
//
// The light objects are not built yet: until they are, nothing is placed or drawn.
#pragma once

class pilot;

// Places the lights along taxiGuide while the guide is shown.
void TaxiArrows_Update(pilot* flight);
// Makes the next update place the lights again.
void TaxiArrows_InvalidateCache();

// 1 while the guide lights are shown (the taxi_guide_toggle command flips it).
extern int drawTaxiGuide;
// Destroys every light and its objects and releases the terrain probe.
void TaxiArrows_Cleanup();
