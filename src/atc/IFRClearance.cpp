#include "atc/IFRClearance.h"

void FlightPlanning_RequestIFRClearanceResponse(pilot*) {}
