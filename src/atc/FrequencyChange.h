// What happens when the user tunes COM1 to another frequency: the speech window, the
// typing dots and a reached hand-off end at once, and the pilot's requests are brought
// in step; arrival Ground tuned before the runway is vacated is undone.
#pragma once

// The COM1 change from oldKHz to newKHz; may tune COM1 again.
void OnFrequencyChanged(double oldKHz, double newKHz);
