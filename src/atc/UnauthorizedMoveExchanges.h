// The pilot's side of the controller's calls after an uncleared take-off (id 890) and an
// uncleared runway crossing (id 889): the readback and say-again callbacks of those two
// messages.
//
// The exchanges are not built yet: each callback writes a log line saying so and does
// nothing else, so the message stays answered and nothing is treated as done.
#pragma once

class pilot;

void Tower_UnauthorizedTakeoffReadBack(pilot* flight);
void Tower_UnauthorizedTakeoffSayAgain(pilot* flight);
void Ground_UnauthorizedCrossingReadBack(pilot* flight);
void Ground_UnauthorizedCrossingSayAgain(pilot* flight);
