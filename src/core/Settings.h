// Settings globals kept in settings.ini. Each global starts at the value a first run
// writes to the file.
#pragma once

// [General] userDebug: write the user-debug log lines ("DEBUG: ...").
extern bool userDebug;

// [On-screen Display] flightStatsIsActive: the flight-information overlay is shown.
extern bool flightStatsIsActive;
