// Whether a flight plan was filed, as the rest of the plugin sees it, what the last filing
// wrote besides the flight object, and the SID and STAR choices the runway dialogs leave
// to the user or to the plugin. The filing and the runway dialogs (windows/) write them;
// the airport and taxi guides, the ATC and the panels read them.
#pragma once

#include <string>

// 1 once a flight plan was filed, 0 after the flight reset; a snapshot restore sets it.
extern int isFPFiled;

// 1 when the last filing was stopped by one of its checks, 0 when it went through.
extern int fileFlightPlanInsertAborted;
// The pending Insert is an automated plan-only one.
extern bool planOnlyInsert;
// The filed route text and arrival airport.
extern std::string pianoDiVolo;
extern std::string arrAirportICAO;
// 1 while the arrival runway's STAR is still to be looked for.
extern int lookForSTAR;
// 1 while the departure runway's SID is still to be chosen (a SID counts as ready when
// one is chosen or none is looked for).
extern int lookForSID;
// Non-zero when the user picks the SID in the Departure Runway dialog.
extern int manualChooseSID;
// Non-zero when the user picks the STAR in the Arrival Runway dialog.
extern int manualChooseSTAR;
