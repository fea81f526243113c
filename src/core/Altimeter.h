// The altimeter setting read from the simulator's barometer dataref.
#pragma once

// Whole hectopascals, truncated toward zero (X-Plane 12 gives pascals, older versions
// inches of mercury); 0 without the dataref.
int getAltimeterQNHInHpa();
// Inches of mercury, from the whole-hectopascal value.
float getAltimeterInHg();
