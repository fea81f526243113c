// The small frequency services the exchanges use: the MHz text of a frequency and whether
// the user may start a new exchange now. Main thread only.
#pragma once

#include <string>

// "%.3f" of kHz / 1000: 118700 gives "118.700".
std::string printFrequenciesDecimals(double kHz);

// True when the user may start a new exchange: no action entry, readback, File Flight
// Plan or runway dialog open, no hand-off pending and the pilot's radio free.
bool IsFrequencyAvailable();
// The same, but a pending hand-off does not count: whether the controller the pilot still
// talks to may speak, while the pilot holds a hand-off given for later ("when established").
bool IsFrequencyQuiet();
