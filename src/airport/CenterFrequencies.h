// The Center (area control) frequencies of acc.dat, keyed by the airports below each
// Center. The file lies in the plugin folder, one Center a line in ':'-separated fields:
// any text, the Center's name, its frequency in MHz, the airports it serves as free text.
// It is read afresh at every lookup and never cached. Main thread only.
#pragma once

class pilot;

// The first acc.dat line containing the airport code whose fourth field contains it
// decides: true with its frequency (kHz) and name (cut to nameSize - 1 characters), unless
// that frequency is one of the flight's own airports' frequencies or lies outside the air
// band (118.000 to 136.975 MHz; logged once per airport). False, outputs untouched, for a
// bad code, a missing file, no entry, such a clash or such a frequency.
bool Radio_LookupCenterFrequency(const char* airportCode, pilot* flight, double& frequency, char* name, int nameSize);

// Looks the Center up for the departure airport (before take-off with a filed plan) or the
// airport nearest the aircraft: the first Center found becomes the current one; a
// different one becomes a candidate, counted on every lookup that finds it again. With no
// entry and no Center yet, one stands in (frequenzaCenterIsfake): named after the airport
// looked up, on a frequency that airport's code decides and none of the flight's airports
// uses, so that the same airport gives the same Center on every run.
void Radio_settaFrequenzaCenter(pilot* flight);
