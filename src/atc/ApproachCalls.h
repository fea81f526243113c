// The arrival-side exchanges before the tower: the landing information (runway and
// expected arrival) the en-route controller gives once the arrival path is built, the
// hand-off from Center to the arrival airport's own Approach (1011), the pilot's initial
// call to Approach (515) and Approach's answer (the altitude instruction 525, or "radar
// contact" 535), and the speed instructions that enforce a procedure's speed limits.
// Main thread only.
#pragma once

class pilot;

// The pilot's first call to the arrival's Approach (the radio box's 412).
void ApproachInitialCall(pilot* flight);
// The hand-off to the arrival's Approach and the landing information once the arrival path
// is built (the navigation check).
void HandOverApproach(pilot* flight);
void ComunicaInformazioniAtterraggio(pilot* flight);
// The procedure's speed calls (the waypoint sequencing).
void ApproachAnnounceMaintainMinSpeed(pilot* flight, int knots);
void ApproachAnnounceReduceSpeed(pilot* flight, int knots);
// The pilot's readback and say-again of an altitude instruction on the arrival's approach.
void ApproachInitialCallReadback(pilot* flight);
void ApproachInitialCallSayAgain(pilot* flight);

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
