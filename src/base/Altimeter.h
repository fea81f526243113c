// The altimeter setting read from the simulator's barometer dataref, and the phrase the
// controllers say it with.
#pragma once

#include <string>

// Whole hectopascals, rounded to the nearest (X-Plane 12 gives pascals, older versions
// inches of mercury); 0 without the dataref.
int getAltimeterQNHInHpa();
// Inches of mercury: the dataref itself before X-Plane 12, else the pascals converted
// without rounding first, so 1013.25 hPa reads 29.92.
float getAltimeterInHg();
// The altimeter setting as a phrase: hectopascals with the qnh setting, else inches of
// mercury (two decimals with altimeterDecimal, else the hundredths as a whole number).
// spoken: with the spell-out markup for the speech text; otherwise for the radio log and
// the overlay.
std::string printAltimeter(bool spoken);
