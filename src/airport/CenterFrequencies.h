// The Center frequencies of acc.dat.
#pragma once

class pilot;

// Chooses the Center frequency of the flight.
void Radio_settaFrequenzaCenter(pilot* p);
