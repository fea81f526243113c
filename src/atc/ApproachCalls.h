// The arrival-side exchanges before the tower: the landing information (runway and
// expected arrival) the en-route controller gives once the arrival path is built, the
// hand-off from Center to the arrival airport's own Approach (1011), the pilot's initial
// call to Approach (515) and Approach's answer (the altitude instruction 525, or "radar
// contact" 535), and the speed instructions that enforce a procedure's speed limits.
//
// Entry points living with their callers: HandOverApproach, ComunicaInformazioniAtterraggio,
// ApproachAnnounceReduceSpeed, ApproachAnnounceMaintainMinSpeed, ApproachInitialCallReadback
// and ApproachInitialCallSayAgain (atc/NavigationCheckCalls.h), ApproachInitialCall
// (radio/RadioBoxExchanges.h, the radio box's 412). Main thread only.
#pragma once

class pilot;

// The emergency form of the landing information (squawk, airport, runway, STAR); nothing
// calls it at run time.
void ComunicaInformazioniAtterraggioEmergenza(pilot* flight);

// The Approach hand-off's readback (1021), the radio released once it has played, and the
// pilot's say-again of the hand-off (1001).
void HandOverApproachReadback(pilot* flight);
void HandOverApproachGot(pilot* flight);
void HandOverApproachReadbackSayAgain(pilot* flight);

// Approach answers the initial call: the altitude instruction, or only "radar contact"
// when the level is the one already announced.
void ApproachInitialCallResponse(pilot* flight);
void ApproachInitialCall_Step2(pilot* flight, int targetFeet);
// Approach contact established: flight phase Approach, flow APPROACH, the radio released.
void ApproachInitialCallGot(pilot* flight);

// The speed instructions' say-agains and the repeats they are answered with: the reduce
// speed repeats the speed it first gave (250 kt when none was given), the minimum speed
// its own (210 kt when none).
void ApproachAnnounceReduceSpeedSayAgain(pilot* flight);
void ApproachAnnounceReduceSpeedRepeat(pilot* flight);
void ApproachAnnounceMaintainMinSpeedSayAgain(pilot* flight);
void ApproachAnnounceMaintainMinSpeedRepeat(pilot* flight);
