// Push-back with ground (210/220/240): the pilot's request (not repeated within 20 s of a
// refusal), ground's approval held for the readback, the pilot's fixed readback and the
// approval, after which the flow is ready for taxi.
#pragma once

class pilot;

// Radio-box action "Request pushback": dropped while a refusal's retry time has not come;
// otherwise flow PUSHBACK, then the request.
void Ground_RequestPushback(pilot* flight);
// Ground approves (220) when the way behind the aircraft is free, else refuses (225).
void Ground_RequestPushbackResponse(pilot* flight);
void Ground_RequestPushbackReadback(pilot* flight);
// The refusal read back: a new request waits 20 s.
void Ground_RequestPushbackRejectedReadback(pilot* flight);
void Ground_RequestPushbackSayAgain(pilot* flight);
// Push-back approved (member and global), radio free, flow TAXI_READY.
void Ground_RequestPushbackGot(pilot* flight);

// Whether traffic blocks a push-back towards the given true direction: 0 free. There is no
// traffic picture on the ground yet, so the way is always free.
int controllaHeadingLibero(pilot* flight, float directionDeg);
