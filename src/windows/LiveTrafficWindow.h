// The live-traffic window: the list of the tracked flights.
#pragma once

// Opens, or opens again, the live-traffic window. The window is not built yet: the call
// writes the line "Vorlane: the live-traffic window is not available yet" to the log.
void CreateLiveTrafficDialog();
