// The pilot's side of the controller's calls after an uncleared take-off (id 890) and an
// uncleared runway crossing (id 889): the readback and say-again callbacks of those two
// messages.
//
// The take-off readback treats the flight as properly airborne from then on and hands it
// to the arrival's approach (a short flight) or the Center; the say-agains repeat the call
// as it stands now.
#pragma once

class pilot;

void Tower_UnauthorizedTakeoffReadBack(pilot* flight);
void Tower_UnauthorizedTakeoffSayAgain(pilot* flight);
void Ground_UnauthorizedCrossingReadBack(pilot* flight);
void Ground_UnauthorizedCrossingSayAgain(pilot* flight);
