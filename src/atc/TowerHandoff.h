// The hand-offs to a tower. Departing, Ground hands the aircraft over to the departure
// tower (882) at the holding point or at the take-off runway entry; the pilot reads the
// frequency back and the frequency selector offers it as the hand-off. Arriving, Approach
// (or Center) clears the aircraft for the approach and hands it to the arrival tower in one
// transmission (610): the turn onto the final heading when it is more than 2.5 degrees off,
// the final instrument descent when one is due, and the tower frequency unless the pilot is
// already on it (126.850 when the airport lists none).
#pragma once

class pilot;

void HandOverTower(pilot* flight);
// Approach's hand-off to the tower for landing, and its try during the final instrument
// descent (true when started); the waypoint sequencing starts them.
void HandOverTowerForLanding(pilot* flight);
bool Approach_TryFinalDescentTowerHandoff(pilot* flight);
void HandOverTowerReadBack(pilot* flight);
void HandOverTowerSayAgain(pilot* flight);
// A pilot who tunes the departure tower before Ground's hand-off reaches him has done what it
// would tell him: the hand-off (or the say-again that asks for it again) still waiting on
// Ground's frequency is dropped, with the frequency it names as the one to tune, so the
// tower's requests are offered. `tunedKHz` is COM1. True when one was dropped.
bool TowerHandoff_DropWhenOnTower(pilot* flight, double tunedKHz);

// The landing hand-off's readback and say-again.
void HandOverTowerForLandingReadBack(pilot* flight);
void HandOverTowerForLandingSayAgain(pilot* flight);
// The lowest final instrument descent altitude, in feet: the highest obstacle ahead
// (ostacoloMassimoFt) plus the category's obstacle clearance less 500 ft (at least
// 1,000 ft), rounded up to 100 ft.
int Approach_FinalDescentSafeAltitude(const pilot* flight);
// Whether the approach clearance may be given from where the aircraft is: an IFR flight is
// cleared only when a normal descent still makes the glide path, that is no higher above the
// arrival runway than a 3-degree path from the distance it will fly to the threshold (along
// the rest of the plan, then to the threshold; the route's remaining distance when the
// threshold is not known) plus 1,000 ft, or already down within 500 ft of
// the final approach altitude (3,000 ft above the runway, or the lowest one clear of the
// obstacles ahead). Always true for a VFR flight.
bool Approach_WithinGlidePathReach(const pilot* flight);
// After a go-around, until the approach has been given again (cicloMissed): whether the
// approach clearance, which brings the descent to the final approach altitude with it, still
// waits because the aircraft is not back on a final it can fly. It is once the fix it flies
// to is the final point or the runway (the approximation point the go-around's arrival
// turns it round through lies behind it) and lies ahead of it. False without a go-around.
bool Approach_HeldAfterGoAround(const pilot* flight);
