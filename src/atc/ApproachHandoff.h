// Distances from the destination at which a flight is handed to the arrival's approach.
#pragma once

// Nautical miles: IFR and VFR flights (42 and 15 at load).
extern int approachHandoffDistIFR;
extern int approachHandoffDistVFR;
