// What happens when the user tunes COM1 to another frequency.
//
// The frequency-change handling is not built yet: a change releases nothing and changes
// no frequency.
#pragma once

// The COM1 change from oldKHz to newKHz; may tune COM1 again.
void OnFrequencyChanged(double oldKHz, double newKHz);
