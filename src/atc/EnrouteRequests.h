// The smaller en-route exchanges: ATC's direct-to shortcut with its readback and
// say-again, the pilot's request to cancel the IFR (or VFR) flight with its consequences,
// and two exchanges that nothing starts at run time: the squawk reminder and the
// top-of-descent descent instruction. Main thread only.
#pragma once

#include "radio/ATCPipeline.h"

#include <string>

class pilot;

// The flight-plan index of the direct-to waiting for its readback; -1 when none.
extern int directToPendingIndex;
// ATC's direct-to shortcut to the plan entry at targetIndex (the waypoint sequencing).
void Radio_AnnounceDirectTo(pilot* flight, int targetIndex);

// The fix as a direct-to names it: spelled (between '#') when the name holds only digits
// and capital letters, else as written; at most 95 characters. A runway's entry ("Runway
// 10R") is said as the runway, the destination's ("Runway KPDX") as the airport.
std::string DirectTo_FixText(const std::string& name);
// The pilot's readback: the shortcut becomes the active plan entry (and the FMS
// destination with FMS programming on).
void Radio_AnnounceDirectToReadback(pilot* flight);
// The pilot asks again; the controller repeats the instruction for the same entry.
void Radio_AnnounceDirectToSayAgain(pilot* flight);
void Radio_AnnounceDirectToRepeat(pilot* flight);

// The pilot asks to cancel the flight plan (ATC Dialog): request 1080, confirmation 1090,
// readback 1100, on the controller tuned (named in the request). IFR cancelled in the air,
// and a VFR plan cancelled on the arrival (in the air, on the arrival's Approach or from the
// Approach phase on), go on as a VFR arrival with its tower and ground calls to come; a VFR
// plan cancelled before the arrival ends the flight's ATC service and stops the plugin.
void Radio_CancelIFR(pilot* flight);
void Radio_CancelIFRResponse(pilot* flight);
void Radio_CancelIFRReadback(pilot* flight);
void Radio_CancelIFRSayAgain(pilot* flight);
void Radio_CancelIFRStopPlugin(pilot* flight);
// The facility of a cancel request: the arrival facility rule (CenterCalls_ArrivalFacility):
// the arrival's own Approach when tuned or handed to it, else CENTER before the Approach
// phase, then APPROACH when the arrival airport has an approach frequency of its own.
FrequencyFilterType CancelIFR_Facility(const pilot* flight);
// Whether the cancel exchange under way belongs to the arrival (see Radio_CancelIFR).
bool CancelIFR_OnArrival(const pilot* flight);
// An IFR flight cancelled in the air goes on as a VFR flight to the end (ifrCancelled): its
// ILS runway becomes a visual one, and a flight that had not yet called the Center is en
// route without one.
void CancelIFR_ContinueVisual(pilot* flight);

// The controller's reminder to set the assigned transponder code (id 2000).
void AnnounceSquawkIncorrect(pilot* flight);
void AnnounceSquawkIncorrect_ReadBack(pilot* flight);
void AnnounceSquawkIncorrect_SayAgain(pilot* flight);

// The descent instruction at the top of descent (id 525 on the arrival's approach, else
// 550 on the Center).
void Radio_AnnounceTODescent(pilot* flight);
