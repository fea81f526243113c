// The IFR clearance exchange, as the main tick uses it.
//
// The exchange is not built yet: the clearance is never issued.
#pragma once

class pilot;

// The controller issues (or issues again) the IFR clearance.
void FlightPlanning_RequestIFRClearanceResponse(pilot* flight);
