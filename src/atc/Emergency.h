// The emergency exchange: the pilot declares an emergency (MAYDAY or PAN-PAN) and asks to
// land at the arrival airport; ATC acknowledges, repeats the transponder code and clears
// the aircraft to the airport and runway (via the STAR when one is selected); the pilot
// reads the clearance back.
//
// The ATC Dialog's emergency action sets the emergency state first (the arrival rebuilt to
// the chosen airport) and then calls DeclareEmergency, whose call sets the transponder to
// 7700 for a distress call (a MAYDAY or a plain emergency); a PAN-PAN keeps the code
// assigned, and its readback never says "7700 on the box". The steps are
// named after the pilot's keys: the pilot's call (3001) is held for the user's Readback,
// which brings the controller's clearance (3002, DeclareEmergencyReadback); that is held
// in turn, and its Readback sends the pilot's readback (DeclareEmergencyReadbackCorrect).
// No flow phase changes. Main thread only.
#pragma once

class pilot;

void DeclareEmergency(pilot* flight);
void DeclareEmergencyReadback(pilot* flight);
void DeclareEmergencyReadbackCorrect(pilot* flight);
void DeclareEmergencySayAgain(pilot* flight);
