// The departure, arrival and choose-runway dialogs, as the procedure search sees them.
#pragma once

// Non-zero when the user picks the SID in the Departure Runway dialog.
extern int manualChooseSID;
// Non-zero when the user picks the STAR in the Arrival Runway dialog.
extern int manualChooseSTAR;
