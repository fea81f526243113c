// Whether a flight plan was filed, as the rest of the plugin sees it, and what the last
// filing wrote besides the flight object.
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
