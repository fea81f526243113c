// Engine start-up with ground, alone (110/120/140) or with push-back (111/121/141): the
// pilot's request, ground's approval held for the readback, the pilot's fixed readback and
// the approval flags, after which the flow is ready for taxi.
#pragma once

class pilot;

// Radio-box action "Request engine startup": flow ENGINE_STARTUP, then the request.
void Ground_RequestEngineStartup(pilot* flight);
void Ground_RequestEngineStartupResponse(pilot* flight);
void Ground_RequestEngineStartupReadback(pilot* flight);
void Ground_RequestEngineStartupSayAgain(pilot* flight);
// Start-up approved (member and global), radio free, flow TAXI_READY.
void Ground_RequestEngineStartupGot(pilot* flight);

// Radio-box action "Request engine startup and pushback": flow ENGINE_STARTUP, then the
// request.
void Ground_RequestEngineStartupAndPushback(pilot* flight);
void Ground_RequestEngineStartupAndPushBackResponse(pilot* flight);
void Ground_RequestEngineStartupAndPushBackReadback(pilot* flight);
void Ground_RequestEngineStartupAndPushBackSayAgain(pilot* flight);
// Start-up and push-back approved (members and globals), radio free, flow TAXI_READY.
void Ground_RequestEngineStartupAndPushBackGot(pilot* flight);
